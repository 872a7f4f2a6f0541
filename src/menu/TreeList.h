#pragma once

// One list of the menu's left column: a tree view that owns its rows' records and paints its own
// rows, and reports what the user did with it as a few named events. The favorites, the recent
// programs, the All Programs tree and the search results are four of these.

#include "catalog/Search.h"
#include "menu/WheelPanning.h"

#include <commctrl.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace halvex {

class TFavoriteProgram;
struct TRecentProgram;
struct TStartMenuItem;

// The record behind one row of the left column's lists; each list uses its own field. Rows only
// refer to the stores' objects, and every list is refilled when its store changes.
struct TNodeData {
    // Unique among all rows the lists ever had: a row can be looked for by it after it may have gone,
    // where a handle could by then belong to another row.
    std::uint64_t Serial = 0;
    std::wstring GroupCaption;
    std::optional<TSearchItem> SearchItem;  // a search result's row
    const TStartMenuItem* StartMenuItem = nullptr;
    const TFavoriteProgram* Favorite = nullptr;
    const TRecentProgram* Recent = nullptr;
};

// A click as the list saw it: the row under the pointer when the button came up, and the row on
// which a mouse button last went down (none when it went down beside every row).
struct TNodeClick {
    HTREEITEM row = nullptr;
    HTREEITEM pressedRow = nullptr;
};

class TTreeList {
public:
    struct Options {
        const wchar_t* name = L"";  // the control's text, which screen readers announce
        int rowHeight = 32;
        int iconSize = 32;          // 16 or 32; the icon's place is kept even while it has no picture
        bool scrolls = true;        // false: no scroll bars; the list shows the rows that fit
        bool separator = false;     // a line along the bottom edge parts the list from what follows
    };

    TTreeList() = default;
    TTreeList(const TTreeList&) = delete;
    TTreeList& operator=(const TTreeList&) = delete;
    ~TTreeList();

    // Makes the native control as a hidden child of the parent. False when Windows refused.
    [[nodiscard]] bool Create(HWND parent, const Options& options, HFONT font);
    [[nodiscard]] HWND handle() const noexcept { return handle_; }
    // The list whose native control this is; null for any other window.
    static TTreeList* FromHandle(HWND window) noexcept;

    // The parent hands on every WM_NOTIFY that this list sends; the result is the message's.
    LRESULT HandleNotify(const NMHDR& header);

    // Rows. A row's record lives until the list is cleared.
    TNodeData& NewNode();
    HTREEITEM AppendRow(HTREEITEM parent, HTREEITEM after, TNodeData& node, bool hasChildren = false);
    void DeleteRow(HTREEITEM row);
    void Clear();
    [[nodiscard]] TNodeData* NodeOf(HTREEITEM row) const;
    [[nodiscard]] HTREEITEM RowAt(POINT client) const;
    [[nodiscard]] HTREEITEM RowAtScreenPoint(POINT screen) const;
    // Where the pointer was when the message being handled was sent: a click is judged where the
    // button went up, not where the pointer has moved on to by the time the menu handles it.
    [[nodiscard]] static POINT MessagePoint() noexcept;
    [[nodiscard]] HTREEITEM FirstRow() const;
    [[nodiscard]] HTREEITEM LastTopLevelRow() const;
    [[nodiscard]] HTREEITEM PreviousSibling(HTREEITEM row) const;
    [[nodiscard]] HTREEITEM NextSibling(HTREEITEM row) const;
    [[nodiscard]] HTREEITEM Parent(HTREEITEM row) const;
    // The next row in tree order, collapsed branches included.
    [[nodiscard]] HTREEITEM NextInTreeOrder(HTREEITEM row) const;
    [[nodiscard]] HTREEITEM FirstChild(HTREEITEM row) const;
    [[nodiscard]] HTREEITEM LastChild(HTREEITEM row) const;
    void Expand(HTREEITEM row);
    // Brings the row into view, scrolling as little as needed.
    void ScrollIntoView(HTREEITEM row);
    // Asks for a row's image index as painting would, so that its icon is resolved ahead of time.
    void RequestImage(HTREEITEM row) const;
    // The images the rows' icons are drawn from (owned by the caller).
    void SetImages(HIMAGELIST images) noexcept { images_ = images; }
    // Repaints the row with this serial number at once, when it is on show; false when no row on show
    // has it (it was deleted, or it is scrolled away or inside a closed branch).
    bool RepaintRow(std::uint64_t serial);
    // Has every row painted again when the list next paints (its images changed).
    void InvalidateRows();

    // Selection and focus.
    [[nodiscard]] HTREEITEM Selection() const;
    void Select(HTREEITEM row);
    void ClearSelection();
    // Takes the focus and selects and focuses the row.
    void FocusRow(HTREEITEM row);
    // Takes the focus without the tree view selecting its first row by itself, as it does when it
    // gets the focus with nothing selected.
    void FocusWithoutSelection();
    // Visible and enabled on a visible window.
    [[nodiscard]] bool CanTakeFocus() const;

    void SetVisible(bool visible);
    void MoveTo(const RECT& bounds);
    void SetRedraw(bool redraw);
    void ClearHotRow() { SetHotRow(nullptr); }
    void StopPanning() { wheelPanning_.Stop(); }

    // What the user did. Each event is optional; a list without a handler ignores the action.
    std::function<void(const TNodeClick&)> OnNodeClick;
    std::function<void(WORD key)> OnKeyDown;  // the key keeps the list's ordinary behaviour too
    std::function<void(HTREEITEM row)> OnStartDrag;
    // A row dragged from a list (this one or another) was dropped on this list at a screen point. A
    // list without this handler takes no drops.
    std::function<void(TTreeList& source, HTREEITEM dragged, POINT screen)> OnDragDrop;
    std::function<void(HTREEITEM row, POINT screen)> OnGetPopupMenu;
    std::function<int(const TNodeData&)> OnGetImageIndex;
    std::function<std::wstring(const TNodeData&)> OnGetText;
    // A row went away: handles that referred to it are stale now.
    std::function<void(HTREEITEM row)> OnRowDeleted;

private:
    static constexpr int ChildIndent = 16;  // pixels per level of depth

    static LRESULT CALLBACK SubclassProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR self) noexcept;
    bool FilterMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // Shift+F10 and the menu key: the focused row's menu, opened at the row.
    void ShowFocusedRowMenu();
    void ReportClick();
    void DeliverClick(HTREEITEM row, HTREEITEM pressed);
    LRESULT CustomDraw(NMTVCUSTOMDRAW& draw);
    void GetDisplayInfo(NMTVDISPINFOW& info) const;
    int ImageIndexOf(const TNodeData& node) const;
    std::wstring TextOf(const TNodeData& node) const;
    void SelectionChanged(const NMTREEVIEWW& change);
    void RowExpanded(const NMTREEVIEWW& change);
    bool ToggleOnDoubleClick();
    void RowDeleted(HTREEITEM row);
    void SetHotRow(HTREEITEM row);

    HWND handle_ = nullptr;
    Options options_;
    HFONT font_ = nullptr;
    HIMAGELIST images_ = nullptr;
    std::deque<TNodeData> nodes_;
    HTREEITEM hotRow_ = nullptr;
    // The row under the pointer when a mouse button last went down on the list.
    HTREEITEM pressedRow_ = nullptr;
    // A click waits in the queue until the list has finished handling it (see ReportClick).
    HTREEITEM clickedRow_ = nullptr;
    HTREEITEM clickPressedRow_ = nullptr;
    bool clickPending_ = false;
    // A right-click's popup menu, asked for through the queue.
    HTREEITEM popupRow_ = nullptr;
    POINT popupPoint_{};
    bool popupPending_ = false;
    bool clearing_ = false;
    bool keyboardMenuShown_ = false;
    bool focusingWithoutSelection_ = false;
    WheelPanning wheelPanning_;
};

} // namespace halvex
