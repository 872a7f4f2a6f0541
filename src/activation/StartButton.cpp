#include "activation/StartButton.h"

#include "platform/Logger.h"
#include "platform/Taskbar.h"
#include "platform/Window.h"

namespace halvex {

namespace {

constexpr wchar_t HostClass[] = L"THalvexStartButtonHost";
constexpr wchar_t PanelClass[] = L"THalvexStartButton";
constexpr wchar_t WinLogoClass[] = L"THalvexWinLogo";
constexpr UINT_PTR tmrButtonPosition = 1;
// Explorer lays the taskbar out again at any time (a new window button, a resize, a theme change)
// and puts the bands back at its edge; a tick this short makes that correction before anyone sees it.
constexpr UINT ButtonPositionIntervalMs = 10;

// Explorer broadcasts TaskbarCreated to every top-level window when it has (re)created its taskbar.
// A process of a higher integrity level than Explorer's only receives it when the filter lets it
// through.
void AllowTaskbarCreated() noexcept
{
    if (const UINT message = TaskbarCreatedMessage())
        AllowMessageFromLowerIntegrity(message);
}

// The taskbar's task band container, or nothing. Without a taskbar FindWindowExW would search the
// top-level windows instead, hence the check.
HWND FindBandWindow(HWND& parent) noexcept
{
    HWND taskbar = ::FindWindowW(L"Shell_TrayWnd", nullptr);
    if (!taskbar)
        return nullptr;
    HWND band = ::FindWindowExW(taskbar, nullptr, L"ReBarWindow32", nullptr);
    parent = band ? ::GetParent(band) : nullptr;
    return band;
}

} // namespace

TStartButtonLayout LayOutStartButton(bool horizontal, const RECT& r, SIZE picture) noexcept
{
    // The halves are truncated toward zero.
    TStartButtonLayout layout;
    if (horizontal) {
        layout.panel = SIZE{StartButtonThickness, r.bottom};
        layout.picture = POINT{WinLogoMargin, (layout.panel.cy - picture.cy) / 2};
    } else {
        layout.panel = SIZE{r.right, StartButtonThickness};
        layout.picture = POINT{(layout.panel.cx - picture.cx) / 2, WinLogoMargin};
    }
    return layout;
}

TTaskBandStep DecideTaskBandStep(bool restore, bool horizontal, const RECT& r, SIZE picture) noexcept
{
    TTaskBandStep step;
    step.band = r;
    if (restore) {
        if ((horizontal ? r.left : r.top) < MovedBandThreshold)
            return step;
        (horizontal ? step.band.left : step.band.top) = RestoredBandOffset;
        step.moveBand = true;
        return step;
    }
    if ((horizontal ? r.left : r.top) > MovedBandThreshold)
        return step;
    (horizontal ? step.band.left : step.band.top) = StartButtonThickness;
    step.moveBand = true;
    step.sizePanel = true;
    step.layout = LayOutStartButton(horizontal, r, picture);
    return step;
}

// The hidden top-level window that serves the button's timer, the "TaskbarCreated" broadcast and
// the end of the session. Top-level, because broadcasts reach top-level windows only.
class TStartButton::THost final : public Window {
public:
    explicit THost(TStartButton& owner) : button(owner)
    {
        if (RegisterClassOnce(HostClass, nullptr, nullptr))
            Create(WS_EX_TOOLWINDOW, HostClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr);
    }

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == TaskbarCreatedMessage() && message != 0) {
            button.TaskbarCreated();
            return 0;
        }
        switch (message) {
        case WM_TIMER:
            if (wParam == tmrButtonPosition)
                button.tmrButtonPositionTimer();
            return 0;
        case WM_ENDSESSION:
            // The session ends and the process with it, without its windows being destroyed: the
            // bands get their place back now.
            if (wParam)
                button.RemoveStartButton();
            return 0;
        case WM_CLOSE:
            // Told to close, the button leaves the taskbar; the menu itself goes on.
            button.RemoveStartButton();
            return 0;
        default:
            return DefaultHandling(message, wParam, lParam);
        }
    }

private:
    TStartButton& button;
};

// The panel in the taskbar, and imgWinLogo on it. The panel has no fill of its own; the picture is
// blended by its alpha over what lies below. A press and a release on the panel (the picture lets
// the mouse through to it) is a click.
class TStartButton::TPanel final : public Window {
public:
    TPanel(TStartButton& owner, HWND parent) : button(owner)
    {
        if (!RegisterClassOnce(PanelClass, nullptr, nullptr) || !RegisterClassOnce(WinLogoClass, nullptr, nullptr))
            return;
        if (Create(0, PanelClass, L"Start", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, parent))
            imgWinLogo = std::make_unique<TWinLogo>(owner.imgWinLogoPicture, handle());
    }

    [[nodiscard]] HWND picture() const noexcept { return imgWinLogo ? imgWinLogo->handle() : nullptr; }

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            ::BeginPaint(handle(), &paint);
            ::EndPaint(handle(), &paint);
            return 0;
        }
        case WM_MOUSEACTIVATE:
            // The click opens the menu, which takes the foreground; the taskbar around the button
            // must not take it after the menu has.
            return MA_NOACTIVATE;
        case WM_LBUTTONDOWN:
            pressed = true;
            ::SetCapture(handle());
            return 0;
        case WM_LBUTTONUP: {
            const bool wasPressed = pressed;
            pressed = false;
            if (::GetCapture() == handle())
                ::ReleaseCapture();
            RECT client{};
            ::GetClientRect(handle(), &client);
            const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            if (wasPressed && ::PtInRect(&client, at))
                pnlStartButtonClick();
            return 0;
        }
        case WM_CAPTURECHANGED:
            pressed = false;
            return 0;
        default:
            return DefaultHandling(message, wParam, lParam);
        }
    }

private:
    class TWinLogo final : public Window {
    public:
        TWinLogo(const Picture& image, HWND panel) : picture(image)
        {
            Create(0, WinLogoClass, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, image.width, image.height, panel);
        }

    protected:
        LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            switch (message) {
            case WM_NCHITTEST:
                // A click on the picture is a click on the panel.
                return HTTRANSPARENT;
            case WM_ERASEBKGND:
                return 1;
            case WM_PAINT: {
                PAINTSTRUCT paint;
                HDC dc = ::BeginPaint(handle(), &paint);
                DrawPicture(dc, picture, 0, 0);
                ::EndPaint(handle(), &paint);
                return 0;
            }
            case WM_PRINTCLIENT:
                DrawPicture(reinterpret_cast<HDC>(wParam), picture, 0, 0);
                return 0;
            default:
                return DefaultHandling(message, wParam, lParam);
            }
        }

    private:
        const Picture& picture;
    };

    void pnlStartButtonClick()
    {
        if (button.events.ShowMenu)
            button.events.ShowMenu();
    }

    TStartButton& button;
    std::unique_ptr<TWinLogo> imgWinLogo;
    bool pressed = false;
};

TStartButton::TStartButton(TStartButtonEvents given) : events(std::move(given)) {}

TStartButton::~TStartButton() { RemoveStartButton(); }

HWND TStartButton::panel() const noexcept
{
    // Explorer's end takes the panel with its taskbar, with or without telling this thread.
    HWND window = pnlStartButton ? pnlStartButton->handle() : nullptr;
    return window && ::IsWindow(window) ? window : nullptr;
}

HWND TStartButton::host() const noexcept { return hostWindow ? hostWindow->handle() : nullptr; }

void TStartButton::CreateStartButton() noexcept
{
    try {
        if (created)
            return;
        created = true;
        if (!imgWinLogoPicture)
            imgWinLogoPicture = LoadPicture(IDP_WINLOGO);
        hostWindow = std::make_unique<THost>(*this);
        AllowTaskbarCreated();
        PlaceButton();
        ::SetTimer(host(), tmrButtonPosition, ButtonPositionIntervalMs, nullptr);
    } catch (...) {
        Log(L"StartButton.CreateStartButton: unexpected failure");
    }
}

void TStartButton::RemoveStartButton() noexcept
{
    try {
        if (!created)
            return;
        created = false;
        ::KillTimer(host(), tmrButtonPosition);
        AdjustTaskBands(true);
        pnlStartButton.reset();
    } catch (...) {
        Log(L"StartButton.RemoveStartButton: unexpected failure");
    }
}

void TStartButton::PlaceButton()
{
    // Explorer destroys the panel with its taskbar; a panel that survived is moved into the taskbar
    // there is now.
    if (!panel())
        pnlStartButton = std::make_unique<TPanel>(*this, host());
    if (!panel())
        return;
    ::SetWindowPos(panel(), HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    rememberedBand = RECT{};  // a new taskbar may stand at another edge
    quietTick = false;
    AdjustTaskBands(false);
    // When the bands had already been moved aside (the timer found a new taskbar before its
    // broadcast came), the step above left the panel alone; it still needs its size.
    if (!::IsRectEmpty(&lastBand))
        LayOutPanel(LayOutStartButton(IsHorizontal(taskbarEdge), lastBand, PictureSize()));
    HWND taskbar = ::FindWindowW(L"Shell_TrayWnd", nullptr);
    if (taskbar && ::GetParent(panel()) != taskbar) {
        ::SetParent(panel(), taskbar);
        ::SetWindowPos(panel(), HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
}

SIZE TStartButton::PictureSize() const noexcept { return SIZE{imgWinLogoPicture.width, imgWinLogoPicture.height}; }

void TStartButton::LayOutPanel(const TStartButtonLayout& layout)
{
    if (!panel())
        return;
    ::SetWindowPos(panel(), nullptr, 0, 0, layout.panel.cx, layout.panel.cy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (HWND picture = pnlStartButton->picture())
        ::SetWindowPos(picture, nullptr, layout.picture.x, layout.picture.y, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TStartButton::TaskbarCreated()
{
    if (!created)
        return;
    // The old band window went with the old taskbar; the new one is found on the way.
    bandWindow = nullptr;
    quietTick = false;
    PlaceButton();
}

void TStartButton::tmrButtonPositionTimer()
{
    if (created)
        AdjustTaskBands(false);
}

bool TStartButton::ReadBand(RECT& screen, RECT& r) const
{
    if (!::GetWindowRect(bandWindow, &screen))
        return false;
    r = screen;
    ::MapWindowPoints(nullptr, bandParent, reinterpret_cast<POINT*>(&r), 2);
    return true;
}

void TStartButton::AdjustTaskBands(bool restore) noexcept
{
    try {
        // A quiet tick costs one rectangle read: the band where the last tick left it, with nothing
        // to do then, needs nothing now. The band container is found again when Explorer made a new
        // one; while there is none the tick does nothing.
        RECT screen{};
        if (bandWindow && ::GetWindowRect(bandWindow, &screen) && !restore && quietTick &&
            ::EqualRect(&screen, &quietBandScreen))
            return;
        quietTick = false;
        RECT r{};
        if (!bandWindow || !ReadBand(screen, r)) {
            bandWindow = FindBandWindow(bandParent);
            if (!bandWindow || !ReadBand(screen, r)) {
                bandWindow = nullptr;
                return;
            }
        }
        // A taskbar being built (Explorer starting again) has its band container before it has laid
        // it out: nothing to place yet.
        if (r.right <= r.left || r.bottom <= r.top)
            return;
        lastBand = r;
        // The taskbar was resized or moved to another edge: the menu finds its place first.
        bool taskbarChanged = r.right != rememberedBand.right || r.bottom != rememberedBand.bottom;
        // A taskbar moved to the opposite edge at the same size gives its bands the same rectangle.
        // Explorer puts the bands back at its edge after any move, so a band found there is the
        // moment to look at the edge again (never on a quiet tick, whose band is aside).
        if (!taskbarChanged && !restore && (IsHorizontal(taskbarEdge) ? r.left : r.top) <= MovedBandThreshold)
            taskbarChanged = GetTaskbarEdge().edge != taskbarEdge;
        if (taskbarChanged) {
            if (events.PositionMenu)
                events.PositionMenu();
            taskbarEdge = GetTaskbarEdge().edge;
        }
        const TTaskBandStep step = DecideTaskBandStep(restore, IsHorizontal(taskbarEdge), r, PictureSize());
        if (!step.moveBand) {
            quietTick = !taskbarChanged;
            quietBandScreen = screen;
            return;
        }
        if (step.sizePanel)
            LayOutPanel(step.layout);
        // Only the left or top edge moves; the right and bottom stay where Explorer put them.
        ::SetWindowPos(bandWindow, nullptr, step.band.left, step.band.top, step.band.right - step.band.left,
                       step.band.bottom - step.band.top, SWP_NOACTIVATE | SWP_NOZORDER | SWP_ASYNCWINDOWPOS);
        rememberedBand = step.band;
    } catch (...) {
        Log(L"StartButton.AdjustTaskBands: unexpected failure");
    }
}

} // namespace halvex
