#pragma once

// Every private window message of the program, in one place. Those another process may send carry
// MessageMarker in lParam, and the menu window ignores them without it, so that a stray WM_USER+n
// from another program does nothing; those inside the program carry work that a forged copy cannot
// name (a slice of a fill under way, a hand-over's number).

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

// Whether a message's lParam is the program's marker.
[[nodiscard]] constexpr bool CarriesMarker(LPARAM lParam) noexcept { return lParam == MessageMarker; }

// Inside the program, numbered from one base.
inline constexpr UINT PrivateMessageBase = WM_APP;
// A list posts itself a click it has seen, so that the click's handler (which may refill the list)
// runs after the list has finished with the click.
inline constexpr UINT WM_LIST_CLICK = PrivateMessageBase + 1;
// The next slice of All Programs' rows is to be added.
inline constexpr UINT WM_FILL_ALL_PROGRAMS = PrivateMessageBase + 3;
// A list posts itself a right-click it has seen, so that the row's popup menu (whose modal loop may
// refill the list) opens after the list has finished with the click.
inline constexpr UINT WM_LIST_POPUP = PrivateMessageBase + 4;
// The next slice of All Programs' top-level rows is to have its icons asked for.
inline constexpr UINT WM_PRELOAD_ICONS = PrivateMessageBase + 8;

// A request of the menu's visibility (wParam: show, hide or toggle) that came while a show or hide
// was under way, posted to be taken up once it is complete.
inline constexpr UINT WM_MENU_REQUEST = PrivateMessageBase + 9;

// Work handed to the window's thread (WindowThread.h): posted work waits in a queue, and sent work is
// named in lParam by its number; the program's own message-only windows take them.
inline constexpr UINT WM_RUN_POSTED_WORK = PrivateMessageBase + 10;
inline constexpr UINT WM_RUN_SENT_WORK = PrivateMessageBase + 11;

// The window class of the menu window; "/pin" processes look the running menu up by it.
inline constexpr wchar_t MenuWindowClass[] = L"THalvexForm";

} // namespace halvex
