/*
 * Counts nested popup menus so the lists hold still from the first open to the last close, then
 * runs the waiting work. Also tracks one row dragged under mouse capture, ends the drag when that
 * row goes, and hands the drop to the list under the pointer.
 */
#include "menu/Views.h"

#include "platform/Logger.h"

namespace halvex {

void TPopupHold::Run(const std::function<void()>& show)
{
    // Only the outermost popup reports the hold; a popup opened inside another's loop just deepens
    // the count.
    if (++open_ == 1 && OnHoldChanged)
        OnHoldChanged(true);
    // A throwing popup is logged, so the count still drops.
    try {
        show();
    } catch (...) {
        Log(L"Views.PopupHold: the popup menu failed");
    }
    if (--open_ > 0)
        return;
    if (OnHoldChanged)
        OnHoldChanged(false);
    if (OnAllClosed)
        OnAllClosed();
}

void TRowDrag::Begin(HWND captureWindow, TTreeList& source, HTREEITEM row)
{
    if (!row)
        return;
    source.FocusRow(row);
    capture_ = captureWindow;
    source_ = &source;
    row_ = row;
    ::SetCapture(captureWindow);
}

void TRowDrag::Cancel()
{
    source_ = nullptr;
    row_ = nullptr;
    if (capture_ && ::GetCapture() == capture_)
        ::ReleaseCapture();
}

void TRowDrag::Forget(const TTreeList& list, HTREEITEM row)
{
    if (source_ == &list && row_ == row)
        Cancel();
}

void TRowDrag::Drop(POINT screen)
{
    // Copied first, since Cancel clears them.
    TTreeList* source = source_;
    HTREEITEM dragged = row_;
    Cancel();
    if (!source || !dragged)
        return;
    // Only a list with a drop handler takes drops.
    TTreeList* target = TTreeList::FromHandle(::WindowFromPoint(screen));
    if (target && target->OnDragDrop)
        target->OnDragDrop(*source, dragged, screen);
}

} // namespace halvex
