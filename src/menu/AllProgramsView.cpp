#include "menu/AllProgramsView.h"

#include "menu/Layout.h"
#include "platform/Closing.h"
#include "platform/ContextMenu.h"
#include "platform/Logger.h"
#include "platform/Messages.h"

#include <utility>

namespace halvex {

namespace {

// The list changes by slices of this many rows per message, so that the window keeps answering while
// thousands of rows come and go; a Start Menu of fewer rows changes in one go.
constexpr int RowsPerFillSlice = 100;
// The icon preload asks for this many rows' icons per message.
constexpr int RowsPerPreloadSlice = 8;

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

bool TAllProgramsView::Create(HWND parent, HFONT font)
{
    parent_ = parent;
    if (!list_.Create(parent, {L"All Programs", SmallRowHeight, 16, true, false}, font))
        return false;
    icons_.ServeSmallImages(list_);
    list_.OnNodeClick = [this](const TNodeClick& click) { NodeClick(click); };
    list_.OnKeyDown = [this](WORD key) { KeyDown(key); };
    list_.OnGetPopupMenu = [this](HTREEITEM row, POINT screen) {
        popups_.Run([&] { ShowPopupMenu(row, screen); });
    };
    list_.OnGetText = [](const TNodeData& node) {
        return node.StartMenuItem ? node.StartMenuItem->Caption : std::wstring();
    };
    list_.OnGetImageIndex = [this](const TNodeData& node) { return ImageIndex(node); };
    return true;
}

void TAllProgramsView::Rescan()
{
    // On a thread of its own: the window keeps answering meanwhile, and the tree comes back to its
    // thread when it is ready.
    if (scan_.Start([this](std::unique_ptr<TStartMenuList> tree) { Scanned(std::move(tree)); }))
        return;
    Log(L"Menu: the Start Menu is scanned on the window's thread");
    Scanned(ScanStartMenu(GetStartMenuRoots()));
}

void TAllProgramsView::Scanned(std::unique_ptr<TStartMenuList> tree)
{
    if (Closing)
        return;
    if (popups_.Holding()) {
        // The rows stay as they are while a popup menu is open on one of them.
        heldTree_ = std::move(tree);
        treeHeld_ = true;
        return;
    }
    Fill(std::move(tree));
}

void TAllProgramsView::Fill(std::unique_ptr<TStartMenuList> tree)
{
    ++generation_;
    // The rows on show now go first, the last ones first, while the entries they refer to are kept
    // (a fill still under way may have shown some of an older tree's rows too).
    fill_.oldRows.clear();
    // Nothing selected, so that no other row is selected (and opened) as the selected one goes.
    list_.ClearSelection();
    for (HTREEITEM row = list_.FirstRow(); row; row = list_.NextSibling(row))
        fill_.oldRows.push_back(row);
    fill_.retiredTrees.push_back(std::exchange(tree_, std::move(tree)));
    fill_.pending.clear();
    if (tree_)
        fill_.pending.push_back({tree_.get(), 0, TVI_ROOT});
    fill_.active = true;
    ContinueFill();
}

void TAllProgramsView::ContinueFill()
{
    if (!fill_.active || Closing)
        return;
    if (popups_.Holding()) {
        fillHeld_ = true;
        return;
    }
    int budget = RowsPerFillSlice;
    list_.SetRedraw(false);
    while (budget > 0 && !fill_.oldRows.empty()) {
        HTREEITEM row = fill_.oldRows.back();
        fill_.oldRows.pop_back();
        const TNodeData* node = list_.NodeOf(row);
        budget -= node && node->StartMenuItem ? RowCount(*node->StartMenuItem) : 1;
        list_.DeleteRow(row);
    }
    if (fill_.oldRows.empty() && !fill_.retiredTrees.empty()) {
        // No row refers to the older trees now; their rows' records go with them.
        if (!list_.FirstRow())
            list_.Clear();
        fill_.retiredTrees.clear();
    }
    while (budget > 0 && !fill_.pending.empty()) {
        auto& level = fill_.pending.back();
        if (level.next == level.entries->size()) {
            fill_.pending.pop_back();
            continue;
        }
        const TStartMenuItem& entry = *(*level.entries)[level.next++];
        if (entry.IsFolder && !entry.Children)
            continue;  // an empty folder is not shown
        TNodeData& node = list_.NewNode();
        node.StartMenuItem = &entry;
        const bool hasChildren = entry.Children && !entry.Children->empty();
        HTREEITEM row = list_.AppendRow(level.parent, TVI_LAST, node, hasChildren);
        --budget;
        if (hasChildren)
            fill_.pending.push_back({entry.Children.get(), 0, row});
    }
    list_.SetRedraw(true);
    if (!fill_.oldRows.empty() || !fill_.pending.empty()) {
        // The rest after the messages waiting now.
        if (!::PostMessageW(parent_, WM_FILL_ALL_PROGRAMS, 0, MessageMarker))
            fill_.active = false;
        return;
    }
    fill_.active = false;
    if (OnFilled)
        OnFilled();
}

void TAllProgramsView::RunHeldWork()
{
    if (std::exchange(fillHeld_, false))
        ::PostMessageW(parent_, WM_FILL_ALL_PROGRAMS, 0, MessageMarker);
    if (std::exchange(treeHeld_, false))
        Scanned(std::move(heldTree_));
}

void TAllProgramsView::PreloadIcons()
{
    // Asking the tree for a top-level row's icon, as painting would, has the icon cache resolve it (or
    // queue its extraction) before the user first opens All Programs.
    preload_.next = list_.FirstRow();
    preload_.generation = generation_;
    if (preload_.next && !::PostMessageW(parent_, WM_PRELOAD_ICONS, 0, MessageMarker))
        preload_.next = nullptr;
}

void TAllProgramsView::ContinuePreloadingIcons()
{
    // A refill since the last slice has taken the rows away; a forged message finds nothing to do.
    if (!preload_.next || preload_.generation != generation_ || Closing) {
        preload_.next = nullptr;
        return;
    }
    HTREEITEM row = preload_.next;
    for (int count = 0; row && count < RowsPerPreloadSlice; ++count, row = list_.NextSibling(row))
        list_.RequestImage(row);
    preload_.next = row;
    if (!row) {
        Log(L"AllPrograms: the icons of the top-level rows were asked for ahead");
        return;
    }
    // The rest after the messages waiting now.
    if (!::PostMessageW(parent_, WM_PRELOAD_ICONS, 0, MessageMarker))
        preload_.next = nullptr;
}

int TAllProgramsView::ImageIndex(const TNodeData& node)
{
    // Folders show the folder image; programs their own icon, the generic window until it is ready.
    if (!node.StartMenuItem)
        return -1;
    if (node.StartMenuItem->IsFolder)
        return TIconCache::FolderImage;
    return icons_.SmallIconOf(list_, node, node.StartMenuItem->FullPath, node.StartMenuItem->LowerPath);
}

void TAllProgramsView::NodeClick(const TNodeClick& click)
{
    // A click launches only a program row on which the button also went down; a folder row that is
    // clicked is only focused, which opens it.
    if (click.row != click.pressedRow)
        return;
    const TNodeData* node = list_.NodeOf(click.row);
    if (node && node->StartMenuItem && !node->StartMenuItem->IsFolder)
        ActivateStartMenuItem(*node->StartMenuItem, VerbOfActivation());
}

void TAllProgramsView::KeyDown(WORD key)
{
    // Enter opens the focused row, folder or not; every other key keeps the tree's own behaviour.
    if (key != VK_RETURN)
        return;
    if (const TNodeData* node = list_.NodeOf(list_.Selection()); node && node->StartMenuItem)
        ActivateStartMenuItem(*node->StartMenuItem, VerbOfActivation());
}

void TAllProgramsView::ShowPopupMenu(HTREEITEM row, POINT screen)
{
    // The shell's own context menu for the entry's file or folder, at the click.
    if (const TNodeData* node = list_.NodeOf(row); node && node->StartMenuItem)
        (void)ShowPathContextMenu(nullptr, node->StartMenuItem->FullPath, screen);
}

} // namespace halvex
