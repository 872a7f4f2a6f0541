// Keeps one GUI process alive on the bench's Wine desktop for the bench's lifetime: with a GUI process
// already there, the first user32 call of every other program is fast. It shows nothing and ends when
// the bench stops its Wine server.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = instance;
    wc.lpszClassName = L"HalvexBenchKeeper";
    ::RegisterClassW(&wc);
    ::CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                      instance, nullptr);
    // The window exists, and with it Wine's desktop process, started from here with our standard
    // handles on /dev/null. Test programs wait for this event before they touch the desktop (see
    // WaitForKeeper.cpp).
    HANDLE ready = ::CreateEventW(nullptr, TRUE, TRUE, L"HalvexBenchKeeperReady");
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&msg);
    if (ready)
        ::CloseHandle(ready);
    return 0;
}
