// The right column as the window uses it: its places fill it once at setup and decide the window's
// width; its entries and the user picture open their targets.

#include "menu/MainForm.h"

#include "platform/Logger.h"
#include "platform/Utils.h"

#include <shellapi.h>

namespace halvex {

namespace {

// The left part of the window (side strip and left column) keeps this width; the right column adds
// its own.
constexpr int LeftPartWidth = 250;

} // namespace

void TMainForm::FillRightColumn()
{
    pnlRight.Fill(GetRightMenuItems());
    SizeRightColumn();
}

void TMainForm::SizeRightColumn()
{
    RECT window{};
    ::GetWindowRect(handle(), &window);
    const int width = pnlRight.Width() + LeftPartWidth;
    if (width != window.right - window.left) {
        ::SetWindowPos(handle(), nullptr, 0, 0, width, window.bottom - window.top,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        LayOutControls();
    }
}

void TMainForm::LoadAccountPicture()
{
    // A picture the user left for the menu: the temporary folder, the user's name, ".bmp".
    wchar_t temp[MAX_PATH] = {};
    wchar_t user[256] = {};
    DWORD userLength = 256;
    if (!::GetTempPathW(MAX_PATH, temp) || !::GetUserNameW(user, &userLength))
        return;
    std::wstring path = temp;
    AddTrailingBackslash(path);
    path += std::wstring(user) + L".bmp";
    if (XFile::FileExists(path) && !pnlRight.LoadUserPicture(path))
        Log(L"MainForm.LoadAccountPicture: not a picture: " + path);
}

void TMainForm::RightMenuItemSelected(const TRightMenuItem& entry)
{
    // Options and About open beside the menu; every other entry hides it once its target is opened.
    switch (ActivateRightMenuItem(entry)) {
    case TRightMenuFollowUp::ShowOptions:
        if (seams.secondaryWindows)
            seams.secondaryWindows->ShowOptions();
        break;
    case TRightMenuFollowUp::ShowAbout:
        if (seams.secondaryWindows)
            seams.secondaryWindows->ShowAbout();
        break;
    case TRightMenuFollowUp::HideMenu:
        HideMenu();
        break;
    }
}

void TMainForm::AvatarClicked()
{
    const auto result = reinterpret_cast<INT_PTR>(::ShellExecuteW(
        nullptr, L"open", SystemProgramPath(L"control.exe").c_str(), L"/name Microsoft.UserAccounts", nullptr,
        SW_SHOWNORMAL));
    if (result <= 32)
        Log(L"MainForm.AvatarClicked: the user accounts could not be opened (" + std::to_wstring(result) + L")");
    HideMenu();
}

} // namespace halvex
