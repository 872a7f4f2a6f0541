#pragma once

// What the low-level hook procedures decide, apart from the hooks themselves: for each keyboard or
// mouse event, whether it is swallowed or passed on, and whether the menu is toggled or the held
// Windows key is replayed. The system calls they need go through IHookSystem, so that a test can
// drive the state machine with a table of events and see every call.
//
// These run inside a low-level hook procedure, which every key and mouse event of the session waits
// for and which Windows removes without a word when it is too slow: they allocate nothing, take no
// lock, never wait and touch no file or registry. They read the settings (app/Settings.h) at
// each event.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace halvex {

// Key events the procedures inject carry this in their extra information, so that they are known
// when they come back through the procedure and pass untouched.
constexpr ULONG_PTR ReplayMarker = 0x48564B52;

// How long injected events may take to come back through the procedure before they count as lost (a
// hook installed after ours can swallow them); until then, later keys wait behind them.
constexpr DWORD ReplayTimeoutMs = 500;

// The system calls behind the hook procedures.
class IHookSystem {
public:
    virtual ~IHookSystem() = default;
    // Asks the menu window to show or hide itself (WM_TOGGLE_MENU).
    virtual void PostToggle() noexcept = 0;
    // The same, once the given time has passed; the procedure does not wait for it.
    virtual void PostToggleLater(DWORD milliseconds) noexcept = 0;
    // Appends key events to the input stream, behind everything already queued; returns how many went
    // in (none when the system refuses, for example for a window of a higher integrity level).
    [[nodiscard]] virtual UINT InjectKeys(const INPUT* inputs, UINT count) noexcept = 0;
    // Whether the system holds the key as pressed now (the events swallowed by a hook never count).
    [[nodiscard]] virtual bool KeyIsDown(int virtualKey) noexcept = 0;
    // The virtual screen spanning all monitors.
    [[nodiscard]] virtual RECT VirtualScreen() noexcept = 0;
    // Whether the window under the point is the system's switcher tile "ImmersiveSwitchList"; false
    // when there is no window there. Sets found to whether there is one.
    [[nodiscard]] virtual bool SwitchListAt(POINT point, bool& found) noexcept = 0;
};

// The state the keyboard procedure keeps between events. Each hook thread has its own, and only the
// procedures running on that thread touch it.
struct THookState {
    // A Windows-key press was swallowed and its release is awaited.
    bool WinKeyHeld = false;
    BYTE HeldWinKey = 0;
    // Ctrl+Escape toggled the menu and the chord is still held: its repeats toggle nothing more.
    bool ChordToggled = false;
    // Key events injected and not yet back through the procedure. While any is on its way, every other
    // key event is injected again behind them instead of passed, so that Windows sees all of them in
    // the order they were typed.
    UINT InFlight = 0;
    // The time stamp of the event that caused the injection.
    DWORD InFlightSince = 0;
};

enum class HookVerdict { Pass, Swallow };

// One keyboard event (message WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN or WM_SYSKEYUP) of an HC_ACTION call.
[[nodiscard]] HookVerdict KeyboardEvent(THookState& state, WPARAM message, const KBDLLHOOKSTRUCT& event,
                                        IHookSystem& system) noexcept;

// One mouse event of an HC_ACTION call, at a screen point.
[[nodiscard]] HookVerdict MouseEvent(WPARAM message, POINT point, IHookSystem& system) noexcept;

} // namespace halvex
