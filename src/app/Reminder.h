#pragma once

// The reminder of a "/reminder" process, "ReminderForm" (class TReminderForm): a translucent hint in
// the middle of the screen that tells the user how to open the menu. It stays on top for five seconds
// and cannot be closed before; then the process ends.

#include "platform/Handles.h"
#include "platform/Window.h"

namespace halvex {

class TReminderForm final : public Window {
public:
    // At 96 dots per inch; scaled with the screen's resolution.
    static constexpr int ClientWidth = 408;
    static constexpr int ClientHeight = 147;
    static constexpr BYTE Opacity = 200;
    static constexpr UINT LifetimeMs = 5000;

    TReminderForm() = default;

    // Makes the window and shows it, centred and on top; false when Windows refused.
    [[nodiscard]] bool CreateForm() noexcept;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    enum TimerId : UINT_PTR { Timer1 = 1 };

    void FormCreate();
    void Timer1Timer();
    [[nodiscard]] int Scaled(int pixels) const noexcept { return ::MulDiv(pixels, logPixels, 96); }

    int logPixels = 96;
    HWND lblHint = nullptr;
    HWND Label1 = nullptr;
    UniqueIcon picture;
    UniqueFont windowFont;
    UniqueFont titleFont;
    UniqueFont hintFont;
};

// The whole "/reminder" process: the window and its message loop; returns when the timer ended it.
void RunReminder();

} // namespace halvex
