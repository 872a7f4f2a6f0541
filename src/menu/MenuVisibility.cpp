// Showing, hiding and placing the menu window, and the foreground watch that hides it once the user
// has turned to another window.

#include "menu/MainForm.h"

#include "menu/Placement.h"
#include "platform/Closing.h"
#include "platform/Logger.h"
#include "platform/Messages.h"
#include "platform/Window.h"

namespace halvex {

namespace {

// Marks a show or hide as under way for as long as it lasts.
class TVisibilityChange {
public:
    explicit TVisibilityChange(bool& underWay) noexcept : flag(underWay), outer(underWay) { flag = true; }
    TVisibilityChange(const TVisibilityChange&) = delete;
    TVisibilityChange& operator=(const TVisibilityChange&) = delete;
    ~TVisibilityChange() { flag = outer; }

private:
    bool& flag;
    bool outer;
};

} // namespace

void TMainForm::ShowAtStart()
{
    Log(L"Menu.ShowAtStart");
    ::ShowWindow(handle(), SW_SHOW);
    Shown = true;
    foregroundWatch.Start();
    UpdateView();
}

void TMainForm::HideAtStart()
{
    ::ShowWindow(handle(), SW_SHOWMINNOACTIVE);
    ::ShowWindow(handle(), SW_HIDE);
    Shown = false;
}

void TMainForm::ShowMenu()
{
    if (Closing)
        return;
    Log(L"Menu.ShowMenu");
    const TVisibilityChange change(changingVisibility);
    RememberForegroundWindow();
    // A round trip through the minimised state makes Windows show the window restored and in front.
    SetWindowShowState(handle(), SW_SHOWMINNOACTIVE);
    SetWindowShowState(handle(), SW_RESTORE);
    PositionMenu();
    ::ShowWindow(handle(), SW_SHOW);
    Shown = true;
    foregroundWatch.Start();
    UpdateView();
}

void TMainForm::StopPanning()
{
    for (TTreeList* list : {&favorites.List(), &recent.List(), &allPrograms.List(), &search.List()})
        list->StopPanning();
}

void TMainForm::HideMenu()
{
    const TVisibilityChange change(changingVisibility);
    foregroundWatch.Stop();
    // A search typed a moment ago must not run on the hidden menu and open it in the search view.
    search.CancelDelay();
    StopPanning();
    ::ShowWindow(handle(), SW_HIDE);
    Shown = false;
    SetWindowShowState(handle(), SW_SHOWMINNOACTIVE);
    ViewMode = TViewMode::Default;
    UpdateView();
    if (seams.secondaryWindows)
        seams.secondaryWindows->MenuHidden();
    TrimWorkingSet();
}

void TMainForm::RememberForegroundWindow() noexcept
{
    // The menu itself, or Options or About, is never the window to give the foreground back to: the
    // start button's placement and a change of the menu's height place the menu while it is in front.
    HWND foreground = ::GetForegroundWindow();
    if (foreground && !IsOwnWindow(foreground) && foreground != PreviousForegroundWindow) {
        PreviousForegroundWindow = foreground;
        wchar_t name[64] = {};
        ::GetClassNameW(foreground, name, 64);
        Log(L"Menu.RememberForegroundWindow: " + std::wstring(name));
    }
}

bool TMainForm::IsOwnWindow(HWND window) noexcept
{
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    return process == ::GetCurrentProcessId();
}

void TMainForm::GiveForegroundBack() noexcept
{
    // A window closed since, or one of ours, gives way to the taskbar.
    HWND window = PreviousForegroundWindow;
    if (!window || !::IsWindow(window) || IsOwnWindow(window)) {
        Log(L"Menu.GiveForegroundBack: the window that had it is gone; the taskbar gets it");
        window = ::FindWindowW(L"Shell_TrayWnd", nullptr);
    }
    if (!window)
        return;
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    Log(L"Menu.GiveForegroundBack: " + std::wstring(name));
    ForceForegroundWindow(window);
}

void TMainForm::PositionMenu()
{
    // While the menu shows, it is the window in front (or Options or About): the window to give the
    // foreground back to is the one noted when it opened.
    if (!Shown)
        RememberForegroundWindow();
    const TaskbarPlace taskbar = GetTaskbarEdge();
    const bool columnWasOnLeft = taskbarEdge == TaskbarEdge::Right;
    taskbarEdge = taskbar.edge;
    RECT window{};
    ::GetWindowRect(handle(), &window);
    const MenuPlacement place =
        PlaceMenu(taskbar, PrimaryMonitorRect(), window.right - window.left, window.bottom - window.top);
    if (place.move) {
        ::SetWindowPos(handle(), nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // With a taskbar at the right, the right column stands on the window's left side.
        if ((taskbarEdge == TaskbarEdge::Right) != columnWasOnLeft)
            LayOutControls();
    }
    ::GetWindowRect(handle(), &window);
    MenuTop = window.top;
    MenuLeft = window.left;
}



void TMainForm::ForegroundWatchTick()
{
    if (Closing || !foregroundWatch.Tick())
        return;
    HWND foreground = ::GetForegroundWindow();
    TWatchSituation situation;
    situation.menuInFront = !foreground || foreground == handle();
    situation.ownWindowInFront = !situation.menuInFront && seams.secondaryWindows &&
                                 seams.secondaryWindows->KeepsMenuOpen(foreground);
    situation.shown = Shown;
    // While the pointer rests on the menu (or, with a bottom taskbar, on the strip below it), a window
    // that took the foreground does not close the menu.
    RECT window{};
    ::GetWindowRect(handle(), &window);
    const TKeepOpenArea area = KeepOpenArea(MenuLeft, MenuTop, window.right - window.left,
                                            window.bottom - window.top, PrimaryMonitorRect(), taskbarEdge);
    POINT cursor{};
    ::GetCursorPos(&cursor);
    situation.pointerInArea = area.Contains(cursor);
    situation.pointerOnMenu = situation.pointerInArea && ::GetAncestor(::WindowFromPoint(cursor), GA_ROOT) == handle();

    switch (JudgeForeground(situation)) {
    case TWatchVerdict::Nothing:
        return;
    case TWatchVerdict::KeptForOwnWindow:
        Log(L"Menu.ForegroundWatch: kept open behind Options or About");
        return;
    case TWatchVerdict::CompleteToggleHide:
        Log(L"Menu.ForegroundWatch: the toggle's hide completed");
        foregroundWatch.StopAfterHide();
        HideMenu();
        return;
    case TWatchVerdict::KeptUnderPointer:
        Log(L"Menu.ForegroundWatch: kept open, the pointer rests on the menu");
        return;
    case TWatchVerdict::BringBack:
        Log(L"Menu.ForegroundWatch: brought back to the front, the pointer rests on the menu");
        SetWindowShowState(handle(), SW_SHOWMINNOACTIVE);
        SetWindowShowState(handle(), SW_RESTORE);
        ForceForegroundWindow(handle());
        return;
    case TWatchVerdict::Hide: {
        wchar_t name[64] = {};
        ::GetClassNameW(foreground, name, 64);
        Log(L"Menu.ForegroundWatch: hidden, another window has the foreground (" + std::wstring(name) + L")");
        foregroundWatch.StopAfterHide();
        HideMenu();
        return;
    }
    }
}

void TMainForm::Request(TMenuRequest request)
{
    // Sent while the menu is being shown or hidden, a request would judge a state that is half made:
    // Escape's hide has the window off the screen but not yet recorded as hidden, and the toggle that
    // should bring it back would hide it again. It comes back once the change is complete.
    if (changingVisibility) {
        ::PostMessageW(handle(), WM_MENU_REQUEST, static_cast<WPARAM>(request), MessageMarker);
        return;
    }
    switch (request) {
    case TMenuRequest::Toggle: ToggleMenu(); break;
    case TMenuRequest::Show: ShowMenu(); break;
    case TMenuRequest::Hide: HideMenu(); break;
    }
}

void TMainForm::ToggleMenu()
{
    const TVisibilityChange change(changingVisibility);
    if (!Shown) {
        ShowMenu();
        return;
    }
    // A hide by the toggle keeps the watch and the view: the watch completes the hide at its next tick
    // (or brings the menu back while the pointer rests on it).
    Log(L"Menu.ToggleMenu: hidden");
    StopPanning();
    ::ShowWindow(handle(), SW_HIDE);
    Shown = false;
    GiveForegroundBack();
}

} // namespace halvex
