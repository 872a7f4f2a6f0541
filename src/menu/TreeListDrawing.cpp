// How a tree list's rows look and open: their text and icon, the rows it paints itself, and
// opening one branch of a level at a time.

#include "menu/TreeList.h"

#include "menu/RowPainting.h"

namespace halvex {

namespace {

int DepthOf(HWND list, HTREEITEM row)
{
    int depth = 0;
    for (HTREEITEM parent = TreeView_GetParent(list, row); parent; parent = TreeView_GetParent(list, parent))
        ++depth;
    return depth;
}

bool IsExpanded(HWND list, HTREEITEM row)
{
    return (TreeView_GetItemState(list, row, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
}

// Opening a branch brings its rows into view, as far as they fit below the opened row.
void ScrollChildrenIntoView(HWND list, HTREEITEM parent)
{
    HTREEITEM last = nullptr;
    for (HTREEITEM child = TreeView_GetChild(list, parent); child; child = TreeView_GetNextSibling(list, child))
        last = child;
    if (!last)
        return;
    TreeView_EnsureVisible(list, last);
    TreeView_EnsureVisible(list, parent);
}

} // namespace

// ---- Text, icons and painting -----------------------------------------------------------------

int TTreeList::ImageIndexOf(const TNodeData& node) const { return OnGetImageIndex ? OnGetImageIndex(node) : -1; }

std::wstring TTreeList::TextOf(const TNodeData& node) const { return OnGetText ? OnGetText(node) : std::wstring(); }

void TTreeList::GetDisplayInfo(NMTVDISPINFOW& info) const
{
    const auto* node = reinterpret_cast<const TNodeData*>(info.item.lParam);
    if (!node)
        return;
    if ((info.item.mask & TVIF_TEXT) && info.item.pszText && info.item.cchTextMax > 0)
        lstrcpynW(info.item.pszText, TextOf(*node).c_str(), info.item.cchTextMax);
    if (info.item.mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE)) {
        // The same index for every image kind the list asks for.
        const int image = ImageIndexOf(*node);
        info.item.iImage = image;
        info.item.iSelectedImage = image;
    }
}

LRESULT TTreeList::CustomDraw(NMTVCUSTOMDRAW& draw)
{
    switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        return CDRF_NOTIFYITEMDRAW | (options_.separator ? CDRF_NOTIFYPOSTPAINT : 0);
    case CDDS_ITEMPREPAINT: {
        const auto row = reinterpret_cast<HTREEITEM>(draw.nmcd.dwItemSpec);
        const auto* node = reinterpret_cast<const TNodeData*>(draw.nmcd.lItemlParam);
        const std::wstring text = node ? TextOf(*node) : std::wstring();
        RowPaint paint;
        if (!TreeView_GetItemRect(handle_, row, &paint.bounds, FALSE))
            paint.bounds = draw.nmcd.rc;
        paint.indent = DepthOf(handle_, row) * ChildIndent;
        paint.iconSize = options_.iconSize;
        paint.images = images_;
        paint.image = node ? ImageIndexOf(*node) : -1;
        paint.text = text.c_str();
        paint.hot = row == hotRow_;
        paint.selected =
            ::GetFocus() == handle_ && (TreeView_GetItemState(handle_, row, TVIS_SELECTED) & TVIS_SELECTED);
        PaintRow(draw.nmcd.hdc, font_, paint);
        return CDRF_SKIPDEFAULT;
    }
    case CDDS_POSTPAINT:
        if (options_.separator) {
            RECT client{};
            ::GetClientRect(handle_, &client);
            PaintSeparator(draw.nmcd.hdc, client);
        }
        return CDRF_DODEFAULT;
    default:
        return CDRF_DODEFAULT;
    }
}

// ---- Branches ---------------------------------------------------------------------------------

void TTreeList::SelectionChanged(const NMTREEVIEWW& change)
{
    // Focusing a row with children opens it; the sibling that had the focus closes again, so that one
    // branch of a level is open at a time.
    HTREEITEM previous = change.itemOld.hItem, current = change.itemNew.hItem;
    if (previous && current && previous != current &&
        TreeView_GetParent(handle_, previous) == TreeView_GetParent(handle_, current) && IsExpanded(handle_, previous))
        TreeView_Expand(handle_, previous, TVE_COLLAPSE);
    if (current && TreeView_GetChild(handle_, current) && !IsExpanded(handle_, current)) {
        TreeView_Expand(handle_, current, TVE_EXPAND);
        ScrollChildrenIntoView(handle_, current);
    }
}

void TTreeList::RowExpanded(const NMTREEVIEWW& change)
{
    if ((change.action & (TVE_EXPAND | TVE_COLLAPSE)) == TVE_EXPAND)
        ScrollChildrenIntoView(handle_, change.itemNew.hItem);
}

bool TTreeList::ToggleOnDoubleClick()
{
    HTREEITEM row = RowAtScreenPoint(MessagePoint());
    if (!row || !TreeView_GetChild(handle_, row))
        return false;
    TreeView_Expand(handle_, row, TVE_TOGGLE);
    if (IsExpanded(handle_, row))
        ScrollChildrenIntoView(handle_, row);
    return true;  // the list does not toggle it a second time
}

} // namespace halvex
