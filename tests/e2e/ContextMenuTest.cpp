// The shell's context menu on the menu's rows, opened as a user opens it: a right-click on a row, or
// Shift+F10 on the focused row. The popup shows where the click was; Escape closes it and nothing
// happens; beside the rows, and for a file that is gone, nothing opens.

#include "LeftColumnFixture.h"
#include "taskbar/StandInProtocol.h"

#include <cstdlib>
#include <string>

namespace {

class ContextMenu : public LoggedLeftColumn {
protected:
    // The popup menu the program shows, once it is on screen.
    HWND WaitForPopup() { return WaitForWindow({menu_.id(), L"#32768", true}); }

    // Right-clicks at the point once the menu, in front, is there; false when it never is.
    [[nodiscard]] bool RightClickAt(POINT at)
    {
        ::SetForegroundWindow(window_);
        // The menu is where the click is aimed: a menu shown again may still be on its way there.
        if (!WaitFor([&] { return ::GetForegroundWindow() == window_; }) ||
            !WaitFor([&] { return ::GetAncestor(::WindowFromPoint(at), GA_ROOT) == window_; }))
            return false;
        Click(at.x, at.y, true);
        return true;
    }

    // Right-clicks at the point and returns the popup the program opens for it. Under Wine a popup has
    // been seen, once in many runs, wholly below the screen with its x right (its top at 800 on an
    // 800-pixel screen, for a click at 120): Wine's placement, not the program's. Only when the
    // program's log shows that it asked for the popup at the click's own point is such a popup closed
    // and the click made once more; the retries are counted in the test's report.
    HWND OpenPopupAt(POINT at)
    {
        const std::string asked = "ContextMenu.ShowItemContextMenu: the popup asked for at " + std::to_string(at.x) +
                                  "," + std::to_string(at.y);
        const int askedBefore = LogCount(asked);
        const bool clicked = RightClickAt(at);
        HWND popup = clicked ? WaitForPopup() : nullptr;
        EXPECT_TRUE(clicked) << "the menu is not in front at " << at.x << "," << at.y;
        if (popup && !OnTheScreen(RectOf(popup))) {
            EXPECT_GT(LogCount(asked), askedBefore) << "the program asked for the popup elsewhere; the log:\n"
                                                    << log_->Text();
            if (LogCount(asked) == askedBefore)
                return popup;
            ++popupRetries_;
            RecordProperty("popup_retries", popupRetries_);
            NoteStep("the popup opened off the screen; clicking once more");
            CloseWithEscape();
            EXPECT_TRUE(RightClickAt(at)) << "the menu is not in front at " << at.x << "," << at.y;
            popup = WaitForPopup();
        }
        return popup;
    }
    int popupRetries_ = 0;

    // True once the menu stands against the taskbar's inner edge, wherever the taskbar is. The toggle
    // shows the window at its old place a moment before it moves there, and answers messages sent to
    // it in that moment: a row's point read then is the old one, and a click there lands on the
    // desktop, which takes the foreground and hides the menu.
    bool PlacedBesideTheTaskbar(standin::Edge edge) const
    {
        const RECT menu = RectOf(window_);
        const RECT bar = RectOf(taskbar_.tray());
        switch (edge) {
        case standin::Edge::Bottom:
            return menu.bottom == bar.top;
        case standin::Edge::Top:
            return menu.top == bar.bottom;
        case standin::Edge::Left:
            return menu.left == bar.right;
        case standin::Edge::Right:
            return menu.right == bar.left;
        }
        return false;
    }

    static bool OnTheScreen(const RECT& r)
    {
        return r.left < ::GetSystemMetrics(SM_CXSCREEN) && r.top < ::GetSystemMetrics(SM_CYSCREEN) && r.right > 0 &&
               r.bottom > 0;
    }

    // The popup's top-left corner is at the point, give or take a few pixels.
    static bool OpensAt(HWND popup, POINT at)
    {
        const RECT r = RectOf(popup);
        return std::abs(r.left - at.x) <= 3 && std::abs(r.top - at.y) <= 3;
    }

    void CloseWithEscape()
    {
        PressKey(VK_ESCAPE);
        EXPECT_TRUE(WaitFor([&] { return FindWindows({menu_.id(), L"#32768", true}).empty(); }));
        EXPECT_TRUE(IsShown(window_)) << "Escape in the context menu hid the menu";
    }
};

} // namespace

TEST_F(ContextMenu, ARightClickOnAFavoriteOrARecentRowOpensTheShellsMenuThereWhereverTheTaskbarIs)
{
    StartWithTwoFavoritesAndTwoRecentPrograms();
    struct Case {
        const char* name;
        standin::Edge edge;
    };
    const Case cases[] = {
        {"bottom", standin::Edge::Bottom},
        {"top", standin::Edge::Top},
        {"left", standin::Edge::Left},
        {"right", standin::Edge::Right},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The menu takes its place beside the taskbar when it is shown again.
        ::SendMessageW(taskbar_.tray(), standin::WM_STANDIN_MOVE, static_cast<WPARAM>(c.edge), 40);
        ::PostMessageW(window_, WM_TOGGLE_MENU, 0, Marker);
        ASSERT_TRUE(WaitFor([&] { return !IsShown(window_); }));
        ASSERT_TRUE(ShowThroughTheToggle());
        ASSERT_TRUE(WaitFor([&] { return PlacedBesideTheTaskbar(c.edge); }))
            << "the menu at " << RectOf(window_).left << "," << RectOf(window_).top << " is not beside the taskbar";
        for (HWND list : {Favorites(), Recent()}) {
            SCOPED_TRACE(TextOf(list) == L"Favorites" ? "favorites" : "recent programs");
            const POINT at = RowPoint(list, 1);
            HWND popup = OpenPopupAt(at);
            ASSERT_NE(popup, nullptr);
            EXPECT_TRUE(OpensAt(popup, at))
                << RectOf(popup).left << "," << RectOf(popup).top << " for " << at.x << "," << at.y;
            CloseWithEscape();
        }
    }
}

TEST_F(ContextMenu, ShiftF10OpensTheFocusedRowsMenuAtTheRow)
{
    StartWithTwoFavoritesAndTwoRecentPrograms();
    ASSERT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == window_ && FocusOf(window_) == Favorites(); }));
    PressKey(VK_DOWN);
    ASSERT_TRUE(WaitFor([&] {
        const auto rows = ReadTreeView(Favorites());
        return !rows.empty() && rows.front().selected;
    }));
    PressKeys({VK_SHIFT, VK_F10});
    HWND popup = WaitForPopup();
    ASSERT_NE(popup, nullptr);
    // At the focused row: the first favorite, within its 32 pixels.
    const RECT list = RectOf(Favorites());
    const RECT r = RectOf(popup);
    EXPECT_GE(r.top, list.top);
    EXPECT_LE(r.top, list.top + 32 + 3);
    EXPECT_GE(r.left, list.left);
    EXPECT_LT(r.left, list.right);
    CloseWithEscape();
}

TEST_F(ContextMenu, NothingOpensBesideTheRowsOrForAFileThatIsGone)
{
    // The favorite's file goes away while the menu runs.
    const std::wstring gone = App(L"gone");
    SeedFavorite(0, L"Gone", gone);
    SeedRecent(L"Busy", App(L"busy"), 9);
    StartMenu();
    ASSERT_TRUE(::IsWindowVisible(Favorites()));
    ASSERT_TRUE(::DeleteFileW(gone.c_str()));
    struct Case {
        const char* name;
        POINT at;
    };
    const RECT recent = RectOf(Recent());
    const Case cases[] = {
        {"beside the rows", POINT{recent.left + 60, recent.bottom - 10}},
        {"a favorite whose file is gone", RowPoint(Favorites(), 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(RightClickAt(c.at)) << "the menu is not in front at " << c.at.x << "," << c.at.y;
        // A right-click on a live row after it: its popup opens at its own point, which shows that the
        // click before was handled first and opened nothing (a popup of its own would have come
        // first, at its point, and taken the later click into its loop).
        const POINT live = RowPoint(Recent(), 0);
        HWND popup = OpenPopupAt(live);
        ASSERT_NE(popup, nullptr) << "the live row's click opened nothing";
        EXPECT_TRUE(OpensAt(popup, live)) << RectOf(popup).left << "," << RectOf(popup).top;
        EXPECT_EQ(FindWindows({menu_.id(), L"#32768", true}).size(), 1u);
        CloseWithEscape();
    }
}

TEST_F(ContextMenu, ARightClickOnASearchResultOrAnAllProgramsRowOpensTheShellsMenuThere)
{
    ASSERT_TRUE(CreateShortcut(UserProgramsFolder() + L"\\Notes Keeper.lnk", App(L"keeper")));
    ASSERT_TRUE(CreateShortcut(UserProgramsFolder() + L"\\Tools\\Tool.lnk", App(L"tool")));
    StartMenu();
    ::SetForegroundWindow(window_);
    ASSERT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == window_; }));

    // A search result: the second row, under the "Programs" header.
    for (WORD key : {'N', 'O', 'T', 'E', 'S'})
        PressKey(key);
    HWND results = Child(WC_TREEVIEWW, L"Search results");
    ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(results) && ReadTreeView(results).size() == 2; }, 30s));
    const RECT r = RectOf(results);
    // Result rows are 22 pixels high.
    const POINT result{r.left + 60, r.top + 22 + 11};
    HWND popup = OpenPopupAt(result);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(OpensAt(popup, result)) << RectOf(popup).left << "," << RectOf(popup).top;
    CloseWithEscape();
    PressKey(VK_ESCAPE);
    ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(Recent()); }));

    // All Programs: the folder row and the shortcut row (folders first).
    const RECT button = RectOf(AllProgramsButton());
    ClickOn(AllProgramsButton(), POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
    ASSERT_TRUE(WaitFor([&] { return ReadTreeView(AllPrograms()).size() == 2; }, 30s));
    for (int row : {0, 1}) {
        SCOPED_TRACE(row == 0 ? "folder" : "shortcut");
        const RECT tree = RectOf(AllPrograms());
        const POINT at{tree.left + 60, tree.top + row * 22 + 11};
        popup = OpenPopupAt(at);
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(OpensAt(popup, at)) << RectOf(popup).left << "," << RectOf(popup).top;
        CloseWithEscape();
    }
}

TEST_F(ContextMenu, APinFromOutsideWhileThePopupIsOpenLandsOnceItCloses)
{
    // The popup's modal loop serves the "/pin" process's message; the list must not lose the row the
    // popup was opened on meanwhile.
    StartWithTwoFavoritesAndTwoRecentPrograms();
    ASSERT_EQ(ReadTreeView(Favorites()).size(), 2u);
    HWND popup = OpenPopupAt(RowPoint(Favorites(), 1));
    ASSERT_NE(popup, nullptr);
    Process pin = Process::Start(HalvexExe(), {L"/pin", App(L"third")});
    // The hand-over waits for the menu's answer: once it has ended, the menu has taken the pin.
    ASSERT_EQ(pin.WaitForExit(30s), std::optional<DWORD>(0)) << "the running menu did not take the pin";
    ASSERT_TRUE(::IsWindowVisible(popup));
    EXPECT_EQ(ReadTreeView(Favorites()).size(), 2u) << "the list was refilled under the open popup";
    CloseWithEscape();
    ASSERT_TRUE(Answers(window_));
    EXPECT_TRUE(menu_.running());
    EXPECT_TRUE(WaitFor([&] { return ReadTreeView(Favorites()).size() == 3u; }))
        << testing::PrintToString(Texts(ReadTreeView(Favorites())));
}
