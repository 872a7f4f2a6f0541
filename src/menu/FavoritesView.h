#pragma once

// The pinned favorites at the top of the default view: their rows, activation and keys, their
// popup menus, and the drops that pin a recent program or move a favorite.

#include "menu/IconCache.h"
#include "menu/TreeList.h"
#include "menu/Views.h"

#include <functional>

namespace halvex {

class TFavoritesView {
public:
    TFavoritesView(TIconCache& icons, TPopupHold& popups, TRowDrag& drag) noexcept
        : icons_(icons), popups_(popups), drag_(drag)
    {
    }

    // Makes the list as a hidden child of the menu window. False when Windows refused.
    [[nodiscard]] bool Create(HWND parent, HFONT font);
    [[nodiscard]] TTreeList& List() noexcept { return list_; }

    // Fills the list from the favorites' store; a favorite whose file is gone is not shown.
    void Fill();
    // The rows shown by the last fill.
    [[nodiscard]] int Rows() const noexcept { return rows_; }
    // Extracts the rows' icons now, on the window's thread.
    void WarmUpIcons();

    // Down on the last row: the focus is to move on below the list.
    std::function<void()> OnLeaveBottom;

private:
    void NodeClick(const TNodeClick& click);
    void KeyDown(WORD key);
    void DragDrop(TTreeList& source, HTREEITEM dragged, POINT screen);
    void ShowPopupMenu(HTREEITEM row, POINT screen);
    int ImageIndex(const TNodeData& node);

    TIconCache& icons_;
    TPopupHold& popups_;
    TRowDrag& drag_;
    TTreeList list_;
    HWND parent_ = nullptr;
    int rows_ = 0;
};

} // namespace halvex
