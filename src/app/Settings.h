#pragma once

// The settings store: the four settings (activation/Settings.h) in the user's registry, and the Run
// entry that starts the program at logon.
//
//   HKEY_CURRENT_USER\Software\Tervane\Halvex Start Menu    AutoStart, OverrideMouseClick,
//                                                            OverrideLeftWinClick, OverrideRightWinClick
//                                                            (REG_DWORD, 0 or 1; any non-zero is on)
//   HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run    "Halvex Start Menu" (REG_SZ)
//
// Main thread only.

namespace halvex {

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
