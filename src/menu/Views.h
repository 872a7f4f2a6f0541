#pragma once

// What the left column's views share: the verb a click or Enter launches with, the hold that keeps
// the lists still while a row's popup menu is open, and the drag of a row between two lists.

#include "menu/TreeList.h"
#include "platform/Utils.h"

#include <functional>

namespace halvex {

// Ctrl+Shift held with Enter or a click runs the program as administrator.
[[nodiscard]] inline TLaunchVerb VerbOfActivation() noexcept
{
    const bool held = (::GetKeyState(VK_CONTROL) & 0x8000) && (::GetKeyState(VK_SHIFT) & 0x8000);
    return held ? TLaunchVerb::RunAsAdministrator : TLaunchVerb::Open;
}

// A row's popup menu runs a modal loop that serves messages: whatever would refill a list meanwhile
// (a pin from another process, a change of the favorites or of the Start Menu, the next slice of All
// Programs) waits until the last popup has closed, so that no row goes from under it.
class TPopupHold {
public:
    // Shows a popup; once the last one has closed, OnAllClosed runs the work that waited.
    void Run(const std::function<void()>& show);
    [[nodiscard]] bool Holding() const noexcept { return open_ > 0; }

    std::function<void(bool holding)> OnHoldChanged;
    std::function<void()> OnAllClosed;

private:
    int open_ = 0;
};

// A row dragged from one list to another (or within one): the window holds the capture meanwhile,
// and the drop goes to the list under the pointer, when that list takes drops.
class TRowDrag {
public:
    // The row under the pointer is the one dragged, whatever row had the focus before: the drop acts
    // on the focused row, so it is focused now.
    void Begin(HWND captureWindow, TTreeList& source, HTREEITEM row);
    [[nodiscard]] bool Active() const noexcept { return source_ != nullptr; }
    void Drop(POINT screen);
    void Cancel();
    // A row went away: a drag of it ends.
    void Forget(const TTreeList& list, HTREEITEM row);

private:
    HWND capture_ = nullptr;
    TTreeList* source_ = nullptr;
    HTREEITEM row_ = nullptr;
};

} // namespace halvex
