#pragma once

// The four settings, and their store: the user's registry, and the Run entry that starts the program
// at logon.
//
//   HKEY_CURRENT_USER\Software\Tervane\Halvex Start Menu    AutoStart, OverrideMouseClick,
//                                                            OverrideLeftWinClick, OverrideRightWinClick
//                                                            (REG_DWORD, 0 or 1; any non-zero is on)
//   HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run    "Halvex Start Menu" (REG_SZ)
//
// The store is for the main thread only.

#include <atomic>

namespace halvex {

// The four stored settings, as the running program holds them. They are process-wide values at their
// defaults until the settings store loads them (at the menu window's creation) and change only when
// the Options dialog saves. The main thread writes them; the hook thread reads the three activation
// settings when it installs or removes its hooks and inside the hook procedures, at every event. Each
// is one byte written and read whole, so no lock is needed (and a hook procedure may take none).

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

inline constexpr wchar_t RunKeyPath[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t RunValueName[] = L"Halvex Start Menu";

// Reads the settings key: each value that is there replaces its setting. A value of another type
// than REG_DWORD puts its setting back to the default and is logged; it stays in the registry as it
// is until the user saves the Options dialog.
void LoadSettings() noexcept;
// Writes all four settings, creating the key when it is missing.
void SaveSettings() noexcept;
// Whether the Run entry exists (whatever it holds); false when the Run key cannot be opened.
[[nodiscard]] bool IsAutoStartRegistered() noexcept;
// Writes the Run entry with the running executable's path, or deletes it.
void ApplyAutoStart(bool on) noexcept;

} // namespace halvex
