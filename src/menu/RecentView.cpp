/*
 * Fills and drives the recent-programs list. Rows come from GetRecentItems, skipping paths that
 * cannot exist and programs pinned as favorites. The list's callbacks send clicks, Enter, Up,
 * context menus, drags and icon requests to this view, the shared icon cache, the popup hold and
 * the row drag.
 */
#include "menu/RecentView.h"

#include "catalog/FavoriteItems.h"
#include "catalog/RecentItems.h"
#include "menu/Layout.h"
#include "platform/ContextMenu.h"

namespace halvex {

bool TRecentView::Create(HWND parent, HFONT font)
{
    parent_ = parent;
    // If the list cannot be created, no callback is wired and the caller gets false.
    if (!list_.Create(parent, {L"Recent programs", RowHeight, 32, false, true}, font))
        return false;
    icons_.ServeBigImages(list_);
    list_.OnNodeClick = [this](const TNodeClick& click) { NodeClick(click); };
    list_.OnKeyDown = [this](WORD key) { KeyDown(key); };
    list_.OnStartDrag = [this](HTREEITEM row) { drag_.Begin(parent_, list_, row); };
    list_.OnDragDrop = [this](TTreeList& source, HTREEITEM dragged, POINT) { DragDrop(source, dragged); };
    list_.OnGetPopupMenu = [this](HTREEITEM row, POINT screen) {
        // The context menu runs inside the shared popup hold, so work held for open popups waits
        // until it closes.
        popups_.Run([&] { ShowPopupMenu(row, screen); });
    };
    list_.OnGetText = [](const TNodeData& node) { return node.Recent ? node.Recent->Caption : std::wstring(); };
    list_.OnGetImageIndex = [this](const TNodeData& node) { return ImageIndex(node); };
    list_.OnRowDeleted = [this](HTREEITEM row) { drag_.Forget(list_, row); };
    return true;
}

void TRecentView::Fill()
{
    list_.Clear();
    // The rows that fit the list's height in the default view. A later change of the height does not
    // refill it.
    const int height = AvailableHeight ? AvailableHeight() : 0;
    int rows = 0;
    for (const auto& recent : GetRecentItems(false)) {
        if (!XFile::FileMayExist(recent->Path) || IsPinnedAsFavorite(recent->Path))
            continue;
        TNodeData& node = list_.NewNode();
        node.Recent = recent.get();
        list_.AppendRow(TVI_ROOT, TVI_LAST, node);
        ++rows;
        // Stops once the next row would not fit with its 2 extra pixels. With a row height of 30
        // and a height of 200, six rows give 7 * 30 + 2 = 212 > 200, so six rows are shown.
        if ((rows + 1) * RowHeight + 2 > height)
            break;
    }
}

void TRecentView::WarmUpIcons()
{
    // Only top-level rows are walked, which is every row this view adds.
    for (HTREEITEM row = list_.FirstRow(); row; row = list_.NextSibling(row))
        if (const TNodeData* node = list_.NodeOf(row); node && node->Recent)
            icons_.WarmUpBigIcon(node->Recent->Path);
}

int TRecentView::ImageIndex(const TNodeData& node)
{
    return node.Recent ? icons_.BigIconOf(list_, node, node.Recent->Path) : -1;
}

void TRecentView::NodeClick(const TNodeClick& click)
{
    if (const TNodeData* node = list_.NodeOf(click.row); node && node->Recent)
        ActivateRecentProgram(*node->Recent, VerbOfActivation());
}

void TRecentView::KeyDown(WORD key)
{
    HTREEITEM focused = list_.Selection();
    if (key == VK_RETURN) {
        if (const TNodeData* node = list_.NodeOf(focused); node && node->Recent)
            ActivateRecentProgram(*node->Recent, VerbOfActivation());
        return;
    }
    // Up on the first row is handed to OnLeaveTop rather than kept in the list.
    if (key == VK_UP && focused && focused == list_.FirstRow() && OnLeaveTop)
        OnLeaveTop();
}

void TRecentView::ShowPopupMenu(HTREEITEM row, POINT screen)
{
    if (const TNodeData* node = list_.NodeOf(row); node && node->Recent)
        (void)ShowPathContextMenu(nullptr, std::wstring(node->Recent->Path), screen);
}

void TRecentView::DragDrop(TTreeList& source, HTREEITEM dragged)
{
    // The list takes only favorites: unpinned, they go back among the recent programs.
    if (&source == &list_)
        return;
    const TNodeData* draggedNode = source.NodeOf(dragged);
    // Only a favorite dragged from another list is accepted.
    if (!draggedNode || !draggedNode->Favorite)
        return;
    RemoveFavorite(*draggedNode->Favorite);
    // The list is refilled because the unpinned program is no longer skipped by
    // IsPinnedAsFavorite.
    Fill();
}

} // namespace halvex
