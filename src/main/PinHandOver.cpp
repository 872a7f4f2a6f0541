#include "main/PinHandOver.h"

#include "catalog/FavoriteItems.h"
#include "main/CommandLine.h"
#include "platform/Messages.h"

namespace halvex {

namespace {

// Sends the path in an atom; true when the menu took it. The atom's number alone proves nothing once
// the menu has deleted it: a deleted atom's number is soon handed out again, to another name or even
// a window class. So the atom counts as untouched only while the path still finds that very number.
bool SendToMenu(const std::wstring& path, HWND menu)
{
    const ATOM atom = ::GlobalAddAtomW(path.c_str());
    if (!atom)
        return false;  // the atom table is full
    ::SendMessageW(menu, WM_PIN_PATH, static_cast<WPARAM>(atom), MessageMarker);
    if (::GlobalFindAtomW(path.c_str()) != atom)
        return true;
    // The window was gone before it could read the atom, or ignored it: the atom would stay for the
    // rest of the session and the pin would be lost.
    ::GlobalDeleteAtom(atom);
    return false;
}

} // namespace

void HandOverPin(const std::wstring& path, HWND menu)
{
    if (path.empty())
        return;  // Nothing to pin; Explorer never sends this, a mistyped command line might.
    if (menu && path.size() <= MaxAtomLength && SendToMenu(path, menu))
        return;
    // No atom can carry a path over 255 characters: rather than send an invalid atom, the pin is
    // toggled in the registry directly. A running menu reloads its favorites when their key changes.
    TogglePin(path);
}

} // namespace halvex
