// The All Programs tree: filled from the Start Menu scan after the delayed start, its activation,
// and the paced walk that resolves its icons before the user first opens it.

#include "menu/MainForm.h"

#include "catalog/StartMenuItems.h"
#include "platform/Closing.h"
#include "platform/ContextMenu.h"
#include "platform/Logger.h"
#include "platform/Messages.h"

namespace halvex {

namespace {

// All Programs changes by slices of this many rows per message, so that the window keeps answering
// while thousands of rows come and go; a Start Menu of fewer rows changes in one go.
constexpr int RowsPerSlice = 100;

// The rows an entry stands for: itself and everything below it.
int RowCount(const TStartMenuItem& entry)
{
    int rows = 1;
    if (entry.Children)
        for (const auto& child : *entry.Children)
            rows += RowCount(*child);
    return rows;
}

} // namespace

void TMainForm::FillAllPrograms(std::unique_ptr<TStartMenuList> tree)
{
    ++startMenuGeneration;
    // The rows on show now go first, the last ones first, while the entries they refer to are kept
    // (a fill still under way may have shown some of an older tree's rows too).
    allProgramsFill.oldRows.clear();
    // Nothing selected, so that no other row is selected (and opened) as the selected one goes.
    vstStartMenu.ClearSelection();
    for (HTREEITEM row = vstStartMenu.FirstRow(); row; row = vstStartMenu.NextSibling(row))
        allProgramsFill.oldRows.push_back(row);
    allProgramsFill.retiredTrees.push_back(ReplaceStartMenuTree(std::move(tree)));
    allProgramsFill.pending.clear();
    if (const TStartMenuList* root = CurrentStartMenuTree())
        allProgramsFill.pending.push_back({root, 0, TVI_ROOT});
    allProgramsFill.active = true;
    ContinueAllProgramsFill();
}

void TMainForm::ContinueAllProgramsFill()
{
    auto& fill = allProgramsFill;
    if (!fill.active || Closing)
        return;
    if (popupsOpen > 0) {
        held.fill = true;
        return;
    }
    int budget = RowsPerSlice;
    vstStartMenu.SetRedraw(false);
    while (budget > 0 && !fill.oldRows.empty()) {
        HTREEITEM row = fill.oldRows.back();
        fill.oldRows.pop_back();
        const TNodeData* node = vstStartMenu.NodeOf(row);
        budget -= node && node->StartMenuItem ? RowCount(*node->StartMenuItem) : 1;
        vstStartMenu.DeleteRow(row);
    }
    if (fill.oldRows.empty() && !fill.retiredTrees.empty()) {
        // No row refers to the older trees now; their rows' records go with them.
        if (!vstStartMenu.FirstRow())
            vstStartMenu.Clear();
        fill.retiredTrees.clear();
    }
    while (budget > 0 && !fill.pending.empty()) {
        auto& level = fill.pending.back();
        if (level.next == level.entries->size()) {
            fill.pending.pop_back();
            continue;
        }
        const TStartMenuItem& entry = *(*level.entries)[level.next++];
        if (entry.IsFolder && !entry.Children)
            continue;  // an empty folder is not shown
        TNodeData& node = vstStartMenu.NewNode();
        node.StartMenuItem = &entry;
        const bool hasChildren = entry.Children && !entry.Children->empty();
        HTREEITEM row = vstStartMenu.AppendRow(level.parent, TVI_LAST, node, hasChildren);
        --budget;
        if (hasChildren)
            fill.pending.push_back({entry.Children.get(), 0, row});
    }
    vstStartMenu.SetRedraw(true);
    if (!fill.oldRows.empty() || !fill.pending.empty()) {
        // The rest after the messages waiting now.
        if (!::PostMessageW(handle(), WM_FILL_ALL_PROGRAMS, 0, MessageMarker))
            fill.active = false;
        return;
    }
    fill.active = false;
    AllProgramsFilled();
}

void TMainForm::PreloadStartMenuIcons()
{
    // Asking the tree for a top-level row's icon, as painting would, has the icon cache resolve it (or
    // queue its extraction) before the user first opens All Programs.
    iconPreload.next = vstStartMenu.FirstRow();
    iconPreload.generation = startMenuGeneration;
    if (iconPreload.next && !::PostMessageW(handle(), WM_PRELOAD_ICONS, 0, MessageMarker))
        iconPreload.next = nullptr;
}

void TMainForm::ContinuePreloadingIcons()
{
    // A refill since the last slice has taken the rows away; a forged message finds nothing to do.
    if (!iconPreload.next || iconPreload.generation != startMenuGeneration || Closing) {
        iconPreload.next = nullptr;
        return;
    }
    constexpr int RowsPerSlice = 8;
    HTREEITEM row = iconPreload.next;
    for (int count = 0; row && count < RowsPerSlice; ++count, row = vstStartMenu.NextSibling(row))
        vstStartMenu.RequestImage(row);
    iconPreload.next = row;
    if (!row) {
        Log(L"AllPrograms: the icons of the top-level rows were asked for ahead");
        return;
    }
    // The rest after the messages waiting now.
    if (!::PostMessageW(handle(), WM_PRELOAD_ICONS, 0, MessageMarker))
        iconPreload.next = nullptr;
}

std::wstring TMainForm::vstStartMenuGetText(const TNodeData& node) const
{
    return node.StartMenuItem ? node.StartMenuItem->Caption : std::wstring();
}

int TMainForm::vstStartMenuGetImageIndex(const TNodeData& node)
{
    // Folders show the folder image; programs their own icon, the generic window until it is ready.
    if (!node.StartMenuItem)
        return -1;
    if (node.StartMenuItem->IsFolder)
        return TIconCache::FolderImage;
    const std::wstring& path = node.StartMenuItem->LowerPath;
    return SmallIconOf(vstStartMenu, node, path, LowerCase(path), nullptr);
}

void TMainForm::vstStartMenuNodeClick(const TNodeClick& click)
{
    // A click launches only a program row on which the button also went down; a folder row that is
    // clicked is only focused, which opens it.
    if (click.row != click.pressedRow)
        return;
    const TNodeData* node = vstStartMenu.NodeOf(click.row);
    if (node && node->StartMenuItem && !node->StartMenuItem->IsFolder)
        ActivateStartMenuItem(*node->StartMenuItem, VerbOfActivation());
}

void TMainForm::vstStartMenuKeyDown(WORD key)
{
    // Enter opens the focused row, folder or not; every other key keeps the tree's own behaviour.
    if (key != VK_RETURN)
        return;
    if (const TNodeData* node = vstStartMenu.NodeOf(vstStartMenu.Selection()); node && node->StartMenuItem)
        ActivateStartMenuItem(*node->StartMenuItem, VerbOfActivation());
}

void TMainForm::vstStartMenuGetPopupMenu(HTREEITEM row, POINT screen)
{
    // The shell's own context menu for the entry's file or folder, at the click.
    if (const TNodeData* node = vstStartMenu.NodeOf(row); node && node->StartMenuItem)
        (void)ShowPathContextMenu(nullptr, node->StartMenuItem->FullPath, screen);
}

} // namespace halvex
