#include "activation/Hook.h"

#include "app/Settings.h"
#include "platform/Closing.h"
#include "platform/Logger.h"
#include "platform/Messages.h"
#include "platform/Threads.h"

#include <cwchar>

namespace halvex {

namespace {

// The menu window the hooks post to: written by StartHooks on the main thread, read by the hook
// procedures on the hook thread.
std::atomic<HWND> MenuWindow{nullptr};

// A toggle the mouse procedure asked for later: a timer of the hook thread, dispatched by its loop.
void CALLBACK DelayedToggle(HWND, UINT, UINT_PTR timer, DWORD) noexcept;

class RealHookSystem final : public IHookSystem {
public:
    void PostToggle() noexcept override
    {
        // A window that no longer exists loses the message without effect.
        ::PostMessageW(MenuWindow.load(std::memory_order_relaxed), WM_TOGGLE_MENU, 0, MessageMarker);
    }
    void PostToggleLater(DWORD milliseconds) noexcept override
    {
        // Without a timer (the system has none left) the toggle comes at once rather than never.
        if (!::SetTimer(nullptr, 0, milliseconds, DelayedToggle))
            PostToggle();
    }
    UINT InjectKeys(const INPUT* inputs, UINT count) noexcept override
    {
        return ::SendInput(count, const_cast<INPUT*>(inputs), sizeof(INPUT));
    }
    bool KeyIsDown(int virtualKey) noexcept override { return ::GetAsyncKeyState(virtualKey) < 0; }
    RECT VirtualScreen() noexcept override
    {
        const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
        const int top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
        return RECT{left, top, left + ::GetSystemMetrics(SM_CXVIRTUALSCREEN),
                    top + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    }
    bool SwitchListAt(POINT point, bool& found) noexcept override
    {
        HWND window = ::WindowFromPoint(point);
        found = window != nullptr;
        return window && IsSwitchListWindow(window);
    }
};

} // namespace

bool IsSwitchListWindow(HWND window) noexcept
{
    // The buffer holds 20 characters, the terminator included: GetClassNameW cuts a longer name to
    // its first 19 characters, which are exactly "ImmersiveSwitchList", so a longer class name that
    // begins so matches too. One that only begins like it ("ImmersiveSwitch") does not.
    wchar_t className[20] = {};
    ::GetClassNameW(window, className, 20);
    return std::wcscmp(className, L"ImmersiveSwitchList") == 0;
}

namespace {

RealHookSystem RealSystem;
std::atomic<IHookSystem*> HookSystem{&RealSystem};

// Each thread's own: the hook procedures run on the thread that installed them, and while an old
// hook thread is ending beside its successor both threads' procedures see the events that pass.
thread_local THookState HookState;

void CALLBACK DelayedToggle(HWND, UINT, UINT_PTR timer, DWORD) noexcept
{
    ::KillTimer(nullptr, timer);
    HookSystem.load(std::memory_order_relaxed)->PostToggle();
}

// The running hook thread, if any. Main thread only. The thread holds a reference of its own while
// it runs, so this one may be dropped at any time, and an object whose thread has ended stays valid
// until it is forgotten here.
std::shared_ptr<THookThread> HookThread;

} // namespace

std::shared_ptr<THookThread> THookThread::Create()
{
    std::shared_ptr<THookThread> self(new THookThread);
    // The thread's own reference, released when Execute has returned.
    auto* own = new std::shared_ptr<THookThread>(self);
    self->thread.reset(::CreateThread(nullptr, 0, ThreadProc, own, CREATE_SUSPENDED, &self->threadId));
    if (!self->thread) {
        delete own;
        return nullptr;
    }
    return self;
}

void THookThread::Start() noexcept { ::ResumeThread(thread.get()); }

void THookThread::Terminate() noexcept
{
    terminated = true;
    // Fails only before the thread has made its queue, and then it has not yet looked at the flag.
    ::PostThreadMessageW(threadId, WM_QUIT, 0, 0);
}

void THookThread::NotifySettingsChanged() noexcept
{
    SettingsChanged = true;
    // An empty message ends the thread's wait, so that the pass that applies the settings comes now.
    ::PostThreadMessageW(threadId, WM_NULL, 0, 0);
}

bool THookThread::Finished() const noexcept { return ::WaitForSingleObject(thread.get(), 0) == WAIT_OBJECT_0; }

DWORD WINAPI THookThread::ThreadProc(void* parameter) noexcept
{
    auto* own = static_cast<std::shared_ptr<THookThread>*>(parameter);
    try {
        (*own)->Execute();
    } catch (...) {
        Log(L"Hook.THookThread.Execute: unexpected failure");
    }
    // The hooks go with the pass that failed, too.
    (*own)->keyboardHook.reset();
    (*own)->mouseHook.reset();
    delete own;
    return 0;
}

void THookThread::ApplySettings()
{
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    // A hook that cannot be installed stays empty; the next change of the settings tries again.
    if (OverrideLeftWinClick || OverrideRightWinClick) {
        if (!keyboardHook)
            keyboardHook.reset(::SetWindowsHookExW(WH_KEYBOARD_LL, KeyboardHookProc, instance, 0));
    } else {
        keyboardHook.reset();
    }
    if (OverrideMouseClick) {
        if (!mouseHook)
            mouseHook.reset(::SetWindowsHookExW(WH_MOUSE_LL, MouseHookProc, instance, 0));
    } else {
        mouseHook.reset();
    }
}

void THookThread::Execute()
{
    NameThisThread(L"THookThread");
    // Every key and mouse event of the session waits for the hook procedures, and Windows skips (and
    // in time removes) a hook that does not answer within its limit: on a busy machine this thread,
    // which otherwise only waits, answers ahead of the programs that keep it busy.
    ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    // The queue exists from here on, before the flags are first read: a quit message posted after
    // this cannot be lost, and one posted before it failed while the flag it goes with was already set.
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    // A fresh state; this first use also sets up the thread's copy before any hook procedure runs.
    HookState = THookState{};
    while (!terminated && !Closing) {
        if (SettingsChanged.exchange(false))
            ApplySettings();
        // Windows calls the hook procedures on this thread while it serves and waits for messages.
        bool quit = false;
        while (!quit && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                quit = true;
            else
                ::DispatchMessageW(&msg);
        }
        if (quit || ::GetMessageW(&msg, nullptr, 0, 0) <= 0)
            break;
        ::DispatchMessageW(&msg);
        ::Sleep(1);
    }
    keyboardHook.reset();
    mouseHook.reset();
}

void StartHooks(HWND menuWindow) noexcept
{
    MenuWindow = menuWindow;
    if (!AnyActivationSetting() || (HookThread && !HookThread->Finished()))
        return;
    HookThread = THookThread::Create();
    if (!HookThread) {
        Log(L"Hook.StartHooks: the hook thread could not be created");
        return;
    }
    HookThread->SettingsChanged = true;
    HookThread->Start();
}

void ApplyHookSettings() noexcept
{
    // A thread that ended on its own (an error in a pass) is as good as none.
    if (HookThread && HookThread->Finished())
        HookThread.reset();
    if (!HookThread)
        StartHooks(MenuWindow);
    else if (AnyActivationSetting())
        HookThread->NotifySettingsChanged();
    else
        StopHooks();
}

void StopHooks() noexcept
{
    if (HookThread && !HookThread->Finished())
        HookThread->Terminate();
    HookThread.reset();
}

LRESULT CALLBACK KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam) noexcept
{
    if (code == HC_ACTION) {
        const auto& event = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
        if (KeyboardEvent(HookState, wParam, event, *HookSystem.load(std::memory_order_relaxed)) ==
            HookVerdict::Swallow)
            return 1;
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK MouseHookProc(int code, WPARAM wParam, LPARAM lParam) noexcept
{
    if (code == HC_ACTION) {
        const auto& event = *reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
        if (MouseEvent(wParam, event.pt, *HookSystem.load(std::memory_order_relaxed)) == HookVerdict::Swallow)
            return 1;
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

void SetHookSystem(IHookSystem* system) noexcept { HookSystem = system ? system : &RealSystem; }

} // namespace halvex
