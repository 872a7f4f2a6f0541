#pragma once

// The menu window's seams, as the program wires them: the settings store, the program's own
// secondary windows for the foreground watch, and the input hooks.

#include "activation/Hook.h"
#include "app/Options.h"
#include "app/Settings.h"
#include "menu/MenuSeams.h"

namespace halvex {

class TAppSeams final : public IMenuSettings, public ISecondaryWindows, public IInputHooks {
public:
    void LoadSettings() override { halvex::LoadSettings(); }
    // The Options dialog may have the foreground while the menu stays open behind it.
    [[nodiscard]] bool KeepsMenuOpen(HWND foreground) const override
    {
        HWND options = OptionsWindow();
        return options && (foreground == options || ::GetAncestor(foreground, GA_ROOT) == options);
    }
    // The right column's "Options" entry.
    void ShowOptions() override { halvex::ShowOptions(); }
    void StartHooks(HWND menuWindow) override { halvex::StartHooks(menuWindow); }
    void StopHooks() override { halvex::StopHooks(); }

    // The seams of this object; the start button is the caller's to add.
    [[nodiscard]] TMenuSeams Seams() noexcept
    {
        TMenuSeams seams;
        seams.settings = this;
        seams.secondaryWindows = this;
        seams.hooks = this;
        return seams;
    }
};

} // namespace halvex
