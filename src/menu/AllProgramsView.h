#pragma once

// The All Programs tree: the Start Menu scanned on a thread of its own, the tree it found filled in
// slices so that the menu keeps answering, its activation, and the paced walk that has the icons of
// its top-level rows resolved before the user first opens it. The view owns the tree its rows refer
// to, and the older trees until their rows are gone.

#include "catalog/StartMenuItems.h"
#include "menu/IconCache.h"
#include "menu/TreeList.h"
#include "menu/Views.h"

#include <functional>
#include <memory>
#include <vector>

namespace halvex {

class TAllProgramsView {
public:
    TAllProgramsView(TIconCache& icons, TPopupHold& popups) noexcept : icons_(icons), popups_(popups) {}

    // Makes the list as a hidden child of the menu window. False when Windows refused.
    [[nodiscard]] bool Create(HWND parent, HFONT font);
    [[nodiscard]] TTreeList& List() noexcept { return list_; }

    // Scans the Start Menu on a thread of its own and fills the list with what it found; OnFilled
    // follows the fill's last slice.
    void Rescan();
    // Fills the list from a scanned tree, which becomes the one on show. A large tree is filled over
    // several posted messages (WM_FILL_ALL_PROGRAMS).
    void Fill(std::unique_ptr<TStartMenuList> tree);
    void ContinueFill();
    // Asks for the icons of the top-level rows, a slice at a time in posted messages
    // (WM_PRELOAD_ICONS).
    void PreloadIcons();
    void ContinuePreloadingIcons();
    // The last popup menu has closed: a fill slice or a scanned tree that came meanwhile goes on.
    void RunHeldWork();
    // The program is ending: a scan under way ends early. False when its thread did not end in the
    // time given.
    [[nodiscard]] bool StopScan(DWORD limitMs) { return scan_.Stop(limitMs); }

    std::function<void()> OnFilled;

private:
    // A scanned tree, filled into the list now or once no popup menu is open.
    void Scanned(std::unique_ptr<TStartMenuList> tree);
    void NodeClick(const TNodeClick& click);
    void KeyDown(WORD key);
    void ShowPopupMenu(HTREEITEM row, POINT screen);
    int ImageIndex(const TNodeData& node);

    TIconCache& icons_;
    TPopupHold& popups_;
    TTreeList list_;
    HWND parent_ = nullptr;
    TStartMenuScan scan_;
    // The tree the rows show.
    std::unique_ptr<TStartMenuList> tree_;
    // Counts the fills, so that a walk over the rows notices a refill.
    unsigned generation_ = 0;
    // A fill under way, slice by slice.
    struct TFill {
        struct Level {
            const TStartMenuList* entries;
            size_t next;
            HTREEITEM parent;
        };
        bool active = false;
        std::vector<HTREEITEM> oldRows;  // top-level rows still to go, the last one first
        std::vector<Level> pending;      // where the adding goes on, depth first
        // Trees whose entries rows may still refer to; released once those rows are gone.
        std::vector<std::unique_ptr<TStartMenuList>> retiredTrees;
    } fill_;
    // The icon preload under way: the next top-level row, in the rows of this generation.
    struct {
        HTREEITEM next = nullptr;
        unsigned generation = 0;
    } preload_;
    // Work that came while a popup menu was open.
    bool fillHeld_ = false;
    bool treeHeld_ = false;
    std::unique_ptr<TStartMenuList> heldTree_;
};

} // namespace halvex
