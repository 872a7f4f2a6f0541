/*
 * Paints one row of a menu list by hand: the window colour, then the selected fill and frame or
 * the hot fill, then the icon centred in the row and the text after it. PaintSeparator draws the
 * list's bottom rule. Both helpers leave the device context's background colour changed.
 */
#include "menu/RowPainting.h"

#include "platform/Handles.h"

namespace halvex {

namespace {

// Fills the rectangle with an opaque, empty text output, which paints it in the background colour
// set just before.
void Fill(HDC dc, const RECT& r, COLORREF colour)
{
    ::SetBkColor(dc, colour);
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

void Frame(HDC dc, const RECT& r, COLORREF colour)
{
    // Four one-pixel strips along the inside of the rectangle's edges.
    const RECT edges[] = {{r.left, r.top, r.right, r.top + 1},
                          {r.left, r.bottom - 1, r.right, r.bottom},
                          {r.left, r.top, r.left + 1, r.bottom},
                          {r.right - 1, r.top, r.right, r.bottom}};
    for (const RECT& edge : edges)
        Fill(dc, edge, colour);
}

} // namespace

void PaintRow(HDC dc, HFONT font, const RowPaint& row)
{
    const RECT& r = row.bounds;
    // The base fill comes first, so a plain row shows the window colour and a selected or hot row
    // paints over it.
    Fill(dc, r, ::GetSysColor(COLOR_WINDOW));
    if (row.selected) {
        Fill(dc, r, SelectedRowFill);
        Frame(dc, r, SelectedRowFrame);
    } else if (row.hot) {
        Fill(dc, r, HotRowFill);
    }

    // Large icons get more room. With iconSize 16, indent 0 and r.left 10, the icon starts at 13
    // and the text at 13 + 16 + 5 = 34; with iconSize 32 they start at 14 and 14 + 32 + 8 = 54.
    const int padding = row.iconSize >= 32 ? 4 : 3;
    const int iconLeft = r.left + row.indent + padding;
    if (row.images && row.image >= 0)
        ::ImageList_Draw(row.images, row.image, dc, iconLeft, r.top + (r.bottom - r.top - row.iconSize) / 2,
                         ILD_TRANSPARENT);

    RECT text{iconLeft + row.iconSize + (row.iconSize >= 32 ? 8 : 5), r.top, r.right - padding, r.bottom};
    const SelectedObject selected(dc, font);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    ::DrawTextW(dc, row.text, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
}

void PaintSeparator(HDC dc, const RECT& client)
{
    Fill(dc, RECT{client.left, client.bottom - 1, client.right, client.bottom}, ListSeparator);
}

} // namespace halvex
