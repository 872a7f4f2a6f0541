#pragma once

// The side strip along the menu's left edge: its two captions, painted by the window, each a
// button of sorts. A click is a press and a release on the same caption.

#include "menu/Layout.h"
#include "resources/Pictures.h"

#include <functional>

namespace halvex {

class TSideStrip {
public:
    void LoadPictures();
    void Paint(HDC dc, const TMenuLayout& layout) const;
    // Over either caption: the pointer shows the hand there.
    [[nodiscard]] bool Over(const TMenuLayout& layout, POINT client) const noexcept;
    void MouseDown(const TMenuLayout& layout, POINT client) noexcept;
    void MouseUp(const TMenuLayout& layout, POINT client);

    std::function<void()> OnWin8MenuClick;  // the "Veradav 8 Eved" caption
    std::function<void()> OnLabelClick;     // the product's name

private:
    enum class Caption { None, Win8Menu, Label };

    Picture imgWin8Menu_;
    Picture imgLabel_;
    // The caption on which the left button went down.
    Caption pressed_ = Caption::None;
};

} // namespace halvex
