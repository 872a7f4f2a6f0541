#pragma once

// The button below the left column's lists: "All Programs" with an arrow pointing right in the default
// view, "Back" with one pointing left in the others. It draws itself.

#include "menu/Controls.h"
#include "menu/Layout.h"
#include "resources/Pictures.h"

#include <functional>

namespace halvex {

class TAllProgramsButton {
public:
    // Makes the button as a hidden child of the menu window. False when Windows refused.
    [[nodiscard]] bool Create(HWND parent, HFONT font);
    [[nodiscard]] TButton& Button() noexcept { return button_; }
    // The caption and the arrow of the view that shows.
    void SetView(TViewMode view);

    std::function<void()> OnClick;

private:
    void Draw(const DRAWITEMSTRUCT& item) const;

    TButton button_;
    HFONT font_ = nullptr;
    TViewMode view_ = TViewMode::Default;
    Picture arrowLeft_;   // Back
    Picture arrowRight_;  // All Programs
};

} // namespace halvex
