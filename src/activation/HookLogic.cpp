#include "activation/HookLogic.h"

#include "activation/Settings.h"

#include <cstdlib>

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

} // namespace

HookVerdict KeyboardEvent(THookState& state, WPARAM message, DWORD virtualKey, IHookSystem& system) noexcept
{
    if (message == WM_KEYDOWN) {
        if (IsWatchedWinKey(virtualKey)) {
            if (state.Replaying) {
                state.Replaying = false;
            } else {
                state.WinKeyHeld = true;
                state.HeldWinKey = static_cast<BYTE>(virtualKey);
                return HookVerdict::Swallow;
            }
        } else if (state.WinKeyHeld) {
            // Another key while the Windows key is held: Windows gets the held key's press after all,
            // so that the combination (Win+E) works. The state is set before the injection, because
            // the injected press may come back through this procedure before the injection returns.
            state.WinKeyHeld = false;
            state.Replaying = true;
            system.InjectKeyPress(state.HeldWinKey);
        }
        if (virtualKey == VK_ESCAPE)
            state.EscDown = true;
        else if (virtualKey == VK_LCONTROL || virtualKey == VK_RCONTROL)
            state.CtrlDown = true;
    } else if (message == WM_KEYUP) {
        if (IsWatchedWinKey(virtualKey) && state.WinKeyHeld) {
            state.WinKeyHeld = false;
            system.PostToggle();
            return HookVerdict::Swallow;
        }
        if (virtualKey == VK_ESCAPE)
            state.EscDown = false;
        else if (virtualKey == VK_LCONTROL || virtualKey == VK_RCONTROL)
            state.CtrlDown = false;
    }
    if (state.EscDown && state.CtrlDown) {
        system.PostToggle();
        return HookVerdict::Swallow;
    }
    return HookVerdict::Pass;
}

HookVerdict MouseEvent(WPARAM message, POINT point, IHookSystem& system) noexcept
{
    if (message != WM_LBUTTONUP)
        return HookVerdict::Pass;
    const RECT screen = system.VirtualScreen();
    if (!(point.x < screen.left + CornerSize && point.y > screen.bottom - CornerSize))
        return HookVerdict::Pass;
    bool found = false;
    const bool switchList = system.SwitchListAt(point, found);
    if (!found)
        return HookVerdict::Pass;
    if (switchList) {
        system.Sleep(SwitchListDelayMs);
        system.PostToggle();
        return HookVerdict::Swallow;
    }
    if (std::abs(point.x - screen.left) < OutermostPixels && std::abs(point.y - screen.bottom) < OutermostPixels) {
        system.PostToggle();
        return HookVerdict::Swallow;
    }
    return HookVerdict::Pass;
}

} // namespace halvex
