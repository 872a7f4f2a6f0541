#include "app/Options.h"

#include "app/Settings.h"
#include "app/SecondaryWindow.h"
#include "platform/Handles.h"
#include "platform/Logger.h"
#include "platform/Messages.h"


namespace halvex {

namespace {

constexpr wchar_t OptionsClass[] = L"TOptionsForm";
// Without WS_CLIPCHILDREN: the group box does not paint its inside, the dialog's background shows there.
constexpr DWORD FormStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
// In front of the menu, which is itself topmost.
constexpr DWORD FormExStyle = WS_EX_DLGMODALFRAME | WS_EX_TOPMOST;

// Made on first use and kept until the process ends, window and all.
TOptionsForm* OptionsForm = nullptr;
// What the program does once OK has stored the settings.
void (*SettingsSaved)() noexcept = nullptr;

int PointsToPixels(int points) { return -::MulDiv(points, ScreenPixelsPerInch(), 72); }

void SetChecked(HWND box, bool on) { ::SendMessageW(box, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }
bool IsChecked(HWND box) { return ::SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

} // namespace

bool TOptionsForm::CreateForm() noexcept
{
    HICON icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    if (!RegisterClassOnce(OptionsClass, ::GetSysColorBrush(COLOR_BTNFACE), icon))
        return false;
    RECT frame{0, 0, ClientWidth, ClientHeight};
    ::AdjustWindowRectEx(&frame, FormStyle, FALSE, FormExStyle);
    return Create(FormExStyle, OptionsClass, L"Halvex Start Menu Options", FormStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                  frame.right - frame.left, frame.bottom - frame.top, nullptr);
}

void TOptionsForm::CreateControls()
{
    font.reset(::CreateFontW(PointsToPixels(9), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS,
                             L"Segoe UI"));
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    // Created in tab order. A group starts at each box and button that is not in a row of its kind, at
    // the first of the three boxes and at OK, so that the arrow keys move within the three boxes and
    // between the two buttons, as in any dialog.
    auto make = [&](const wchar_t* className, const wchar_t* caption, DWORD style, int x, int y, int width,
                    int height, int id) {
        HWND control = ::CreateWindowExW(0, className, caption, WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                                         handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance,
                                         nullptr);
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
        return control;
    };
    chkAutostart = make(L"BUTTON", L"Automatically start at Windows startup",
                        BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 10, 10, 270, 19, 101);
    grpShowMenu = make(L"BUTTON", L" Show Halvex Start Menu ", BS_GROUPBOX | WS_GROUP, 10, 36, 270, 82, 102);
    chkClick = make(L"BUTTON", L"On mouse click in bottom-left corner", BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP,
                    22, 56, 250, 19, 103);
    chkWinButton = make(L"BUTTON", L"On selecting left Windows button ", BS_AUTOCHECKBOX | WS_TABSTOP, 22, 76,
                        250, 19, 104);
    chkWinKeyRight = make(L"BUTTON", L"On selecting right Windows button ", BS_AUTOCHECKBOX | WS_TABSTOP, 22, 96,
                          250, 19, 105);
    btnOK = make(L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 124, 124, 75, 25, IDOK);
    btnCancel = make(L"BUTTON", L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 205, 124, 75, 25, IDCANCEL);
}

void TOptionsForm::ShowForm()
{
    // The logon start is shown as it is in the Run key, whatever was stored: the user may have
    // removed the entry by other means.
    SetChecked(chkAutostart, IsAutoStartRegistered());
    SetChecked(chkClick, OverrideMouseClick);
    SetChecked(chkWinButton, OverrideLeftWinClick);
    SetChecked(chkWinKeyRight, OverrideRightWinClick);
    CenterOverMenu(handle());
    focusedControl = chkAutostart;
    ::ShowWindow(handle(), SW_SHOW);
    ::SetForegroundWindow(handle());
    ::SetFocus(chkAutostart);
}

void TOptionsForm::btnOKClick()
{
    ::ShowWindow(handle(), SW_HIDE);
    AutoStart = IsChecked(chkAutostart);
    OverrideMouseClick = IsChecked(chkClick);
    OverrideLeftWinClick = IsChecked(chkWinButton);
    OverrideRightWinClick = IsChecked(chkWinKeyRight);
    SaveSettings();
    if (SettingsSaved)
        SettingsSaved();
    ApplyAutoStart(AutoStart);
}

void TOptionsForm::btnCancelClick() { ::ShowWindow(handle(), SW_HIDE); }

LRESULT TOptionsForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        CreateControls();
        return 0;
    case WM_COMMAND:
        // The buttons, and Enter and Escape through the dialog navigation of the message loop.
        if (LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED)
            btnOKClick();
        else if (LOWORD(wParam) == IDCANCEL && HIWORD(wParam) == BN_CLICKED)
            btnCancelClick();
        return 0;
    case WM_NEXTDLGCTL:
        MoveDialogFocus(handle(), wParam, lParam);
        return 0;
    case WM_CLOSE:
        // The close box and Alt+F4 are Cancel.
        btnCancelClick();
        return 0;
    case WM_ACTIVATE:
        // The focus leaves with the dialog and comes back to the control that had it.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = ::GetFocus();
            if (focus && ::IsChild(handle(), focus))
                focusedControl = focus;
        } else if (focusedControl) {
            ::SetFocus(focusedControl);
        }
        return 0;
    case WM_SETFOCUS:
        if (focusedControl)
            ::SetFocus(focusedControl);
        return 0;
    case WM_DESTROY:
        // The controls that use the font are gone now.
        font.reset();
        return 0;
    default:
        return DefaultHandling(message, wParam, lParam);
    }
}

void ShowOptions(void (*settingsSaved)() noexcept) noexcept
{
    SettingsSaved = settingsSaved;
    ShowSecondaryForm(OptionsForm, L"Options.ShowOptions");
}

HWND OptionsWindow() noexcept { return OptionsForm ? OptionsForm->handle() : nullptr; }

bool IsOptionsDialogMessage(MSG& msg) noexcept { return IsSecondaryDialogMessage(OptionsWindow(), msg); }

} // namespace halvex
