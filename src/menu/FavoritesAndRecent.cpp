// The default view's two lists: the pinned favorites above the most-used recent programs, their
// activation and keys, and dragging rows between them.

#include "menu/MainForm.h"

#include "catalog/FavoriteItems.h"
#include "catalog/RecentItems.h"
#include "platform/ContextMenu.h"
#include "platform/Utils.h"

namespace halvex {

void TMainForm::FillFavorites()
{
    vstFavorites.Clear();
    favoritesRows = 0;
    for (const auto& favorite : GetFavoriteItems(false)) {
        // A favorite whose file is gone (or that names a folder) stays in its store but is not shown.
        if (!XFile::FileMayExist(favorite->Path))
            continue;
        TNodeData& node = vstFavorites.NewNode();
        node.Favorite = favorite.get();
        vstFavorites.AppendRow(TVI_ROOT, TVI_LAST, node);
        ++favoritesRows;
    }
    vstFavorites.SetVisible(ViewMode == TViewMode::Default && favoritesRows > 0);
    LayOutControls();
}

void TMainForm::FillRecent()
{
    vstRecent.Clear();
    // The list gets the rows that fit its height in the default view, whichever view shows now (a pin
    // from another process, a refresh while All Programs shows). A later change of the height does not
    // refill it.
    const int height = DefaultViewRecentHeight(LayoutInput());
    int rows = 0;
    for (const auto& recent : GetRecentItems(false)) {
        if (!XFile::FileMayExist(recent->Path) || IsPinnedAsFavorite(recent->Path))
            continue;
        TNodeData& node = vstRecent.NewNode();
        node.Recent = recent.get();
        vstRecent.AppendRow(TVI_ROOT, TVI_LAST, node);
        ++rows;
        if ((rows + 1) * RowHeight + 2 > height)
            break;
    }
}

std::wstring TMainForm::vstFavoritesGetText(const TNodeData& node) const
{
    return node.Favorite ? node.Favorite->Caption : std::wstring();
}

int TMainForm::vstFavoritesGetImageIndex(const TNodeData& node)
{
    return node.Favorite ? BigIconOf(vstFavorites, node, node.Favorite->Path) : -1;
}

std::wstring TMainForm::vstRecentGetText(const TNodeData& node) const
{
    return node.Recent ? node.Recent->Caption : std::wstring();
}

int TMainForm::vstRecentGetImageIndex(const TNodeData& node)
{
    return node.Recent ? BigIconOf(vstRecent, node, node.Recent->Path) : -1;
}

void TMainForm::vstFavoritesNodeClick(const TNodeClick& click)
{
    if (const TNodeData* node = vstFavorites.NodeOf(click.row); node && node->Favorite)
        ActivateFavorite(*node->Favorite, VerbOfActivation());
}

void TMainForm::vstRecentNodeClick(const TNodeClick& click)
{
    if (const TNodeData* node = vstRecent.NodeOf(click.row); node && node->Recent)
        ActivateRecentProgram(*node->Recent, VerbOfActivation());
}

void TMainForm::vstFavoritesKeyDown(WORD key)
{
    HTREEITEM focused = vstFavorites.Selection();
    if (key == VK_RETURN) {
        if (const TNodeData* node = vstFavorites.NodeOf(focused); node && node->Favorite)
            ActivateFavorite(*node->Favorite, VerbOfActivation());
        return;
    }
    // Down on the last favorite moves on to the first recent program.
    if (key == VK_DOWN && focused && !vstFavorites.NextSibling(focused)) {
        HTREEITEM first = vstRecent.FirstRow();
        if (vstRecent.CanTakeFocus() && first) {
            vstRecent.FocusRow(first);
            vstFavorites.ClearSelection();
        }
    }
}

void TMainForm::vstRecentKeyDown(WORD key)
{
    HTREEITEM focused = vstRecent.Selection();
    if (key == VK_RETURN) {
        if (const TNodeData* node = vstRecent.NodeOf(focused); node && node->Recent)
            ActivateRecentProgram(*node->Recent, VerbOfActivation());
        return;
    }
    // Up on the first recent program moves on to the last favorite.
    if (key == VK_UP && focused && focused == vstRecent.FirstRow()) {
        HTREEITEM last = vstFavorites.LastTopLevelRow();
        if (vstFavorites.CanTakeFocus() && last) {
            vstFavorites.FocusRow(last);
            vstRecent.ClearSelection();
        }
    }
}

// The shell's own context menu for the row's file, at the click; nothing beside the rows.
void TMainForm::vstFavoritesGetPopupMenu(HTREEITEM row, POINT screen)
{
    // The path is copied: the popup's loop runs while the row's record may be replaced.
    if (const TNodeData* node = vstFavorites.NodeOf(row); node && node->Favorite)
        (void)ShowPathContextMenu(nullptr, std::wstring(node->Favorite->Path), screen);
}

void TMainForm::vstRecentGetPopupMenu(HTREEITEM row, POINT screen)
{
    if (const TNodeData* node = vstRecent.NodeOf(row); node && node->Recent)
        (void)ShowPathContextMenu(nullptr, std::wstring(node->Recent->Path), screen);
}

void TMainForm::BeginRowDrag(TTreeList& source, HTREEITEM row)
{
    if (!row)
        return;
    // The row under the pointer is the one dragged, whatever row had the focus before: the drop acts
    // on the focused row, so it is focused now.
    source.FocusRow(row);
    dragSource = &source;
    draggedRow = row;
    ::SetCapture(handle());
}

void TMainForm::CancelRowDrag()
{
    dragSource = nullptr;
    draggedRow = nullptr;
    if (::GetCapture() == handle())
        ::ReleaseCapture();
}

void TMainForm::ForgetDraggedRow(const TTreeList& list, HTREEITEM row)
{
    if (dragSource == &list && draggedRow == row)
        CancelRowDrag();
}

void TMainForm::EndRowDrag(POINT screen)
{
    TTreeList* source = dragSource;
    HTREEITEM dragged = draggedRow;
    CancelRowDrag();
    if (!source || !dragged)
        return;
    // Only a list with a drop handler takes drops.
    TTreeList* target = TTreeList::FromHandle(::WindowFromPoint(screen));
    if (target && target->OnDragDrop)
        target->OnDragDrop(*source, dragged, screen);
}

void TMainForm::vstFavoritesDragDrop(TTreeList& source, HTREEITEM dragged, POINT screen)
{
    const TNodeData* draggedNode = source.NodeOf(dragged);
    if (!draggedNode)
        return;
    HTREEITEM dropRow = vstFavorites.RowAtScreenPoint(screen);

    if (&source == &vstRecent && draggedNode->Recent) {
        // The new favorite lands before the favorite it was dropped on; dropped below the last
        // favorite, it goes last.
        const TNodeData* under = vstFavorites.NodeOf(dropRow);
        const int index = under && under->Favorite ? under->Favorite->Index : 1000;
        const TRecentProgram& program = *draggedNode->Recent;
        InsertFavorite(program.Caption, program.Path, index, true);
        vstRecent.DeleteRow(dragged);
    } else if (&source == &vstFavorites) {
        // Reordering only moves the row on the screen; the next refill shows the stored order.
        if (dropRow == dragged)
            return;
        TNodeData* moved = vstFavorites.NodeOf(dragged);
        HTREEITEM previous = dropRow ? vstFavorites.PreviousSibling(dropRow) : vstFavorites.LastTopLevelRow();
        if (previous == dragged || !moved)
            return;
        vstFavorites.DeleteRow(dragged);
        HTREEITEM row = vstFavorites.AppendRow(TVI_ROOT, previous ? previous : TVI_FIRST, *moved);
        vstFavorites.Select(row);
    }
}

void TMainForm::vstRecentDragDrop(TTreeList& source, HTREEITEM dragged, POINT)
{
    // The recent list takes only favorites: unpinned, they go back among the recent programs.
    if (&source != &vstFavorites)
        return;
    const TNodeData* draggedNode = source.NodeOf(dragged);
    if (!draggedNode || !draggedNode->Favorite)
        return;
    RemoveFavorite(*draggedNode->Favorite);
    FillRecent();
}

} // namespace halvex
