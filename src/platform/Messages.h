#pragma once

// Every private window message of the program, in one place. Each carries MessageMarker in lParam;
// the menu window ignores a private message without it, so that a stray WM_USER+n from another
// program does nothing.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace halvex {

// A "/pin" process asks the running menu to toggle a pin; wParam is a global atom holding the path.
inline constexpr UINT WM_PIN_PATH = WM_USER + 125;
// The hook thread asks the menu to show or hide itself.
inline constexpr UINT WM_TOGGLE_MENU = WM_USER + 126;
// Opens the system's own Start screen.
inline constexpr UINT WM_OPEN_START_SCREEN = WM_USER + 127;

inline constexpr LPARAM MessageMarker = 666;

// Inside the menu: a list posts itself a click it has seen, so that the click's handler (which may
// refill the list) runs after the list has finished with the click.
inline constexpr UINT WM_LIST_CLICK = WM_APP + 1;
// Inside the menu: the Start Menu's scan on its own thread has ended.
inline constexpr UINT WM_START_MENU_SCANNED = WM_APP + 2;
// Inside the menu: the next slice of All Programs' rows is to be added.
inline constexpr UINT WM_FILL_ALL_PROGRAMS = WM_APP + 3;
// Inside the menu: a list posts itself a right-click it has seen, so that the row's popup menu (whose
// modal loop may refill the list) opens after the list has finished with the click.
inline constexpr UINT WM_LIST_POPUP = WM_APP + 4;

// The window class of the menu window; "/pin" processes look the running menu up by it.
inline constexpr wchar_t MenuWindowClass[] = L"THalvexForm";

} // namespace halvex
