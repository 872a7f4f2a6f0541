/*
 * Window helpers and the Window base class, which ties each native window to its C++ object
 * through GWLP_USERDATA. Create passes the object as the create parameter, WindowProc stores it at
 * WM_NCCREATE, and it is cleared again after WM_NCDESTROY or in the destructor. WindowProc sends
 * every message to the virtual HandleMessage, and uses DefWindowProcW when no object is attached
 * or when handling throws. RegisterClassOnce must run before Create with the same class name,
 * because the procedure it registers is what attaches the object.
 */
#include "platform/Window.h"

#include "platform/Logger.h"
#include "platform/SystemLibrary.h"

namespace halvex {

void AllowMessageFromLowerIntegrity(UINT message) noexcept
{
    // The filter call does not exist before Vista, hence the lookup.
    using ChangeFilter = BOOL(WINAPI*)(UINT, DWORD);
    // Static, so the lookup runs once per process, on the first call; it stays null when user32
    // lacks the entry point, and then every call does nothing.
    static const auto change = GetSystemProc<ChangeFilter>(L"user32.dll", "ChangeWindowMessageFilter");
    if (change)
        change(message, MSGFLT_ADD);
}

// The foreground lock is released for the switch and set again afterwards, so other processes
// cannot take the foreground through SetForegroundWindow in between.
void ForceForegroundWindow(HWND window) noexcept
{
    ::LockSetForegroundWindow(LSFW_UNLOCK);
    if (::IsIconic(window))
        ::ShowWindowAsync(window, SW_RESTORE);
    // Asked of the window's own thread rather than waited for: a program that has stopped answering
    // must not hang the menu (nor the taskbar, whose input the start button shares).
    ::SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_ASYNCWINDOWPOS);
    ::SetForegroundWindow(window);
    ::LockSetForegroundWindow(LSFW_LOCK);
}

bool SetWindowShowState(HWND window, UINT showCommand) noexcept
{
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (!::GetWindowPlacement(window, &placement))
        return false;
    // A normal rectangle with top 100 and bottom 130 is 30 pixels high, so the call returns false
    // and the placement is left unchanged.
    if (placement.rcNormalPosition.bottom - placement.rcNormalPosition.top < 50)
        return false;
    placement.showCmd = showCommand;
    return ::SetWindowPlacement(window, &placement) != FALSE;
}

void TrimWorkingSet() noexcept
{
    ::SetProcessWorkingSetSize(::GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
}

Window::~Window()
{
    if (hwnd_) {
        // The object goes first: detach it so that WM_DESTROY and friends reach DefWindowProc only.
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        ::DestroyWindow(hwnd_);
    }
}

bool Window::RegisterClassOnce(const wchar_t* className, HBRUSH background, HICON icon) noexcept
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    // An existing class counts as success even if it was registered with a different background or
    // icon.
    if (::GetClassInfoExW(instance, className, &wc))
        return true;
    // Cleared again so that nothing the lookup wrote reaches the registration.
    wc = WNDCLASSEXW{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &Window::WindowProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = className;
    return ::RegisterClassExW(&wc) != 0;
}

bool Window::Create(DWORD exStyle, const wchar_t* className, const wchar_t* caption, DWORD style,
                    int x, int y, int width, int height, HWND parent) noexcept
{
    // Passing this as the create parameter is what lets WindowProc find the object at WM_NCCREATE;
    // hwnd_ is set there, during this call.
    HWND created = ::CreateWindowExW(exStyle, className, caption, style, x, y, width, height, parent,
                                     nullptr, ::GetModuleHandleW(nullptr), this);
    return created != nullptr;
}

LRESULT Window::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefaultHandling(message, wParam, lParam);
}

LRESULT CALLBACK Window::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    // Messages that arrive before WM_NCCREATE find no object and go to DefWindowProcW.
    auto* self = reinterpret_cast<Window*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        self = static_cast<Window*>(create->lpCreateParams);
        self->hwnd_ = hwnd;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    if (!self)
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    try {
        LRESULT result = self->HandleMessage(message, wParam, lParam);
        // Detached after HandleMessage has seen WM_NCDESTROY, because the handle is dead
        // afterwards; handle() then reports no window.
        if (message == WM_NCDESTROY) {
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            self->hwnd_ = nullptr;
        }
        return result;
    } catch (...) {
        // The exception is logged and swallowed here, because it must not cross into Windows; the
        // message then gets default handling.
        Log(L"Window.WindowProc: an exception reached the window procedure");
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace halvex
