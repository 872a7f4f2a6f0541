// The right column's two owner-drawn parts: the user picture in its frame, and the shutdown button
// with its arrow.

#include "menu/RightMenu.h"

#include "menu/MenuColours.h"

#include <algorithm>
#include <iterator>

namespace halvex {

void TRightMenu::DrawAvatar(const DRAWITEMSTRUCT& item)
{
    HDC dc = item.hDC;
    const RECT r = item.rcItem;
    ::FillRect(dc, &r, MenuBackgroundBrush());
    if (userPicture_) {
        // The user's picture scaled into the square, keeping its proportions.
        const int side = r.right - r.left;
        const double scale = std::min(static_cast<double>(side) / userPictureSize_.cx,
                                      static_cast<double>(side) / userPictureSize_.cy);
        const int w = static_cast<int>(userPictureSize_.cx * scale), h = static_cast<int>(userPictureSize_.cy * scale);
        const UniqueMemoryDC source(::CreateCompatibleDC(dc));
        const SelectedObject selected(source.get(), userPicture_.get());
        ::SetStretchBltMode(dc, HALFTONE);
        ::StretchBlt(dc, r.left + (side - w) / 2, r.top + (side - h) / 2, w, h, source.get(), 0, 0,
                     userPictureSize_.cx, userPictureSize_.cy, SRCCOPY);
    } else {
        DrawPicture(dc, avatarPicture_, r.left, r.top);
    }
    DrawPicture(dc, avatarFrame_, r.left, r.top);
}

void TRightMenu::pbShutdownPaint(const DRAWITEMSTRUCT& item)
{
    HDC dc = item.hDC;
    const int w = item.rcItem.right - item.rcItem.left;
    const int h = item.rcItem.bottom - item.rcItem.top;
    // No background of its own: the column's colour.
    ::FillRect(dc, &item.rcItem, MenuBackgroundBrush());
    const COLORREF ink = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    // The frame of the whole button, then the frame of its arrow part, as outlines.
    UniqueResource<traits::GdiObject<HPEN>> pen(::CreatePen(PS_SOLID, 1, ink));
    {
        const SelectedObject selectedPen(dc, pen.get());
        const SelectedObject selectedBrush(dc, ::GetStockObject(NULL_BRUSH));
        ::Rectangle(dc, 0, 0, w, h);
        ::Rectangle(dc, w - 27, 0, w, h);
    }
    // The caption centred in the part left of the arrow's hit area.
    {
        const SelectedObject selected(dc, shutdownFont_ ? shutdownFont_.get() : listFont_);
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, ink);
        wchar_t caption[32] = {};
        const int length = ::GetWindowTextW(item.hwndItem, caption, static_cast<int>(std::size(caption)));
        SIZE text{};
        ::GetTextExtentPoint32W(dc, caption, length, &text);
        ::TextOutW(dc, (w - 30 - text.cx) / 2, 1, caption, length);
    }
    DrawPicture(dc, imgArrow3_, w - 17, 7);
}

} // namespace halvex
