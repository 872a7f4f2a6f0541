#pragma once

// Every private window message of the program, in one place. Those another process may send carry
// MessageMarker in lParam, and the menu window ignores them without it, so that a stray WM_USER+n
// from another program does nothing; those inside the program are checked against the work they
// report (a scan under way, a hand-over in flight) before they are acted on.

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
// The Start Menu's scan on its own thread has ended.
inline constexpr UINT WM_START_MENU_SCANNED = PrivateMessageBase + 2;
// The next slice of All Programs' rows is to be added.
inline constexpr UINT WM_FILL_ALL_PROGRAMS = PrivateMessageBase + 3;
// A list posts itself a right-click it has seen, so that the row's popup menu (whose modal loop may
// refill the list) opens after the list has finished with the click.
inline constexpr UINT WM_LIST_POPUP = PrivateMessageBase + 4;
// Posted to the menu window by the thread that builds the search corpus, once the first build or a
// Start Menu refresh has finished.
inline constexpr UINT WM_SEARCH_CORPUS_READY = PrivateMessageBase + 5;
// Sent by the icon worker to the window for each request served; lParam is the hand-over, which the
// window takes only once the icon cache confirms it (only its own worker has one under way).
inline constexpr UINT WM_ICONS_EXTRACTED = PrivateMessageBase + 6;
// Sent by a folder watcher to the change monitor's own message-only window, to hand a change over to
// the window's thread; no other window receives it.
inline constexpr UINT WM_FOLDER_CHANGED = PrivateMessageBase + 7;
// The next slice of All Programs' top-level rows is to have its icons asked for.
inline constexpr UINT WM_PRELOAD_ICONS = PrivateMessageBase + 8;

// A request of the menu's visibility (wParam: show, hide or toggle) that came while a show or hide
// was under way, posted to be taken up once it is complete.
inline constexpr UINT WM_MENU_REQUEST = PrivateMessageBase + 9;

// The window class of the menu window; "/pin" processes look the running menu up by it.
inline constexpr wchar_t MenuWindowClass[] = L"THalvexForm";

} // namespace halvex
