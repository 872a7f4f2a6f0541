// The All Programs tree: filled from the Start Menu scan after the delayed start, its activation,
// and the paced walk that resolves its icons before the user first opens it.

#include "menu/MainForm.h"

#include "catalog/StartMenuItems.h"
#include "platform/Closing.h"
#include "platform/ContextMenu.h"

namespace halvex {

void TMainForm::FillAllPrograms(std::unique_ptr<TStartMenuList> tree)
{
    vstStartMenu.SetRedraw(false);
    ++startMenuGeneration;
    // The rows go before the entries they refer to are freed by the new tree taking the old one's
    // place.
    vstStartMenu.Clear();
    const TStartMenuList* root = InstallStartMenuTree(std::move(tree));
    auto add = [&](auto& self, const TStartMenuList& entries, HTREEITEM parent) -> void {
        for (const auto& entry : entries) {
            if (entry->IsFolder && !entry->Children)
                continue;  // an empty folder is not shown
            TNodeData& node = vstStartMenu.NewNode();
            node.StartMenuItem = entry.get();
            const bool hasChildren = entry->Children && !entry->Children->empty();
            HTREEITEM row = vstStartMenu.AppendRow(parent, TVI_LAST, node, hasChildren);
            if (hasChildren)
                self(self, *entry->Children, row);
        }
    };
    if (root)
        add(add, *root, TVI_ROOT);
    vstStartMenu.SetRedraw(true);
}

void TMainForm::PreloadStartMenuIcons()
{
    // Asking the tree for a top-level row's icon, as painting would, has the icon cache resolve it (or
    // queue its extraction) before the user first opens All Programs. The walk is paced, and serves the
    // queue between rows, so that the menu keeps answering while it runs.
    const unsigned generation = startMenuGeneration;
    for (HTREEITEM row = vstStartMenu.FirstRow(); row; row = vstStartMenu.NextInTreeOrder(row)) {
        if (!vstStartMenu.Parent(row))
            vstStartMenu.RequestImage(row);
        for (int pause = 0; pause < 4; ++pause) {
            ::Sleep(10);
            if (!ProcessPendingMessages() || Closing)
                return;
            // A refill while the queue was served has taken the rows away.
            if (generation != startMenuGeneration)
                return;
        }
    }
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
