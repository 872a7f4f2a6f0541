// The start button in the taskbar, seen from outside: where the panel and its picture stand in the
// stand-in taskbar and whose they are, where the task bands go while the program runs and when it
// ends, a taskbar that moves to another edge or restarts, and a click on the button.
//
// Under Wine a window made the child of another process's window is never drawn on the screen, so
// the button is checked by its window tree and rectangles, never by the screen's pixels.

#include "E2E.h"
#include "EndToEndFixture.h"
#include "HookWatch.h"
#include "taskbar/StandInProtocol.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <string>

using namespace e2e;

namespace {

constexpr int MenuHeight = 523;
constexpr wchar_t PanelClass[] = L"THalvexStartButton";
constexpr wchar_t PictureClass[] = L"THalvexWinLogo";

// The button's tick runs every 10 ms, so it follows a change at once on any machine; the deadline
// only has to outlast a loaded bench, where the menu process may wait a long while for the processor.
constexpr Duration FollowDeadline = std::chrono::seconds(5);

int ScreenWidth() { return ::GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return ::GetSystemMetrics(SM_CYSCREEN); }

std::string Show(const RECT& r)
{
    char text[64];
    std::snprintf(text, sizeof(text), "{%ld,%ld,%ld,%ld}", static_cast<long>(r.left), static_cast<long>(r.top),
                  static_cast<long>(r.right), static_cast<long>(r.bottom));
    return text;
}

bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

HWND PanelIn(HWND tray) { return tray ? ::FindWindowExW(tray, nullptr, PanelClass, nullptr) : nullptr; }
HWND BandsIn(HWND tray) { return tray ? ::FindWindowExW(tray, nullptr, L"ReBarWindow32", nullptr) : nullptr; }

struct RunningMenu {
    Process process;
    HWND window = nullptr;
};

// "/startup" starts the menu hidden, as at logon.
RunningMenu StartMenu(bool hidden = false)
{
    RunningMenu menu;
    menu.window = StartResident(menu.process, hidden ? std::vector<std::wstring>{L"/startup"}
                                                     : std::vector<std::wstring>{});
    return menu;
}

// What the button looks like in a taskbar, from outside.
struct ButtonPlace {
    HWND panel = nullptr;
    RECT panelRect{};    // in the taskbar's client coordinates
    RECT pictureRect{};  // in the panel's
    RECT bandRect{};     // in the taskbar's
};

ButtonPlace ReadButton(HWND tray)
{
    ButtonPlace place;
    place.panel = PanelIn(tray);
    if (place.panel) {
        place.panelRect = RectInParent(place.panel);
        if (HWND picture = ::FindWindowExW(place.panel, nullptr, PictureClass, nullptr))
            place.pictureRect = RectInParent(picture);
    }
    if (HWND bands = BandsIn(tray))
        place.bandRect = RectInParent(bands);
    return place;
}

// The button as it stands in a bottom taskbar 40 pixels high, shown.
bool PlacedInBottomTaskbar(HWND tray)
{
    const ButtonPlace b = ReadButton(tray);
    return b.panel && ::IsWindowVisible(b.panel) && Same(b.panelRect, {0, 0, 45, 40}) && Same(b.pictureRect, {6, 4, 38, 36}) &&
           Same(b.bandRect, {45, 0, ScreenWidth() - standin::NotificationAreaLength, 40});
}

class StartButton : public EndToEnd {};

} // namespace

TEST_F(StartButton, StandsAtTheTaskbarsNearEndWithTheBandsMovedAside)
{
    struct Case {
        const wchar_t* edge;
        int thickness;
        RECT panel, picture;  // expected, in the parent's client coordinates
        RECT bands;
    };
    const int w = ScreenWidth(), h = ScreenHeight(), rest = standin::NotificationAreaLength;
    const Case cases[] = {
        {L"bottom", 40, {0, 0, 45, 40}, {6, 4, 38, 36}, {45, 0, w - rest, 40}},
        // Thinner than the picture: the half is truncated toward zero.
        {L"top", 31, {0, 0, 45, 31}, {6, 0, 38, 32}, {45, 0, w - rest, 31}},
        {L"left", 62, {0, 0, 62, 45}, {15, 6, 47, 38}, {0, 45, 62, h - rest}},
        {L"right", 61, {0, 0, 61, 45}, {14, 6, 46, 38}, {0, 45, 61, h - rest}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edge, c.edge + wcslen(c.edge)));
        TaskbarStandIn taskbar(c.edge, c.thickness);
        RunningMenu menu = StartMenu();
        ASSERT_NE(menu.window, nullptr);
        ButtonPlace b;
        // The panel moves into the taskbar first and is shown and raised a moment later: the checks
        // below look at it once it has settled.
        const bool placed = WaitFor([&] {
            b = ReadButton(taskbar.tray());
            return b.panel && Same(b.bandRect, c.bands) && Same(b.panelRect, c.panel) &&
                   ::IsWindowVisible(b.panel) && ::GetWindow(taskbar.tray(), GW_CHILD) == b.panel;
        });
        EXPECT_TRUE(placed) << "panel " << Show(b.panelRect) << ", bands " << Show(b.bandRect);
        EXPECT_TRUE(Same(b.pictureRect, c.picture)) << "picture " << Show(b.pictureRect);
        // The panel is the program's own window, a child of the taskbar, above the bands.
        EXPECT_EQ(ProcessOf(b.panel), menu.process.id());
        EXPECT_EQ(::GetAncestor(b.panel, GA_PARENT), taskbar.tray());
        EXPECT_TRUE(::IsWindowVisible(b.panel));
        EXPECT_EQ(::GetWindow(taskbar.tray(), GW_CHILD), b.panel) << "the panel is not on top of its siblings";
    }
}

TEST_F(StartButton, TakesABandBackAsideWheneverTheTaskbarPutsItAtItsEdge)
{
    TaskbarStandIn taskbar;
    RunningMenu menu = StartMenu();
    ASSERT_NE(menu.window, nullptr);
    ASSERT_TRUE(WaitFor([&] { return PlacedInBottomTaskbar(taskbar.tray()); }));
    const RECT aside = RectInParent(taskbar.bands());
    // Explorer's own layout (a new window button, a resize) puts the bands back at 0; a band 20 pixels
    // in has not been moved aside either.
    for (const int left : {0, 20}) {
        SCOPED_TRACE(left);
        ::SetWindowPos(taskbar.bands(), nullptr, left, 0, aside.right - left, aside.bottom,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_TRUE(WaitFor([&] { return Same(RectInParent(taskbar.bands()), aside); }, Scaled(FollowDeadline)))
            << Show(RectInParent(taskbar.bands()));
    }
    EXPECT_TRUE(PlacedInBottomTaskbar(taskbar.tray()));
}

// The program's end gives the bands their place back, whichever way it ends. Before the end, the
// program's thread is held still while a band is put where the test wants it, so that the 10-ms tick
// cannot move it first; the end's message then comes before any tick.
TEST_F(StartButton, GivesTheBandsTheirPlaceBackWhenTheProgramEnds)
{
    enum class Ending { Close, EndSession };
    struct Case {
        const char* name;
        int bandLeft;  // where the band is when the end comes; -1: where the button put it
        Ending ending;
        int expectedLeft;
    };
    const Case cases[] = {
        {"closed with the bands aside", -1, Ending::Close, 11},
        {"closed with a band at exactly 20", 20, Ending::Close, 11},
        {"closed with a band at 19, never moved aside", 19, Ending::Close, 19},
        {"session ends with the bands aside", -1, Ending::EndSession, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TaskbarStandIn taskbar;
        RunningMenu menu = StartMenu();
        ASSERT_NE(menu.window, nullptr);
        ASSERT_TRUE(WaitFor([&] { return PlacedInBottomTaskbar(taskbar.tray()); }));
        const RECT aside = RectInParent(taskbar.bands());

        const DWORD thread = ::GetWindowThreadProcessId(menu.window, nullptr);
        HANDLE held = ::OpenThread(THREAD_SUSPEND_RESUME, FALSE, thread);
        ASSERT_NE(held, nullptr);
        ASSERT_NE(::SuspendThread(held), static_cast<DWORD>(-1));
        if (c.bandLeft >= 0)
            ::SetWindowPos(taskbar.bands(), nullptr, c.bandLeft, 0, aside.right - c.bandLeft, aside.bottom,
                           SWP_NOZORDER | SWP_NOACTIVATE);
        if (c.ending == Ending::Close) {
            ::PostMessageW(menu.window, WM_CLOSE, 0, 0);
        } else {
            // Logoff: every top-level window of the program is asked, then told; the process is then
            // ended without its windows being destroyed.
            for (HWND window : FindWindows({menu.process.id(), L"", false}))
                ::PostMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        }
        ::ResumeThread(held);
        ::CloseHandle(held);

        if (c.ending == Ending::Close) {
            EXPECT_TRUE(menu.process.WaitForExit(Scaled(5s)).has_value());
        } else {
            // The panel leaves the taskbar as the bands come back.
            EXPECT_TRUE(WaitFor([&] { return PanelIn(taskbar.tray()) == nullptr; }, Scaled(2s)));
        }
        const bool settled = WaitFor([&] { return RectInParent(taskbar.bands()).left == c.expectedLeft; }, Scaled(2s));
        EXPECT_TRUE(settled) << Show(RectInParent(taskbar.bands()));
        // Only the left edge moved.
        EXPECT_EQ(RectInParent(taskbar.bands()).right, aside.right);
        EXPECT_EQ(RectInParent(taskbar.bands()).bottom, aside.bottom);
    }
}

TEST_F(StartButton, FollowsTheTaskbarToAnotherEdgeWhileTheMenuRuns)
{
    struct Case {
        const char* name;
        standin::Edge edge;
        int thickness;
        // The menu's left edge, counted from the screen's right edge when atRight (the menu's width
        // follows its right column's captions).
        bool atRight;
        int menuLeft, menuTop;
        RECT bands, panel;
    };
    const int w = ScreenWidth(), h = ScreenHeight(), rest = standin::NotificationAreaLength;
    const Case cases[] = {
        {"to the left", standin::Edge::Left, 62, false, 62, 0, {0, 45, 62, h - rest}, {0, 0, 62, 45}},
        {"to the right", standin::Edge::Right, 62, true, 62, 0, {0, 45, 62, h - rest}, {0, 0, 62, 45}},
        // The same size at the other horizontal edge: the bands' rectangle in the taskbar is the same.
        {"to the top", standin::Edge::Top, 40, false, 0, 40, {45, 0, w - rest, 40}, {0, 0, 45, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TaskbarStandIn taskbar;
        RunningMenu menu = StartMenu();
        ASSERT_NE(menu.window, nullptr);
        ASSERT_TRUE(WaitFor([&] { return PlacedInBottomTaskbar(taskbar.tray()); }));
        ASSERT_EQ(RectOf(menu.window).top, h - MenuHeight - 40);
        const int menuWidth = RectOf(menu.window).right - RectOf(menu.window).left;
        const int menuLeft = c.atRight ? w - menuWidth - c.menuLeft : c.menuLeft;

        ::SendMessageW(taskbar.tray(), standin::WM_STANDIN_MOVE, static_cast<WPARAM>(c.edge), c.thickness);
        ButtonPlace b;
        const bool followed = WaitFor(
            [&] {
                b = ReadButton(taskbar.tray());
                const RECT m = RectOf(menu.window);
                return m.left == menuLeft && m.top == c.menuTop && Same(b.bandRect, c.bands) &&
                       Same(b.panelRect, c.panel);
            },
            Scaled(FollowDeadline));
        EXPECT_TRUE(followed) << "menu at " << RectOf(menu.window).left << "," << RectOf(menu.window).top
                              << ", bands " << Show(b.bandRect) << ", panel " << Show(b.panelRect);
    }
}

// The button's tick places the menu again when the taskbar moves, and remembers the foreground window
// then. With the menu itself in front at that moment, Escape must still leave the menu hidden: it
// gives the foreground back to the window before the menu, never to the menu.
TEST_F(StartButton, EscapeAfterTheTaskbarMovedUnderTheOpenMenuLeavesItHidden)
{
    HalvexSettingsKey().Delete();
    TaskbarStandIn taskbar;
    RunningMenu menu = StartMenu();
    ASSERT_NE(menu.window, nullptr);
    ASSERT_TRUE(WaitFor([&] { return PlacedInBottomTaskbar(taskbar.tray()) && IsShown(menu.window); }));
    ::SetForegroundWindow(menu.window);
    ASSERT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == menu.window; }));

    ::SendMessageW(taskbar.tray(), standin::WM_STANDIN_MOVE, static_cast<WPARAM>(standin::Edge::Top), 40);
    ASSERT_TRUE(WaitFor([&] { return RectOf(menu.window).top == 40; }, Scaled(FollowDeadline)))
        << "the menu did not follow the taskbar to the top";
    ASSERT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == menu.window; }));

    PressKey(VK_ESCAPE);
    EXPECT_TRUE(WaitFor([&] { return !IsShown(menu.window); }));
    ASSERT_TRUE(MenuHandledItsQueue(menu.window));
    EXPECT_FALSE(IsShown(menu.window)) << "the menu came back after Escape";
    HalvexSettingsKey().Delete();
}

TEST_F(StartButton, ComesBackEachTimeTheShellRestarts)
{
    TaskbarStandIn taskbar;
    RunningMenu menu = StartMenu();
    ASSERT_NE(menu.window, nullptr);
    ASSERT_TRUE(WaitFor([&] { return PlacedInBottomTaskbar(taskbar.tray()); }));
    for (int restart = 1; restart <= 3; ++restart) {
        SCOPED_TRACE(restart);
        // A gap as when Explorer's process ends and a new one starts: meanwhile there is no taskbar.
        HWND tray = RestartTaskbar(taskbar, 300ms);
        ASSERT_NE(tray, nullptr) << "the stand-in did not restart";
        EXPECT_TRUE(WaitFor([&] { return PlacedInBottomTaskbar(tray); }, Scaled(FollowDeadline)))
            << "panel " << Show(ReadButton(tray).panelRect) << ", bands " << Show(ReadButton(tray).bandRect);
        EXPECT_EQ(ProcessOf(PanelIn(tray)), menu.process.id());
    }
    // The menu window itself was never lost.
    EXPECT_TRUE(::IsWindow(menu.window));
    EXPECT_TRUE(menu.process.running());
}

// Under Wine the panel is not drawn on the screen, but a real click (SendInput) on it reaches it.
TEST_F(StartButton, AClickOnThePanelOrItsPictureOpensTheMenu)
{
    struct Case {
        const char* name;
        POINT at;  // in the panel
    };
    const Case cases[] = {
        {"the picture", {22, 20}},
        {"the panel beside the picture", {2, 38}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TaskbarStandIn taskbar;
        RunningMenu menu = StartMenu(true);
        ASSERT_NE(menu.window, nullptr);
        ASSERT_TRUE(WaitFor([&] { return PlacedInBottomTaskbar(taskbar.tray()); }));
        ASSERT_FALSE(IsShown(menu.window));

        POINT at = c.at;
        ::ClientToScreen(PanelIn(taskbar.tray()), &at);
        Click(at.x, at.y);
        // Open, and in its place above the taskbar.
        const bool opened = WaitFor(
            [&] {
                const RECT r = RectOf(menu.window);
                return IsShown(menu.window) && r.left == 0 && r.top == ScreenHeight() - MenuHeight - 40;
            },
            Scaled(3s));
        EXPECT_TRUE(opened) << "the menu did not open; shown " << IsShown(menu.window) << " at "
                            << RectOf(menu.window).left << "," << RectOf(menu.window).top;
    }
}
