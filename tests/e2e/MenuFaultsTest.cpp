// The left column under the conditions in which its lists are rebuilt or its pictures are pressed
// without a plain click: a list refilled by its own click, a list refilled while another view shows,
// and presses that end over a side-strip caption.

#include "LeftColumnFixture.h"
#include "taskbar/StandInProtocol.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

int RowCount(HWND tree) { return static_cast<int>(::SendMessageW(tree, TVM_GETCOUNT, 0, 0)); }

bool HasSelection(HWND tree) { return ::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0) != 0; }

} // namespace

TEST_F(LeftColumn, AClickedRecentProgramReordersTheListItWasClickedIn)
{
    // The click's own notification must not rebuild the list that sent it: the list goes on to select
    // the row it was handling, which a refill has freed.
    SeedRecent(L"Alpha", App(L"alpha"), 9);
    SeedRecent(L"Beta", App(L"beta"), 5);
    const std::wstring gamma = App(L"gamma");
    SeedRecent(L"Gamma", gamma, 5);
    StartMenu();
    ASSERT_EQ(Texts(ReadTreeView(Recent())), (std::vector<std::wstring>{L"Alpha", L"Beta", L"Gamma"}));

    ClickRow(Recent(), 2);
    EXPECT_TRUE(WaitFor([&] { return RecordedRuns(gamma).size() == 1; }, 30s));
    EXPECT_TRUE(WaitFor([&] { return RecentRecordOf(gamma).GetDword(L"StartCount") == 6u; }));
    // The menu lives on, its list shows the new order, and no row of it is left selected.
    ASSERT_TRUE(menu_.running());
    EXPECT_TRUE(WaitFor([&] {
        return Texts(ReadTreeView(Recent())) == std::vector<std::wstring>{L"Alpha", L"Gamma", L"Beta"};
    })) << testing::PrintToString(Texts(ReadTreeView(Recent())));
    EXPECT_FALSE(HasSelection(Recent()));
    EXPECT_TRUE(menu_.running());
}

TEST_F(LeftColumn, ARecentListRefilledInAllProgramsFitsTheDefaultView)
{
    for (int i = 0; i < 3; ++i)
        SeedFavorite(i, L"Pinned " + std::to_wstring(i), App(L"pinned" + std::to_wstring(i)));
    for (int i = 0; i < 16; ++i)
        SeedRecent(L"Program " + std::to_wstring(i), App(L"program" + std::to_wstring(i)), 100 - i);
    StartMenu();
    // 451 pixels for both lists at the design height: 3 favorites (98) leave room for 10 programs.
    ASSERT_EQ(RowCount(Recent()), 10);

    ::SendMessageW(AllProgramsButton(), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return TextOf(AllProgramsButton()) == L"Back"; }));
    // A pin from Explorer while All Programs shows refills both lists.
    Process pin = Process::Start(HalvexExe(), {L"/pin", App(L"fourth")});
    ASSERT_EQ(pin.WaitForExit(30s), std::optional<DWORD>(0));
    ASSERT_EQ(RowCount(Favorites()), 4);

    ::SendMessageW(AllProgramsButton(), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(Recent()) != FALSE; }));
    // Four favorites (130) leave 321 pixels: nine programs, none of them cut off.
    EXPECT_EQ(RowCount(Recent()), 9);
}

TEST_F(LeftColumn, APressThatEndsOverASideStripCaptionIsNoClick)
{
    // Web addresses would open with a recorder instead of a browser.
    const std::wstring browser = App(L"browser");
    const WebPagesOpenWith pages(browser);

    StartMenu();
    ::SetForegroundWindow(window_);
    const RECT menu = RectOf(window_);
    // Between the two captions the side strip is bare.
    const POINT bare{menu.left + 12, menu.top + 250};
    struct Case {
        const char* caption;
        POINT over;
    };
    const Case cases[] = {
        {"Veradav 8 Eved", {menu.left + 12, menu.top + 70}},
        {"product name", {menu.left + 12, menu.bottom - 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        ASSERT_TRUE(WaitFor([&] { return ::WindowFromPoint(bare) == window_; }));
        MoveMouse(bare.x, bare.y);
        ButtonDown(MouseButton::Left, bare.x, bare.y);
        MoveMouse(c.over.x, c.over.y);
        ButtonUp(MouseButton::Left, c.over.x, c.over.y);
        ClickTheViewButtonAndBack();
    }
    EXPECT_TRUE(RecordedRuns(browser).empty());
}

TEST_F(LeftColumn, APinTooLongForAnAtomReachesTheRunningMenuAndStaysUndone)
{
    // A path of 256 characters cannot travel in an atom: "/pin" toggles it in its own process, and the
    // running menu learns of it from the registry.
    SeedFavorite(0, L"First", App(L"first"));
    StartMenu();
    ASSERT_EQ(RowCount(Favorites()), 1);
    const std::wstring longPath = App(std::wstring(256 - apps_.size() - 4, L'l'));
    ASSERT_EQ(longPath.size(), 256u);
    const RegistryKey longRecord = HalvexSettingsKey().SubKey(L"Favorite\\" + KeyName(Lower(longPath)));

    const auto pin = [&](const std::wstring& path) {
        Process process = Process::Start(HalvexExe(), {L"/pin", path});
        ASSERT_EQ(process.WaitForExit(30s), std::optional<DWORD>(0));
    };
    pin(longPath);
    EXPECT_TRUE(WaitFor([&] { return RowCount(Favorites()) == 2; }));
    pin(longPath);
    EXPECT_TRUE(WaitFor([&] { return RowCount(Favorites()) == 1; }));
    EXPECT_FALSE(longRecord.GetString(L"Path").has_value());

    // The menu's next renumbering (a pin it handles itself) does not write the removed record back.
    pin(App(L"second"));
    EXPECT_TRUE(WaitFor([&] { return RowCount(Favorites()) == 2; }));
    EXPECT_EQ(StoredFavorites().size(), 2u);
    EXPECT_FALSE(longRecord.GetString(L"Path").has_value());
}

namespace {

// A window of the test's own, in front of the desktop and away from where the menu shows, that has
// the foreground when the menu is opened.
class MenuOverAWindow : public LoggedLeftColumn {
protected:
    void SetUp() override
    {
        LoggedLeftColumn::SetUp();
        front_.emplace(700, 60, 400, 300);
    }
    void TearDown() override
    {
        front_.reset();
        LoggedLeftColumn::TearDown();
    }

    // The menu started, closed by the test window taking the foreground, and opened again over it
    // through its toggle, in front. With more favorites than fit the standard height, the menu is
    // taller, and grows with each further pin.
    void OpenOverTheWindow(int favorites = 2)
    {
        if (favorites == 2) {
            StartWithTwoFavoritesAndTwoRecentPrograms();
        } else {
            for (int i = 0; i < favorites; ++i)
                SeedFavorite(i, L"Pinned " + std::to_wstring(i), App(L"pinned" + std::to_wstring(i)));
            StartMenu();
        }
        front_->Activate();
        ASSERT_TRUE(WaitFor([&] { return !IsShown(window_); })) << "the menu did not hide for the test window";
        // The hide may leave the foreground elsewhere for a moment under Wine; the test window is in
        // front when the menu opens.
        front_->Activate();
        ASSERT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == front_->handle(); }));
        ASSERT_TRUE(ShowThroughTheToggle());
        ASSERT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == window_; }));
    }

    std::optional<TestWindow> front_;
};

} // namespace

TEST_F(MenuOverAWindow, EscapeAfterTheMenuMovedWhileOpenGivesTheForegroundAwayFromIt)
{
    // The taskbar moves to the top while the menu is open and in front: the start button's watch
    // places the menu again while it is the foreground window. The window to give the foreground back
    // to must not become the menu itself, or Escape would leave the hidden menu in front, taking the
    // keys typed next.
    OpenOverTheWindow();
    ::SendMessageW(taskbar_.tray(), standin::WM_STANDIN_MOVE, static_cast<WPARAM>(standin::Edge::Top), 40);
    ASSERT_TRUE(WaitFor([&] { return RectOf(window_).top == 40; }, 30s)) << "the menu did not follow the taskbar";
    ASSERT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == window_; }));

    PressKey(VK_ESCAPE);
    EXPECT_TRUE(WaitFor([&] { return !IsShown(window_); })) << "Escape did not hide the menu";
    ASSERT_TRUE(Answers(window_));
    // Under Wine the taskbar may have had the foreground for a moment as the menu opened, and is then
    // the window noted; either way it is not the menu. (Wine does not let a hidden window keep the
    // foreground as Windows does, so the program's choice is read from its log.)
    EXPECT_TRUE(WaitFor([&] {
        const auto lines = LogLines();
        return std::any_of(lines.begin(), lines.end(),
                           [](const std::string& line) { return line.rfind("Menu.GiveForegroundBack: ", 0) == 0; });
    })) << "the menu gave the foreground to nobody; the log:\n"
        << log_->Text();
    EXPECT_EQ(LogCount("Menu.RememberForegroundWindow: THalvexForm"), 0) << log_->Text();
    EXPECT_EQ(LogCount("Menu.GiveForegroundBack: THalvexForm"), 0) << log_->Text();
    EXPECT_EQ(LogCount("Menu.GiveForegroundBack: HalvexTestWindow") + LogCount("Menu.GiveForegroundBack: Shell_TrayWnd"),
              1)
        << log_->Text();
    EXPECT_TRUE(WaitFor([&] { return ::GetForegroundWindow() != window_ && ::GetForegroundWindow() != nullptr; }));
}

TEST_F(MenuOverAWindow, AToggleThatHidesTheMenuUnderThePointerKeepsItHidden)
{
    // The Windows key, Ctrl+Escape or the corner pressed with the pointer resting on the menu.
    OpenOverTheWindow();
    const RECT menu = RectOf(window_);
    MoveMouse(menu.left + 12, (menu.top + menu.bottom) / 2);
    ::PostMessageW(window_, WM_TOGGLE_MENU, 0, Marker);
    // The foreground watch's next tick decides, and says so in the log.
    const std::string completed = "Menu.ForegroundWatch: the toggle's hide completed";
    const std::string broughtBack = "Menu.ForegroundWatch: brought back to the front, the pointer rests on the menu";
    EXPECT_TRUE(WaitFor([&] { return LogCount(completed) + LogCount(broughtBack) > 0; }))
        << "the watch never ticked; the log:\n" << log_->Text();
    EXPECT_EQ(LogCount(broughtBack), 0) << log_->Text();
    EXPECT_TRUE(Answers(window_));
    EXPECT_FALSE(IsShown(window_));
    MoveMouseAway();
}

TEST_F(MenuOverAWindow, AltF4ClosesTheMenuAndTheProgramStays)
{
    OpenOverTheWindow();
    PressKeys({VK_LMENU, VK_F4});
    ASSERT_TRUE(WaitFor([&] { return !IsShown(window_); })) << "Alt+F4 did not close the menu; the log:\n"
                                                            << log_->Text();
    EXPECT_TRUE(Answers(window_)) << "the program ended";
    EXPECT_TRUE(menu_.running());
    EXPECT_TRUE(WaitFor([&] { return ::GetForegroundWindow() != window_ && ::GetForegroundWindow() != nullptr; }));
    EXPECT_TRUE(ShowThroughTheToggle());
}
