#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace halvex {

// The window and the right column: RGB(77, 141, 198); the left column is white.
inline constexpr COLORREF MenuColour = RGB(77, 141, 198);

// One brush of the menu's colour for the whole process; window classes paint their background
// with it, so it is never freed.
inline HBRUSH MenuBackgroundBrush() noexcept
{
    static const HBRUSH brush = ::CreateSolidBrush(MenuColour);
    return brush;
}

} // namespace halvex
