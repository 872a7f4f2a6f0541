#pragma once

// The foreground watch: while the menu shows, a timer looks at the window in front and decides
// whether the user has turned away from the menu. The decision is pure (JudgeForeground), so that a
// table can check every case; the timer's period steps from a slow first tick after a show to a
// quick one.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace halvex {

// What one tick finds.
struct TWatchSituation {
    bool menuInFront = false;        // the menu itself has the foreground, or no window has
    bool ownWindowInFront = false;   // Options or About has it: they keep the menu open
    bool shown = false;              // the program's record that the menu shows
    bool pointerInArea = false;      // the pointer rests on the menu or the strip below it (KeepOpenArea)
    bool pointerOnMenu = false;      // the window under the pointer is the menu itself
};

enum class TWatchVerdict {
    Nothing,             // the menu is in front
    KeptForOwnWindow,    // Options or About is in front of it
    CompleteToggleHide,  // the toggle hid the menu: the hide is completed, wherever the pointer is
    KeptUnderPointer,    // another window took the foreground while the pointer rests on the menu
    BringBack,           // the pointer rests on the strip below the menu: the menu comes back in front
    Hide,                // the user turned to another window
};

[[nodiscard]] TWatchVerdict JudgeForeground(const TWatchSituation& situation) noexcept;

class TForegroundWatch {
public:
    static constexpr UINT_PTR TimerId = 2;

    void Attach(HWND window) noexcept { window_ = window; }
    void Start() noexcept;
    void Stop() noexcept;
    // A tick of the timer: false when the watch is off (a tick left in the queue). The first tick
    // after a show sets the quick period.
    [[nodiscard]] bool Tick() noexcept;
    // The watch hid the menu: it stops, and after the next show its first tick comes later.
    void StopAfterHide() noexcept;

private:
    static constexpr UINT FirstIntervalMs = 500;      // until the watch has hidden the menu once
    static constexpr UINT AfterHideIntervalMs = 1000;  // the first tick after a show
    static constexpr UINT IntervalMs = 100;

    HWND window_ = nullptr;
    UINT interval_ = FirstIntervalMs;
    bool enabled_ = false;
};

} // namespace halvex
