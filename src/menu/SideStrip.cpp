/*
 * Loads, paints and hit-tests the side strip's two captions, whose rectangles come from the menu
 * layout. A press and release on the same caption becomes that caption's click callback. MouseDown
 * records which caption was pressed and MouseUp consumes it, so a click fires only when they come
 * in that order.
 */
#include "menu/SideStrip.h"

namespace halvex {

void TSideStrip::LoadPictures()
{
    // Must run before Paint, which draws whatever these pictures hold.
    imgWin8Menu_ = LoadPicture(IDP_WIN8MENU);
    imgLabel_ = LoadPicture(IDP_LABEL);
}

void TSideStrip::Paint(HDC dc, const TMenuLayout& layout) const
{
    DrawPicture(dc, imgWin8Menu_, layout.imgWin8Menu.left, layout.imgWin8Menu.top);
    DrawPicture(dc, imgLabel_, layout.imgLabel.left, layout.imgLabel.top);
}

bool TSideStrip::Over(const TMenuLayout& layout, POINT client) const noexcept
{
    return ::PtInRect(&layout.imgWin8Menu, client) || ::PtInRect(&layout.imgLabel, client);
}

void TSideStrip::MouseDown(const TMenuLayout& layout, POINT client) noexcept
{
    // A press outside both captions clears any earlier press, so the next release does nothing.
    if (::PtInRect(&layout.imgWin8Menu, client))
        pressed_ = Caption::Win8Menu;
    else if (::PtInRect(&layout.imgLabel, client))
        pressed_ = Caption::Label;
    else
        pressed_ = Caption::None;
}

void TSideStrip::MouseUp(const TMenuLayout& layout, POINT client)
{
    // A press elsewhere that is released over a caption does nothing.
    const Caption pressed = pressed_;
    // Cleared before the callback runs, so a release that follows without a new press fires
    // nothing.
    pressed_ = Caption::None;
    if (pressed == Caption::Win8Menu && ::PtInRect(&layout.imgWin8Menu, client) && OnWin8MenuClick)
        OnWin8MenuClick();
    else if (pressed == Caption::Label && ::PtInRect(&layout.imgLabel, client) && OnLabelClick)
        OnLabelClick();
}

} // namespace halvex
