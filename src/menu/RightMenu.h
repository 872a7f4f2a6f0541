#pragma once

// The menu's right column: the user's picture at its top, the list of places and commands below it,
// and the shutdown button at its bottom. It is a child window of its own, so that its controls send
// their notifications to it and not to the menu window, and it tells the window how wide it wants
// to be.

#include "menu/Layout.h"
#include "platform/Window.h"

#include <commctrl.h>

namespace halvex {

class TRightMenu final : public Window {
public:
    // Where the column's parts stand, in its own client coordinates: pure, so that a table can check
    // them.
    struct Parts {
        RECT pnlRightIcon{};  // the picture area, full width, 72 high
        RECT imgAvatar{};     // the 58 x 58 user picture, centred in the picture area
        RECT lvRightMenu{};   // the places list, between the picture area and the shutdown button
        RECT pbShutdown{};    // the shutdown button, 25 high along the bottom
    };
    [[nodiscard]] static Parts LayOutParts(int width, int height) noexcept;

    // Makes the column as a hidden child of the menu window, with its places list (still empty).
    bool Create(HWND parent, HFONT listFont);

    // The width the column asks of the window.
    [[nodiscard]] int Width() const noexcept { return width_; }

    void MoveTo(const RECT& bounds);
    void SetVisible(bool visible);
    void ClearSelection();

    [[nodiscard]] HWND lvRightMenu() const noexcept { return lvRightMenu_; }
    [[nodiscard]] const Parts& parts() const noexcept { return parts_; }

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void LayOut();

    HWND lvRightMenu_ = nullptr;
    Parts parts_;
    int width_ = DefaultRightColumnWidth;
};

} // namespace halvex
