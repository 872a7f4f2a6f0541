/*
 * Places the secondary windows over this process's menu window and routes their dialog keys and
 * focus moves. CenterOverMenu uses ShownMenuWindow to pick the rectangle to centre on and the
 * monitor to stay within.
 */
#include "app/SecondaryWindow.h"

#include "platform/Messages.h"

#include <algorithm>

namespace halvex {

HWND ShownMenuWindow() noexcept
{
    // The class search can find another process's window, so the owner is checked before the
    // window is used.
    HWND menu = ::FindWindowW(MenuWindowClass, nullptr);
    DWORD process = 0;
    if (!menu || !::GetWindowThreadProcessId(menu, &process) || process != ::GetCurrentProcessId())
        return nullptr;
    return ::IsWindowVisible(menu) && !::IsIconic(menu) ? menu : nullptr;
}

void CenterOverMenu(HWND window) noexcept
{
    RECT frame{};
    ::GetWindowRect(window, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    HWND menu = ShownMenuWindow();
    RECT over{};
    if (menu)
        ::GetWindowRect(menu, &over);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(menu ? ::MonitorFromWindow(menu, MONITOR_DEFAULTTOPRIMARY)
                           : ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY),
                      &monitor);
    if (!menu)
        over = monitor.rcWork;
    const RECT& work = monitor.rcWork;
    // The max keeps clamp's upper bound no lower than its lower bound: a 2000-pixel window on a
    // 0..1920 work area gives the bounds 0 and 0, so left is 0.
    const int left = std::clamp<int>((over.left + over.right - width) / 2, work.left,
                                     std::max<int>(work.left, work.right - width));
    const int top = std::clamp<int>((over.top + over.bottom - height) / 2, work.top,
                                    std::max<int>(work.top, work.bottom - height));
    ::SetWindowPos(window, HWND_TOPMOST, left, top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

bool IsSecondaryDialogMessage(HWND window, MSG& msg) noexcept
{
    // Only messages for the window itself or one of its children are offered to the dialog
    // handling.
    if (!window || !::IsWindowVisible(window) || (msg.hwnd != window && !::IsChild(window, msg.hwnd)))
        return false;
    return ::IsDialogMessageW(window, &msg) != FALSE;
}

void MoveDialogFocus(HWND window, WPARAM wParam, LPARAM lParam) noexcept
{
    // GetNextDlgTabItem searches backwards when its last argument is true, matching
    // WM_NEXTDLGCTL's non-zero wParam.
    HWND next = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                               : ::GetNextDlgTabItem(window, ::GetFocus(), wParam != 0);
    // A handle that is not one of this window's children is ignored.
    if (next && ::IsChild(window, next))
        ::SetFocus(next);
}

} // namespace halvex
