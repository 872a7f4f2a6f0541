#include "menu/FavoritesView.h"

#include "catalog/FavoriteItems.h"
#include "catalog/RecentItems.h"
#include "menu/Layout.h"
#include "platform/ContextMenu.h"

namespace halvex {

bool TFavoritesView::Create(HWND parent, HFONT font)
{
    parent_ = parent;
    if (!list_.Create(parent, {L"Favorites", RowHeight, 32, true, true}, font))
        return false;
    icons_.ServeBigImages(list_);
    list_.OnNodeClick = [this](const TNodeClick& click) { NodeClick(click); };
    list_.OnKeyDown = [this](WORD key) { KeyDown(key); };
    list_.OnStartDrag = [this](HTREEITEM row) { drag_.Begin(parent_, list_, row); };
    list_.OnDragDrop = [this](TTreeList& source, HTREEITEM dragged, POINT screen) {
        DragDrop(source, dragged, screen);
    };
    list_.OnGetPopupMenu = [this](HTREEITEM row, POINT screen) {
        popups_.Run([&] { ShowPopupMenu(row, screen); });
    };
    list_.OnGetText = [](const TNodeData& node) { return node.Favorite ? node.Favorite->Caption : std::wstring(); };
    list_.OnGetImageIndex = [this](const TNodeData& node) { return ImageIndex(node); };
    list_.OnRowDeleted = [this](HTREEITEM row) { drag_.Forget(list_, row); };
    return true;
}

void TFavoritesView::Fill()
{
    list_.Clear();
    rows_ = 0;
    for (const auto& favorite : GetFavoriteItems(false)) {
        // A favorite whose file is gone (or that names a folder) stays in its store but is not shown.
        if (!XFile::FileMayExist(favorite->Path))
            continue;
        TNodeData& node = list_.NewNode();
        node.Favorite = favorite.get();
        list_.AppendRow(TVI_ROOT, TVI_LAST, node);
        ++rows_;
    }
}

void TFavoritesView::WarmUpIcons()
{
    for (HTREEITEM row = list_.FirstRow(); row; row = list_.NextSibling(row))
        if (const TNodeData* node = list_.NodeOf(row); node && node->Favorite)
            icons_.WarmUpBigIcon(node->Favorite->Path);
}

int TFavoritesView::ImageIndex(const TNodeData& node)
{
    return node.Favorite ? icons_.BigIconOf(list_, node, node.Favorite->Path) : -1;
}

void TFavoritesView::NodeClick(const TNodeClick& click)
{
    if (const TNodeData* node = list_.NodeOf(click.row); node && node->Favorite)
        ActivateFavorite(*node->Favorite, VerbOfActivation());
}

void TFavoritesView::KeyDown(WORD key)
{
    HTREEITEM focused = list_.Selection();
    if (key == VK_RETURN) {
        if (const TNodeData* node = list_.NodeOf(focused); node && node->Favorite)
            ActivateFavorite(*node->Favorite, VerbOfActivation());
        return;
    }
    if (key == VK_DOWN && focused && !list_.NextSibling(focused) && OnLeaveBottom)
        OnLeaveBottom();
}

// The shell's own context menu for the row's file, at the click; nothing beside the rows.
void TFavoritesView::ShowPopupMenu(HTREEITEM row, POINT screen)
{
    // The path is copied: the popup's loop runs while the row's record may be replaced.
    if (const TNodeData* node = list_.NodeOf(row); node && node->Favorite)
        (void)ShowPathContextMenu(nullptr, std::wstring(node->Favorite->Path), screen);
}

void TFavoritesView::DragDrop(TTreeList& source, HTREEITEM dragged, POINT screen)
{
    const TNodeData* draggedNode = source.NodeOf(dragged);
    if (!draggedNode)
        return;
    HTREEITEM dropRow = list_.RowAtScreenPoint(screen);

    if (&source != &list_ && draggedNode->Recent) {
        // A recent program becomes a favorite before the favorite it was dropped on; dropped below
        // the last favorite, it goes last.
        const TNodeData* under = list_.NodeOf(dropRow);
        const int index = under && under->Favorite ? under->Favorite->Index : 1000;
        const TRecentProgram& program = *draggedNode->Recent;
        InsertFavorite(program.Caption, program.Path, index, true);
        source.DeleteRow(dragged);
    } else if (&source == &list_) {
        // Reordering only moves the row on the screen; the next refill shows the stored order.
        if (dropRow == dragged)
            return;
        TNodeData* moved = list_.NodeOf(dragged);
        HTREEITEM previous = dropRow ? list_.PreviousSibling(dropRow) : list_.LastTopLevelRow();
        if (previous == dragged || !moved)
            return;
        list_.DeleteRow(dragged);
        HTREEITEM row = list_.AppendRow(TVI_ROOT, previous ? previous : TVI_FIRST, *moved);
        list_.Select(row);
    }
}

} // namespace halvex
