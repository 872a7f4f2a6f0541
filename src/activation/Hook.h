#pragma once

// The input hooks: a low-level keyboard hook for the Windows keys and Ctrl+Escape, and a low-level
// mouse hook for the bottom-left screen corner, installed and served by a thread of their own,
// THookThread. A caught gesture is swallowed and becomes WM_TOGGLE_MENU, posted to the menu window.
//
// StartHooks, ApplyHookSettings and StopHooks are called on the main thread only.

#include "activation/HookLogic.h"
#include "platform/Handles.h"

#include <atomic>
#include <memory>

namespace halvex {

// The thread that installs the hooks the settings ask for and serves its message queue, inside which
// Windows calls the hook procedures. Each thread owns its own hook handles and removes only those,
// so a thread that is still ending never removes the hooks of the one that replaced it.
class THookThread {
public:
    // Creates the thread suspended; Start lets it run. Null when the thread cannot be created.
    [[nodiscard]] static std::shared_ptr<THookThread> Create();
    THookThread(const THookThread&) = delete;
    THookThread& operator=(const THookThread&) = delete;
    ~THookThread() = default;

    void Start() noexcept;
    // Asks the thread to end: the flag is seen at its next pass, and the quit message posted to its
    // queue ends its wait for that pass.
    void Terminate() noexcept;
    // Asks the thread to install or remove hooks to match the settings on its next pass, and wakes it.
    void NotifySettingsChanged() noexcept;
    // True once the thread has left Execute: asked to, at the program's end, or after an error.
    [[nodiscard]] bool Finished() const noexcept;

    // The activation settings changed: the next pass installs or removes hooks.
    std::atomic<bool> SettingsChanged{false};

private:
    THookThread() = default;
    static DWORD WINAPI ThreadProc(void* parameter) noexcept;
    void Execute();
    void ApplySettings();

    UniqueHandle thread;
    DWORD threadId = 0;
    std::atomic<bool> terminated{false};
    // Touched on the thread itself only.
    UniqueHook keyboardHook;
    UniqueHook mouseHook;
};

// Starts the hook thread when one of the three activation settings is on and none runs. menuWindow
// is where the hooks post their toggles; it is kept for later calls of ApplyHookSettings.
void StartHooks(HWND menuWindow) noexcept;
// After the settings changed: starts a thread, has the running one re-read the settings, or stops it
// when no activation setting is on any more.
void ApplyHookSettings() noexcept;
// Asks a running hook thread to end and forgets it.
void StopHooks() noexcept;

// The hook procedures.
LRESULT CALLBACK KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam) noexcept;
LRESULT CALLBACK MouseHookProc(int code, WPARAM wParam, LPARAM lParam) noexcept;

// Whether a window is the Windows 8 app switcher's tile list, by its class name: the first 19
// characters of the name are "ImmersiveSwitchList".
[[nodiscard]] bool IsSwitchListWindow(HWND window) noexcept;

// The system calls behind the hook procedures; a benchmark swaps in its own to count instead of post.
// Null restores the real ones. Not to be changed while hooks are installed.
void SetHookSystem(IHookSystem* system) noexcept;

} // namespace halvex
