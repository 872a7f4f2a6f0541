// Plays the part of the Windows 8 taskbar, which Wine does not have: a top-level "Shell_TrayWnd" at a
// chosen screen edge with a "ReBarWindow32" task band container that it lays out again at its edge
// whenever it changes (as Explorer does), optionally the switcher tile "ImmersiveSwitchList" in the
// bottom-left corner, and a count of the SC_TASKLIST requests that would open the Start screen. It can
// restart as Explorer does: its taskbar window goes, a new one comes and "TaskbarCreated" is broadcast.
//
//   TaskbarStandIn.exe [--edge bottom|top|left|right] [--thickness N] [--switch-list[=SIZE]]

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

#include "StandInProtocol.h"

#include <cwchar>
#include <string>

using standin::Edge;

namespace {

struct Options {
    Edge edge = Edge::Bottom;
    int thickness = 40;
    int switchListSize = 0;
};

Options options;
HINSTANCE instance = nullptr;
HWND tray = nullptr;
HWND bands = nullptr;
LONG taskListRequests = 0;
// Set while the taskbar window is destroyed to be made again: its end does not end the program.
bool restarting = false;

bool IsHorizontal(Edge edge) { return edge == Edge::Top || edge == Edge::Bottom; }

RECT TrayRect(Edge edge, int thickness)
{
    const int w = ::GetSystemMetrics(SM_CXSCREEN);
    const int h = ::GetSystemMetrics(SM_CYSCREEN);
    switch (edge) {
    case Edge::Top: return {0, 0, w, thickness};
    case Edge::Left: return {0, 0, thickness, h};
    case Edge::Right: return {w - thickness, 0, w, h};
    case Edge::Bottom:
    default: return {0, h - thickness, w, h};
    }
}

// The bands start at the taskbar's near end (Windows 8 has no start button) and stop before the
// notification area.
void LayOutBands()
{
    if (!bands)
        return;
    RECT client{};
    ::GetClientRect(tray, &client);
    if (IsHorizontal(options.edge))
        ::MoveWindow(bands, 0, 0, client.right - standin::NotificationAreaLength, client.bottom, TRUE);
    else
        ::MoveWindow(bands, 0, 0, client.right, client.bottom - standin::NotificationAreaLength, TRUE);
}

void PlaceTray()
{
    RECT r = TrayRect(options.edge, options.thickness);
    ::SetWindowPos(tray, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOACTIVATE | SWP_SHOWWINDOW);
    LayOutBands();
}

bool CreateTray();

void CALLBACK FinishRestart(HWND, UINT, UINT_PTR timer, DWORD)
{
    ::KillTimer(nullptr, timer);
    restarting = false;
    if (!CreateTray()) {
        ::PostQuitMessage(1);
        return;
    }
    // Explorer tells every top-level window that its taskbar is back.
    ::PostMessageW(HWND_BROADCAST, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
}

// The old taskbar goes with everything in it (the windows other programs put there too); the new
// one comes after the gap, on a timer, so that the message loop runs meanwhile.
void Restart(UINT gapMs)
{
    restarting = true;
    ::DestroyWindow(tray);
    tray = nullptr;
    bands = nullptr;
    ::SetTimer(nullptr, 0, gapMs, FinishRestart);
}

LRESULT CALLBACK TrayProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        LayOutBands();
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_TASKLIST) {
            ::InterlockedIncrement(&taskListRequests);
            return 0;
        }
        break;
    case standin::WM_STANDIN_TASKLIST_COUNT:
        return taskListRequests;
    case standin::WM_STANDIN_RELAYOUT:
        LayOutBands();
        return 1;
    case standin::WM_STANDIN_MOVE:
        if (wParam < 1 || wParam > 4 || lParam <= 0)
            return 0;
        options.edge = static_cast<Edge>(wParam);
        options.thickness = static_cast<int>(lParam);
        PlaceTray();
        return 1;
    case standin::WM_STANDIN_RESTART:
        Restart(static_cast<UINT>(wParam));
        return 0;
    case WM_DESTROY:
        if (!restarting)
            ::PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

bool ParseEdge(const wchar_t* text, Edge& edge)
{
    if (!std::wcscmp(text, L"bottom")) edge = Edge::Bottom;
    else if (!std::wcscmp(text, L"top")) edge = Edge::Top;
    else if (!std::wcscmp(text, L"left")) edge = Edge::Left;
    else if (!std::wcscmp(text, L"right")) edge = Edge::Right;
    else return false;
    return true;
}

bool ParseOptions(int argc, wchar_t** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::wstring arg = argv[i];
        if (arg == L"--edge" && i + 1 < argc) {
            if (!ParseEdge(argv[++i], options.edge))
                return false;
        } else if (arg == L"--thickness" && i + 1 < argc) {
            options.thickness = _wtoi(argv[++i]);
            if (options.thickness <= 0)
                return false;
        } else if (arg == L"--switch-list") {
            options.switchListSize = 20;
        } else if (arg.rfind(L"--switch-list=", 0) == 0) {
            options.switchListSize = _wtoi(arg.c_str() + 14);
            if (options.switchListSize <= 0)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// Topmost and shown, so that FindWindowW finds this window before the hidden "Shell_TrayWnd" that
// Wine's own explorer keeps.
bool CreateTray()
{
    RECT r = TrayRect(options.edge, options.thickness);
    tray = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"Shell_TrayWnd", L"",
                             WS_POPUP | WS_CLIPCHILDREN, r.left, r.top, r.right - r.left, r.bottom - r.top,
                             nullptr, nullptr, instance, nullptr);
    if (!tray)
        return false;
    bands = ::CreateWindowExW(0, L"ReBarWindow32", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                              tray, nullptr, instance, nullptr);
    PlaceTray();
    return true;
}

// Tells the caller how to call the stand-in. A message box would wait for a click that never comes on a
// headless bench; the standard error handle goes to whoever started the stand-in.
void PrintUsage()
{
    static constexpr char usage[] =
        "usage: TaskbarStandIn.exe [--edge bottom|top|left|right] [--thickness N] [--switch-list[=SIZE]]\n";
    HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    if (error && error != INVALID_HANDLE_VALUE)
        ::WriteFile(error, usage, sizeof(usage) - 1, &written, nullptr);
}

} // namespace

int WINAPI wWinMain(HINSTANCE module, HINSTANCE, PWSTR, int)
{
    instance = module;
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv || !ParseOptions(argc, argv)) {
        PrintUsage();
        return 2;
    }
    ::LocalFree(argv);

    WNDCLASSW wc{};
    wc.lpfnWndProc = TrayProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = ::CreateSolidBrush(RGB(16, 16, 16));
    wc.lpszClassName = L"Shell_TrayWnd";
    if (!::RegisterClassW(&wc))
        return 1;

    // The task band container only has to be found by its class and moved; a window of our own under
    // that name keeps exactly the place it is given (a real rebar without bands shrinks itself).
    WNDCLASSW bandClass{};
    bandClass.lpfnWndProc = ::DefWindowProcW;
    bandClass.hInstance = instance;
    bandClass.hbrBackground = ::CreateSolidBrush(RGB(40, 40, 40));
    bandClass.lpszClassName = L"ReBarWindow32";
    if (!::RegisterClassW(&bandClass))
        return 1;
    if (!CreateTray())
        return 1;

    if (options.switchListSize > 0) {
        WNDCLASSW tile{};
        tile.lpfnWndProc = ::DefWindowProcW;
        tile.hInstance = instance;
        tile.hbrBackground = ::CreateSolidBrush(RGB(0, 120, 215));
        tile.lpszClassName = L"ImmersiveSwitchList";
        ::RegisterClassW(&tile);
        const int s = options.switchListSize;
        ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"ImmersiveSwitchList", L"",
                          WS_POPUP | WS_VISIBLE, 0, ::GetSystemMetrics(SM_CYSCREEN) - s, s, s, nullptr,
                          nullptr, instance, nullptr);
    }

    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return 0;
}
