#pragma once

// The base of every window of the program: one C++ object per native window, its pointer kept in
// GWLP_USERDATA. The window procedure never lets an exception escape into Windows.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace halvex {

// Lets processes of a lower integrity level send this message to the program's windows (where the
// system has such levels).
void AllowMessageFromLowerIntegrity(UINT message) noexcept;

// Brings a window to the front and gives it the foreground, without waiting for its thread: a
// program that has stopped answering must not hang the caller.
void ForceForegroundWindow(HWND window) noexcept;
// Applies a show command through the window placement; false (and nothing changed) when the
// placement cannot be had or its normal rectangle is under 50 pixels high.
bool SetWindowShowState(HWND window, UINT showCommand) noexcept;
// Gives this process's memory back to the system between uses, so that a resident program stays
// small while it waits.
void TrimWorkingSet() noexcept;

class Window {
public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window();

    [[nodiscard]] HWND handle() const noexcept { return hwnd_; }

protected:
    // Registers the class once per process (a second call with the same name is harmless).
    static bool RegisterClassOnce(const wchar_t* className, HBRUSH background, HICON icon) noexcept;

    // Creates the native window; the object receives every message from WM_NCCREATE on.
    bool Create(DWORD exStyle, const wchar_t* className, const wchar_t* caption, DWORD style,
                int x, int y, int width, int height, HWND parent) noexcept;

    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    LRESULT DefaultHandling(UINT message, WPARAM wParam, LPARAM lParam) noexcept
    {
        return ::DefWindowProcW(hwnd_, message, wParam, lParam);
    }

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

    HWND hwnd_ = nullptr;
};

} // namespace halvex
