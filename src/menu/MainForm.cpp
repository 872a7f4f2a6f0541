#include "menu/MainForm.h"

#include "catalog/FavoriteItems.h"
#include "menu/MenuColours.h"
#include "menu/Placement.h"
#include "platform/Closing.h"
#include "platform/Handles.h"
#include "platform/Logger.h"
#include "platform/Messages.h"
#include "platform/SystemLibrary.h"

#include <shobjidl.h>
#include <wrl/client.h>

#include <string>

using Microsoft::WRL::ComPtr;

namespace halvex {

namespace {

constexpr UINT DelayedStartMs = 2000;
constexpr UINT WatchFirstIntervalMs = 500;
constexpr UINT WatchAfterHideIntervalMs = 1000;
constexpr UINT WatchIntervalMs = 100;

// A process of a lower integrity level ("/pin" started by Explorer) may send WM_PIN_PATH and
// WM_OPEN_START_SCREEN; WM_TOGGLE_MENU comes only from our own hook thread. The filter call does
// not exist before Vista, hence the lookup.
void AllowPrivateMessage(UINT message)
{
    using ChangeFilter = BOOL(WINAPI*)(UINT, DWORD);
    static const auto change = GetSystemProc<ChangeFilter>(L"user32.dll", "ChangeWindowMessageFilter");
    if (change)
        change(message, MSGFLT_ADD);
}

// Lets the shell fill its icon cache up front (an export known only by its number).
void InitialiseShellIconCache()
{
    using FileIconInit = BOOL(WINAPI*)(BOOL);
    if (auto init = GetSystemProc<FileIconInit>(L"shell32.dll", MAKEINTRESOURCEA(660)))
        init(TRUE);
}

// The menu has no taskbar button. Without a shell taskbar the object fails; the menu then keeps
// its button rather than not starting at all.
void RemoveTaskbarButton(HWND window)
{
    ComPtr<ITaskbarList> taskbarList;
    if (FAILED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&taskbarList))) ||
        FAILED(taskbarList->HrInit()) || FAILED(taskbarList->DeleteTab(window)))
        Log(L"MainForm.FormCreate: the taskbar button could not be removed");
}

// Gives memory back between uses, so that the resident process stays small while it waits.
void TrimWorkingSet() noexcept
{
    ::SetProcessWorkingSetSize(::GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
}

RECT PrimaryMonitorRect()
{
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    HMONITOR primary = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (primary && ::GetMonitorInfoW(primary, &info))
        return info.rcMonitor;
    return RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
}

} // namespace

bool TMainForm::CreateMenuWindow() noexcept
{
    HICON icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    if (!RegisterClassOnce(MenuWindowClass, MenuBackgroundBrush(), icon))
        return false;
    RECT frame{0, 0, DefaultWidth, DefaultHeight};
    ::AdjustWindowRectEx(&frame, WS_POPUP, FALSE, WS_EX_TOPMOST);
    return Create(WS_EX_TOPMOST, MenuWindowClass, L"Halvex Start Menu", WS_POPUP | WS_CLIPCHILDREN, 0, 0,
                  frame.right - frame.left, frame.bottom - frame.top, nullptr);
}

void TMainForm::FormCreate()
{
    RemoveTaskbarButton(handle());
    AllowPrivateMessage(WM_PIN_PATH);
    AllowPrivateMessage(WM_OPEN_START_SCREEN);
    if (seams.settings)
        seams.settings->LoadSettings();
    InitialiseShellIconCache();
    // The icon-index tables come here.
    CreateControls();
    // The right column is filled here, and the places list and the search box take their larger font.
    ViewMode = TViewMode::Default;
    UpdateView();
    ::SetTimer(handle(), tmrDelayInit, DelayedStartMs, nullptr);
    if (seams.hooks)
        seams.hooks->StartHooks(handle());
    // Then the account picture, and the watch over the Programs folders.
    PositionMenu();
    catalogViews.emplace(CatalogViewCallbacks{[this] { FillFavorites(); }, [this] { FillRecent(); },
                                              [this] { HideMenu(); }});
    FillFavorites();
    FillRecent();
    // Then the favorites' and recent programs' icons.
    if (seams.startButton)
        seams.startButton->CreateStartButton(handle());
}

void TMainForm::FormDestroy()
{
    // No timer may start a rescan or a watch tick while the program ends.
    ::KillTimer(handle(), tmrDelayInit);
    StopForegroundWatch();
    if (seams.startButton)
        seams.startButton->RemoveStartButton();
    Closing = true;
    catalogViews.reset();
    // The folder watchers stop here.
    if (seams.hooks)
        seams.hooks->StopHooks();
    // The worker threads see Closing and end while the queue is served a few more times.
    for (int i = 0; i < 3; ++i) {
        ProcessPendingMessages();
        ::Sleep(100);
    }
}

void TMainForm::CloseProgram()
{
    Closing = true;
    ::DestroyWindow(handle());
}

void TMainForm::DispatchWithPreview(MSG& msg)
{
    if (PreviewKey(msg))
        return;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
}

bool TMainForm::ProcessPendingMessages()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        DispatchWithPreview(msg);
    }
    return true;
}

void TMainForm::tmrDelayInitTimer()
{
    ::KillTimer(handle(), tmrDelayInit);
    // A tick already in the queue outlives the timer: it must not start a rescan while the program ends.
    if (Closing)
        return;
    FillAllPrograms();
    PreloadStartMenuIcons();
    TrimWorkingSet();
}

void TMainForm::ShowAtStart()
{
    ::ShowWindow(handle(), SW_SHOW);
    Shown = true;
    StartForegroundWatch();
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
    PreviousForegroundWindow = ::GetForegroundWindow();
    // A round trip through the minimised state makes Windows show the window restored and in front.
    SetWindowShowState(handle(), SW_SHOWMINNOACTIVE);
    SetWindowShowState(handle(), SW_RESTORE);
    PositionMenu();
    ::ShowWindow(handle(), SW_SHOW);
    Shown = true;
    StartForegroundWatch();
    UpdateView();
}

void TMainForm::StopPanning()
{
    for (TTreeList* list : {&vstFavorites, &vstRecent, &vstStartMenu, &vstSearch})
        list->StopPanning();
}

void TMainForm::HideMenu()
{
    StopForegroundWatch();
    StopPanning();
    ::ShowWindow(handle(), SW_HIDE);
    Shown = false;
    SetWindowShowState(handle(), SW_SHOWMINNOACTIVE);
    ViewMode = TViewMode::Default;
    UpdateView();
    TrimWorkingSet();
}

void TMainForm::PositionMenu()
{
    PreviousForegroundWindow = ::GetForegroundWindow();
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

void TMainForm::ForceForegroundWindow(HWND window) noexcept
{
    ::LockSetForegroundWindow(LSFW_UNLOCK);
    if (::IsIconic(window))
        ::ShowWindowAsync(window, SW_RESTORE);
    ::SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetForegroundWindow(window);
    ::LockSetForegroundWindow(LSFW_LOCK);
}

bool TMainForm::SetWindowShowState(HWND window, UINT showCommand) noexcept
{
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (!::GetWindowPlacement(window, &placement))
        return false;
    if (placement.rcNormalPosition.bottom - placement.rcNormalPosition.top < 50)
        return false;
    placement.showCmd = showCommand;
    return ::SetWindowPlacement(window, &placement) != FALSE;
}

void TMainForm::StartForegroundWatch()
{
    foregroundCheckerEnabled = true;
    ::SetTimer(handle(), tmrForegroundChecker, foregroundCheckerInterval, nullptr);
}

void TMainForm::StopForegroundWatch()
{
    foregroundCheckerEnabled = false;
    ::KillTimer(handle(), tmrForegroundChecker);
}

void TMainForm::tmrForegroundCheckerTimer()
{
    if (Closing || !foregroundCheckerEnabled)
        return;
    if (foregroundCheckerInterval == WatchAfterHideIntervalMs) {
        foregroundCheckerInterval = WatchIntervalMs;
        ::SetTimer(handle(), tmrForegroundChecker, foregroundCheckerInterval, nullptr);
    }
    HWND foreground = ::GetForegroundWindow();
    if (!foreground || foreground == handle())
        return;
    if (seams.secondaryWindows && seams.secondaryWindows->KeepsMenuOpen(foreground))
        return;

    // While the pointer rests on the menu (or, with a bottom taskbar, on the strip below it), a window
    // that took the foreground does not close the menu: the menu comes back to the front.
    RECT window{};
    ::GetWindowRect(handle(), &window);
    const TKeepOpenArea area = KeepOpenArea(MenuLeft, MenuTop, window.right - window.left,
                                            window.bottom - window.top, PrimaryMonitorRect(), taskbarEdge);
    POINT cursor{};
    ::GetCursorPos(&cursor);
    if (area.Contains(cursor)) {
        if (::GetAncestor(::WindowFromPoint(cursor), GA_ROOT) == handle())
            return;
        SetWindowShowState(handle(), SW_SHOWMINNOACTIVE);
        SetWindowShowState(handle(), SW_RESTORE);
        ForceForegroundWindow(handle());
        return;
    }
    StopForegroundWatch();
    foregroundCheckerInterval = WatchAfterHideIntervalMs;
    HideMenu();
}

void TMainForm::ToggleMenu()
{
    if (!Shown) {
        ShowMenu();
        return;
    }
    // A hide by the toggle keeps the watch and the view: the watch completes the hide at its next tick
    // (or brings the menu back while the pointer rests on it).
    StopPanning();
    ::ShowWindow(handle(), SW_HIDE);
    Shown = false;
    if (PreviousForegroundWindow)
        ForceForegroundWindow(PreviousForegroundWindow);
}

void TMainForm::PinPathFromAtom(WPARAM atomNumber)
{
    // Only a string atom can carry a path: 0 is no atom, and numbers below 0xC000 are integer atoms
    // whose "name" would be their number.
    if (atomNumber < MAXINTATOM || atomNumber > 0xFFFF)
        return;
    const auto atom = static_cast<ATOM>(atomNumber);
    wchar_t path[MAX_PATH];
    const UINT length = ::GlobalGetAtomNameW(atom, path, MAX_PATH);
    if (length == 0)
        return;  // A deleted or foreign atom: there is no path to read.
    const UniqueAtom consumed(atom);  // the sender leaves the atom to us
    TogglePin(std::wstring(path, length));
}

LRESULT TMainForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        FormCreate();
        return 0;
    case WM_NOTIFY: {
        // Each list decodes its own notifications into its events.
        const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
        if (TTreeList* list = TTreeList::FromHandle(header.hwndFrom))
            return list->HandleNotify(header);
        return 0;
    }
    case WM_COMMAND:
        if (reinterpret_cast<HWND>(lParam) == btnAllPrograms && HIWORD(wParam) == BN_CLICKED)
            btnAllProgramsClick();
        return 0;
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item.hwndItem == btnAllPrograms) {
            DrawAllProgramsButton(item);
            return TRUE;
        }
        return FALSE;
    }
    case WM_CTLCOLOREDIT:
        if (reinterpret_cast<HWND>(lParam) == edtSearch && searchPlaceholder) {
            ::SetTextColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_GRAYTEXT));
            return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
        }
        return DefaultHandling(message, wParam, lParam);
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(handle(), &paint);
        PaintWindow(dc);
        ::EndPaint(handle(), &paint);
        return 0;
    }
    case WM_SETCURSOR: {
        POINT cursor{};
        ::GetCursorPos(&cursor);
        ::ScreenToClient(handle(), &cursor);
        if (reinterpret_cast<HWND>(wParam) == handle() && OverSideStripPicture(cursor)) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        }
        return DefaultHandling(message, wParam, lParam);
    }
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != handle())
            CancelRowDrag();
        return 0;
    case WM_LBUTTONDOWN:
        SideStripMouseDown(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
    case WM_LBUTTONUP: {
        const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (dragSource) {
            POINT screen = at;
            ::ClientToScreen(handle(), &screen);
            EndRowDrag(screen);
            return 0;
        }
        SideStripMouseUp(at);
        return 0;
    }
    case WM_TIMER:
        if (wParam == tmrDelayInit)
            tmrDelayInitTimer();
        else if (wParam == tmrForegroundChecker)
            tmrForegroundCheckerTimer();
        return 0;
    case WM_PIN_PATH:
        if (lParam == MessageMarker)
            PinPathFromAtom(wParam);
        return 0;
    case WM_TOGGLE_MENU:
        if (lParam == MessageMarker)
            ToggleMenu();
        return 0;
    case WM_OPEN_START_SCREEN:
        // The default window procedure answers SC_TASKLIST by opening the Windows Start screen.
        if (lParam == MessageMarker)
            ::SendMessageW(handle(), WM_SYSCOMMAND, SC_TASKLIST, 0);
        return 0;
    case WM_CLOSE:
        // Closing the window ends the program, through the whole teardown of WM_DESTROY.
        ::DestroyWindow(handle());
        return 0;
    case WM_DESTROY:
        FormDestroy();
        ::PostQuitMessage(0);
        return 0;
    default:
        return DefaultHandling(message, wParam, lParam);
    }
}

} // namespace halvex
