#pragma once

// What the menu window is given by the program that makes it: the pieces that live in modules the
// menu must not reach into (the settings and the secondary windows of the app module, the input
// hooks and the start button of the activation module). The window calls them at fixed steps of
// its creation and destruction and on the foreground watch; the program wires the real ones. A seam
// left empty is a step that is skipped.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "menu/Shutdown.h"

namespace halvex {

// The stored settings, loaded once early in the window's creation.
class IMenuSettings {
public:
    virtual ~IMenuSettings() = default;
    virtual void LoadSettings() = 0;
};

// Windows of the program's own (Options, About): the right column opens them, and they may have the
// foreground without the foreground watch hiding the menu.
class ISecondaryWindows {
public:
    virtual ~ISecondaryWindows() = default;
    [[nodiscard]] virtual bool KeepsMenuOpen(HWND foreground) const = 0;
    virtual void ShowOptions() {}
    virtual void ShowAbout() {}
    // The menu has closed: windows that stood in front of it (it is topmost) stop standing in front
    // of every other program too.
    virtual void MenuHidden() {}
};

// The start button inside the taskbar: created as the last step of the window's creation, removed
// as the first step of its destruction.
class IStartButton {
public:
    virtual ~IStartButton() = default;
    virtual void CreateStartButton(HWND menuWindow) = 0;
    virtual void RemoveStartButton() = 0;
};

// The input hooks' thread: started during the window's creation, stopped during its destruction.
class IInputHooks {
public:
    virtual ~IInputHooks() = default;
    virtual void StartHooks(HWND menuWindow) = 0;
    virtual void StopHooks() = 0;
};

struct TMenuSeams {
    IMenuSettings* settings = nullptr;
    ISecondaryWindows* secondaryWindows = nullptr;
    IStartButton* startButton = nullptr;
    IInputHooks* hooks = nullptr;
    // What the shutdown button and the power menu switch off; without it they do nothing.
    IPowerPlatform* power = nullptr;
};

} // namespace halvex
