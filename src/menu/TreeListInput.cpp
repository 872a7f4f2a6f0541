// The list's native control as the user drives it: clicks, the wheel's panning, keys and popup
// menus, decoded into the list's events.

#include "menu/TreeList.h"

#include "platform/Messages.h"

#include <windowsx.h>

namespace halvex {

namespace {

void InvalidateRow(HWND list, HTREEITEM row)
{
    RECT bounds{};
    if (row && TreeView_GetItemRect(list, row, &bounds, FALSE))
        ::InvalidateRect(list, &bounds, FALSE);
}

} // namespace

void TTreeList::ShowFocusedRowMenu()
{
    HTREEITEM row = Selection();
    RECT bounds{};
    if (!row || !OnGetPopupMenu || !TreeView_GetItemRect(handle_, row, &bounds, TRUE))
        return;
    // Windows may also report the key as WM_CONTEXTMENU once the menu is closed.
    keyboardMenuShown_ = true;
    POINT screen{bounds.left, bounds.bottom};
    ::ClientToScreen(handle_, &screen);
    OnGetPopupMenu(row, screen);
}

bool TTreeList::FilterMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_LIST_CLICK:
        if (CarriesMarker(lParam) && clickPending_) {
            clickPending_ = false;
            DeliverClick(clickedRow_, clickPressedRow_);
        }
        return true;
    case WM_LIST_POPUP:
        if (CarriesMarker(lParam) && popupPending_) {
            popupPending_ = false;
            // A row that went away meanwhile has cleared the handle.
            HTREEITEM row = popupRow_;
            popupRow_ = nullptr;
            if (row && OnGetPopupMenu)
                OnGetPopupMenu(row, popupPoint_);
        }
        return true;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        pressedRow_ = RowAt(at);
        break;
    case WM_MOUSEMOVE:
        if (!wheelPanning_.Active()) {
            SetHotRow(RowAt(at));
            TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, handle_, 0};
            ::TrackMouseEvent(&track);
        }
        break;
    case WM_MOUSELEAVE:
        SetHotRow(nullptr);
        break;
    case WM_SYSKEYDOWN:
        // Shift+F10: the focused row's menu, as the menu key opens it.
        if (wParam == VK_F10 && (::GetKeyState(VK_SHIFT) & 0x8000)) {
            ShowFocusedRowMenu();
            return true;
        }
        break;
    case WM_CONTEXTMENU:
        // From the keyboard (no point given): a menu the key press has already opened is not opened
        // twice.
        if (GET_X_LPARAM(lParam) == -1 && GET_Y_LPARAM(lParam) == -1) {
            if (!keyboardMenuShown_)
                ShowFocusedRowMenu();
            keyboardMenuShown_ = false;
            return true;
        }
        break;
    case WM_KEYDOWN:
        keyboardMenuShown_ = false;
        if (wParam == VK_APPS) {
            ShowFocusedRowMenu();
            return true;
        }
        // With no row focused, Down starts at the first row and Up at the last, as in any list.
        if ((wParam == VK_DOWN || wParam == VK_UP) && !Selection() && !wheelPanning_.Active()) {
            HTREEITEM row = wParam == VK_DOWN ? TreeView_GetFirstVisible(handle_) : TreeView_GetLastVisible(handle_);
            if (row) {
                TreeView_SelectItem(handle_, row);
                TreeView_EnsureVisible(handle_, row);
                return true;
            }
        }
        break;
    default:
        break;
    }
    return wheelPanning_.Filter(handle_, message, wParam, lParam);
}

LRESULT TTreeList::HandleNotify(const NMHDR& header)
{
    switch (header.code) {
    case TVN_GETDISPINFOW:
        GetDisplayInfo(*reinterpret_cast<NMTVDISPINFOW*>(const_cast<NMHDR*>(&header)));
        return 0;
    case NM_CLICK:
        ReportClick();
        return 0;
    case TVN_KEYDOWN:
        if (OnKeyDown)
            OnKeyDown(reinterpret_cast<const NMTVKEYDOWN&>(header).wVKey);
        return 0;
    case TVN_SELCHANGINGW:
        // Only the selection a list makes by itself as it takes the focus is refused.
        return focusingWithoutSelection_ && reinterpret_cast<const NMTREEVIEWW&>(header).action == TVC_UNKNOWN
                   ? TRUE
                   : FALSE;
    case TVN_SELCHANGEDW:
        if (!clearing_)
            SelectionChanged(reinterpret_cast<const NMTREEVIEWW&>(header));
        return 0;
    case TVN_BEGINDRAGW:
        if (OnStartDrag)
            OnStartDrag(reinterpret_cast<const NMTREEVIEWW&>(header).itemNew.hItem);
        return 0;
    case TVN_ITEMEXPANDEDW:
        RowExpanded(reinterpret_cast<const NMTREEVIEWW&>(header));
        return 0;
    case TVN_DELETEITEMW:
        RowDeleted(reinterpret_cast<const NMTREEVIEWW&>(header).itemOld.hItem);
        return 0;
    case NM_DBLCLK:
        return ToggleOnDoubleClick() ? TRUE : FALSE;
    case NM_CUSTOMDRAW:
        return CustomDraw(*reinterpret_cast<NMTVCUSTOMDRAW*>(const_cast<NMHDR*>(&header)));
    case NM_RCLICK: {
        // The popup's modal loop serves messages that may refill the list, while the tree view goes on
        // using the clicked row after this notification: the popup opens from the queue.
        const POINT screen = MessagePoint();
        if (HTREEITEM row = RowAtScreenPoint(screen); row && OnGetPopupMenu && !popupPending_) {
            popupRow_ = row;
            popupPoint_ = screen;
            popupPending_ = ::PostMessageW(handle_, WM_LIST_POPUP, 0, MessageMarker) != FALSE;
        }
        return 1;  // no menu of the list's own
    }
    default:
        return 0;
    }
}

void TTreeList::ReportClick()
{
    // The tree view goes on using the clicked row after this notification returns (it selects it).
    // A handler that launches may refill the list, which would free that row under the control, so
    // the click is handed over through the queue and handled once the control is done with it.
    HTREEITEM row = RowAtScreenPoint(MessagePoint());
    if (!row || !OnNodeClick)
        return;
    clickedRow_ = row;
    clickPressedRow_ = pressedRow_;
    if (!clickPending_ && ::PostMessageW(handle_, WM_LIST_CLICK, 0, MessageMarker))
        clickPending_ = true;
}

void TTreeList::DeliverClick(HTREEITEM row, HTREEITEM pressed)
{
    clickedRow_ = clickPressedRow_ = nullptr;
    // A row that went away meanwhile (a refill, a drop) has cleared the handle.
    if (row && OnNodeClick)
        OnNodeClick(TNodeClick{row, pressed});
}

void TTreeList::RowDeleted(HTREEITEM row)
{
    // No handle outlives its row: a later row may be given the same handle.
    if (hotRow_ == row)
        hotRow_ = nullptr;
    if (pressedRow_ == row)
        pressedRow_ = nullptr;
    if (clickedRow_ == row)
        clickedRow_ = nullptr;
    if (clickPressedRow_ == row)
        clickPressedRow_ = nullptr;
    if (popupRow_ == row)
        popupRow_ = nullptr;
    if (OnRowDeleted)
        OnRowDeleted(row);
}

void TTreeList::SetHotRow(HTREEITEM row)
{
    if (hotRow_ == row)
        return;
    InvalidateRow(handle_, hotRow_);
    hotRow_ = row;
    InvalidateRow(handle_, hotRow_);
}

} // namespace halvex
