#pragma once

// The shutdown button's two halves and the power menu. A press on the button's left part shuts down
// at once and leaves the menu as it is; the arrow opens the power menu below the button's middle,
// whose actions are followed by OnActionDone, except "Close program", which asks OnCloseProgram.

#include "menu/RightMenu.h"
#include "menu/Shutdown.h"
#include "platform/Handles.h"

#include <functional>
#include <optional>

namespace halvex {

class TPowerMenu {
public:
    // Without a power platform the button and the menu's actions switch nothing off.
    explicit TPowerMenu(IPowerPlatform* power)
    {
        if (power)
            shutdown_.emplace(*power);
    }

    // A press on the shutdown button; the power menu is owned by `owner` while it is open.
    void Press(const TRightMenu::TShutdownPress& press, HWND owner);

    std::function<void()> OnActionDone;
    std::function<void()> OnCloseProgram;

private:
    // The menu as it shows now: Sleep and Hibernate only where Windows allows them.
    [[nodiscard]] UniqueMenu MakeMenu();
    void Carry(UINT chosen);

    std::optional<TShutdown> shutdown_;
};

} // namespace halvex
