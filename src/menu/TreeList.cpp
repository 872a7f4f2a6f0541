#include "menu/TreeList.h"

#include "platform/Messages.h"
#include "platform/SystemLibrary.h"

#include <windowsx.h>

namespace halvex {

namespace {

constexpr UINT_PTR SubclassId = 1;
constexpr wchar_t ListProperty[] = L"Halvex.TreeList";

// Scroll bars take the look of Explorer's where the theme DLL exists.
void UseExplorerTheme(HWND control)
{
    using SetTheme = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
    static const auto setTheme = GetSystemProc<SetTheme>(L"uxtheme.dll", "SetWindowTheme");
    if (setTheme)
        setTheme(control, L"Explorer", nullptr);
}

} // namespace

TTreeList::~TTreeList()
{
    if (handle_ && ::IsWindow(handle_)) {
        ::RemoveWindowSubclass(handle_, &TTreeList::SubclassProc, SubclassId);
        ::RemovePropW(handle_, ListProperty);
    }
}

bool TTreeList::Create(HWND parent, const Options& options, HFONT font)
{
    options_ = options;
    font_ = font;
    // Full-row selection, no lines and no buttons; the selection shows only while the list has the
    // focus. Rows are painted here (see CustomDraw), hot rows included.
    handle_ = ::CreateWindowExW(0, WC_TREEVIEWW, options.name,
                                WS_CHILD | WS_TABSTOP | WS_CLIPSIBLINGS | TVS_FULLROWSELECT | TVS_NOHSCROLL |
                                    (options.scrolls ? 0 : TVS_NOSCROLL),
                                0, 0, 0, 0, parent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (!handle_)
        return false;
    UseExplorerTheme(handle_);
    ::SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    TreeView_SetItemHeight(handle_, options.rowHeight);
    TreeView_SetIndent(handle_, ChildIndent);
    ::SetPropW(handle_, ListProperty, this);
    ::SetWindowSubclass(handle_, &TTreeList::SubclassProc, SubclassId, reinterpret_cast<DWORD_PTR>(this));
    return true;
}

LRESULT CALLBACK TTreeList::SubclassProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                         DWORD_PTR self) noexcept
{
    try {
        if (message == WM_NCDESTROY) {
            ::RemoveWindowSubclass(list, &TTreeList::SubclassProc, SubclassId);
            ::RemovePropW(list, ListProperty);
            reinterpret_cast<TTreeList*>(self)->handle_ = nullptr;
        } else if (reinterpret_cast<TTreeList*>(self)->FilterMessage(message, wParam, lParam)) {
            return 0;
        }
    } catch (...) {
        // Nothing of the menu's own may unwind into the control.
    }
    return ::DefSubclassProc(list, message, wParam, lParam);
}

TTreeList* TTreeList::FromHandle(HWND window) noexcept
{
    return window ? static_cast<TTreeList*>(::GetPropW(window, ListProperty)) : nullptr;
}

// ---- Rows -------------------------------------------------------------------------------------

TNodeData& TTreeList::NewNode()
{
    static std::uint64_t lastSerial = 0;  // the window's thread only
    TNodeData& node = nodes_.emplace_back();
    node.Serial = ++lastSerial;
    return node;
}

HTREEITEM TTreeList::AppendRow(HTREEITEM parent, HTREEITEM after, TNodeData& node, bool hasChildren)
{
    // Text and icon are asked for when the row is painted, so the row never holds a stale copy.
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    insert.item.pszText = LPSTR_TEXTCALLBACKW;
    insert.item.iImage = I_IMAGECALLBACK;
    insert.item.iSelectedImage = I_IMAGECALLBACK;
    if (hasChildren) {
        insert.item.mask |= TVIF_CHILDREN;
        insert.item.cChildren = 1;
    }
    insert.item.lParam = reinterpret_cast<LPARAM>(&node);
    return TreeView_InsertItem(handle_, &insert);
}

void TTreeList::DeleteRow(HTREEITEM row)
{
    if (row)
        TreeView_DeleteItem(handle_, row);
}

void TTreeList::Clear()
{
    // The selection moving among rows that are going away opens nothing.
    clearing_ = true;
    TreeView_DeleteAllItems(handle_);
    clearing_ = false;
    // Every row's deletion has cleared its handles; this also covers a control that clears without
    // telling each row.
    hotRow_ = pressedRow_ = clickedRow_ = clickPressedRow_ = nullptr;
    nodes_.clear();
}

TNodeData* TTreeList::NodeOf(HTREEITEM row) const
{
    if (!row)
        return nullptr;
    TVITEMW item{};
    item.mask = TVIF_PARAM | TVIF_HANDLE;
    item.hItem = row;
    if (!TreeView_GetItem(handle_, &item))
        return nullptr;
    return reinterpret_cast<TNodeData*>(item.lParam);
}

HTREEITEM TTreeList::RowAt(POINT client) const
{
    // Beside or below every row there is no row.
    TVHITTESTINFO hit{};
    hit.pt = client;
    HTREEITEM row = TreeView_HitTest(handle_, &hit);
    return row && (hit.flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT | TVHT_ONITEMINDENT | TVHT_ONITEMBUTTON)) ? row
                                                                                                          : nullptr;
}

HTREEITEM TTreeList::RowAtScreenPoint(POINT screen) const
{
    ::ScreenToClient(handle_, &screen);
    return RowAt(screen);
}

POINT TTreeList::MessagePoint() noexcept
{
    const DWORD position = ::GetMessagePos();
    return POINT{GET_X_LPARAM(position), GET_Y_LPARAM(position)};
}

HTREEITEM TTreeList::FirstRow() const { return TreeView_GetRoot(handle_); }

HTREEITEM TTreeList::LastTopLevelRow() const
{
    HTREEITEM last = nullptr;
    for (HTREEITEM row = TreeView_GetRoot(handle_); row; row = TreeView_GetNextSibling(handle_, row))
        last = row;
    return last;
}

HTREEITEM TTreeList::FirstChild(HTREEITEM row) const { return TreeView_GetChild(handle_, row); }

HTREEITEM TTreeList::LastChild(HTREEITEM row) const
{
    HTREEITEM last = nullptr;
    for (HTREEITEM child = TreeView_GetChild(handle_, row); child; child = TreeView_GetNextSibling(handle_, child))
        last = child;
    return last;
}

void TTreeList::Expand(HTREEITEM row) { TreeView_Expand(handle_, row, TVE_EXPAND); }

void TTreeList::ScrollIntoView(HTREEITEM row) { TreeView_EnsureVisible(handle_, row); }

HTREEITEM TTreeList::PreviousSibling(HTREEITEM row) const { return TreeView_GetPrevSibling(handle_, row); }
HTREEITEM TTreeList::NextSibling(HTREEITEM row) const { return TreeView_GetNextSibling(handle_, row); }
HTREEITEM TTreeList::Parent(HTREEITEM row) const { return TreeView_GetParent(handle_, row); }

HTREEITEM TTreeList::NextInTreeOrder(HTREEITEM row) const
{
    // Children first, then the next sibling, then the next sibling of the nearest parent that has one.
    if (HTREEITEM child = TreeView_GetChild(handle_, row))
        return child;
    for (; row; row = TreeView_GetParent(handle_, row)) {
        if (HTREEITEM sibling = TreeView_GetNextSibling(handle_, row))
            return sibling;
    }
    return nullptr;
}

void TTreeList::RequestImage(HTREEITEM row) const
{
    TVITEMW item{};
    item.mask = TVIF_HANDLE | TVIF_IMAGE;
    item.hItem = row;
    TreeView_GetItem(handle_, &item);
}

bool TTreeList::RepaintRow(std::uint64_t serial)
{
    if (!handle_ || !::IsWindowVisible(handle_))
        return false;
    // Only the rows on show are looked at: a row out of sight paints with its icon when it comes
    // into view, and these few rows are all there is to search.
    for (HTREEITEM row = TreeView_GetFirstVisible(handle_); row; row = TreeView_GetNextVisible(handle_, row)) {
        const TNodeData* node = NodeOf(row);
        if (!node || node->Serial != serial)
            continue;
        RECT bounds{};
        if (!TreeView_GetItemRect(handle_, row, &bounds, FALSE))
            return false;
        ::InvalidateRect(handle_, &bounds, FALSE);
        ::UpdateWindow(handle_);
        return true;
    }
    return false;
}

void TTreeList::InvalidateRows()
{
    if (handle_)
        ::InvalidateRect(handle_, nullptr, FALSE);
}

// ---- Selection, focus and placement -----------------------------------------------------------

HTREEITEM TTreeList::Selection() const { return TreeView_GetSelection(handle_); }
void TTreeList::Select(HTREEITEM row) { TreeView_SelectItem(handle_, row); }
void TTreeList::ClearSelection() { TreeView_SelectItem(handle_, nullptr); }

void TTreeList::FocusRow(HTREEITEM row)
{
    ::SetFocus(handle_);
    TreeView_SelectItem(handle_, row);
}

void TTreeList::FocusWithoutSelection()
{
    focusingWithoutSelection_ = true;
    ::SetFocus(handle_);
    focusingWithoutSelection_ = false;
}

bool TTreeList::CanTakeFocus() const
{
    return handle_ && ::IsWindowVisible(handle_) && ::IsWindowEnabled(handle_) &&
           ::IsWindowVisible(::GetAncestor(handle_, GA_ROOT));
}

void TTreeList::SetVisible(bool visible) { ::ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE); }

void TTreeList::MoveTo(const RECT& bounds)
{
    ::MoveWindow(handle_, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, TRUE);
}

void TTreeList::SetRedraw(bool redraw)
{
    ::SendMessageW(handle_, WM_SETREDRAW, redraw ? TRUE : FALSE, 0);
    if (redraw)
        ::InvalidateRect(handle_, nullptr, TRUE);
}

} // namespace halvex
