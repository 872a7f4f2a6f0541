// How fast the menu comes up. Prints figures; it is not a test and passes or fails nothing.
//
//   tools/winbench exec build/x86_64/tests/show_latency_benchmark.exe
//
// Observable: a pixel inside the window, read from the screen, turning the menu's colour. The time runs
// from posting WM_TOGGLE_MENU to the running menu until that pixel shows. The same is measured for a
// bare window of the same size and colour, in a thread of this process with a message loop of its own,
// taken through the same show sequence (the minimise/restore round trip, placement, show).

#include "E2E.h"

#include <algorithm>
#include <cstdio>
#include <thread>

using namespace e2e;

namespace {

constexpr UINT WM_SHOW_BARE = WM_APP + 1;
constexpr UINT WM_HIDE_BARE = WM_APP + 2;
constexpr COLORREF MenuColour = RGB(77, 141, 198);
constexpr int Rounds = 15;

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool PixelIs(POINT at, COLORREF colour)
{
    HDC screen = ::GetDC(nullptr);
    const COLORREF pixel = ::GetPixel(screen, at.x, at.y);
    ::ReleaseDC(nullptr, screen);
    return pixel == colour;
}

// Polls the screen until the pixel has the colour; the time it took, or a negative value.
double TimeUntilPixel(Clock::time_point start, POINT at, COLORREF colour, bool present)
{
    while (Clock::now() - start < 5s) {
        if (PixelIs(at, colour) == present)
            return Milliseconds(Clock::now() - start);
    }
    return -1;
}

void SetShowState(HWND window, UINT command)
{
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (::GetWindowPlacement(window, &placement)) {
        placement.showCmd = command;
        ::SetWindowPlacement(window, &placement);
    }
}

LRESULT CALLBACK BareProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SHOW_BARE) {
        SetShowState(hwnd, SW_SHOWMINNOACTIVE);
        SetShowState(hwnd, SW_RESTORE);
        ::SetWindowPos(hwnd, nullptr, 0, static_cast<int>(lParam), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ::ShowWindow(hwnd, SW_SHOW);
        return 0;
    }
    if (message == WM_HIDE_BARE) {
        ::ShowWindow(hwnd, SW_HIDE);
        SetShowState(hwnd, SW_SHOWMINNOACTIVE);
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

int main()
{
    TaskbarStandIn taskbar;
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    const int menuTop = screenHeight - 40 - 523;
    const POINT probe{5, menuTop + 300};  // on the side strip, which has the window's colour

    // Process start to the end of the window's creation (the menu shows itself once created).
    const auto started = Clock::now();
    Process menu;
    HWND window = StartResident(menu, {}, MenuWindowIs::Shown, 30s);
    const double startup = Milliseconds(Clock::now() - started);
    if (!window) {
        std::printf("the menu window did not appear\n");
        return 1;
    }

    MoveMouse(::GetSystemMetrics(SM_CXSCREEN) - 20, 20);
    TestWindow other(::GetSystemMetrics(SM_CXSCREEN) - 420, 40, 300, 200);
    std::vector<double> menuTimes;
    for (int round = 0; round < Rounds; ++round) {
        // Away from the menu with another window in front: the watch hides it for good.
        other.Activate();
        WaitFor([&] { return !IsShown(window) && !PixelIs(probe, MenuColour); }, 5s);
        const auto start = Clock::now();
        ::PostMessageW(window, WM_TOGGLE_MENU, 0, Marker);
        const double t = TimeUntilPixel(start, probe, MenuColour, true);
        if (t >= 0)
            menuTimes.push_back(t);
    }

    // The bare window, shown by its own thread.
    HWND bare = nullptr;
    std::thread owner([&] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = BareProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hbrBackground = ::CreateSolidBrush(MenuColour);
        wc.lpszClassName = L"BareMenuSizedWindow";
        ::RegisterClassW(&wc);
        HWND created = ::CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"", WS_POPUP, 0, menuTop, 401, 523,
                                         nullptr, nullptr, wc.hInstance, nullptr);
        bare = created;
        MSG msg;
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0)
            ::DispatchMessageW(&msg);
        ::DestroyWindow(created);
    });
    WaitFor([&] { return bare != nullptr; });
    menu.Stop();
    std::vector<double> bareTimes;
    for (int round = 0; round < Rounds; ++round) {
        ::SendMessageW(bare, WM_HIDE_BARE, 0, 0);
        WaitFor([&] { return !PixelIs(probe, MenuColour); }, 5s);
        const auto start = Clock::now();
        ::PostMessageW(bare, WM_SHOW_BARE, 0, menuTop);
        const double t = TimeUntilPixel(start, probe, MenuColour, true);
        if (t >= 0)
            bareTimes.push_back(t);
    }
    ::PostMessageW(bare, WM_QUIT, 0, 0);
    owner.join();

    const double menuMedian = Median(menuTimes), bareMedian = Median(bareTimes);
    std::printf("observable: a pixel of the window's colour appears on the screen (read with GetPixel)\n");
    std::printf("menu, WM_TOGGLE_MENU posted to on screen: median %.1f ms over %zu rounds\n", menuMedian,
                menuTimes.size());
    std::printf("bare window, same show sequence:           median %.1f ms over %zu rounds\n", bareMedian,
                bareTimes.size());
    std::printf("ratio menu / bare: %.2f (goal: at most 2)\n", bareMedian > 0 ? menuMedian / bareMedian : 0.0);
    std::printf("goal: on screen within one display frame (16.7 ms): %s\n", menuMedian <= 16.7 ? "met" : "not met");
    std::printf("process start to the end of the window's creation: %.1f ms\n", startup);
    return 0;
}
