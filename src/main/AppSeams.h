#pragma once

// The menu window's seams, as the program wires them: the settings store, the program's own
// secondary windows for the foreground watch, the input hooks and the system's power functions.

#include "activation/Hook.h"
#include "app/About.h"
#include "app/Options.h"
#include "app/Settings.h"
#include "menu/MenuSeams.h"
#include "menu/Shutdown.h"

namespace halvex {

class TAppSeams final : public IMenuSettings, public ISecondaryWindows, public IInputHooks {
public:
    // A process started at logon ("/startup") opens no About window.
    explicit TAppSeams(bool startedAtLogon = false) noexcept : startedAtLogon_(startedAtLogon) {}

    void LoadSettings() override { halvex::LoadSettings(); }
    // The Options dialog and the About window may have the foreground while the menu stays open
    // behind them.
    [[nodiscard]] bool KeepsMenuOpen(HWND foreground) const override
    {
        for (HWND own : {OptionsWindow(), AboutWindow()}) {
            if (own && (foreground == own || ::GetAncestor(foreground, GA_ROOT) == own))
                return true;
        }
        return false;
    }
    // The right column's "Options" and "About the program" entries.
    void ShowOptions() override { halvex::ShowOptions(&ApplyHookSettings); }
    void ShowAbout() override
    {
        if (!startedAtLogon_)
            halvex::ShowAbout();
    }
    void MenuHidden() override
    {
        for (HWND own : {OptionsWindow(), AboutWindow()}) {
            if (own)
                ::SetWindowPos(own, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
    }
    void StartHooks(HWND menuWindow) override { halvex::StartHooks(menuWindow); }
    void StopHooks() override { halvex::StopHooks(); }

    // The seams of this object; the start button is the caller's to add.
    [[nodiscard]] TMenuSeams Seams() noexcept
    {
        TMenuSeams seams;
        seams.settings = this;
        seams.secondaryWindows = this;
        seams.hooks = this;
        seams.power = &SystemPowerPlatform();
        return seams;
    }

private:
    bool startedAtLogon_;
};

} // namespace halvex
