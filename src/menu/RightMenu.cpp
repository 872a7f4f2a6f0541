#include "menu/RightMenu.h"

#include "menu/MenuColours.h"
#include "platform/Logger.h"
#include "platform/Messages.h"
#include "platform/Utils.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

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
constexpr int PlaceRowHeight = 32;
constexpr UINT_PTR ListSubclassId = 1;
constexpr UINT_PTR ShutdownSubclassId = 2;
constexpr UINT IdAvatar = 201;
constexpr UINT IdShutdown = 202;
constexpr wchar_t ShutdownCaption[] = L"Shutdown";

const TRightMenuItem* EntryOf(HWND list, int row)
{
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (row < 0 || !ListView_GetItem(list, &item))
        return nullptr;
    return reinterpret_cast<const TRightMenuItem*>(item.lParam);
}

void InvalidateListRow(HWND list, int row)
{
    RECT bounds{};
    if (row >= 0 && ListView_GetItemRect(list, row, &bounds, LVIR_BOUNDS))
        ::InvalidateRect(list, &bounds, TRUE);
}

// The font `points` points larger than `font`, at the screen's resolution.
UniqueFont LargerFont(HFONT font, int points)
{
    LOGFONTW description{};
    if (!::GetObjectW(font, sizeof(description), &description))
        return {};
    const int logPixels = ScreenPixelsPerInch();
    const int size = ::MulDiv(std::abs(description.lfHeight), 72, logPixels);
    description.lfHeight = -::MulDiv(size + points, logPixels, 72);
    description.lfWidth = 0;
    return UniqueFont(::CreateFontIndirectW(&description));
}

} // namespace

TRightMenu::Parts TRightMenu::LayOutParts(int width, int height) noexcept
{
    Parts parts;
    parts.pnlRightIcon = RECT{0, 0, width, PictureAreaHeight};
    const int avatarLeft = width / 2 - AvatarSize / 2;
    parts.imgAvatar = RECT{avatarLeft, AvatarTop, avatarLeft + AvatarSize, AvatarTop + AvatarSize};
    const int shutdownBottom = height - ShutdownBottomMargin;
    const int shutdownTop = shutdownBottom - ShutdownHeight;
    parts.pbShutdown = RECT{0, shutdownTop, width - ShutdownRightMargin, shutdownBottom};
    parts.lvRightMenu = RECT{0, PictureAreaHeight, width - ListRightMargin, shutdownTop - ShutdownTopMargin};
    return parts;
}

bool TRightMenu::Create(HWND parent, HFONT listFont)
{
    listFont_ = listFont;
    if (!RegisterClassOnce(RightMenuClass, MenuBackgroundBrush(), nullptr))
        return false;
    if (!Window::Create(WS_EX_CONTROLPARENT, RightMenuClass, L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0, parent))
        return false;
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    // The user picture is a control of its own, so that accessibility tools find and name it.
    wchar_t userName[256] = {};
    DWORD length = 256;
    const bool named = ::GetUserNameW(userName, &length) != FALSE;
    imgAvatar_ = ::CreateWindowExW(0, WC_STATICW, named ? userName : L"User picture",
                                   WS_CHILD | WS_VISIBLE | SS_OWNERDRAW | SS_NOTIFY, 0, 0, 0, 0, handle(),
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IdAvatar)), instance, nullptr);
    avatarPicture_ = LoadPicture(IDP_AVATAR);
    avatarFrame_ = LoadPicture(IDP_AVATAR_FRAME);

    // The shutdown button is a button for accessibility tools, named by its caption; it is drawn by
    // hand and acts on the press of any mouse button, so the button's own handling of presses (its
    // pressed look, the capture) never runs.
    pbShutdown_ = ::CreateWindowExW(0, WC_BUTTONW, ShutdownCaption, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 0,
                                    0, handle(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IdShutdown)),
                                    instance, nullptr);
    if (!pbShutdown_)
        return false;
    ::SetWindowSubclass(pbShutdown_, &TRightMenu::ShutdownProc, ShutdownSubclassId, reinterpret_cast<DWORD_PTR>(this));
    shutdownFont_ = LargerFont(listFont, 1);
    imgArrow3_ = LoadPicture(IDP_ARROW3);

    // A borderless report list in the column's colour, without headers, that never takes the tab.
    lvRightMenu_ = ::CreateWindowExW(0, WC_LISTVIEWW, L"Places",
                                     WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL |
                                         LVS_SHOWSELALWAYS,
                                     0, 0, 0, 0, handle(), nullptr, instance, nullptr);
    if (!lvRightMenu_)
        return false;
    ListView_SetExtendedListViewStyle(lvRightMenu_, LVS_EX_FULLROWSELECT);
    ListView_SetBkColor(lvRightMenu_, MenuColour);
    ListView_SetTextBkColor(lvRightMenu_, CLR_NONE);
    ::SendMessageW(lvRightMenu_, WM_SETFONT, reinterpret_cast<WPARAM>(listFont), FALSE);
    rowHeightImages_.reset(ImageList_Create(PlaceRowHeight, PlaceRowHeight, ILC_COLOR32, 0, 1));
    ListView_SetImageList(lvRightMenu_, rowHeightImages_.get(), LVSIL_SMALL);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    column.cx = width_ - ListRightMargin;
    ListView_InsertColumn(lvRightMenu_, 0, &column);
    ::SetWindowSubclass(lvRightMenu_, &TRightMenu::ListProc, ListSubclassId, reinterpret_cast<DWORD_PTR>(this));
    return true;
}

void TRightMenu::Fill(const TRightMenuList& items)
{
    ::SendMessageW(lvRightMenu_, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(lvRightMenu_);
    hotRow_ = -1;
    int row = 0;
    for (const auto& entry : items) {
        // The caption is the row's own text, for screen readers; the row is drawn by hand all the same.
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
        item.iItem = row++;
        item.pszText = const_cast<wchar_t*>(entry->Caption.c_str());
        item.iImage = -1;
        item.lParam = reinterpret_cast<LPARAM>(entry.get());
        ListView_InsertItem(lvRightMenu_, &item);
    }
    ::SendMessageW(lvRightMenu_, WM_SETREDRAW, TRUE, 0);

    // The column is as wide as its widest caption, measured in the font the rows are drawn in.
    int widest = 0;
    {
        const WindowDC dc(lvRightMenu_);
        const SelectedObject selected(dc.get(), listFont_);
        for (const auto& entry : items) {
            SIZE size{};
            if (::GetTextExtentPoint32W(dc.get(), entry->Caption.c_str(), static_cast<int>(entry->Caption.size()),
                                        &size))
                widest = std::max(widest, static_cast<int>(size.cx));
        }
    }
    width_ = WidthForText(widest);
}

bool TRightMenu::LoadUserPicture(const std::wstring& path)
{
    HANDLE image = ::LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    if (!image)
        return false;
    userPicture_.reset(static_cast<HBITMAP>(image));
    BITMAP info{};
    ::GetObjectW(userPicture_.get(), sizeof(info), &info);
    userPictureSize_ = SIZE{info.bmWidth, std::abs(info.bmHeight)};
    if (userPictureSize_.cx <= 0 || userPictureSize_.cy <= 0) {
        userPicture_.reset();
        return false;
    }
    ::InvalidateRect(imgAvatar_, nullptr, TRUE);
    return true;
}

void TRightMenu::LoadAccountPicture()
{
    wchar_t temp[MAX_PATH] = {};
    wchar_t user[256] = {};
    DWORD userLength = 256;
    if (!::GetTempPathW(MAX_PATH, temp) || !::GetUserNameW(user, &userLength))
        return;
    std::wstring path = temp;
    AddTrailingBackslash(path);
    path += std::wstring(user) + L".bmp";
    if (XFile::FileExists(path) && !LoadUserPicture(path))
        Log(L"RightMenu.LoadAccountPicture: not a picture: " + path);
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
    const RECT& avatar = parts_.imgAvatar;
    ::MoveWindow(imgAvatar_, avatar.left, avatar.top, avatar.right - avatar.left, avatar.bottom - avatar.top, TRUE);
    const RECT& shutdown = parts_.pbShutdown;
    ::MoveWindow(pbShutdown_, shutdown.left, shutdown.top, shutdown.right - shutdown.left,
                 shutdown.bottom - shutdown.top, TRUE);
}

LRESULT TRightMenu::lvRightMenuAdvancedCustomDrawItem(NMLVCUSTOMDRAW& draw)
{
    switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: {
        // The list draws nothing of its own: no icon, no selection colour, no focus mark.
        if (draw.nmcd.uItemState & CDIS_NEARHOT)
            return CDRF_SKIPDEFAULT;
        const int row = static_cast<int>(draw.nmcd.dwItemSpec);
        const TRightMenuItem* entry = EntryOf(lvRightMenu_, row);
        RECT bounds{};
        if (!entry || !ListView_GetItemRect(lvRightMenu_, row, &bounds, LVIR_BOUNDS))
            return CDRF_SKIPDEFAULT;
        HDC dc = draw.nmcd.hdc;
        const COLORREF ink = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, ink);
        {
            const SelectedObject selected(dc, listFont_);
            ::TextOutW(dc, 10, bounds.top + 7, entry->Caption.c_str(), static_cast<int>(entry->Caption.size()));
        }
        if (row == hotRow_) {
            RECT client{};
            ::GetClientRect(lvRightMenu_, &client);
            HBRUSH outline = ::CreateSolidBrush(ink);
            const RECT frame{0, bounds.top, client.right, bounds.top + PlaceRowHeight};
            ::FrameRect(dc, &frame, outline);
            ::DeleteObject(outline);
        }
        return CDRF_SKIPDEFAULT;
    }
    default:
        return CDRF_DODEFAULT;
    }
}

void TRightMenu::ItemChanged(const NMLISTVIEW& change)
{
    // A row that becomes selected (the button went down on it) is carried out once the list has
    // finished with the press; the selection is then cleared, so the same row can be used again.
    const bool selectedNow = (change.uNewState & LVIS_SELECTED) && !(change.uOldState & LVIS_SELECTED);
    if (pressing_ && (change.uChanged & LVIF_STATE) && selectedNow && change.iItem >= 0)
        ::PostMessageW(handle(), WM_LIST_CLICK, static_cast<WPARAM>(change.iItem), MessageMarker);
}

void TRightMenu::SetHotRow(int row)
{
    if (row == hotRow_)
        return;
    InvalidateListRow(lvRightMenu_, hotRow_);
    hotRow_ = row;
    InvalidateListRow(lvRightMenu_, hotRow_);
}

void TRightMenu::pbShutdownMouseDown(int x)
{
    RECT bounds{};
    ::GetClientRect(pbShutdown_, &bounds);
    TShutdownPress press;
    press.onArrow = OnPowerMenuArrow(x, bounds.right);
    press.menuCorner = POINT{bounds.right / 2, bounds.bottom};
    ::ClientToScreen(pbShutdown_, &press.menuCorner);
    if (OnShutdownMouseDown)
        OnShutdownMouseDown(press);
}

LRESULT CALLBACK TRightMenu::ShutdownProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                          DWORD_PTR self) noexcept
{
    switch (message) {
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
        // The second press of a double-click on the left part: the first already asked for the shut
        // down, which must not be asked for twice. On the arrow it opens the power menu again (the
        // first press's menu has closed by now), as any press does.
        RECT bounds{};
        ::GetClientRect(button, &bounds);
        if (!OnPowerMenuArrow(GET_X_LPARAM(lParam), bounds.right))
            return 0;
        [[fallthrough]];
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        try {
            reinterpret_cast<TRightMenu*>(self)->pbShutdownMouseDown(GET_X_LPARAM(lParam));
        } catch (...) {
            // A failure of one action must not escape into Windows; the button stays usable.
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        return 0;
    case WM_NCDESTROY:
        ::RemoveWindowSubclass(button, &TRightMenu::ShutdownProc, ShutdownSubclassId);
        break;
    default:
        break;
    }
    return ::DefSubclassProc(button, message, wParam, lParam);
}

LRESULT CALLBACK TRightMenu::ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR self) noexcept
{
    // The list view reports no hot row to custom drawing everywhere, so the column tracks it itself.
    auto* column = reinterpret_cast<TRightMenu*>(self);
    switch (message) {
    case WM_MOUSEMOVE: {
        LVHITTESTINFO hit{};
        hit.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        column->SetHotRow(ListView_HitTest(list, &hit));
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, list, 0};
        ::TrackMouseEvent(&track);
        break;
    }
    case WM_MOUSELEAVE:
        column->SetHotRow(-1);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // The list selects the pressed row inside its handling of the press. A press that Windows
        // pairs with the one before it (the same row pressed again soon, as after Options was closed)
        // is handed on as a plain press: not every list selects on a double-click, and the row must be
        // carried out again.
        column->pressing_ = true;
        const LRESULT result = ::DefSubclassProc(list, WM_LBUTTONDOWN, wParam, lParam);
        column->pressing_ = false;
        return result;
    }
    case WM_KEYDOWN:
        if (wParam == VK_RETURN) {
            const int row = ListView_GetNextItem(list, -1, LVNI_SELECTED);
            if (row >= 0)
                ::PostMessageW(column->handle(), WM_LIST_CLICK, static_cast<WPARAM>(row), MessageMarker);
            return 0;
        }
        break;
    case WM_NCDESTROY:
        ::RemoveWindowSubclass(list, &TRightMenu::ListProc, ListSubclassId);
        break;
    default:
        break;
    }
    return ::DefSubclassProc(list, message, wParam, lParam);
}

LRESULT TRightMenu::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        LayOut();
        return 0;
    case WM_NOTIFY: {
        const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
        if (header.hwndFrom != lvRightMenu_)
            return 0;
        if (header.code == NM_CUSTOMDRAW)
            return lvRightMenuAdvancedCustomDrawItem(*reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
        if (header.code == LVN_ITEMCHANGED)
            ItemChanged(*reinterpret_cast<const NMLISTVIEW*>(lParam));
        return 0;
    }
    case WM_LIST_CLICK:
        if (CarriesMarker(lParam)) {
            const TRightMenuItem* entry = EntryOf(lvRightMenu_, static_cast<int>(wParam));
            ClearSelection();
            // Options and About open beside the menu; every other place hides it once it is open.
            if (entry && OnFollowUp)
                OnFollowUp(ActivateRightMenuItem(*entry));
        }
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == IdAvatar && (HIWORD(wParam) == STN_CLICKED || HIWORD(wParam) == STN_DBLCLK)) {
            OpenUserAccounts();
            if (OnFollowUp)
                OnFollowUp(TRightMenuFollowUp::HideMenu);
        }
        return 0;
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item.hwndItem == imgAvatar_) {
            DrawAvatar(item);
            return TRUE;
        }
        if (item.hwndItem == pbShutdown_) {
            pbShutdownPaint(item);
            return TRUE;
        }
        return FALSE;
    }
    case WM_SETCURSOR:
        if (reinterpret_cast<HWND>(wParam) == imgAvatar_) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        }
        return DefaultHandling(message, wParam, lParam);
    default:
        return DefaultHandling(message, wParam, lParam);
    }
}

} // namespace halvex
