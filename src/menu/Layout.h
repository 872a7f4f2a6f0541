#pragma once

// Where everything inside the menu window goes, and the area in which the pointer keeps the menu
// open: pure arithmetic over the client size, the view and the taskbar's edge, so that painting,
// layout and the lists' fills all agree, and a table can check every case without a window.

#include "platform/Taskbar.h"
#include "menu/Placement.h"

#include <cstdint>

namespace halvex {

// What the left column shows.
enum class TViewMode : std::uint8_t { Default = 0, AllPrograms = 1, Search = 2 };

inline constexpr int SideStripWidth = 22;
inline constexpr int ColumnMargin = 6;
inline constexpr int RowHeight = 32;       // the favorites and recent lists, with 32-pixel icons
inline constexpr int SmallRowHeight = 22;  // the All Programs tree and the search results, 16-pixel icons
// The right column's width until its places list sizes it.
inline constexpr int DefaultRightColumnWidth = 151;

// The favorites list's height for a number of rows: the rows and the separator line below them.
[[nodiscard]] constexpr int FavoritesHeightFor(int rows) noexcept { return rows * RowHeight + 2; }

// How many favorite rows the window's height makes room for, when availableHeight is the height
// between the screen's edge and the taskbar: all of them while the window fits, then only as many as
// fit (never fewer than the standard height holds); the list scrolls through the rest.
[[nodiscard]] constexpr int FavoritesRowsCounted(int rows, int availableHeight) noexcept
{
    const int height = availableHeight > StandardMenuHeight ? availableHeight : StandardMenuHeight;
    const int fit = (height - MenuHeightBesideFavorites - FavoritesHeightFor(0)) / RowHeight;
    return rows < fit ? rows : fit;
}

// FavoritesRowsCounted on the primary monitor as it is now, beside the taskbar found now. Reads the
// system.
[[nodiscard]] int FavoritesRowsOnPrimaryMonitor(int rows) noexcept;

struct TLayoutInput {
    int clientWidth = 0;
    int clientHeight = 0;
    TViewMode view = TViewMode::Default;
    // The right column stands on the window's left side when the taskbar is at the right.
    TaskbarEdge taskbarEdge = TaskbarEdge::None;
    int favoritesRows = 0;  // the rows the window's height counts (FavoritesRowsCounted)
    int rightColumnWidth = DefaultRightColumnWidth;
};

struct TMenuLayout {
    RECT imgWin8Menu{};   // the side strip's "Veradav 8 Eved" caption
    RECT imgLabel{};      // the side strip's product name
    RECT leftColumn{};    // the white area behind the left column's controls
    RECT rightColumn{};   // empty while the right column is hidden
    bool rightColumnVisible = false;
    // The left column's controls; a control that the view hides keeps a place of its own, so that it
    // is where it belongs as soon as it shows.
    RECT favorites{};
    RECT recent{};
    RECT startMenu{};
    RECT search{};
    RECT allProgramsButton{};
    RECT searchBox{};
    RECT cancelSearch{};
};

[[nodiscard]] TMenuLayout LayOutMenu(const TLayoutInput& input) noexcept;

// The recent list's height in the default view. The list is filled with as many rows as fit there,
// whichever view shows while it is filled.
[[nodiscard]] int DefaultViewRecentHeight(TLayoutInput input) noexcept;

// The area in which the pointer keeps the menu open while another window has the foreground: the
// menu's own rectangle and, with a bottom taskbar, the strip below it down to the monitor's bottom.
// All four edges belong to it.
struct TKeepOpenArea {
    RECT area{};
    [[nodiscard]] bool Contains(POINT point) const noexcept
    {
        return point.x >= area.left && point.x <= area.right && point.y >= area.top && point.y <= area.bottom;
    }
};

[[nodiscard]] TKeepOpenArea KeepOpenArea(int menuLeft, int menuTop, int width, int height,
                                         const RECT& primaryMonitor, TaskbarEdge edge) noexcept;

} // namespace halvex
