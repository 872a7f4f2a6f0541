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
#include "platform/SystemLibrary.h"
#include "platform/Threads.h"

#include <shobjidl.h>
#include <wrl/client.h>

#include <string>
#include <utility>

using Microsoft::WRL::ComPtr;

namespace halvex {

namespace {

constexpr UINT DelayedStartMs = 2000;
// What the program's end gives its worker threads, all together, to finish the call in hand: the
// program is to be gone within a second of "Close program", whatever a thread is waiting for.
constexpr DWORD ThreadsEndLimitMs = 750;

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

UINT TaskbarCreatedMessage() noexcept
{
    static const UINT message = ::RegisterWindowMessageW(L"TaskbarCreated");
    return message;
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
    RemoveTaskbarButton(handle());
    AllowPrivateMessage(WM_PIN_PATH);
    AllowPrivateMessage(WM_OPEN_START_SCREEN);
    if (seams.settings)
        seams.settings->LoadSettings();
    InitialiseShellIconCache();
    if (!CreateControls()) {
        Log(L"Menu.FormCreate: a control of the menu could not be created");
        return false;
    }
    CreateIconCache();
    FillRightColumn();
    ViewMode = TViewMode::Default;
    UpdateView();
    ::SetTimer(handle(), tmrDelayInit, DelayedStartMs, nullptr);
    if (seams.hooks)
        seams.hooks->StartHooks(handle());
    LoadAccountPicture();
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
    WarmUpIcons();
    if (seams.startButton)
        seams.startButton->CreateStartButton(handle());
    return true;
}

void TMainForm::FormDestroy()
{
    // No timer may start a rescan or a watch tick while the program ends.
    ::KillTimer(handle(), tmrDelayInit);
    ::KillTimer(handle(), tmrSearchDelay);
    StopForegroundWatch();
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
    ended = startMenuScan.Stop(deadline.Left()) && ended;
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
    ScanStartMenu();
}

void TMainForm::RefreshAfterChange()
{
    // All Programs, the recent programs, the favorites and the search's Start Menu, in this order as
    // the user sees them; the first step's scan runs on a thread of its own, and the rest follow it.
    if (Closing)
        return;
    if (popupsOpen > 0) {
        held.refresh = true;
        return;
    }
    refreshPending = true;
    ScanStartMenu();
}

void TMainForm::ScanStartMenu()
{
    // On a thread of its own: the window keeps answering meanwhile, and goes on when the tree is
    // ready (StartMenuScanned).
    if (!startMenuScan.Start(handle(), WM_START_MENU_SCANNED))
        StartMenuScanned();
}

void TMainForm::StartMenuScanned()
{
    if (Closing)
        return;
    if (popupsOpen > 0) {
        held.scanned = true;
        return;
    }
    std::unique_ptr<TStartMenuList> tree;
    if (startMenuScan.Running()) {
        auto result = startMenuScan.TakeResult();
        if (!result)
            return;  // another scan follows this one; its message comes later
        tree = std::move(*result);
    } else {
        // No thread could be had for the scan: it runs here.
        Log(L"Menu: the Start Menu is scanned on the window's thread");
        ComInit com;
        tree = Scan(GetStartMenuRoots(), L"", nullptr);
    }
    FillAllPrograms(std::move(tree));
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
        PreloadStartMenuIcons();
        TrimWorkingSet();
    }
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
    // Any program of the session may send this. Only a file of this machine is pinned (a share's
    // path would be visited on every refill), and a refused atom stays with whoever made it.
    std::wstring text(path, length);
    if (!XFile::IsExistingLocalPath(text)) {
        Log(L"Menu: a pin request for a path that is not a local file was refused");
        return;
    }
    const UniqueAtom consumed(atom);  // the sender leaves the atom to us
    TogglePinOrHold(text);
}

void TMainForm::TogglePinOrHold(const std::wstring& path)
{
    if (popupsOpen > 0)
        held.pins.push_back(path);
    else
        TogglePin(path);
}

void TMainForm::WithPopupOpen(const std::function<void()>& show)
{
    ++popupsOpen;
    if (favoritesWatch)
        favoritesWatch->Hold(true);
    try {
        show();
    } catch (...) {
        Log(L"MainForm.WithPopupOpen: the popup menu failed");
    }
    if (--popupsOpen > 0)
        return;
    if (favoritesWatch)
        favoritesWatch->Hold(false);
    RunHeldWork();
}

void TMainForm::RunHeldWork()
{
    if (Closing)
        return;
    const THeldWork work = std::exchange(held, THeldWork{});
    for (const std::wstring& path : work.pins)
        TogglePin(path);
    if (work.fill)
        ::PostMessageW(handle(), WM_FILL_ALL_PROGRAMS, 0, MessageMarker);
    if (work.scanned)
        StartMenuScanned();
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
        if (reinterpret_cast<HWND>(lParam) == btnAllPrograms && HIWORD(wParam) == BN_CLICKED)
            btnAllProgramsClick();
        else if (reinterpret_cast<HWND>(lParam) == btnCancelSearch && HIWORD(wParam) == BN_CLICKED)
            btnCancelSearchClick();
        else if (reinterpret_cast<HWND>(lParam) == edtSearch && HIWORD(wParam) == EN_SETFOCUS)
            edtSearchEnter();
        else if (reinterpret_cast<HWND>(lParam) == edtSearch && HIWORD(wParam) == EN_CHANGE)
            edtSearchChange();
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
        if (reinterpret_cast<HWND>(lParam) == edtSearch) {
            ::SetTextColor(reinterpret_cast<HDC>(wParam), searchTextColour);
            ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_WINDOW));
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
        else if (wParam == tmrSearchDelay)
            tmrSearchDelayTimer();
        return 0;
    case WM_SEARCH_CORPUS_READY:
        SearchCorpusReady();
        return 0;
    case WM_ICONS_EXTRACTED:
        if (iconCache.IsHandOver(lParam))
            IconsExtracted(*reinterpret_cast<const TIconCache::TIconHandOver*>(lParam));
        return 0;
    case WM_START_MENU_SCANNED:
        // The scan's thread posts this; with no scan under way it comes from someone else.
        if (startMenuScan.Running())
            StartMenuScanned();
        return 0;
    case WM_FILL_ALL_PROGRAMS:
        if (lParam == MessageMarker)
            ContinueAllProgramsFill();
        return 0;
    case WM_PRELOAD_ICONS:
        if (lParam == MessageMarker)
            ContinuePreloadingIcons();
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
