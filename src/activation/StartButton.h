#pragma once

// The Start button inside the taskbar. Windows 8 has none, so the menu process makes one: a small
// panel carrying the picture imgWinLogo, made a child of Explorer's taskbar window "Shell_TrayWnd"
// at its left (or top) end. To make room, the taskbar's task band container ("ReBarWindow32") is
// moved 45 pixels aside, and this is checked again every 10 ms, because Explorer lays its taskbar out
// again whenever anything in it changes and then puts the bands back at its edge.
//
// The band container belongs to Explorer. Its place is read with GetWindowRect mapped to its parent's
// client coordinates and written with SetWindowPos, which behave alike for another process's window
// everywhere (SetWindowPlacement on another process's window fails silently under Wine). The write is
// asynchronous, so that a hung Explorer never blocks the menu.
//
// When Explorer restarts, the panel dies with the old taskbar; the new Explorer broadcasts the
// registered message "TaskbarCreated" to top-level windows, and the button is made again in the new
// taskbar. The button's timer and that broadcast are served by a hidden top-level window of the
// button's own, on the main thread.

#include "platform/Taskbar.h"
#include "platform/Window.h"
#include "resources/Pictures.h"

#include <functional>
#include <memory>

namespace halvex {

// The start button's thickness, and the offset it gives the task bands.
inline constexpr int StartButtonThickness = 45;
// A band nearer than this to the taskbar's edge has not been moved aside.
inline constexpr int MovedBandThreshold = 20;
// The band offset given back when the button goes away.
inline constexpr int RestoredBandOffset = 11;
// The picture's margin from the taskbar's edge.
inline constexpr int WinLogoMargin = 6;

// The panel's size and the picture's top-left corner in it, for a band container with rectangle r:
// the panel is as thick as the button and spans the taskbar the other way, and the picture stands
// 6 pixels from the taskbar's edge, centred the other way.
struct TStartButtonLayout {
    SIZE panel{};
    POINT picture{};
};
[[nodiscard]] TStartButtonLayout LayOutStartButton(bool horizontal, const RECT& r, SIZE picture) noexcept;

// One placement step, decided from the band container's rectangle r (in the taskbar's client
// coordinates) alone.
struct TTaskBandStep {
    bool moveBand = false;   // false: leave everything as it is
    RECT band{};             // the band's new rectangle: r with only its left or top changed
    bool sizePanel = false;  // placing: the panel and the picture get the layout below
    TStartButtonLayout layout;
};

// restore: the button is going away and the bands get their place back; otherwise the bands are
// moved aside for the button. horizontal: the taskbar is at the top or the bottom.
[[nodiscard]] TTaskBandStep DecideTaskBandStep(bool restore, bool horizontal, const RECT& r,
                                               SIZE picture) noexcept;

// What the button asks of the menu window.
struct TStartButtonEvents {
    std::function<void()> ShowMenu;      // the button was clicked
    std::function<void()> PositionMenu;  // the taskbar changed its size or edge
};

class TStartButton {
public:
    explicit TStartButton(TStartButtonEvents events);
    TStartButton(const TStartButton&) = delete;
    TStartButton& operator=(const TStartButton&) = delete;
    ~TStartButton();

    // Builds the panel, places it in the taskbar, moves the bands aside and starts the timer.
    void CreateStartButton() noexcept;
    // Stops the timer, gives the bands their place back and destroys the panel. Harmless when the
    // button is not there.
    void RemoveStartButton() noexcept;
    // The placement step: the timer runs AdjustTaskBands(false) every 10 ms.
    void AdjustTaskBands(bool restore) noexcept;

    // For the program's own checks: the panel while it exists, and the window that serves the timer.
    [[nodiscard]] HWND panel() const noexcept;
    [[nodiscard]] HWND host() const noexcept;

private:
    class THost;
    class TPanel;

    // Makes the panel anew when Explorer destroyed it, and puts it into the taskbar there is now.
    void PlaceButton();
    void LayOutPanel(const TStartButtonLayout& layout);
    [[nodiscard]] SIZE PictureSize() const noexcept;
    void TaskbarCreated();
    void tmrButtonPositionTimer();
    // The band's screen rectangle, and its rectangle in the taskbar's client coordinates.
    bool ReadBand(RECT& screen, RECT& r) const;

    TStartButtonEvents events;
    Picture imgWinLogoPicture;
    std::unique_ptr<THost> hostWindow;
    std::unique_ptr<TPanel> pnlStartButton;
    bool created = false;

    // The task band container, cached between ticks, and its parent (the taskbar), whose client
    // coordinates its rectangle is read and written in.
    HWND bandWindow = nullptr;
    HWND bandParent = nullptr;
    // The band's rectangle as this button last set it; all 0 until then.
    RECT rememberedBand{};
    // The band's rectangle as the last step read it.
    RECT lastBand{};
    // The last step found nothing to do, with the band at this screen rectangle.
    bool quietTick = false;
    RECT quietBandScreen{};
    TaskbarEdge taskbarEdge = TaskbarEdge::None;
};

} // namespace halvex
