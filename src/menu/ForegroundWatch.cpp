#include "menu/ForegroundWatch.h"

namespace halvex {

TWatchVerdict JudgeForeground(const TWatchSituation& situation) noexcept
{
    if (situation.menuInFront)
        return TWatchVerdict::Nothing;
    if (situation.ownWindowInFront)
        return TWatchVerdict::KeptForOwnWindow;
    // The user asked for the hide, so it is completed wherever the pointer rests (on the menu, or on
    // the corner or the button that hid it).
    if (!situation.shown)
        return TWatchVerdict::CompleteToggleHide;
    if (situation.pointerInArea)
        return situation.pointerOnMenu ? TWatchVerdict::KeptUnderPointer : TWatchVerdict::BringBack;
    return TWatchVerdict::Hide;
}

void TForegroundWatch::Start() noexcept
{
    enabled_ = true;
    ::SetTimer(window_, TimerId, interval_, nullptr);
}

void TForegroundWatch::Stop() noexcept
{
    enabled_ = false;
    ::KillTimer(window_, TimerId);
}

bool TForegroundWatch::Tick() noexcept
{
    if (!enabled_)
        return false;
    if (interval_ == AfterHideIntervalMs) {
        interval_ = IntervalMs;
        ::SetTimer(window_, TimerId, interval_, nullptr);
    }
    return true;
}

void TForegroundWatch::StopAfterHide() noexcept
{
    Stop();
    interval_ = AfterHideIntervalMs;
}

} // namespace halvex
