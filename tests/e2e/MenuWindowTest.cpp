// The menu window as a user meets it: where it opens for each taskbar edge, the toggle, and the
// foreground watch that closes it when the user turns to another window.

#include "E2E.h"
#include "EndToEndFixture.h"

#include <gtest/gtest.h>

using namespace e2e;

namespace {

constexpr int MenuHeight = 523;
// The window is its right column, sized to the column's longest caption, and 250 pixels more.
constexpr int LeftPartWidth = 250;

int ScreenWidth() { return ::GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return ::GetSystemMetrics(SM_CYSCREEN); }

struct RunningMenu {
    Process process;
    HWND window = nullptr;
};

int RightColumnWidth(HWND menu)
{
    const RECT column = RectOf(::FindWindowExW(menu, nullptr, L"THalvexRightMenu", nullptr));
    return column.right - column.left;
}

RunningMenu StartMenu()
{
    RunningMenu menu;
    menu.window = StartResident(menu.process, {}, MenuWindowIs::Shown);
    return menu;
}

class MenuWindow : public EndToEnd {};

} // namespace

TEST_F(MenuWindow, OpensBesideTheTaskbarOnEachEdge)
{
    struct Case {
        const wchar_t* edge;
        int thickness;
        int left, top;  // expected, for the bench's screen; a right taskbar's left follows the width
    };
    const int w = ScreenWidth(), h = ScreenHeight();
    const Case cases[] = {
        {L"bottom", 40, 0, h - MenuHeight - 40},
        {L"top", 30, 0, 30},
        {L"left", 62, 62, 0},
        {L"right", 62, -1, 0},
    };
    // The full-HD run says so, so that it cannot pass on a smaller desktop by mistake.
    wchar_t expected[32] = {};
    if (::GetEnvironmentVariableW(L"HALVEX_EXPECT_SCREEN", expected, 32) && std::wstring(expected) == L"1920x1080") {
        ASSERT_EQ(w, 1920);
        ASSERT_EQ(h, 1080);
        ASSERT_EQ(cases[0].top, 517);  // a 40-pixel bottom taskbar on a full-HD screen
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edge, c.edge + wcslen(c.edge)));
        TaskbarStandIn taskbar(c.edge, c.thickness);
        RunningMenu menu = StartMenu();
        ASSERT_NE(menu.window, nullptr);
        const RECT r = RectOf(menu.window);
        const int width = RightColumnWidth(menu.window) + LeftPartWidth;
        EXPECT_EQ(r.left, c.left >= 0 ? c.left : w - width - 62);
        EXPECT_EQ(r.top, c.top);
        EXPECT_EQ(r.right - r.left, width);
        EXPECT_EQ(r.bottom - r.top, MenuHeight);
    }
}

TEST_F(MenuWindow, TheToggleMessageHidesAndShowsTheMenu)
{
    TaskbarStandIn taskbar;
    RunningMenu menu = StartMenu();
    ASSERT_NE(menu.window, nullptr);
    MoveMouse(ScreenWidth() - 50, 50);

    ::SendMessageW(menu.window, WM_TOGGLE_MENU, 0, Marker);
    EXPECT_FALSE(IsShown(menu.window));
    ::SendMessageW(menu.window, WM_TOGGLE_MENU, 0, Marker);
    EXPECT_TRUE(IsShown(menu.window));
    // Shown again beside the taskbar, at its full size.
    const RECT r = RectOf(menu.window);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, ScreenHeight() - MenuHeight - 40);
    EXPECT_EQ(r.bottom - r.top, MenuHeight);
}

class ForegroundWatch : public EndToEnd {
protected:
    void SetUp() override
    {
        EndToEnd::SetUp();
        menu_ = StartMenu();
        ASSERT_NE(menu_.window, nullptr);
    }
    void TearDown() override
    {
        menu_.process.Stop();
        EndToEnd::TearDown();
    }

    static std::wstring LogPath()
    {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        return std::wstring(temp) + L"halvex-foreground-watch.log";
    }

    // What the watch decided, in the menu's own words: the foreground's moves are too quick to see.
    ProgramLog log_{LogPath()};
    TaskbarStandIn taskbar_;
    RunningMenu menu_;
};

TEST_F(ForegroundWatch, HidesTheMenuWhenAnotherWindowTakesTheForegroundAwayFromThePointer)
{
    MoveMouse(ScreenWidth() - 100, 100);
    TestWindow other(ScreenWidth() - 400, 50, 300, 200);
    other.Activate();
    EXPECT_TRUE(WaitFor([&] { return !IsShown(menu_.window); }, 5s)) << "the menu stayed open";
    EXPECT_TRUE(menu_.process.running());
}

TEST_F(ForegroundWatch, KeepsTheMenuWhileThePointerRestsOnIt)
{
    const RECT r = RectOf(menu_.window);
    MoveMouse(r.left + 150, r.top + 200);
    TestWindow other(ScreenWidth() - 400, 50, 300, 200);
    other.Activate();
    // From the moment the other window has the foreground, each look of the watch (two a second)
    // decides, and says what it decided.
    ASSERT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == other.handle(); })) << "the other window did not take the foreground";
    const std::string keptOpen = "Menu.ForegroundWatch: kept open, the pointer rests on the menu";
    EXPECT_TRUE(WaitFor([&] { return log_.Count(keptOpen) >= 3; })) << "the watch did not look; the log:\n"
                                                                  << log_.Text();
    EXPECT_EQ(::GetForegroundWindow(), other.handle());
    EXPECT_TRUE(IsShown(menu_.window)) << "the menu closed while the pointer rested on it";

    // The watch was running all the while: the pointer leaves the menu and the next tick closes it.
    MoveMouse(ScreenWidth() - 100, 100);
    EXPECT_TRUE(WaitFor([&] { return !IsShown(menu_.window); }, 5s)) << "the watch was not running";
}

TEST_F(ForegroundWatch, BringsTheMenuBackWhenAWindowUnderThePointerTakesTheForeground)
{
    // With a bottom taskbar the strip below the menu counts as the menu's: the pointer there is over
    // the taskbar, not the menu, and the menu takes the foreground back.
    const RECT r = RectOf(menu_.window);
    MoveMouse(r.left + 100, ScreenHeight() - 10);
    TestWindow other(ScreenWidth() - 400, 50, 300, 200);
    other.Activate();
    // The other window took the foreground, and the watch took it back: the watch says so only when
    // another window was in front.
    EXPECT_TRUE(WaitFor([&] {
        return log_.Count("Menu.ForegroundWatch: brought back to the front, the pointer rests on the menu") > 0;
    }, 5s)) << "the watch never saw the other window in front; the log:\n" << log_.Text();
    EXPECT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == menu_.window; }, 5s));
    EXPECT_TRUE(IsShown(menu_.window));
}
