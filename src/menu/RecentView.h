#pragma once

// The most-used programs below the favorites in the default view: as many as fit the list's height,
// their activation and keys, their popup menus, and the drop that unpins a favorite.

#include "menu/IconCache.h"
#include "menu/TreeList.h"
#include "menu/Views.h"

#include <functional>

namespace halvex {

class TRecentView {
public:
    TRecentView(TIconCache& icons, TPopupHold& popups, TRowDrag& drag) noexcept
        : icons_(icons), popups_(popups), drag_(drag)
    {
    }

    // Makes the list as a hidden child of the menu window. False when Windows refused.
    [[nodiscard]] bool Create(HWND parent, HFONT font);
    [[nodiscard]] TTreeList& List() noexcept { return list_; }

    // Fills the list from the recent programs' store with the rows that fit AvailableHeight; programs
    // pinned as favorites and those whose file is gone are left out.
    void Fill();
    // Extracts the rows' icons now, on the window's thread.
    void WarmUpIcons();

    // The list's height in the default view, which decides how many rows a fill takes, whichever view
    // shows while it fills.
    std::function<int()> AvailableHeight;
    // Up on the first row: the focus is to move on above the list.
    std::function<void()> OnLeaveTop;

private:
    void NodeClick(const TNodeClick& click);
    void KeyDown(WORD key);
    void DragDrop(TTreeList& source, HTREEITEM dragged);
    void ShowPopupMenu(HTREEITEM row, POINT screen);
    int ImageIndex(const TNodeData& node);

    TIconCache& icons_;
    TPopupHold& popups_;
    TRowDrag& drag_;
    TTreeList list_;
    HWND parent_ = nullptr;
};

} // namespace halvex
