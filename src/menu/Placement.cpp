/*
 * Turns a taskbar's edge and thickness into the menu's top-left corner on the primary monitor, and
 * reads that monitor's rectangle.
 */
#include "menu/Placement.h"

namespace halvex {

MenuPlacement PlaceMenu(TaskbarPlace taskbar, const RECT& p, int width, int height) noexcept
{
    const int t = taskbar.thickness;
    switch (taskbar.edge) {
    case TaskbarEdge::Top:
        return {true, p.left, p.top + t, false};
    case TaskbarEdge::Bottom:
        // The window's bottom rests on the taskbar: a monitor 1080 high, a 523-high window and a
        // 40-pixel taskbar give a top of 1080 - 523 - 40 = 517.
        return {true, p.left, p.top + (p.bottom - p.top) - height - t, false};
    case TaskbarEdge::Left:
        return {true, p.left + t, p.top, false};
    case TaskbarEdge::Right:
        return {true, p.left + (p.right - p.left) - width - t, p.top, true};
    case TaskbarEdge::None:
    default:
        return {};
    }
}

RECT PrimaryMonitorRect() noexcept
{
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    HMONITOR primary = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (primary && ::GetMonitorInfoW(primary, &info))
        return info.rcMonitor;
    // When no monitor information comes back, the full screen size at the origin is used instead.
    return RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
}

} // namespace halvex
