#pragma once

// The Options dialog "Halvex Start Menu Options": the logon start and the three ways of opening the
// menu besides its start button. It is made on first use, shown without modality, hidden when
// closed and shown again by later calls; it lives as long as the process. Main thread only.

#include "platform/Handles.h"
#include "platform/Window.h"

namespace halvex {

class TOptionsForm final : public Window {
public:
    static constexpr int ClientWidth = 290;
    static constexpr int ClientHeight = 157;

    TOptionsForm() = default;

    // Makes the native window, hidden; false when Windows refused.
    [[nodiscard]] bool CreateForm() noexcept;
    // Fills the boxes from the Run entry and the settings, centres the dialog over the menu window and
    // shows it in front.
    void ShowForm();

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void CreateControls();
    void btnOKClick();
    void btnCancelClick();

    HWND chkAutostart = nullptr;
    HWND grpShowMenu = nullptr;
    HWND chkClick = nullptr;
    HWND chkWinButton = nullptr;
    HWND chkWinKeyRight = nullptr;
    HWND btnOK = nullptr;
    HWND btnCancel = nullptr;
    // The control that had the focus when the dialog was last deactivated.
    HWND focusedControl = nullptr;
    UniqueFont font;
};

// Creates the dialog on first use, records its window for the menu's foreground watch and shows it.
// settingsSaved runs each time OK has stored the settings (the program applies the hooks' settings
// there), before the logon start is written.
void ShowOptions(void (*settingsSaved)() noexcept = nullptr) noexcept;
// The dialog's window once it has been made; null before.
[[nodiscard]] HWND OptionsWindow() noexcept;
// Gives the dialog its keyboard navigation (Tab, the arrow keys, Enter, Escape) for a message of the
// program's queue; true when the message was used up. The message loop asks before it dispatches.
bool IsOptionsDialogMessage(MSG& msg) noexcept;

} // namespace halvex
