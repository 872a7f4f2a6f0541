#pragma once

// The four stored settings, as the running program holds them. They are process-wide values at their
// defaults until the settings store loads them (at the menu window's creation) and change only when
// the Options dialog saves. The main thread writes them; the hook thread reads the three activation
// settings when it installs or removes its hooks and inside the hook procedures, at every event. Each
// is one byte written and read whole, so no lock is needed (and a hook procedure may take none).

#include <atomic>

namespace halvex {

// The user asked for a start at logon (the Run entry is what actually starts the program).
inline std::atomic<bool> AutoStart{true};
// A left-button release in the bottom-left screen corner opens the menu.
inline std::atomic<bool> OverrideMouseClick{false};
// The left Windows key opens the menu.
inline std::atomic<bool> OverrideLeftWinClick{false};
// The right Windows key opens the menu.
inline std::atomic<bool> OverrideRightWinClick{false};

// True when any of the three activation settings is on: then the hook thread has work to do.
[[nodiscard]] inline bool AnyActivationSetting() noexcept
{
    return OverrideMouseClick.load(std::memory_order_relaxed) ||
           OverrideLeftWinClick.load(std::memory_order_relaxed) ||
           OverrideRightWinClick.load(std::memory_order_relaxed);
}

} // namespace halvex
