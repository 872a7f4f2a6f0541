// The left column of the menu window: its controls and their wiring, the view that decides which of
// them show, the side strip, the All Programs / Back button, and the keys the window sees first.

#include "menu/MainForm.h"

#include "catalog/FavoriteItems.h"
#include "menu/Placement.h"
#include "platform/Logger.h"

#include <shellapi.h>

#include <algorithm>

namespace halvex {

namespace {

constexpr UINT IdAllPrograms = 101;
constexpr UINT IdCancelSearch = 102;

constexpr wchar_t SearchPlaceholder[] = L"Search programs and files";
constexpr wchar_t VendorHomePage[] = L"https://www.tervane.com/";

void MoveControl(HWND control, const RECT& bounds)
{
    ::MoveWindow(control, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, TRUE);
}

} // namespace

bool TMainForm::CanTakeFocus(HWND control) noexcept
{
    return control && ::IsWindowVisible(control) && ::IsWindowEnabled(control) &&
           ::IsWindowVisible(::GetAncestor(control, GA_ROOT));
}

TLaunchVerb TMainForm::VerbOfActivation() noexcept
{
    const bool held = (::GetKeyState(VK_CONTROL) & 0x8000) && (::GetKeyState(VK_SHIFT) & 0x8000);
    return held ? TLaunchVerb::RunAsAdministrator : TLaunchVerb::Open;
}

bool TMainForm::CreateControls()
{
    const int logPixels = ScreenPixelsPerInch();
    auto makeFont = [&](int points, bool italic) {
        return UniqueFont(::CreateFontW(-::MulDiv(points, logPixels, 72), 0, 0, 0, FW_NORMAL, italic, FALSE, FALSE,
                                        DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                        DEFAULT_PITCH | FF_SWISS, L"Segoe UI"));
    };
    font = makeFont(9, false);
    largerFont = makeFont(11, false);
    placeholderFont = makeFont(11, true);
    ::SendMessageW(handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);

    imgWin8MenuPicture = LoadPicture(IDP_WIN8MENU);
    imgLabelPicture = LoadPicture(IDP_LABEL);
    imgArrow1 = LoadPicture(IDP_ARROW1);
    imgArrow2 = LoadPicture(IDP_ARROW2);

    if (!vstFavorites.Create(handle(), {L"Favorites", RowHeight, 32, true, true}, font.get()) ||
        !vstRecent.Create(handle(), {L"Recent programs", RowHeight, 32, false, true}, font.get()) ||
        !vstStartMenu.Create(handle(), {L"All Programs", SmallRowHeight, 16, true, false}, font.get()) ||
        !vstSearch.Create(handle(), {L"Search results", SmallRowHeight, 16, true, false}, font.get()))
        return false;

    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    btnAllPrograms = ::CreateWindowExW(0, WC_BUTTONW, L"All Programs", WS_CHILD | WS_TABSTOP | BS_OWNERDRAW, 0, 0,
                                       0, 0, handle(), reinterpret_cast<HMENU>(IdAllPrograms), instance, nullptr);
    edtSearch = ::CreateWindowExW(0, WC_EDITW, SearchPlaceholder, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                                  0, 0, 0, 0, handle(), nullptr, instance, nullptr);
    btnCancelSearch = ::CreateWindowExW(0, WC_BUTTONW, L"\u00D7", WS_CHILD | WS_TABSTOP | BS_FLAT, 0, 0, 0, 0,
                                        handle(), reinterpret_cast<HMENU>(IdCancelSearch), instance, nullptr);
    for (HWND control : {btnAllPrograms, btnCancelSearch})
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
    ::SendMessageW(edtSearch, WM_SETFONT, reinterpret_cast<WPARAM>(placeholderFont.get()), FALSE);
    ::SetWindowSubclass(edtSearch, SearchBoxProc, 1, 0);

    if (!btnAllPrograms || !edtSearch || !btnCancelSearch || !pnlRight.Create(handle(), largerFont.get()))
        return false;
    WireEvents();
    return true;
}

LRESULT CALLBACK TMainForm::SearchBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                          DWORD_PTR) noexcept
{
    // A click that pairs with an earlier one (the box clicked, Escape, the box clicked again) comes as
    // a double-click, on which the edit control selects a word without taking the focus.
    if (message == WM_LBUTTONDBLCLK && ::GetFocus() != box)
        ::SetFocus(box);
    else if (message == WM_NCDESTROY)
        ::RemoveWindowSubclass(box, SearchBoxProc, 1);
    return ::DefSubclassProc(box, message, wParam, lParam);
}

// Every user action on the left column's lists, and the handler it reaches.
void TMainForm::WireEvents()
{
    vstFavorites.OnNodeClick = [this](const TNodeClick& click) { vstFavoritesNodeClick(click); };
    vstFavorites.OnKeyDown = [this](WORD key) { vstFavoritesKeyDown(key); };
    vstFavorites.OnStartDrag = [this](HTREEITEM row) { BeginRowDrag(vstFavorites, row); };
    vstFavorites.OnDragDrop = [this](TTreeList& source, HTREEITEM dragged, POINT screen) {
        vstFavoritesDragDrop(source, dragged, screen);
    };
    vstFavorites.OnGetPopupMenu = [this](HTREEITEM row, POINT screen) {
        WithPopupOpen([&] { vstFavoritesGetPopupMenu(row, screen); });
    };
    vstFavorites.OnGetText = [this](const TNodeData& node) { return vstFavoritesGetText(node); };
    vstFavorites.OnGetImageIndex = [this](const TNodeData& node) { return vstFavoritesGetImageIndex(node); };
    vstFavorites.OnRowDeleted = [this](HTREEITEM row) { ForgetDraggedRow(vstFavorites, row); };

    vstRecent.OnNodeClick = [this](const TNodeClick& click) { vstRecentNodeClick(click); };
    vstRecent.OnKeyDown = [this](WORD key) { vstRecentKeyDown(key); };
    vstRecent.OnStartDrag = [this](HTREEITEM row) { BeginRowDrag(vstRecent, row); };
    vstRecent.OnDragDrop = [this](TTreeList& source, HTREEITEM dragged, POINT screen) {
        vstRecentDragDrop(source, dragged, screen);
    };
    vstRecent.OnGetPopupMenu = [this](HTREEITEM row, POINT screen) {
        WithPopupOpen([&] { vstRecentGetPopupMenu(row, screen); });
    };
    vstRecent.OnGetText = [this](const TNodeData& node) { return vstRecentGetText(node); };
    vstRecent.OnGetImageIndex = [this](const TNodeData& node) { return vstRecentGetImageIndex(node); };
    vstRecent.OnRowDeleted = [this](HTREEITEM row) { ForgetDraggedRow(vstRecent, row); };

    vstStartMenu.OnNodeClick = [this](const TNodeClick& click) { vstStartMenuNodeClick(click); };
    vstStartMenu.OnKeyDown = [this](WORD key) { vstStartMenuKeyDown(key); };
    vstStartMenu.OnGetPopupMenu = [this](HTREEITEM row, POINT screen) {
        WithPopupOpen([&] { vstStartMenuGetPopupMenu(row, screen); });
    };
    vstStartMenu.OnGetText = [this](const TNodeData& node) { return vstStartMenuGetText(node); };
    vstStartMenu.OnGetImageIndex = [this](const TNodeData& node) { return vstStartMenuGetImageIndex(node); };

    vstSearch.OnNodeClick = [this](const TNodeClick& click) { vstSearchNodeClick(click); };
    vstSearch.OnKeyDown = [this](WORD key) { vstSearchKeyDown(key); };
    vstSearch.OnGetPopupMenu = [this](HTREEITEM row, POINT screen) {
        WithPopupOpen([&] { vstSearchGetPopupMenu(row, screen); });
    };
    vstSearch.OnGetText = [this](const TNodeData& node) { return vstSearchGetText(node); };
    vstSearch.OnGetImageIndex = [this](const TNodeData& node) { return vstSearchGetImageIndex(node); };

    pnlRight.OnSelectItem = [this](const TRightMenuItem& entry) { lvRightMenuSelectItem(entry); };
    pnlRight.OnAvatarClick = [this] { imgAvatarClick(); };
    pnlRight.OnShutdownMouseDown = [this](const TRightMenu::TShutdownPress& press) { pbShutdownMouseDown(press); };
}

TLayoutInput TMainForm::LayoutInput() const
{
    // A hidden menu is minimised, and a minimised window has no client area: the layout is that of the
    // window as it shows. The window has no border, so its normal rectangle is its client area.
    RECT client{};
    ::GetClientRect(handle(), &client);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (::IsIconic(handle()) && ::GetWindowPlacement(handle(), &placement)) {
        const RECT& normal = placement.rcNormalPosition;
        client = RECT{0, 0, normal.right - normal.left, normal.bottom - normal.top};
    }
    return TLayoutInput{client.right, client.bottom, ViewMode, taskbarEdge, CountedFavoritesRows(), pnlRight.Width()};
}

int TMainForm::CountedFavoritesRows() const
{
    // The primary monitor's work area leaves out only a taskbar registered as an application bar;
    // the taskbar found by its window is left out as well, whichever answer is smaller.
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    HMONITOR primary = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (!primary || !::GetMonitorInfoW(primary, &info))
        return favoritesRows;
    const TaskbarPlace taskbar = GetTaskbarEdge();
    const bool across = taskbar.edge == TaskbarEdge::Bottom || taskbar.edge == TaskbarEdge::Top;
    const int beside = info.rcMonitor.bottom - info.rcMonitor.top - (across ? taskbar.thickness : 0);
    const int work = info.rcWork.bottom - info.rcWork.top;
    return FavoritesRowsCounted(favoritesRows, std::min(beside, work));
}

void TMainForm::LayOutControls()
{
    const TMenuLayout layout = LayOutMenu(LayoutInput());
    if (layout.rightColumnVisible)
        pnlRight.MoveTo(layout.rightColumn);
    vstFavorites.MoveTo(layout.favorites);
    vstRecent.MoveTo(layout.recent);
    vstStartMenu.MoveTo(layout.startMenu);
    vstSearch.MoveTo(layout.search);
    MoveControl(btnAllPrograms, layout.allProgramsButton);
    MoveControl(edtSearch, layout.searchBox);
    MoveControl(btnCancelSearch, layout.cancelSearch);
    ::InvalidateRect(handle(), nullptr, TRUE);
}

void TMainForm::SetViewVisibility()
{
    // Visibility is decided from the view, not read back from the controls: while the window itself is
    // hidden, no child of it counts as visible.
    const bool isDefault = ViewMode == TViewMode::Default;
    auto show = [](HWND control, bool visible) { ::ShowWindow(control, visible ? SW_SHOWNA : SW_HIDE); };
    vstStartMenu.SetVisible(ViewMode == TViewMode::AllPrograms);
    vstFavorites.SetVisible(isDefault && favoritesRows > 0);
    vstRecent.SetVisible(isDefault);
    vstSearch.SetVisible(ViewMode == TViewMode::Search);
    show(btnAllPrograms, ViewMode != TViewMode::Search);
    pnlRight.SetVisible(isDefault);
    show(btnCancelSearch, ViewMode == TViewMode::Search);
}

void TMainForm::UpdateView()
{
    ::SetWindowTextW(btnAllPrograms, ViewMode == TViewMode::Default ? L"All Programs" : L"Back");
    ::InvalidateRect(btnAllPrograms, nullptr, TRUE);
    SetViewVisibility();
    LayOutControls();

    for (TTreeList* list : {&vstFavorites, &vstRecent, &vstSearch, &vstStartMenu}) {
        list->ClearSelection();
        list->ClearHotRow();
    }
    pnlRight.ClearSelection();

    switch (ViewMode) {
    case TViewMode::AllPrograms:
        if (vstStartMenu.CanTakeFocus())
            vstStartMenu.FocusWithoutSelection();
        break;
    case TViewMode::Default:
        if (vstFavorites.CanTakeFocus())
            vstFavorites.FocusWithoutSelection();
        else if (vstRecent.CanTakeFocus())
            vstRecent.FocusWithoutSelection();
        break;
    case TViewMode::Search:
        if (CanTakeFocus(edtSearch))
            ::SetFocus(edtSearch);
        break;
    }

    if (ViewMode != TViewMode::Search) {
        searchTextColour = ::GetSysColor(COLOR_GRAYTEXT);
        ::SendMessageW(edtSearch, WM_SETFONT, reinterpret_cast<WPARAM>(placeholderFont.get()), TRUE);
        SetSearchText(SearchPlaceholder);
    }

    // The favorites' height counts even while the list is hidden.
    RECT window{};
    ::GetWindowRect(handle(), &window);
    const int newHeight = MenuHeightFor(FavoritesHeightFor(CountedFavoritesRows()));
    if (newHeight != window.bottom - window.top) {
        ::SetWindowPos(handle(), nullptr, 0, 0, window.right - window.left, newHeight,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        PositionMenu();
        LayOutControls();
    }
}

void TMainForm::DrawAllProgramsButton(const DRAWITEMSTRUCT& item)
{
    HDC dc = item.hDC;
    RECT r = item.rcItem;
    const bool hot = (item.itemState & ODS_SELECTED) != 0;
    ::FillRect(dc, &r, ::GetSysColorBrush(hot ? COLOR_BTNFACE : COLOR_WINDOW));
    // The glyph, then five pixels of space, then the caption.
    const Picture& glyph = ViewMode == TViewMode::Default ? imgArrow2 : imgArrow1;
    const int glyphLeft = r.left + 6;
    DrawPicture(dc, glyph, glyphLeft, r.top + (r.bottom - r.top - glyph.height) / 2);
    wchar_t caption[64];
    ::GetWindowTextW(item.hwndItem, caption, 64);
    RECT text{glyphLeft + glyph.width + 5, r.top, r.right, r.bottom};
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    const SelectedObject selected(dc, font.get());
    ::DrawTextW(dc, caption, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
}

void TMainForm::PaintWindow(HDC dc)
{
    // The left column's white background with its margins, and the side strip's captions.
    const TMenuLayout layout = LayOutMenu(LayoutInput());
    ::FillRect(dc, &layout.leftColumn, ::GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    DrawPicture(dc, imgWin8MenuPicture, layout.imgWin8Menu.left, layout.imgWin8Menu.top);
    DrawPicture(dc, imgLabelPicture, layout.imgLabel.left, layout.imgLabel.top);
}

bool TMainForm::OverSideStripPicture(POINT client) const
{
    const TMenuLayout layout = LayOutMenu(LayoutInput());
    return ::PtInRect(&layout.imgWin8Menu, client) || ::PtInRect(&layout.imgLabel, client);
}

void TMainForm::SideStripMouseDown(POINT client)
{
    const TMenuLayout layout = LayOutMenu(LayoutInput());
    if (::PtInRect(&layout.imgWin8Menu, client))
        pressedSideStripPicture = SideStripPicture::Win8Menu;
    else if (::PtInRect(&layout.imgLabel, client))
        pressedSideStripPicture = SideStripPicture::Label;
    else
        pressedSideStripPicture = SideStripPicture::None;
}

void TMainForm::SideStripMouseUp(POINT client)
{
    // A click is a press and a release on the same picture: a press elsewhere that is released over
    // a caption does nothing.
    const SideStripPicture pressed = pressedSideStripPicture;
    pressedSideStripPicture = SideStripPicture::None;
    const TMenuLayout layout = LayOutMenu(LayoutInput());
    if (pressed == SideStripPicture::Win8Menu && ::PtInRect(&layout.imgWin8Menu, client))
        imgWin8MenuClick();
    else if (pressed == SideStripPicture::Label && ::PtInRect(&layout.imgLabel, client))
        imgLabelClick();
}

void TMainForm::btnAllProgramsClick()
{
    ViewMode = ViewMode == TViewMode::Default ? TViewMode::AllPrograms : TViewMode::Default;
    UpdateView();
}

void TMainForm::imgWin8MenuClick()
{
    HideMenu();
    // The system's own Start screen opens on the right Windows key; the keyboard hook sees this press
    // like a real one.
    PressStartScreenKey();
}

void TMainForm::imgLabelClick()
{
    const auto result =
        reinterpret_cast<INT_PTR>(::ShellExecuteW(handle(), L"open", VendorHomePage, nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32)
        Log(L"MainForm.imgLabelClick: the home page could not be opened (" + std::to_wstring(result) + L")");
    HideMenu();
}

bool TMainForm::PreviewKey(MSG& msg)
{
    if (msg.hwnd != handle() && !::IsChild(handle(), msg.hwnd))
        return false;
    if ((msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) && msg.hwnd == edtSearch) {
        edtSearchKeyUp();
        return false;
    }
    if (msg.message == WM_SYSKEYDOWN && msg.wParam == VK_F4) {
        // Alt+F4 closes the open menu, whichever control has the focus, and never the program that
        // stays resident behind it ("Close program" in the power menu ends that).
        Log(L"Menu: Alt+F4 closes the menu");
        HideMenu();
        GiveForegroundBack();
        return true;
    }
    if (msg.message != WM_KEYDOWN)
        return false;
    if (msg.wParam == VK_ESCAPE) {
        if (ViewMode == TViewMode::Search) {
            LeaveSearchView();
            return true;
        }
        HideMenu();
        GiveForegroundBack();
        return true;
    }
    // A letter or digit typed while another control has the focus is the box's from now on: the key
    // goes on to the box itself, ahead of any key typed after it.
    if (TypeIntoSearchBox(msg.wParam))
        msg.hwnd = edtSearch;
    if (msg.hwnd == edtSearch)
        edtSearchKeyDown(msg.wParam);
    if ((msg.wParam == VK_UP || msg.wParam == VK_DOWN) && ::GetFocus() == handle() && vstFavorites.CanTakeFocus())
        ::SetFocus(vstFavorites.handle());
    return false;
}

} // namespace halvex
