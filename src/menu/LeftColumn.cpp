// The window's components and their wiring, the layout, the view that decides which of them show,
// the All Programs / Back button, the side strip's clicks, and the keys the window sees first.

#include "menu/MainForm.h"

#include "catalog/FavoriteItems.h"
#include "platform/Logger.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

namespace halvex {

namespace {

constexpr wchar_t VendorHomePage[] = L"https://www.tervane.com/";

} // namespace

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

    sideStrip.LoadPictures();

    // The icon cache's image lists exist before any list is made to draw from them.
    iconCache.Create(searchCorpus);
    if (!favorites.Create(handle(), font.get()) || !recent.Create(handle(), font.get()) ||
        !allPrograms.Create(handle(), font.get()) ||
        !search.Create(handle(), {font.get(), largerFont.get(), placeholderFont.get()}) ||
        !btnAllPrograms.Create(handle(), font.get()) ||
        !pnlRight.Create(handle(), largerFont.get()))
        return false;
    WireEvents();
    return true;
}

// What each component reports, and what the window does with it.
void TMainForm::WireEvents()
{
    // Down from the last favorite to the first recent program, and Up back again.
    favorites.OnLeaveBottom = [this] {
        TTreeList& list = recent.List();
        if (HTREEITEM first = list.FirstRow(); first && list.CanTakeFocus()) {
            list.FocusRow(first);
            favorites.List().ClearSelection();
        }
    };
    recent.OnLeaveTop = [this] {
        TTreeList& list = favorites.List();
        if (HTREEITEM last = list.LastTopLevelRow(); last && list.CanTakeFocus()) {
            list.FocusRow(last);
            recent.List().ClearSelection();
        }
    };
    recent.AvailableHeight = [this] { return DefaultViewRecentHeight(LayoutInput()); };
    allPrograms.OnFilled = [this] { AllProgramsFilled(); };
    search.OnShowResults = [this] { SwitchView(TViewMode::Search); };
    search.OnCancel = [this] { LeaveSearchView(); };
    iconCache.OnCorpusReady = [this] { search.CorpusReady(Shown); };
    iconCache.OnCorpusGrew = [this] { search.CorpusGrew(Shown); };

    btnAllPrograms.OnClick = [this] {
        SwitchView(ViewMode == TViewMode::Default ? TViewMode::AllPrograms : TViewMode::Default);
    };
    sideStrip.OnWin8MenuClick = [this] { OpenStartScreen(); };
    sideStrip.OnLabelClick = [this] { OpenHomePage(); };

    popups.OnHoldChanged = [this](bool holding) {
        if (favoritesWatch)
            favoritesWatch->Hold(holding);
    };
    popups.OnAllClosed = [this] { RunHeldWork(); };

    pnlRight.OnFollowUp = [this](TRightMenuFollowUp followUp) { RightColumnFollowUp(followUp); };
    pnlRight.OnShutdownMouseDown = [this](const TRightMenu::TShutdownPress& press) {
        powerMenu.Press(press, handle());
    };
    powerMenu.OnActionDone = [this] { HideMenu(); };
    powerMenu.OnCloseProgram = [this] { CloseProgram(); };
}

void TMainForm::FillFavorites()
{
    favorites.Fill();
    favorites.List().SetVisible(ViewMode == TViewMode::Default && favorites.Rows() > 0);
    LayOutControls();
}

// The list gets the rows that fit its height in the default view, whichever view shows now (a pin
// from another process, a refresh while All Programs shows).
void TMainForm::FillRecent() { recent.Fill(); }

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
    return TLayoutInput{client.right, client.bottom, ViewMode, taskbarEdge, FavoritesRowsOnPrimaryMonitor(favorites.Rows()), pnlRight.Width()};
}


void TMainForm::LayOutControls()
{
    const TMenuLayout layout = LayOutMenu(LayoutInput());
    if (layout.rightColumnVisible)
        pnlRight.MoveTo(layout.rightColumn);
    favorites.List().MoveTo(layout.favorites);
    recent.List().MoveTo(layout.recent);
    allPrograms.List().MoveTo(layout.startMenu);
    search.List().MoveTo(layout.search);
    btnAllPrograms.Button().MoveTo(layout.allProgramsButton);
    search.Box().MoveTo(layout.searchBox);
    search.CancelButton().MoveTo(layout.cancelSearch);
    ::InvalidateRect(handle(), nullptr, TRUE);
}

void TMainForm::SetViewVisibility()
{
    // Visibility is decided from the view, not read back from the controls: while the window itself is
    // hidden, no child of it counts as visible.
    const bool isDefault = ViewMode == TViewMode::Default;
    allPrograms.List().SetVisible(ViewMode == TViewMode::AllPrograms);
    favorites.List().SetVisible(isDefault && favorites.Rows() > 0);
    recent.List().SetVisible(isDefault);
    search.SetShowing(ViewMode == TViewMode::Search);
    btnAllPrograms.Button().SetVisible(ViewMode != TViewMode::Search);
    pnlRight.SetVisible(isDefault);
}

void TMainForm::SwitchView(TViewMode view)
{
    ViewMode = view;
    UpdateView();
}

void TMainForm::UpdateView()
{
    btnAllPrograms.SetView(ViewMode);
    SetViewVisibility();
    LayOutControls();

    for (TTreeList* list : {&favorites.List(), &recent.List(), &search.List(), &allPrograms.List()}) {
        list->ClearSelection();
        list->ClearHotRow();
    }
    pnlRight.ClearSelection();

    switch (ViewMode) {
    case TViewMode::AllPrograms:
        if (allPrograms.List().CanTakeFocus())
            allPrograms.List().FocusWithoutSelection();
        break;
    case TViewMode::Default:
        if (favorites.List().CanTakeFocus())
            favorites.List().FocusWithoutSelection();
        else if (recent.List().CanTakeFocus())
            recent.List().FocusWithoutSelection();
        break;
    case TViewMode::Search:
        search.FocusBox();
        break;
    }
    if (ViewMode != TViewMode::Search)
        search.ShowPlaceholder();

    // The favorites' height counts even while the list is hidden.
    RECT window{};
    ::GetWindowRect(handle(), &window);
    const int newHeight = MenuHeightFor(FavoritesHeightFor(FavoritesRowsOnPrimaryMonitor(favorites.Rows())));
    if (newHeight != window.bottom - window.top) {
        ::SetWindowPos(handle(), nullptr, 0, 0, window.right - window.left, newHeight,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        PositionMenu();
        LayOutControls();
    }
}

void TMainForm::LeaveSearchView()
{
    search.Leave();
    SwitchView(TViewMode::Default);
    if (recent.List().CanTakeFocus())
        recent.List().FocusWithoutSelection();
}

void TMainForm::PaintWindow(HDC dc)
{
    // The left column's white background with its margins, and the side strip's captions.
    const TMenuLayout layout = LayOutMenu(LayoutInput());
    ::FillRect(dc, &layout.leftColumn, ::GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    sideStrip.Paint(dc, layout);
}

void TMainForm::OpenStartScreen()
{
    Request(TMenuRequest::Hide);
    // The system's own Start screen opens on the right Windows key; the keyboard hook sees this press
    // like a real one.
    PressStartScreenKey();
}

void TMainForm::OpenHomePage()
{
    const auto result =
        reinterpret_cast<INT_PTR>(::ShellExecuteW(handle(), L"open", VendorHomePage, nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32)
        Log(L"MainForm.OpenHomePage: the home page could not be opened (" + std::to_wstring(result) + L")");
    Request(TMenuRequest::Hide);
}

bool TMainForm::PreviewKey(MSG& msg)
{
    if (msg.hwnd != handle() && !::IsChild(handle(), msg.hwnd))
        return false;
    if (msg.message == WM_SYSKEYDOWN && msg.wParam == VK_F4) {
        // Alt+F4 closes the open menu, whichever control has the focus, and never the program that
        // stays resident behind it ("Close program" in the power menu ends that).
        Log(L"Menu: Alt+F4 closes the menu");
        HideMenu();
        GiveForegroundBack();
        return true;
    }
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
        if (ViewMode == TViewMode::Search) {
            LeaveSearchView();
            return true;
        }
        HideMenu();
        GiveForegroundBack();
        return true;
    }
    search.PreviewKey(msg);
    if (msg.message == WM_KEYDOWN && (msg.wParam == VK_UP || msg.wParam == VK_DOWN) && ::GetFocus() == handle() &&
        favorites.List().CanTakeFocus())
        ::SetFocus(favorites.List().handle());
    return false;
}

} // namespace halvex
