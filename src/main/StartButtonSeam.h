#pragma once

// The start button as the menu window meets it: created as the last step of the window's creation
// and removed as the first step of its destruction. A click on it asks the menu to show, and a
// change of the taskbar's size or edge has the menu find its place again.

#include "activation/StartButton.h"
#include "menu/MainForm.h"

namespace halvex {

class TStartButtonSeam final : public IStartButton {
public:
    TStartButtonSeam() = default;
    TStartButtonSeam(const TStartButtonSeam&) = delete;
    TStartButtonSeam& operator=(const TStartButtonSeam&) = delete;
    // A button still there at the end gives the bands back without calling into a window that is gone.
    ~TStartButtonSeam() override { menu = nullptr; }

    // The window is made after its seams, so it is named to the seam before its creation.
    void Attach(TMainForm& form) noexcept { menu = &form; }

    void CreateStartButton(HWND) override { button.CreateStartButton(); }
    void RemoveStartButton() override { button.RemoveStartButton(); }

private:
    TMainForm* menu = nullptr;
    TStartButton button{TStartButtonEvents{[this] {
                                               if (menu)
                                                   menu->Request(TMainForm::TMenuRequest::Show);
                                           },
                                           [this] {
                                               if (menu)
                                                   menu->PositionMenu();
                                           }}};
};

} // namespace halvex
