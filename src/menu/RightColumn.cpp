// The right column as the window uses it: its places fill it once at setup and decide the window's
// width; after a place or the user picture is opened, Options or About show, or the menu hides.

#include "menu/MainForm.h"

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

void TMainForm::RightColumnFollowUp(TRightMenuFollowUp followUp)
{
    switch (followUp) {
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

} // namespace halvex
