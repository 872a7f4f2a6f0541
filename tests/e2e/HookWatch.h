#pragma once

// What the menu's input hooks do, seen from outside: a low-level keyboard and mouse hook of the test
// itself, the menu's hook thread counted by its name, and a way to know that the menu has handled
// every message posted to it so far.

#include "E2E.h"


#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace e2e {

// A key that nothing here acts on: its release, seen by the test's hook, tells that every event sent
// before it has been through the menu's hooks (which Windows calls first).
inline constexpr WORD MarkerKey = VK_F24;

struct SeenEvent {
    bool key = true;          // a key; otherwise a mouse event
    WPARAM message = 0;       // WM_KEYDOWN, WM_KEYUP, ..., WM_LBUTTONUP
    DWORD virtualKey = 0;
    POINT point{};
    bool operator==(const SeenEvent& other) const
    {
        return key == other.key && message == other.message && virtualKey == other.virtualKey;
    }
};

inline SeenEvent Down(DWORD vk) { return {true, WM_KEYDOWN, vk, {}}; }
inline SeenEvent Up(DWORD vk) { return {true, WM_KEYUP, vk, {}}; }
inline SeenEvent Release() { return {false, WM_LBUTTONUP, 0, {}}; }

inline std::string Describe(const std::vector<SeenEvent>& events)
{
    std::string text;
    for (const SeenEvent& e : events) {
        char item[48];
        if (e.key)
            std::snprintf(item, sizeof(item), "%s %lu, ", e.message == WM_KEYDOWN ? "down" : "up",
                          static_cast<unsigned long>(e.virtualKey));
        else
            std::snprintf(item, sizeof(item), "mouse %u at %ld,%ld, ", static_cast<unsigned>(e.message), e.point.x,
                          e.point.y);
        text += item;
    }
    return text;
}

// The test's own low-level hooks on a thread of their own. Installed before the menu starts, they are
// older than the menu's and are called after them: an event that the menu swallows never gets here.
class OlderHook {
public:
    OlderHook()
    {
        instance_ = this;
        thread_ = std::thread([this] { Run(); });
        // A condition over state kept under the mutex, not std::atomic<bool>::wait: this standard
        // library's atomic wait (on a target without a native wait) can block after the notification
        // has already passed, and the fixture then never finishes its construction.
        NoteStep("the test's hook thread starts");
        std::unique_lock lock(mutex_);
        started_.wait(lock, [this] { return ready_; });
    }
    OlderHook(const OlderHook&) = delete;
    OlderHook& operator=(const OlderHook&) = delete;
    ~OlderHook()
    {
        NoteStep("the test's hook thread ends");
        ::PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
        instance_ = nullptr;
    }
    bool installed() const { return installed_; }

    // Sends the marker key and waits until it has come through; returns the events seen before it
    // (key events, and left-button releases) and forgets them. Nothing when the marker never came.
    // Wine drops an input event that a low-level hook's thread has not taken within two seconds (a
    // fixed limit there), as a machine busy enough can make it: a marker that does not come is
    // pressed once more, and the step is reported. Every event before it is still judged.
    std::optional<std::vector<SeenEvent>> TakeUntilMarker(Duration deadline = DefaultDeadline)
    {
        for (int press = 0; press < 2; ++press) {
            if (press > 0)
                std::fprintf(stderr, "note: the marker key did not come through; it is pressed once more\n");
            if (auto seen = PressMarkerAndTake(deadline))
                return seen;
        }
        // For the failure to say whether the test's hook was still being called at all.
        std::fprintf(stderr, "note: the test's hook was called %ld times in all, the last %llu ms ago\n",
                     calls_.load(), static_cast<unsigned long long>(::GetTickCount64() - lastCall_.load()));
        return std::nullopt;
    }

private:
    std::optional<std::vector<SeenEvent>> PressMarkerAndTake(Duration deadline)
    {
        PressKey(MarkerKey);
        std::vector<SeenEvent> seen;
        const bool arrived = WaitFor(
            [&] {
                std::lock_guard lock(mutex_);
                auto marker = std::find(events_.begin(), events_.end(), Up(MarkerKey));
                if (marker == events_.end())
                    return false;
                for (auto it = events_.begin(); it != marker; ++it) {
                    if (!(it->key && it->virtualKey == MarkerKey))
                        seen.push_back(*it);
                }
                events_.erase(events_.begin(), marker + 1);
                return true;
            },
            deadline);
        if (!arrived)
            return std::nullopt;
        return seen;
    }

    void Run()
    {
        threadId_ = ::GetCurrentThreadId();
        // The thread does nothing but answer the hooks: it answers them first on a busy machine.
        ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        HINSTANCE module = ::GetModuleHandleW(nullptr);
        HHOOK keyboard = ::SetWindowsHookExW(WH_KEYBOARD_LL, KeyboardProc, module, 0);
        HHOOK mouse = ::SetWindowsHookExW(WH_MOUSE_LL, MouseProc, module, 0);
        {
            std::lock_guard lock(mutex_);
            installed_ = keyboard && mouse;
            ready_ = true;
        }
        started_.notify_all();
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0)
            ::DispatchMessageW(&msg);
        ::UnhookWindowsHookEx(keyboard);
        ::UnhookWindowsHookEx(mouse);
    }
    void Record(const SeenEvent& event)
    {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
    }
    void Called() noexcept
    {
        ++calls_;
        lastCall_ = ::GetTickCount64();
    }
    static LRESULT CALLBACK KeyboardProc(int code, WPARAM wParam, LPARAM lParam) noexcept
    {
        if (instance_)
            instance_->Called();
        if (code == HC_ACTION && instance_) {
            const auto& k = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
            instance_->Record({true, wParam, k.vkCode, {}});
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static LRESULT CALLBACK MouseProc(int code, WPARAM wParam, LPARAM lParam) noexcept
    {
        if (instance_)
            instance_->Called();
        if (code == HC_ACTION && instance_ && wParam == WM_LBUTTONUP) {
            const auto& m = *reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
            instance_->Record({false, wParam, 0, m.pt});
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline OlderHook* instance_ = nullptr;
    std::thread thread_;
    DWORD threadId_ = 0;
    std::mutex mutex_;
    std::condition_variable started_;
    bool ready_ = false;
    bool installed_ = false;
    std::vector<SeenEvent> events_;
    std::atomic<long> calls_{0};
    std::atomic<unsigned long long> lastCall_{0};
};

// How many threads of the process are named "THookThread" (the menu names its hook thread so).
inline int HookThreads(DWORD processId)
{
    const auto threads = ThreadsNamed(processId, L"THookThread");
    return threads ? static_cast<int>(threads->size()) : -1;
}

// Waits until the menu has handled every message posted to it before this call: a pin request
// posted now is handled after them, and its favorite shows in the registry. The probe is a file of
// its own, since the menu pins only an existing file; its favorite is the test's to remove (the
// settings key goes at the end of each test).
inline bool MenuHandledItsQueue(HWND menu)
{
    static int probes = 0;
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + L"queue probe " + std::to_wstring(++probes) + L".exe";
    WriteTextFile(path, "");
    const ATOM atom = ::GlobalAddAtomW(path.c_str());
    if (!atom || !::PostMessageW(menu, WM_PIN_PATH, atom, Marker))
        return false;
    const RegistryKey favorites = HalvexSettingsKey().SubKey(L"Favorite");
    const std::wstring name = KeyName(Lower(path));
    const bool handled = WaitFor([&] {
        const auto keys = favorites.SubKeys();
        return std::find(keys.begin(), keys.end(), name) != keys.end();
    });
    ::DeleteFileW(path.c_str());
    return handled;
}

// A left-button release at exactly this screen point. The position is given in SendInput's 0..65535
// units rounded up, so that the system's conversion back to pixels (which drops the fraction) lands
// on the pixel itself and not one before it. (SetCursorPos is no way: under Wine the pointer's warp
// comes back later as a move and undoes the moves sent after it.)
inline void ReleaseLeftButtonAt(POINT at)
{
    const long long width = ::GetSystemMetrics(SM_CXSCREEN);
    const long long height = ::GetSystemMetrics(SM_CYSCREEN);
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = static_cast<LONG>((at.x * 65536LL + width - 1) / width);
    input.mi.dy = static_cast<LONG>((at.y * 65536LL + height - 1) / height);
    input.mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    ::SendInput(1, &input, sizeof(INPUT));
}

// A window of the test in front, to receive the keys that the menu lets pass. Ctrl+Escape that
// passes reaches its default window procedure as a request for the task list, which would start a
// task manager process that outlives the test (and holds the test runner's output open): the window
// ignores the request.
class FrontWindow {
public:
    FrontWindow()
    {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = Proc;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
        windowClass.lpszClassName = L"HalvexHookTestFront";
        ::RegisterClassW(&windowClass);
        const int width = ::GetSystemMetrics(SM_CXSCREEN);
        window_ = ::CreateWindowExW(0, L"HalvexHookTestFront", L"In front", WS_OVERLAPPEDWINDOW, width - 320, 60, 300,
                                    200, nullptr, nullptr, windowClass.hInstance, nullptr);
    }
    FrontWindow(const FrontWindow&) = delete;
    FrontWindow& operator=(const FrontWindow&) = delete;
    ~FrontWindow()
    {
        NoteStep("the test's front window is destroyed");
        ::DestroyWindow(window_);
    }
    HWND handle() const noexcept { return window_; }
    void Activate()
    {
        ::ShowWindow(window_, SW_SHOW);
        ::SetForegroundWindow(window_);
        PumpMessages();
    }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
    {
        if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_TASKLIST)
            return 0;
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    HWND window_ = nullptr;
};

// What the foreground watch may have seen, for a failure's message.
inline std::string WhyShown(HWND menu)
{
    POINT cursor{};
    ::GetCursorPos(&cursor);
    HWND foreground = ::GetForegroundWindow();
    DWORD process = 0;
    ::GetWindowThreadProcessId(foreground, &process);
    const RECT r = RectOf(menu);
    const std::wstring cls = ClassNameOf(foreground);
    char text[300];
    std::snprintf(text, sizeof(text),
                  "pointer %ld,%ld (buttons %d %d); foreground %s of process %lu; menu at %ld,%ld-%ld,%ld", cursor.x,
                  cursor.y, ::GetAsyncKeyState(VK_LBUTTON) < 0, ::GetAsyncKeyState(VK_RBUTTON) < 0,
                  std::string(cls.begin(), cls.end()).c_str(), static_cast<unsigned long>(process), r.left, r.top,
                  r.right, r.bottom);
    return text;
}

// The menu hidden, its foreground watch done with it, and a window of the test in front that gets
// the keys that pass. The menu may still be on its way in front (a show that has made it visible but
// not yet active), so the test window takes the foreground again whenever it has lost it.
//
// Hidden for good is the state the watch leaves behind when it ends: the window minimised out of
// sight (visible and iconic), not merely off the screen. A hide by a toggle leaves the watch running,
// and the watch brings the menu back through the minimised state when it finds the pointer on it
// (which a stale report of an earlier move can put back there), so neither a hidden window nor a
// minimised one at a single look is enough: the state must still hold once the menu has answered a
// message sent after the look, which no bring-back can span.
inline bool HiddenForGood(HWND menu)
{
    const auto minimisedOutOfSight = [menu] { return ::IsWindowVisible(menu) && ::IsIconic(menu); };
    return minimisedOutOfSight() && Answers(menu) && minimisedOutOfSight();
}

inline void SettleHidden(HWND menu, FrontWindow& front)
{
    const POINT away = AwayFromTheMenu();
    MoveMouse(away.x, away.y);
    front.Activate();
    // The pointer must be off the menu (or the watch keeps the menu open) and the test's window in
    // front; a late report of an earlier place can put the pointer back, and the menu on its way to
    // the front can take the foreground. Each is put right again, a bounded number of times, and the
    // count is reported: a menu that keeps taking the foreground back is a failure, not something to
    // outlast.
    constexpr int MaxAttempts = 40;
    int attempts = 0;
    const bool hidden = WaitFor(
        [&] {
            if (HiddenForGood(menu))
                return true;
            if (attempts >= MaxAttempts)
                return false;
            POINT cursor{};
            if (::GetCursorPos(&cursor) && (cursor.x != away.x || cursor.y != away.y)) {
                MoveMouse(away.x, away.y);
                ++attempts;
            }
            if (::GetForegroundWindow() != front.handle()) {
                front.Activate();
                ++attempts;
            }
            return false;
        },
        15s, 100ms);
    if (attempts > 0)
        std::fprintf(stderr, "note: settling the menu hidden took %d more moves or activations\n", attempts);
    ASSERT_TRUE(hidden) << "the menu did not hide (" << attempts << " moves or activations); " << WhyShown(menu);
}

} // namespace e2e
