// The search view of the real program, driven from the keyboard as a user drives it: typing anywhere,
// the results under their headers, the keys of the box and the results, launching a result, and the
// way back. The corpus is seeded through the Start Menu and a PATH directory, the two sources whose
// contents a test can decide.

#include "LeftColumnFixture.h"

#include <algorithm>
#include <string>

namespace {

constexpr wchar_t Placeholder[] = L"Search programs and files";
constexpr char DelayStarts[] = "Search: the delay starts";

std::wstring SelectedText(HWND tree)
{
    for (const TreeItem& item : ReadTreeView(tree))
        if (item.selected)
            return item.text;
    return L"";
}

class Search : public LoggedLeftColumn {
protected:
    void SetUp() override
    {
        LoggedLeftColumn::SetUp();
        wchar_t path[32767];
        const DWORD length = ::GetEnvironmentVariableW(L"PATH", path, 32767);
        oldPath_ = std::wstring(path, length);
        tools_ = apps_ + L"Tools";
        ::CreateDirectoryW(tools_.c_str(), nullptr);
        // The menu inherits this PATH: one directory of its own, with one program.
        ::SetEnvironmentVariableW(L"PATH", (tools_ + L";" + oldPath_).c_str());
        ASSERT_TRUE(PlaceRecordRun(tools_ + L"\\notetool.exe"));
    }
    void TearDown() override
    {
        ::SetEnvironmentVariableW(L"PATH", oldPath_.c_str());
        LoggedLeftColumn::TearDown();
        ::DeleteFileW((tools_ + L"\\notetool.exe").c_str());
        ::RemoveDirectoryW(tools_.c_str());
    }

    HWND Box() const { return ::FindWindowExW(window_, nullptr, WC_EDITW, nullptr); }
    HWND Results() const { return Child(WC_TREEVIEWW, L"Search results"); }

    // Two Start Menu shortcuts whose names start with "note", one that only has "note" inside a word,
    // and a recent program for the default view.
    void StartWithNotes()
    {
        ASSERT_TRUE(CreateShortcut(UserProgramsFolder() + L"\\Notes Keeper.lnk", App(L"keeper")));
        ASSERT_TRUE(CreateShortcut(UserProgramsFolder() + L"\\Sticky Notepad.lnk", App(L"sticky")));
        ASSERT_TRUE(CreateShortcut(UserProgramsFolder() + L"\\Keynote.lnk", App(L"keynote")));
        SeedRecent(L"Busy", App(L"busy"), 9);
        StartMenu();
        ::SetForegroundWindow(window_);
        ASSERT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == window_; }));
    }

    void Type(const std::wstring& letters)
    {
        for (wchar_t letter : letters)
            PressKey(static_cast<WORD>(::towupper(letter)));
    }

    // The search view shows these rows (headers at depth 0, results at depth 1).
    bool ShowsRows(const std::vector<std::wstring>& rows) const
    {
        return ::IsWindowVisible(Results()) && Texts(ReadTreeView(Results())) == rows;
    }

    std::wstring oldPath_;
    std::wstring tools_;
};

} // namespace

TEST_F(Search, TypedLettersMoveIntoTheBoxAndTheResultsFollowUnderTheirHeaders)
{
    StartWithNotes();
    EXPECT_EQ(TextOf(Box()), Placeholder);
    ASSERT_TRUE(WaitFor([&] { return FocusOf(window_) == Recent(); }));
    Type(L"note");
    EXPECT_TRUE(WaitFor([&] { return TextOf(Box()) == L"note"; })) << testing::PrintToString(TextOf(Box()));
    EXPECT_EQ(FocusOf(window_), Box());
    // "Keynote" has "note" only inside a word; the PATH's programs (the system's notepad.exe among
    // them) come without their extension.
    const std::vector<std::wstring> rows{L"Programs", L"  Notes Keeper", L"  Sticky Notepad", L"Files",
                                         L"  notepad", L"  notetool"};
    EXPECT_TRUE(WaitFor([&] { return ShowsRows(rows); }, 30s)) << testing::PrintToString(Texts(ReadTreeView(Results())));
    // The right column gives way to the results.
    EXPECT_FALSE(::IsWindowVisible(::FindWindowExW(window_, nullptr, L"THalvexRightMenu", nullptr)));
}

TEST_F(Search, TextPutInTheBoxWithoutAKeyStartsTheSearch)
{
    // A paste with the mouse and the text an input method commits reach the box as a new text or a
    // replaced selection, with no key released in the box.
    StartWithNotes();
    struct Case {
        const char* name;
        UINT message;
        bool focused;
    };
    const Case cases[] = {
        {"pasted into the box", EM_REPLACESEL, true},
        {"set while the box has the focus", WM_SETTEXT, true},
        {"set while the box shows the placeholder", WM_SETTEXT, false},
    };
    const std::vector<std::wstring> rows{L"Programs", L"  Sticky Notepad"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::SetForegroundWindow(window_);
        ASSERT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == window_ && TextOf(Box()) == Placeholder; }));
        if (c.focused) {
            ClickOn(Box(), POINT{RectOf(Box()).left + 10, (RectOf(Box()).top + RectOf(Box()).bottom) / 2});
            ASSERT_TRUE(WaitFor([&] { return FocusOf(window_) == Box() && TextOf(Box()).empty(); }));
        }
        ::SendMessageW(Box(), c.message, TRUE, reinterpret_cast<LPARAM>(L"sticky"));
        EXPECT_TRUE(WaitFor([&] { return ShowsRows(rows); }, 30s))
            << testing::PrintToString(Texts(ReadTreeView(Results())));
        EXPECT_EQ(FocusOf(window_), Box());
        PressKey(VK_ESCAPE);
        ASSERT_TRUE(WaitFor([&] { return TextOf(Box()) == Placeholder; }));
    }
}

TEST_F(Search, AKeystrokeStartsOneDelayAndTheMenusOwnTextNone)
{
    // The typed letter takes the focus into the box (which clears the placeholder), changes the text
    // and is released; Escape then clears the box and puts the placeholder back. Only the letter is
    // a query.
    StartWithNotes();
    ASSERT_TRUE(WaitFor([&] { return FocusOf(window_) == Recent(); }));
    Type(L"k");
    ASSERT_TRUE(WaitFor(
        [&] {
            const auto rows = Texts(ReadTreeView(Results()));
            return ::IsWindowVisible(Results()) && std::find(rows.begin(), rows.end(), L"  Keynote") != rows.end();
        },
        30s))
        << testing::PrintToString(Texts(ReadTreeView(Results())));
    PressKey(VK_ESCAPE);
    ASSERT_TRUE(WaitFor([&] { return TextOf(Box()) == Placeholder && FocusOf(window_) == Recent(); }));
    EXPECT_EQ(LogCount(DelayStarts), 1);
    EXPECT_FALSE(::IsWindowVisible(Results()));
}

TEST_F(Search, ACapitalAndTheFunctionKeysDoNotMoveIntoTheBox)
{
    StartWithNotes();
    struct Case {
        const char* name;
        std::vector<WORD> chord;
    };
    const Case cases[] = {
        {"Shift+A", {VK_SHIFT, 'A'}},
        {"F1", {VK_F1}},
        {"F5", {VK_F5}},
        {"F12", {VK_F12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::SetForegroundWindow(window_);
        ASSERT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == window_; }));
        ASSERT_TRUE(WaitFor([&] { return FocusOf(window_) == Recent(); }));
        PressKeys(c.chord);
        // A letter typed after the key shows that the key has been handled: only the letter is there.
        Type(L"k");
        EXPECT_TRUE(WaitFor([&] { return TextOf(Box()) == L"k"; })) << testing::PrintToString(TextOf(Box()));
        // Escape leaves the search view once it has opened (in the default view it would hide the menu).
        ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(Results()); }, 30s));
        PressKey(VK_ESCAPE);
        ASSERT_TRUE(WaitFor([&] { return TextOf(Box()) == Placeholder; }));
    }
}

TEST_F(Search, DownAndUpFromTheBoxSelectTheFirstAndTheLastResult)
{
    StartWithNotes();
    Type(L"note");
    ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(Results()) && ReadTreeView(Results()).size() == 6; }, 30s));
    PressKey(VK_DOWN);
    EXPECT_TRUE(WaitFor([&] { return SelectedText(Results()) == L"Notes Keeper"; }));
    EXPECT_EQ(FocusOf(window_), Results());

    // Back in the box with nothing selected, Up selects the last result of the last group.
    PressKey(VK_ESCAPE);
    ASSERT_TRUE(WaitFor([&] { return TextOf(Box()) == Placeholder; }));
    Type(L"note");
    ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(Results()) && ReadTreeView(Results()).size() == 6; }, 30s));
    PressKey(VK_UP);
    EXPECT_TRUE(WaitFor([&] { return SelectedText(Results()) == L"notetool"; }));
}

TEST_F(Search, EnterOnAStartMenuResultLaunchesItAndCountsItUnderItsName)
{
    StartWithNotes();
    Type(L"sticky");
    ASSERT_TRUE(WaitFor([&] { return ShowsRows({L"Programs", L"  Sticky Notepad"}); }, 30s));
    PressKey(VK_DOWN);
    ASSERT_TRUE(WaitFor([&] { return SelectedText(Results()) == L"Sticky Notepad"; }));
    PressKey(VK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return !RecordedRuns(apps_ + L"sticky.exe").empty(); }, 30s));
    EXPECT_TRUE(WaitFor([&] { return !IsShown(window_); }));
    const RegistryKey record = RecentRecordOf(UserProgramsFolder() + L"\\Sticky Notepad.lnk");
    EXPECT_EQ(record.GetString(L"Caption").value_or(L"(none)"), L"Sticky Notepad");
    EXPECT_EQ(record.GetDword(L"StartCount").value_or(0), 1u);
}

TEST_F(Search, EscapeGoesBackToTheDefaultViewWithThePlaceholderAndTheRecentList)
{
    StartWithNotes();
    Type(L"zzz");
    // No result: an empty search view.
    ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(Results()); }, 30s));
    EXPECT_TRUE(ReadTreeView(Results()).empty());
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(WaitFor([&] { return TextOf(Box()) == Placeholder; }));
    EXPECT_FALSE(::IsWindowVisible(Results()));
    EXPECT_TRUE(::IsWindowVisible(Recent()));
    EXPECT_EQ(FocusOf(window_), Recent());
    EXPECT_TRUE(IsShown(window_));
}

TEST_F(Search, APathProgramIsFoundByItsNameNotByItsFileName)
{
    StartWithNotes();
    struct Case {
        const wchar_t* query;
        std::vector<std::wstring> rows;
    };
    const Case cases[] = {
        {L"notetool", {L"Files", L"  notetool"}},
        {L"notetool.exe", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.query)));
        ::SetForegroundWindow(window_);
        ::SendMessageW(Box(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
        ClickOn(Box(), POINT{RectOf(Box()).left + 10, (RectOf(Box()).top + RectOf(Box()).bottom) / 2});
        ASSERT_TRUE(WaitFor([&] { return FocusOf(window_) == Box(); }));
        ::SendMessageW(Box(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.query));
        // A key released in the box starts the pass.
        PressKey(VK_SHIFT);
        EXPECT_TRUE(WaitFor([&] { return ShowsRows(c.rows); }, 30s))
            << testing::PrintToString(Texts(ReadTreeView(Results())));
        PressKey(VK_ESCAPE);
        ASSERT_TRUE(WaitFor([&] { return TextOf(Box()) == Placeholder; }));
    }
}

TEST_F(Search, AClickOnTheBoxThatPairsWithTheClickBeforeStillPutsTheFocusThere)
{
    // The box clicked, a search left with Escape (the focus goes to the recent list), and the box
    // clicked again at the same spot within the double-click time: the second click comes as a
    // double-click, and it must put the focus in the box as any click does.
    StartWithNotes();
    const RECT box = RectOf(Box());
    const POINT at{box.left + 10, (box.top + box.bottom) / 2};
    ASSERT_TRUE(WaitFor([&] { return ::WindowFromPoint(at) == Box(); }));
    const DWORD time = ::GetTickCount();
    ClickStamped(at.x, at.y, time);
    ASSERT_TRUE(WaitFor([&] { return FocusOf(window_) == Box(); }));
    Type(L"zzz");
    ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(Results()); }, 30s));
    PressKey(VK_ESCAPE);
    ASSERT_TRUE(WaitFor([&] { return TextOf(Box()) == Placeholder && FocusOf(window_) == Recent(); }));

    ClickStamped(at.x, at.y, time + 100);
    EXPECT_TRUE(WaitFor([&] { return FocusOf(window_) == Box(); })) << "the click did not reach the box";
}
