/*
 * Finds the taskbar window by its class name and sorts its rectangle into an edge and a thickness.
 * The last edge found is kept in a file-level variable, so a missing taskbar still yields that
 * edge. The file also removes a window's taskbar button and caches the TaskbarCreated message.
 */
#include "platform/Taskbar.h"

#include "platform/Logger.h"

#include <shobjidl.h>
#include <wrl/client.h>

namespace halvex {

namespace {

constexpr int FallbackThickness = 50;

// Written and read on the main thread only.
TaskbarEdge lastEdgeFound = TaskbarEdge::None;

} // namespace

TaskbarPlace ClassifyTaskbar(const RECT& r, int virtualLeft, int virtualTop, int screenWidth) noexcept
{
    // With the virtual screen at (0,0) and a width of 1920, a rectangle (0,1040,1920,1080) has a
    // top of 1040, greater than 0, so it is Bottom with thickness 40.
    if (r.top - virtualTop > 0)
        return {TaskbarEdge::Bottom, r.bottom - r.top};
    if (r.left - virtualLeft > 0)
        return {TaskbarEdge::Right, r.right - r.left};
    // The rectangle (0,0,1920,40) is Top with thickness 40, and (0,0,48,1040) falls through to
    // Left with thickness 48.
    if (r.top == virtualTop && r.right == screenWidth)
        return {TaskbarEdge::Top, r.bottom - r.top};
    return {TaskbarEdge::Left, r.right - r.left};
}

TaskbarPlace GetTaskbarEdge() noexcept
{
    TaskbarPlace place;
    RECT r{};
    HWND taskbar = ::FindWindowW(L"Shell_TrayWnd", nullptr);
    if (taskbar && ::GetWindowRect(taskbar, &r))
        place = ClassifyTaskbar(r, ::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN),
                                ::GetSystemMetrics(SM_CXSCREEN));
    // A thickness of 0 covers a missing window, a failed GetWindowRect and an empty rectangle, and
    // lastEdgeFound is left alone in each case.
    if (place.thickness == 0)
        return {lastEdgeFound, FallbackThickness};
    lastEdgeFound = place.edge;
    return place;
}

void RemoveTaskbarButton(HWND window)
{
    Microsoft::WRL::ComPtr<ITaskbarList> taskbarList;
    if (FAILED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&taskbarList))) ||
        FAILED(taskbarList->HrInit()) || FAILED(taskbarList->DeleteTab(window)))
        Log(L"Taskbar: the window's taskbar button could not be removed");
}

UINT TaskbarCreatedMessage() noexcept
{
    // The message is registered once, on the first call; the static keeps the value after that.
    static const UINT message = ::RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

} // namespace halvex
