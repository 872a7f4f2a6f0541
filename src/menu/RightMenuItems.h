#pragma once

// The places and commands of the menu's right column: the user's folders, Games, Computer, Control
// Panel, Devices and Printers, the sibling product's page, Help and Support, Options and About.
//
// UI thread only.

#include <memory>
#include <string>
#include <vector>

namespace halvex {

struct TRightMenuItem {
    std::wstring Caption;
    // What activation opens: a folder path, a program, a web address, or one of the markers "GUID",
    // "PIDL", "Help", "Options", "About".
    std::wstring Command;
    // The program's arguments, the known folder's GUID for "GUID", or the CSIDL number for "PIDL".
    std::wstring Parameters;
};

using TRightMenuList = std::vector<std::unique_ptr<TRightMenuItem>>;

// The sibling product's page, offered while the product is not installed.
inline constexpr wchar_t SiblingProductPage[] = L"https://www.tervane.com/drovana/";

// The entries, built on the first call and kept for the life of the process. Whether the sibling
// product is installed is asked once, then.
const TRightMenuList& GetRightMenuItems();

// The entries for a user with or without the sibling product.
[[nodiscard]] TRightMenuList BuildRightMenuItems(bool siblingProductInstalled);

// A folder's display name as the shell shows it; the default when the path is empty or the shell
// has no name for it.
[[nodiscard]] std::wstring GetShellDisplayName(const std::wstring& path, const std::wstring& defaultName);

// What the window does after an entry's own action.
enum class TRightMenuFollowUp { ShowOptions, ShowAbout, HideMenu };

// Carries out an entry: opens its folder, program or page, or sends its keys. Options and About are
// the window's to show.
TRightMenuFollowUp ActivateRightMenuItem(const TRightMenuItem& entry) noexcept;

// The user picture's target: the Control Panel's user accounts.
void OpenUserAccounts() noexcept;

} // namespace halvex
