#pragma once

// "/pin": hands the path over to the running menu, or toggles the pin in this process.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

namespace halvex {

// Sends the path to the menu window menu in a global atom, so that the menu toggles the pin and its
// lists change at once. The menu deletes the atom once it has read it. When there is no menu window
// (menu is null), the path does not fit into an atom, or the atom is still there after the send (the
// window went away in between, or never read it), the pin is toggled here in the registry instead,
// and the running menu, if any, follows the change from there. An empty path does nothing.
void HandOverPin(const std::wstring& path, HWND menu);

} // namespace halvex
