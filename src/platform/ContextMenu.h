#pragma once

// The shell's own context menu for a file, a folder or a shell item: every verb the shell and other
// programs offer for it, shown as a popup menu at a screen point, and the chosen command carried out
// by the shell. UI thread only (COM initialised as a single-threaded apartment); the call blocks in
// the popup menu's own message loop while the menu is shown. No routine here throws.

#include "platform/Handles.h"

#include <shobjidl.h>
#include <wrl/client.h>

#include <string>

namespace halvex {

// The item of a path relative to its parent folder, with that folder in folder; an empty list (and
// an empty folder) when the shell does not know the path. Drive roots such as "C:\" are found
// through the Computer folder.
[[nodiscard]] UniquePidl ResolvePathToItem(const std::wstring& path,
                                           Microsoft::WRL::ComPtr<IShellFolder>& folder) noexcept;

// Shows the shell's context menu of the path with its top-left corner at the screen point, and
// invokes the command the user chooses. True when a command was chosen and the shell carried it out;
// false when the path is unknown, no menu could be made, or the menu was dismissed. The owner may be
// null; it is the window the shell parents its own dialogs to.
[[nodiscard]] bool ShowPathContextMenu(HWND owner, const std::wstring& path, POINT screen) noexcept;

// The same for a child item of a shell folder.
[[nodiscard]] bool ShowItemContextMenu(HWND owner, IShellFolder* folder, PCUITEMID_CHILD item,
                                       POINT screen) noexcept;

// The hidden window of class "ICMCALLBACKWND" that owns the popup menu while it is shown. Menu
// extensions draw their own items and answer their own menu keys, so it hands the owner-drawn menu
// messages to the context menu (and WM_MENUCHAR too when it offers IContextMenu3). It keeps the
// pointer without a reference: the caller holds the context menu for the window's whole life. With
// no context menu it forwards nothing. Empty when the window cannot be made.
[[nodiscard]] UniqueWindow CreateMenuCallbackWindow(IContextMenu2* contextMenu) noexcept;

} // namespace halvex
