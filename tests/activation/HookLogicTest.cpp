// The hook procedures' decisions as tables of event sequences: for each event, swallowed or passed;
// for the sequence, the toggles posted, the keys injected and the pauses taken. The system calls are
// recorded instead of made.

#include "activation/Hook.h"
#include "activation/HookLogic.h"
#include "activation/Settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace halvex;

namespace {

class RecordingSystem final : public IHookSystem {
public:
    void PostToggle() noexcept override { ++toggles; }
    void InjectKeyPress(BYTE virtualKey) noexcept override { injected.push_back(virtualKey); }
    RECT VirtualScreen() noexcept override { return screen; }
    bool SwitchListAt(POINT point, bool& found) noexcept override
    {
        asked.push_back(point);
        found = windowUnder != nullptr;
        return found && std::wstring(windowUnder) == L"ImmersiveSwitchList";
    }
    void Sleep(DWORD milliseconds) noexcept override { sleeps.push_back(milliseconds); }

    RECT screen{0, 0, 1280, 800};
    const wchar_t* windowUnder = L"Shell_TrayWnd";  // the class of the window under the point; null: none
    int toggles = 0;
    std::vector<BYTE> injected;
    std::vector<DWORD> sleeps;
    std::vector<POINT> asked;
};

struct Settings {
    bool left = false;
    bool right = false;
};

class SettingsScope {
public:
    explicit SettingsScope(Settings s)
    {
        OverrideLeftWinClick = s.left;
        OverrideRightWinClick = s.right;
    }
    ~SettingsScope()
    {
        OverrideLeftWinClick = false;
        OverrideRightWinClick = false;
    }
};

constexpr HookVerdict P = HookVerdict::Pass;
constexpr HookVerdict S = HookVerdict::Swallow;

struct KeyEvent {
    WPARAM message;
    DWORD key;
    HookVerdict verdict;
};
KeyEvent D(DWORD key, HookVerdict verdict) { return {WM_KEYDOWN, key, verdict}; }
KeyEvent U(DWORD key, HookVerdict verdict) { return {WM_KEYUP, key, verdict}; }

struct KeyCase {
    const char* name;
    Settings settings;
    std::vector<KeyEvent> events;
    int toggles;
    std::vector<BYTE> injected;
};

} // namespace

TEST(KeyboardHook, DecidesEachEventOfASequence)
{
    const BYTE LWin = VK_LWIN, RWin = VK_RWIN;
    const KeyCase cases[] = {
        {"left tap, left on", {true, false}, {D(VK_LWIN, S), U(VK_LWIN, S)}, 1, {}},
        {"left tap, only right on", {false, true}, {D(VK_LWIN, P), U(VK_LWIN, P)}, 0, {}},
        {"right tap, right on", {false, true}, {D(VK_RWIN, S), U(VK_RWIN, S)}, 1, {}},
        {"right tap, only left on", {true, false}, {D(VK_RWIN, P), U(VK_RWIN, P)}, 0, {}},
        {"two taps", {true, true}, {D(VK_LWIN, S), U(VK_LWIN, S), D(VK_RWIN, S), U(VK_RWIN, S)}, 2, {}},
        {"a release without a swallowed press", {true, false}, {U(VK_LWIN, P)}, 0, {}},
        {"Win+E, the replay before E goes on",
         {true, false},
         {D(VK_LWIN, S), D('E', P), D(VK_LWIN, P), U('E', P), U(VK_LWIN, P)},
         0,
         {LWin}},
        {"Win+E, the replay after E's release",
         {true, false},
         {D(VK_LWIN, S), D('E', P), U('E', P), D(VK_LWIN, P), U(VK_LWIN, P)},
         0,
         {LWin}},
        {"right Win+E replays the right key", {false, true}, {D(VK_RWIN, S), D('E', P), D(VK_RWIN, P)}, 0, {RWin}},
        {"Win+E+R replays once",
         {true, false},
         {D(VK_LWIN, S), D('E', P), D(VK_LWIN, P), D('R', P), U('R', P), U('E', P), U(VK_LWIN, P)},
         0,
         {LWin}},
        {"a tap after Win+E toggles again",
         {true, false},
         {D(VK_LWIN, S), D('E', P), D(VK_LWIN, P), U('E', P), U(VK_LWIN, P), D(VK_LWIN, S), U(VK_LWIN, S)},
         1,
         {LWin}},
        {"a key before the Windows key is no combination",
         {true, false},
         {D('E', P), D(VK_LWIN, S), U('E', P), U(VK_LWIN, S)},
         1,
         {}},
        {"Ctrl+Escape", {true, false}, {D(VK_LCONTROL, P), D(VK_ESCAPE, S), U(VK_ESCAPE, P), U(VK_LCONTROL, P)}, 1, {}},
        {"right Ctrl+Escape", {false, true}, {D(VK_RCONTROL, P), D(VK_ESCAPE, S), U(VK_ESCAPE, P), U(VK_RCONTROL, P)}, 1, {}},
        {"Escape, then Ctrl", {true, false}, {D(VK_ESCAPE, P), D(VK_LCONTROL, S), U(VK_LCONTROL, P), U(VK_ESCAPE, P)}, 1, {}},
        {"each repeat toggles again",
         {true, false},
         {D(VK_LCONTROL, P), D(VK_ESCAPE, S), D(VK_ESCAPE, S), D(VK_ESCAPE, S), U(VK_ESCAPE, P), U(VK_LCONTROL, P)},
         3,
         {}},
        {"Ctrl let go before Escape", {true, false}, {D(VK_LCONTROL, P), U(VK_LCONTROL, P), D(VK_ESCAPE, P), U(VK_ESCAPE, P)}, 0, {}},
        {"the generic Control key is not watched", {true, false}, {D(VK_CONTROL, P), D(VK_ESCAPE, P), U(VK_ESCAPE, P), U(VK_CONTROL, P)}, 0, {}},
        {"Ctrl+Escape in a Windows-key combination",
         {true, false},
         {D(VK_LWIN, S), D(VK_LCONTROL, P), D(VK_LWIN, P), D(VK_ESCAPE, S), U(VK_ESCAPE, P), U(VK_LCONTROL, P), U(VK_LWIN, P)},
         1,
         {LWin}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsScope settings(c.settings);
        RecordingSystem system;
        THookState state;
        for (size_t i = 0; i < c.events.size(); ++i) {
            const KeyEvent& e = c.events[i];
            EXPECT_EQ(KeyboardEvent(state, e.message, e.key, system), e.verdict) << "event " << i;
        }
        EXPECT_EQ(system.toggles, c.toggles);
        EXPECT_EQ(system.injected, c.injected);
    }
}

TEST(KeyboardHook, SystemKeyEventsChangeNoStateButAreSwallowedWhileCtrlEscapeIsHeld)
{
    SettingsScope settings({true, false});
    RecordingSystem system;
    THookState state;
    // Alt+Windows: the system-key press of the Windows key is not a watched press.
    EXPECT_EQ(KeyboardEvent(state, WM_SYSKEYDOWN, VK_LWIN, system), P);
    EXPECT_EQ(KeyboardEvent(state, WM_SYSKEYUP, VK_LWIN, system), P);
    EXPECT_FALSE(state.WinKeyHeld);
    EXPECT_EQ(KeyboardEvent(state, WM_KEYDOWN, VK_LCONTROL, system), P);
    EXPECT_EQ(KeyboardEvent(state, WM_KEYDOWN, VK_ESCAPE, system), S);
    EXPECT_EQ(KeyboardEvent(state, WM_SYSKEYDOWN, VK_MENU, system), S);
    EXPECT_EQ(system.toggles, 2);
    EXPECT_TRUE(system.injected.empty());
}

TEST(KeyboardHook, ASettingSwitchedOffTakesEffectAtTheNextEvent)
{
    RecordingSystem system;
    THookState state;
    SettingsScope settings({true, false});
    EXPECT_EQ(KeyboardEvent(state, WM_KEYDOWN, VK_LWIN, system), S);
    OverrideLeftWinClick = false;
    // The release is no longer a watched key's: it passes, and Windows sees a release without a press.
    EXPECT_EQ(KeyboardEvent(state, WM_KEYUP, VK_LWIN, system), P);
    EXPECT_EQ(system.toggles, 0);
}

TEST(KeyboardHook, TheRealProcedureSwallowsWithOneAndLooksOnlyAtActionCalls)
{
    SettingsScope settings({true, false});
    RecordingSystem system;
    SetHookSystem(&system);
    KBDLLHOOKSTRUCT key{};
    key.vkCode = VK_LWIN;
    const auto lParam = reinterpret_cast<LPARAM>(&key);
    EXPECT_EQ(KeyboardHookProc(HC_ACTION + 3, WM_KEYDOWN, lParam), 0);  // HC_NOREMOVE: not examined
    EXPECT_EQ(KeyboardHookProc(HC_ACTION, WM_KEYDOWN, lParam), 1);
    EXPECT_EQ(KeyboardHookProc(HC_ACTION, WM_KEYUP, lParam), 1);
    EXPECT_EQ(system.toggles, 1);
    SetHookSystem(nullptr);
}

TEST(MouseHook, DecidesEachRelease)
{
    struct Case {
        const char* name;
        RECT screen;
        WPARAM message;
        POINT at;
        const wchar_t* windowUnder;
        HookVerdict verdict;
        std::vector<DWORD> sleeps;
    };
    const RECT one{0, 0, 1280, 800};
    // A second monitor to the left of the primary one: the corner is the virtual screen's.
    const RECT two{-1280, 0, 1280, 800};
    const Case cases[] = {
        {"the corner pixel", one, WM_LBUTTONUP, {0, 799}, L"Shell_TrayWnd", S, {}},
        {"two pixels in", one, WM_LBUTTONUP, {2, 798}, L"Shell_TrayWnd", S, {}},
        {"three pixels right", one, WM_LBUTTONUP, {3, 799}, L"Shell_TrayWnd", P, {}},
        {"three pixels up", one, WM_LBUTTONUP, {0, 797}, L"Shell_TrayWnd", P, {}},
        {"ten pixels away", one, WM_LBUTTONUP, {10, 789}, L"Shell_TrayWnd", P, {}},
        {"ten pixels away over the switcher", one, WM_LBUTTONUP, {10, 789}, L"ImmersiveSwitchList", S, {100}},
        {"the square's last column over the switcher", one, WM_LBUTTONUP, {49, 751}, L"ImmersiveSwitchList", S, {100}},
        {"right of the square over the switcher", one, WM_LBUTTONUP, {50, 751}, L"ImmersiveSwitchList", P, {}},
        {"above the square over the switcher", one, WM_LBUTTONUP, {10, 750}, L"ImmersiveSwitchList", P, {}},
        {"a class that only starts like the switcher's", one, WM_LBUTTONUP, {10, 789}, L"ImmersiveSwitchListX", P, {}},
        {"no window under the corner", one, WM_LBUTTONUP, {0, 799}, nullptr, P, {}},
        {"a press", one, WM_LBUTTONDOWN, {0, 799}, L"Shell_TrayWnd", P, {}},
        {"a right release", one, WM_RBUTTONUP, {0, 799}, L"Shell_TrayWnd", P, {}},
        {"the virtual screen's corner", two, WM_LBUTTONUP, {-1280, 799}, L"Shell_TrayWnd", S, {}},
        {"the primary screen's corner", two, WM_LBUTTONUP, {0, 799}, L"Shell_TrayWnd", P, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSystem system;
        system.screen = c.screen;
        system.windowUnder = c.windowUnder;
        EXPECT_EQ(MouseEvent(c.message, c.at, system), c.verdict);
        EXPECT_EQ(system.toggles, c.verdict == S ? 1 : 0);
        EXPECT_EQ(system.sleeps, c.sleeps);
    }
}
