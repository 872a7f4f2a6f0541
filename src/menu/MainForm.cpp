#include "menu/MainForm.h"

#include "catalog/ChangeMonitoring.h"
#include "catalog/FavoriteItems.h"
#include "catalog/RecentItems.h"
#include "catalog/StartMenuItems.h"
#include "menu/MenuColours.h"
#include "menu/Placement.h"
#include "platform/Closing.h"
#include "platform/Handles.h"
#include "platform/Logger.h"
#include "platform/Messages.h"
#include "platform/SessionEnd.h"
#include "platform/Taskbar.h"
#include "platform/Threads.h"

#include <string>
#include <utility>

namespace halvex {

namespace {

constexpr UINT DelayedStartMs = 2000;
// What the program's end gives its worker threads, all together, to finish the call in hand: the
// program is to be gone within a second of "Close program", whatever a thread is waiting for.
constexpr DWORD ThreadsEndLimitMs = 750;

// HALVEX_BACKGROUND_THREADS=0 runs the menu without its long-lived background threads (the folder
// watchers and the icon worker, which also builds the search corpus): for the emulator that runs the
// 32-bit program on the test machines, which shares one GDT among a process's threads, so that a
// thread other than the newest one that takes an exception or a signal gets another thread's TEB and
// the process dies (docs/wine-notes.md). Nothing else turns these threads off.
bool BackgroundThreadsAllowed()
{
    wchar_t value[8] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"HALVEX_BACKGROUND_THREADS", value, 8);
    return !(length == 1 && value[0] == L'0');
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

bool TMainForm::FormCreate()
{
    foregroundWatch.Attach(handle());
    // The menu has no taskbar button. A process of a lower integrity level ("/pin" started by
    // Explorer) may send WM_PIN_PATH and WM_OPEN_START_SCREEN; WM_TOGGLE_MENU comes only from the
    // program's own hook thread.
    RemoveTaskbarButton(handle());
    AllowMessageFromLowerIntegrity(WM_PIN_PATH);
    AllowMessageFromLowerIntegrity(WM_OPEN_START_SCREEN);
    if (seams.settings)
        seams.settings->LoadSettings();
    if (!CreateControls()) {
        Log(L"Menu.FormCreate: a control of the menu could not be created");
        return false;
    }
    FillRightColumn();
    ViewMode = TViewMode::Default;
    UpdateView();
    ::SetTimer(handle(), tmrDelayInit, DelayedStartMs, nullptr);
    if (seams.hooks)
        seams.hooks->StartHooks(handle());
    pnlRight.LoadAccountPicture();
    // A program installed or removed while the menu runs shows in it about five seconds later.
    if (BackgroundThreadsAllowed())
        StartChangeMonitoring([this] { RefreshAfterChange(); });
    else
        iconCache.DisableWorker();
    PositionMenu();
    catalogViews.emplace(CatalogViewCallbacks{[this] { FillFavorites(); }, [this] { FillRecent(); },
                                              [this] { HideMenu(); }});
    favoritesWatch = std::make_unique<TFavoritesWatch>();
    FillFavorites();
    FillRecent();
    // The favorites' and recent rows show their icons the first time the menu opens: they are
    // extracted now, on this thread and before the worker exists. A path in both lists is extracted
    // once.
    favorites.WarmUpIcons();
    recent.WarmUpIcons();
    if (seams.startButton)
        seams.startButton->CreateStartButton(handle());
    return true;
}

void TMainForm::FormDestroy()
{
    // No timer may start a rescan or a watch tick while the program ends.
    ::KillTimer(handle(), tmrDelayInit);
    search.CancelDelay();
    foregroundWatch.Stop();
    if (seams.startButton)
        seams.startButton->RemoveStartButton();
    Closing = true;
    favoritesWatch.reset();
    catalogViews.reset();
    if (seams.hooks)
        seams.hooks->StopHooks();
    // The threads of the catalog end after the request or folder in hand; they are waited for here,
    // while the window still takes what they hand over (which does nothing now). A thread stuck in a
    // call (a share that stopped answering) must not hold the program's end: all of them together get
    // ThreadsEndLimitMs.
    const TDeadline deadline(ThreadsEndLimitMs);
    bool ended = StopChangeMonitoring(deadline.Left());
    ended = allPrograms.StopScan(deadline.Left()) && ended;
    ended = iconCache.StopWorker(deadline.Left()) && ended;
    threadsLeftRunning_ = !ended;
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

void TMainForm::tmrDelayInitTimer()
{
    ::KillTimer(handle(), tmrDelayInit);
    // A tick already in the queue outlives the timer: it must not start a rescan while the program ends.
    if (Closing)
        return;
    delayedStartPending = true;
    allPrograms.Rescan();
}

void TMainForm::RefreshAfterChange()
{
    // All Programs, the recent programs, the favorites and the search's Start Menu, in this order as
    // the user sees them; the first step's scan runs on a thread of its own, and the rest follow it.
    if (Closing)
        return;
    if (popups.Holding()) {
        held.refresh = true;
        return;
    }
    refreshPending = true;
    allPrograms.Rescan();
}

void TMainForm::AllProgramsFilled()
{
    if (std::exchange(refreshPending, false)) {
        (void)GetRecentItems(true);
        FillRecent();
        (void)GetFavoriteItems(true);
        FillFavorites();
        // New Start Menu entries become searchable; the worker walks the Start Menu again.
        iconCache.RefreshSearchCorpus();
    }
    if (std::exchange(delayedStartPending, false)) {
        // The worker starts with the first icon asked for and builds the search corpus first; it is
        // started here in any case, so that the first search finds the corpus ready.
        iconCache.StartWorker();
        allPrograms.PreloadIcons();
        TrimWorkingSet();
    }
}

void TMainForm::TogglePinOrHold(const std::wstring& path)
{
    if (popups.Holding())
        held.pins.push_back(path);
    else
        TogglePin(path);
}

void TMainForm::RunHeldWork()
{
    if (Closing)
        return;
    const THeldWork work = std::exchange(held, THeldWork{});
    for (const std::wstring& path : work.pins)
        TogglePin(path);
    allPrograms.RunHeldWork();
    if (work.refresh)
        RefreshAfterChange();
}

LRESULT TMainForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return FormCreate() ? 0 : -1;
    case WM_NOTIFY: {
        // Each list decodes its own notifications into its events.
        const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
        if (TTreeList* list = TTreeList::FromHandle(header.hwndFrom))
            return list->HandleNotify(header);
        return 0;
    }
    case WM_COMMAND:
        // Each control reports its own notifications as its events.
        if (TControl* control = TControl::FromHandle(reinterpret_cast<HWND>(lParam)))
            control->Command(HIWORD(wParam));
        return 0;
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        TControl* control = TControl::FromHandle(item.hwndItem);
        return control && control->Draw(item) ? TRUE : FALSE;
    }
    case WM_CTLCOLOREDIT:
        if (TControl* control = TControl::FromHandle(reinterpret_cast<HWND>(lParam)))
            if (HBRUSH brush = control->Colours(reinterpret_cast<HDC>(wParam)))
                return reinterpret_cast<LRESULT>(brush);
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
        if (search.StillSearching()) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_APPSTARTING));
            return TRUE;
        }
        if (reinterpret_cast<HWND>(wParam) == handle() && sideStrip.Over(LayOutMenu(LayoutInput()), cursor)) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        }
        return DefaultHandling(message, wParam, lParam);
    }
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != handle())
            rowDrag.Cancel();
        return 0;
    case WM_LBUTTONDOWN:
        sideStrip.MouseDown(LayOutMenu(LayoutInput()),
                            POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
    case WM_LBUTTONUP: {
        const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (rowDrag.Active()) {
            POINT screen = at;
            ::ClientToScreen(handle(), &screen);
            rowDrag.Drop(screen);
            return 0;
        }
        sideStrip.MouseUp(LayOutMenu(LayoutInput()), at);
        return 0;
    }
    case WM_TIMER:
        if (wParam == tmrDelayInit)
            tmrDelayInitTimer();
        else if (wParam == TForegroundWatch::TimerId)
            ForegroundWatchTick();
        return 0;
    case WM_FILL_ALL_PROGRAMS:
        if (CarriesMarker(lParam))
            allPrograms.ContinueFill();
        return 0;
    case WM_PRELOAD_ICONS:
        if (CarriesMarker(lParam))
            allPrograms.ContinuePreloadingIcons();
        return 0;
    case WM_PIN_PATH:
        // Any program of the session may send this: only a local file's path is pinned.
        if (CarriesMarker(lParam))
            if (const auto path = TakePinRequest(wParam))
                TogglePinOrHold(*path);
        return 0;
    case WM_TOGGLE_MENU:
        if (CarriesMarker(lParam))
            Request(TMenuRequest::Toggle);
        return 0;
    case WM_MENU_REQUEST:
        if (CarriesMarker(lParam) && wParam <= static_cast<WPARAM>(TMenuRequest::Hide))
            Request(static_cast<TMenuRequest>(wParam));
        return 0;
    case WM_OPEN_START_SCREEN:
        // The default window procedure answers SC_TASKLIST by opening the Windows Start screen.
        if (CarriesMarker(lParam))
            ::SendMessageW(handle(), WM_SYSCOMMAND, SC_TASKLIST, 0);
        return 0;
    case WM_SYSCOMMAND:
        // The system's own close command (Alt+F4 that reached the window) closes the menu, not the
        // program that stays resident behind it.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            Log(L"Menu: the close command closes the menu");
            HideMenu();
            GiveForegroundBack();
            return 0;
        }
        return DefaultHandling(message, wParam, lParam);
    case WM_QUERYENDSESSION:
        // The session ends, or an installer's Restart Manager asks the program to close: nothing is
        // unsaved, so the program never holds either up.
        return TRUE;
    case WM_ENDSESSION:
        if (EndSessionClosesProgram(wParam, lParam))
            CloseProgram();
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
        // Explorer started again (after a crash, or a restart by the user) and made a new taskbar,
        // which knows nothing of the button removed from the old one.
        if (message == TaskbarCreatedMessage() && message != 0) {
            RemoveTaskbarButton(handle());
            return 0;
        }
        return DefaultHandling(message, wParam, lParam);
    }
}

} // namespace halvex
