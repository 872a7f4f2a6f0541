#pragma once

// What the program's secondary windows (Options, About) share: their place over the menu.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/Logger.h"

#include <string>

namespace halvex {

// The menu window of this process, when it is on screen; null otherwise.
[[nodiscard]] HWND ShownMenuWindow() noexcept;

// Moves `window` (not its size) to the middle of the menu window when the menu is on screen, else to
// the middle of the primary screen's work area; never off the work area. It stays topmost, in front
// of the menu, which is topmost itself.
void CenterOverMenu(HWND window) noexcept;

// The window of a secondary form is made on first use and kept, hidden between uses, until the
// process ends; each call shows it again. `name` names it in the log.
template <typename Form>
void ShowSecondaryForm(Form*& form, const wchar_t* name) noexcept
{
    try {
        if (!form) {
            auto* made = new Form;
            if (!made->CreateForm()) {
                delete made;
                Log(std::wstring(name) + L": the window could not be created");
                return;
            }
            form = made;
        }
        form->ShowForm();
    } catch (...) {
        Log(std::wstring(name) + L": unexpected failure");
    }
}

// The dialog keys (Tab, the arrow keys, Enter, Escape) of a shown secondary window, for a message of
// the program's queue; true when the message was used up.
bool IsSecondaryDialogMessage(HWND window, MSG& msg) noexcept;

// The dialog navigation moves the focus with WM_NEXTDLGCTL, which only a dialog's default procedure
// would otherwise answer: lParam set, wParam is the control; else wParam tells backwards from
// forwards through the tab stops.
void MoveDialogFocus(HWND window, WPARAM wParam, LPARAM lParam) noexcept;

} // namespace halvex
