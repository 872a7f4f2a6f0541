/*
 * Creates and paints the owner-drawn button under the lists. Create loads both arrow pictures and
 * routes the inner button's click and draw events to this object. SetView swaps the caption that
 * Draw later reads back from the window, and picks the arrow.
 */
#include "menu/AllProgramsButton.h"

#include "platform/Handles.h"

namespace halvex {

bool TAllProgramsButton::Create(HWND parent, HFONT font)
{
    font_ = font;
    arrowLeft_ = LoadPicture(IDP_ARROW1);
    arrowRight_ = LoadPicture(IDP_ARROW2);
    // The caption starts as "All Programs" and the view as Default until SetView is called.
    if (!button_.Create(parent, L"All Programs", WS_TABSTOP | BS_OWNERDRAW, font))
        return false;
    button_.OnClick = [this] {
        // OnClick is checked at click time, so it may be assigned after Create.
        if (OnClick)
            OnClick();
    };
    button_.OnDraw = [this](const DRAWITEMSTRUCT& item) { Draw(item); };
    return true;
}

void TAllProgramsButton::SetView(TViewMode view)
{
    view_ = view;
    button_.SetCaption(view == TViewMode::Default ? L"All Programs" : L"Back");
}

void TAllProgramsButton::Draw(const DRAWITEMSTRUCT& item) const
{
    HDC dc = item.hDC;
    RECT r = item.rcItem;
    // A pressed button gets the button-face background, an idle one the window colour.
    const bool hot = (item.itemState & ODS_SELECTED) != 0;
    ::FillRect(dc, &r, ::GetSysColorBrush(hot ? COLOR_BTNFACE : COLOR_WINDOW));
    // The glyph, then five pixels of space, then the caption.
    const Picture& glyph = view_ == TViewMode::Default ? arrowRight_ : arrowLeft_;
    const int glyphLeft = r.left + 6;
    // The arrow is centred vertically: a 30-pixel-high rect with a 16-pixel glyph puts it at top +
    // 7.
    DrawPicture(dc, glyph, glyphLeft, r.top + (r.bottom - r.top - glyph.height) / 2);
    wchar_t caption[64];
    ::GetWindowTextW(item.hwndItem, caption, 64);
    RECT text{glyphLeft + glyph.width + 5, r.top, r.right, r.bottom};
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    const SelectedObject selected(dc, font_);
    ::DrawTextW(dc, caption, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
}

} // namespace halvex
