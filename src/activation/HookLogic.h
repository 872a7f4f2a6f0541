#pragma once

// What the low-level hook procedures decide, apart from the hooks themselves: for each keyboard or
// mouse event, whether it is swallowed or passed on, and whether the menu is toggled or the held
// Windows key is replayed. The system calls they need go through IHookSystem, so that a test can
// drive the state machine with a table of events and see every call.
//
// These run inside a low-level hook procedure, which Windows removes without a word when it is too
// slow: they allocate nothing, take no lock and touch no file or registry. They read the settings
// (activation/Settings.h) at each event.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace halvex {

// The system calls behind the hook procedures.
class IHookSystem {
public:
    virtual ~IHookSystem() = default;
    // Asks the menu window to show or hide itself (WM_TOGGLE_MENU).
    virtual void PostToggle() noexcept = 0;
    // Injects a press of the given key; the system queues it behind the event being handled.
    virtual void InjectKeyPress(BYTE virtualKey) noexcept = 0;
    // The virtual screen spanning all monitors.
    [[nodiscard]] virtual RECT VirtualScreen() noexcept = 0;
    // Whether the window under the point is the system's switcher tile "ImmersiveSwitchList"; false
    // when there is no window there. Sets found to whether there is one.
    [[nodiscard]] virtual bool SwitchListAt(POINT point, bool& found) noexcept = 0;
    virtual void Sleep(DWORD milliseconds) noexcept = 0;
};

// The state the keyboard procedure keeps between events. Only the hook procedures write it, and
// they run one at a time on the hook thread.
struct THookState {
    bool EscDown = false;
    bool CtrlDown = false;
    // A Windows-key press was swallowed and its release is awaited.
    bool WinKeyHeld = false;
    // A Windows-key press is being re-injected and must pass once.
    bool Replaying = false;
    BYTE HeldWinKey = 0;
};

enum class HookVerdict { Pass, Swallow };

// One keyboard event (message WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN or WM_SYSKEYUP) of an HC_ACTION call.
[[nodiscard]] HookVerdict KeyboardEvent(THookState& state, WPARAM message, DWORD virtualKey,
                                        IHookSystem& system) noexcept;

// One mouse event of an HC_ACTION call, at a screen point.
[[nodiscard]] HookVerdict MouseEvent(WPARAM message, POINT point, IHookSystem& system) noexcept;

} // namespace halvex
