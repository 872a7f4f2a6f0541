// The program as it runs for a user, plus a way in to its Options dialog from outside: a test sends
// WM_APP to the message-only window "HalvexOptionsOpener", and the dialog opens as it will from the
// menu's right column. Everything else is the real program: its resident menu, settings, hooks and
// Run entry (written with this executable's own path).

#include "app/Options.h"
#include "main/Program.h"
#include "platform/SystemLibrary.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

LRESULT CALLBACK OpenerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    if (message == WM_APP) {
        halvex::ShowOptions();
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    halvex::RestrictDllSearchToSystem();
    WNDCLASSW opener{};
    opener.lpfnWndProc = OpenerProc;
    opener.hInstance = instance;
    opener.lpszClassName = L"HalvexOptionsOpener";
    ::RegisterClassW(&opener);
    // On the thread that will run the menu's message loop, which dispatches its messages.
    ::CreateWindowExW(0, L"HalvexOptionsOpener", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    return halvex::RunProgram({});
}
