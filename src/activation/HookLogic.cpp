#include "activation/HookLogic.h"

#include "app/Settings.h"
#include "platform/Logger.h"

#include <cstdlib>
#include <string>

namespace halvex {

namespace {

// The corner square that the mouse procedure looks at, and the outermost pixels of it on which a
// release toggles the menu whatever window is there.
constexpr int CornerSize = 50;
constexpr int OutermostPixels = 3;
// Over the switcher tile, the system's own handling of the release goes first.
constexpr DWORD SwitchListDelayMs = 100;

bool IsWatchedWinKey(DWORD virtualKey) noexcept
{
    return (virtualKey == VK_LWIN && OverrideLeftWinClick.load(std::memory_order_relaxed)) ||
           (virtualKey == VK_RWIN && OverrideRightWinClick.load(std::memory_order_relaxed));
}

bool IsPress(WPARAM message) noexcept { return message == WM_KEYDOWN || message == WM_SYSKEYDOWN; }
bool IsRelease(WPARAM message) noexcept { return message == WM_KEYUP || message == WM_SYSKEYUP; }
bool IsCtrl(DWORD virtualKey) noexcept { return virtualKey == VK_LCONTROL || virtualKey == VK_RCONTROL; }

INPUT KeyInput(WPARAM message, const KBDLLHOOKSTRUCT& event) noexcept
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = static_cast<WORD>(event.vkCode);
    input.ki.wScan = static_cast<WORD>(event.scanCode);
    input.ki.dwFlags = (IsRelease(message) ? KEYEVENTF_KEYUP : 0) |
                       ((event.flags & LLKHF_EXTENDED) ? KEYEVENTF_EXTENDEDKEY : 0);
    input.ki.dwExtraInfo = ReplayMarker;
    return input;
}

// Injects the events behind everything queued and counts them as on their way. The count goes up
// before the call, because the injected events may come back through the procedure before the call
// returns. False when the system took none.
bool Inject(THookState& state, const INPUT* inputs, UINT count, DWORD time, IHookSystem& system) noexcept
{
    if (state.InFlight == 0)
        state.InFlightSince = time;
    state.InFlight += count;
    const UINT taken = system.InjectKeys(inputs, count);
    const UINT lost = count - (taken < count ? taken : count);
    state.InFlight = state.InFlight > lost ? state.InFlight - lost : 0;
    return taken > 0;
}

// Ctrl+Escape: a press of either key while the other is held toggles the menu once per chord;
// Ctrl+Shift+Escape belongs to the system. The other key is asked of the system rather than
// remembered, since a release the hook never saw (typed on the secure desktop, after Ctrl+Alt+Del)
// must not leave it held.
HookVerdict ChordEvent(THookState& state, WPARAM message, DWORD virtualKey, IHookSystem& system) noexcept
{
    const bool escape = virtualKey == VK_ESCAPE;
    const bool ctrl = IsCtrl(virtualKey);
    if (!escape && !ctrl)
        return HookVerdict::Pass;
    if (IsRelease(message)) {
        state.ChordToggled = false;
        return HookVerdict::Pass;
    }
    const bool chord = (escape && (system.KeyIsDown(VK_LCONTROL) || system.KeyIsDown(VK_RCONTROL))) ||
                       (ctrl && system.KeyIsDown(VK_ESCAPE));
    if (!chord || system.KeyIsDown(VK_SHIFT)) {
        state.ChordToggled = false;
        return HookVerdict::Pass;
    }
    if (!state.ChordToggled) {
        state.ChordToggled = true;
        system.PostToggle();
    }
    return HookVerdict::Swallow;
}

HookVerdict Decide(THookState& state, WPARAM message, const KBDLLHOOKSTRUCT& event, IHookSystem& system) noexcept
{
    const DWORD virtualKey = event.vkCode;
    if (IsPress(message)) {
        if (IsWatchedWinKey(virtualKey)) {
            state.WinKeyHeld = true;
            state.HeldWinKey = static_cast<BYTE>(virtualKey);
            return HookVerdict::Swallow;
        }
        if (state.WinKeyHeld) {
            // Another key while the Windows key is held: Windows gets the held key's press after all,
            // followed by this key's, so that the combination (Win+E) works. Both go in together, so
            // the Windows key is down before the other key whatever else is queued.
            state.WinKeyHeld = false;
            KBDLLHOOKSTRUCT win{};
            win.vkCode = state.HeldWinKey;
            win.scanCode = static_cast<DWORD>(::MapVirtualKeyW(state.HeldWinKey, MAPVK_VK_TO_VSC));
            win.flags = LLKHF_EXTENDED;
            const INPUT pair[2] = {KeyInput(WM_KEYDOWN, win), KeyInput(message, event)};
            if (Inject(state, pair, 2, event.time, system))
                return HookVerdict::Swallow;
            // The system refused the injection: the key goes on alone.
        }
    } else if (IsRelease(message) && IsWatchedWinKey(virtualKey) && state.WinKeyHeld) {
        state.WinKeyHeld = false;
        system.PostToggle();
        return HookVerdict::Swallow;
    }
    return ChordEvent(state, message, virtualKey, system);
}

} // namespace

HookVerdict KeyboardEvent(THookState& state, WPARAM message, const KBDLLHOOKSTRUCT& event,
                          IHookSystem& system) noexcept
{
    if ((event.flags & LLKHF_INJECTED) && event.dwExtraInfo == ReplayMarker) {
        // One of ours, back in its place in the stream.
        if (state.InFlight > 0)
            --state.InFlight;
        return HookVerdict::Pass;
    }
    if (state.InFlight > 0 && event.time - state.InFlightSince > ReplayTimeoutMs)
        state.InFlight = 0;  // lost on the way; stop holding keys back for them
    const HookVerdict verdict = Decide(state, message, event, system);
    if (verdict == HookVerdict::Pass && state.InFlight > 0) {
        // Keys typed while an injection is on its way go in behind it, in their order.
        const INPUT input = KeyInput(message, event);
        if (Inject(state, &input, 1, event.time, system))
            return HookVerdict::Swallow;
    }
    return verdict;
}

HookVerdict MouseEvent(WPARAM message, POINT point, IHookSystem& system) noexcept
{
    if (message != WM_LBUTTONUP)
        return HookVerdict::Pass;
    const RECT screen = system.VirtualScreen();
    if (!(point.x < screen.left + CornerSize && point.y > screen.bottom - CornerSize))
        return HookVerdict::Pass;
    // A release near the corner that is not the menu's is said in the log (rare: the corner is
    // small), so that a test can tell a release passed on from one never seen.
    const auto passed = [point] {
        Log(L"Hook: a release near the corner passes at " + std::to_wstring(point.x) + L"," +
            std::to_wstring(point.y));
        return HookVerdict::Pass;
    };
    bool found = false;
    const bool switchList = system.SwitchListAt(point, found);
    if (!found)
        return passed();
    if (switchList) {
        // Every input event of the session waits for this procedure, so the toggle comes later by a
        // timer rather than by waiting here.
        system.PostToggleLater(SwitchListDelayMs);
        return HookVerdict::Swallow;
    }
    if (std::abs(point.x - screen.left) < OutermostPixels && std::abs(point.y - screen.bottom) < OutermostPixels) {
        system.PostToggle();
        return HookVerdict::Swallow;
    }
    return passed();
}

} // namespace halvex
