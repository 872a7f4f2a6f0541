#pragma once

// The menu's right column: the user's picture at its top, the list of places and commands below it,
// and the shutdown button at its bottom. It is a child window of its own, so that its controls send
// their notifications to it and not to the menu window; it sizes itself to its longest caption and
// tells the window how wide it wants to be, and it reports what the user did as named events.

#include "menu/Layout.h"
#include "menu/RightMenuItems.h"
#include "platform/Handles.h"
#include "platform/Window.h"
#include "resources/Pictures.h"

#include <commctrl.h>

#include <functional>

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

    // The shutdown button is split: a press on its right 30 pixels opens the power menu, anywhere else
    // it shuts down. The arrow's hit area is 3 pixels wider than its frame.
    [[nodiscard]] static constexpr bool OnPowerMenuArrow(int x, int buttonWidth) noexcept
    {
        return x > buttonWidth - 30;
    }

    // A press of any mouse button on the shutdown button.
    struct TShutdownPress {
        bool onArrow = false;  // OnPowerMenuArrow
        POINT menuCorner{};    // the screen point below the middle of the button, for the power menu
    };

    // The column's width for its widest caption.
    [[nodiscard]] static constexpr int WidthForText(int textWidth) noexcept { return textWidth + 45; }

    // Makes the column as a hidden child of the menu window, with its places list (still empty).
    [[nodiscard]] bool Create(HWND parent, HFONT listFont);

    // Puts the entries into the places list and sizes the column to the widest caption
    // (FillRightColumn and SizeRightColumn).
    void Fill(const TRightMenuList& items);
    // The user's own picture instead of the built-in one; false (and the built-in one stays) when the
    // file is missing or no bitmap.
    bool LoadUserPicture(const std::wstring& path);
    // The picture the user left for the menu, when there is one: the temporary folder, the user's
    // name, ".bmp".
    void LoadAccountPicture();

    // The width the column asks of the window.
    [[nodiscard]] int Width() const noexcept { return width_; }

    void MoveTo(const RECT& bounds);
    void SetVisible(bool visible);
    void ClearSelection();

    // What the user did.
    // A place or the user picture was opened (a row went down under the pointer, the picture was
    // clicked): what the menu does next.
    std::function<void(TRightMenuFollowUp)> OnFollowUp;
    std::function<void(const TShutdownPress&)> OnShutdownMouseDown;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    static LRESULT CALLBACK ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR self) noexcept;
    static LRESULT CALLBACK ShutdownProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR self) noexcept;
    void pbShutdownPaint(const DRAWITEMSTRUCT& item);
    void pbShutdownMouseDown(int x);
    void LayOut();
    LRESULT lvRightMenuAdvancedCustomDrawItem(NMLVCUSTOMDRAW& draw);
    void ItemChanged(const NMLISTVIEW& change);
    void SetHotRow(int row);
    void DrawAvatar(const DRAWITEMSTRUCT& item);

    HWND lvRightMenu_ = nullptr;
    HWND imgAvatar_ = nullptr;
    HWND pbShutdown_ = nullptr;
    HFONT listFont_ = nullptr;
    UniqueFont shutdownFont_;          // one point above the places list's font
    Picture imgArrow3_;
    UniqueImageList rowHeightImages_;  // empty 32 x 32 list: it gives the rows their height
    Picture avatarPicture_;            // the built-in silhouette
    Picture avatarFrame_;
    UniqueBitmap userPicture_;         // the user's own picture, when there is one
    SIZE userPictureSize_{};
    Parts parts_;
    int width_ = DefaultRightColumnWidth;
    int hotRow_ = -1;
    // The list is handling a press of the left button: a row selected now was clicked. A selection
    // made by the arrow keys only moves the highlight; Enter carries the row out.
    bool pressing_ = false;
};

} // namespace halvex
