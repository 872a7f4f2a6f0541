#include "menu/Layout.h"

#include "menu/Placement.h"

#include <algorithm>

namespace halvex {

namespace {

constexpr int ButtonHeight = 25;
constexpr int SearchRowHeight = 25;
constexpr int ListMargin = 3;  // around the All Programs tree and the search results
constexpr int Win8MenuCaptionWidth = 14, Win8MenuCaptionHeight = 142;
constexpr int ProductCaptionWidth = 14, ProductCaptionHeight = 160;

RECT Rect(int left, int top, int width, int height) noexcept { return RECT{left, top, left + width, top + height}; }

} // namespace

TMenuLayout LayOutMenu(const TLayoutInput& input) noexcept
{
    TMenuLayout layout;
    const int width = input.clientWidth, height = input.clientHeight;

    // The side strip: "Veradav 8 Eved" at its top, the product name at its bottom.
    layout.imgWin8Menu = Rect(5, 6, Win8MenuCaptionWidth, Win8MenuCaptionHeight);
    layout.imgLabel = Rect(5, height - ProductCaptionHeight, ProductCaptionWidth, ProductCaptionHeight);

    // The right column shows only in the default view: at the right edge without margins, or with a
    // right taskbar on the left side with a margin of its own. The left column takes the rest.
    int left = SideStripWidth, right = width - ColumnMargin;
    layout.rightColumnVisible = input.view == TViewMode::Default;
    if (layout.rightColumnVisible) {
        if (input.taskbarEdge == TaskbarEdge::Right) {
            const int x = SideStripWidth + RightColumnLeftMargin;
            layout.rightColumn = Rect(x, 0, input.rightColumnWidth, height);
            left = x + input.rightColumnWidth;
        } else {
            layout.rightColumn = Rect(width - input.rightColumnWidth, 0, input.rightColumnWidth, height);
            right = width - input.rightColumnWidth - ColumnMargin;
        }
    }
    const int top = ColumnMargin, bottom = height - ColumnMargin;
    layout.leftColumn = RECT{left, top, right, bottom};
    const int columnWidth = right - left;

    // From the bottom up: the search row, then the All Programs / Back button.
    const bool searching = input.view == TViewMode::Search;
    const int searchTop = bottom - 3 - SearchRowHeight;
    const int searchRowLeft = left + 4, searchRowRight = right - 4;
    const int cancelWidth = searching ? SearchRowHeight : 0;
    layout.searchBox = Rect(searchRowLeft, searchTop, searchRowRight - searchRowLeft - cancelWidth, SearchRowHeight);
    layout.cancelSearch = Rect(searchRowRight - SearchRowHeight, searchTop, SearchRowHeight, SearchRowHeight);
    const int buttonTop = searchTop - 1 - 3 - ButtonHeight;
    layout.allProgramsButton = Rect(left + 5, buttonTop, columnWidth - 10, ButtonHeight);

    // The lists fill what is left above the button (in the search view, above the search row).
    const int listsBottom = searching ? searchTop - 1 : buttonTop - 3;
    const int favoritesHeight = FavoritesHeightFor(input.favoritesRows);
    const int favoritesShown = input.view == TViewMode::Default && input.favoritesRows > 0 ? favoritesHeight : 0;
    layout.favorites = Rect(left, top, columnWidth, favoritesHeight);
    layout.recent = Rect(left, top + favoritesShown, columnWidth, listsBottom - top - favoritesShown);
    layout.startMenu = Rect(left + ListMargin, top + ListMargin, columnWidth - 2 * ListMargin,
                            listsBottom - top - 2 * ListMargin);
    layout.search = layout.startMenu;
    return layout;
}

int DefaultViewRecentHeight(TLayoutInput input) noexcept
{
    input.view = TViewMode::Default;
    const RECT recent = LayOutMenu(input).recent;
    return recent.bottom - recent.top;
}

TKeepOpenArea KeepOpenArea(int menuLeft, int menuTop, int width, int height, const RECT& primaryMonitor,
                           TaskbarEdge edge) noexcept
{
    // The whole menu wherever it stands, and with a bottom taskbar the strip below it down to the
    // screen's edge.
    const LONG menuBottom = menuTop + height;
    const LONG bottom = edge == TaskbarEdge::Bottom ? std::max(primaryMonitor.bottom, menuBottom) : menuBottom;
    return TKeepOpenArea{RECT{menuLeft, menuTop, menuLeft + width, bottom}};
}

int FavoritesRowsOnPrimaryMonitor(int rows) noexcept
{
    // The primary monitor's work area leaves out only a taskbar registered as an application bar;
    // the taskbar found by its window is left out as well, whichever answer is smaller.
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    HMONITOR primary = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (!primary || !::GetMonitorInfoW(primary, &info))
        return rows;
    const TaskbarPlace taskbar = GetTaskbarEdge();
    const bool across = taskbar.edge == TaskbarEdge::Bottom || taskbar.edge == TaskbarEdge::Top;
    const int beside = info.rcMonitor.bottom - info.rcMonitor.top - (across ? taskbar.thickness : 0);
    const int work = info.rcWork.bottom - info.rcWork.top;
    return FavoritesRowsCounted(rows, std::min(beside, work));
}

} // namespace halvex
