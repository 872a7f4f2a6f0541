#include "menu/RightMenu.h"

#include "menu/MenuColours.h"

namespace halvex {

namespace {

constexpr wchar_t RightMenuClass[] = L"THalvexRightMenu";
constexpr int PictureAreaHeight = 72;
constexpr int AvatarSize = 58;
constexpr int AvatarTop = 6;
constexpr int ListRightMargin = 6;
constexpr int ShutdownHeight = 25;
constexpr int ShutdownTopMargin = 3;
constexpr int ShutdownBottomMargin = 6;
constexpr int ShutdownRightMargin = 6;

} // namespace

TRightMenu::Parts TRightMenu::LayOutParts(int width, int height) noexcept
{
    Parts parts;
    parts.pnlRightIcon = RECT{0, 0, width, PictureAreaHeight};
    const int avatarLeft = (width - AvatarSize) / 2;
    parts.imgAvatar = RECT{avatarLeft, AvatarTop, avatarLeft + AvatarSize, AvatarTop + AvatarSize};
    const int shutdownBottom = height - ShutdownBottomMargin;
    const int shutdownTop = shutdownBottom - ShutdownHeight;
    parts.pbShutdown = RECT{0, shutdownTop, width - ShutdownRightMargin, shutdownBottom};
    parts.lvRightMenu = RECT{0, PictureAreaHeight, width - ListRightMargin, shutdownTop - ShutdownTopMargin};
    return parts;
}

bool TRightMenu::Create(HWND parent, HFONT listFont)
{
    if (!RegisterClassOnce(RightMenuClass, MenuBackgroundBrush(), nullptr))
        return false;
    if (!Window::Create(WS_EX_CONTROLPARENT, RightMenuClass, L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0, parent))
        return false;
    // A borderless report list in the column's colour, without headers, that never takes the tab.
    lvRightMenu_ = ::CreateWindowExW(0, WC_LISTVIEWW, L"Places",
                                     WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL |
                                         LVS_SHOWSELALWAYS,
                                     0, 0, 0, 0, handle(), nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (!lvRightMenu_)
        return false;
    ListView_SetExtendedListViewStyle(lvRightMenu_, LVS_EX_FULLROWSELECT);
    ListView_SetBkColor(lvRightMenu_, MenuColour);
    ListView_SetTextBkColor(lvRightMenu_, MenuColour);
    ::SendMessageW(lvRightMenu_, WM_SETFONT, reinterpret_cast<WPARAM>(listFont), FALSE);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    column.cx = width_ - ListRightMargin;
    ListView_InsertColumn(lvRightMenu_, 0, &column);
    return true;
}

void TRightMenu::MoveTo(const RECT& bounds)
{
    ::MoveWindow(handle(), bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, TRUE);
}

void TRightMenu::SetVisible(bool visible) { ::ShowWindow(handle(), visible ? SW_SHOWNA : SW_HIDE); }

void TRightMenu::ClearSelection()
{
    if (lvRightMenu_)
        ListView_SetItemState(lvRightMenu_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
}

void TRightMenu::LayOut()
{
    RECT client{};
    ::GetClientRect(handle(), &client);
    parts_ = LayOutParts(client.right, client.bottom);
    const RECT& list = parts_.lvRightMenu;
    ::MoveWindow(lvRightMenu_, list.left, list.top, list.right - list.left, list.bottom - list.top, TRUE);
    ListView_SetColumnWidth(lvRightMenu_, 0, list.right - list.left);
}

LRESULT TRightMenu::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        LayOut();
        return 0;
    case WM_NOTIFY:
        // The places list's notifications arrive here; its rows come with the places themselves.
        return 0;
    default:
        return DefaultHandling(message, wParam, lParam);
    }
}

} // namespace halvex
