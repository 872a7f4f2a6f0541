// The hook procedures' decisions, driven through a small model of the system's input stream: typed
// events are queued, each goes through the keyboard procedure, events the procedure injects are queued
// behind whatever is already there, and what passes is what Windows sees, in order. The key state
// the procedure asks for is the model's, updated by the events that passed (a swallowed event never
// reaches it), as the system's is. Each case says what Windows must see and how often the menu toggles.

#include "activation/Hook.h"
#include "activation/HookLogic.h"
#include "app/Settings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <new>
#include <sstream>
#include <string>
#include <vector>

using namespace halvex;

// Every allocation of the test program is counted, so that a test can show that the hook procedures
// make none. The replacements pair malloc with free; the compiler, seeing free where it inlined a
// delete of memory from operator new, would take that for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<long> Allocations{0};
}

void* operator new(std::size_t size)
{
    ++Allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// A key event as Windows sees it (or as it is typed): press or release of a virtual key. "Gone" is a
// release the hooks never see (made on the secure desktop): it changes only the key state.
struct Key {
    enum Kind { Press, Release, SysPress, SysRelease, Gone } kind;
    DWORD vk;
};
Key D(DWORD vk) { return {Key::Press, vk}; }
Key U(DWORD vk) { return {Key::Release, vk}; }
Key SD(DWORD vk) { return {Key::SysPress, vk}; }
Key SU(DWORD vk) { return {Key::SysRelease, vk}; }
Key Gone(DWORD vk) { return {Key::Gone, vk}; }

bool IsDown(Key::Kind kind) { return kind == Key::Press || kind == Key::SysPress; }

std::string Describe(const std::vector<Key>& keys)
{
    std::ostringstream out;
    for (const Key& k : keys)
        out << (IsDown(k.kind) ? " down " : " up ") << k.vk;
    return out.str();
}

// The system of the model: key state, toggles and the injections the procedure asks for.
class ModelSystem final : public IHookSystem {
public:
    void PostToggle() noexcept override { ++toggles; }
    void PostToggleLater(DWORD milliseconds) noexcept override { delayed.push_back(milliseconds); }
    UINT InjectKeys(const INPUT* inputs, UINT count) noexcept override
    {
        if (refuse)
            return 0;
        for (UINT i = 0; i < count; ++i)
            injected.push_back(inputs[i]);
        return count;
    }
    bool KeyIsDown(int vk) noexcept override
    {
        if (vk == VK_SHIFT)
            return down[VK_SHIFT] || down[VK_LSHIFT] || down[VK_RSHIFT];
        return down[vk & 0xFF];
    }
    RECT VirtualScreen() noexcept override { return screen; }
    bool SwitchListAt(POINT, bool& found) noexcept override
    {
        found = windowUnder != nullptr;
        return found && std::wstring(windowUnder) == L"ImmersiveSwitchList";
    }

    bool down[256] = {};
    bool refuse = false;
    int toggles = 0;
    std::vector<DWORD> delayed;
    std::vector<INPUT> injected;
    RECT screen{0, 0, 1280, 800};
    const wchar_t* windowUnder = L"Shell_TrayWnd";
};

struct Settings {
    bool left = false;
    bool right = false;
};

class SettingsScope {
public:
    explicit SettingsScope(Settings s)
    {
        OverrideLeftWinClick = s.left;
        OverrideRightWinClick = s.right;
    }
    ~SettingsScope()
    {
        OverrideLeftWinClick = false;
        OverrideRightWinClick = false;
    }
};

// How the typed events reach the procedure.
enum class Arrival {
    Typed,  // one at a time: each is queued only after everything before it was handled
    Burst,  // all queued at once, as a program injecting a key combination does
    Lost,   // typed 200 ms apart, and whatever the procedure injects vanishes (another hook took it)
};

struct Outcome {
    std::vector<Key> seen;
    int toggles = 0;
};

Outcome Drive(const std::vector<Key>& typed, Arrival arrival, bool refuse = false)
{
    ModelSystem system;
    system.refuse = refuse;
    THookState state;
    Outcome run;
    struct Queued {
        Key key;
        DWORD time;
        bool ours;
    };
    std::deque<Queued> queue;
    DWORD now = 1000;
    const auto handle = [&](const Queued& q) {
        if (q.key.kind == Key::Gone) {
            system.down[q.key.vk] = false;
            return;
        }
        const WPARAM message = q.key.kind == Key::Press        ? WM_KEYDOWN
                               : q.key.kind == Key::Release    ? WM_KEYUP
                               : q.key.kind == Key::SysPress   ? WM_SYSKEYDOWN
                                                               : WM_SYSKEYUP;
        KBDLLHOOKSTRUCT event{};
        event.vkCode = q.key.vk;
        event.time = q.time;
        if (q.ours) {
            event.flags = LLKHF_INJECTED;
            event.dwExtraInfo = ReplayMarker;
        }
        system.injected.clear();
        if (KeyboardEvent(state, message, event, system) == HookVerdict::Pass) {
            run.seen.push_back(q.key);
            system.down[q.key.vk] = IsDown(q.key.kind);
        }
        for (const INPUT& input : system.injected) {
            EXPECT_EQ(input.ki.dwExtraInfo, ReplayMarker);
            const bool up = (input.ki.dwFlags & KEYEVENTF_KEYUP) != 0;
            if (arrival != Arrival::Lost)
                queue.push_back({{up ? Key::Release : Key::Press, input.ki.wVk}, q.time, true});
        }
    };
    if (arrival == Arrival::Burst) {
        for (const Key& k : typed)
            queue.push_back({k, now, false});
    }
    for (size_t i = 0; i < typed.size() || !queue.empty();) {
        if (queue.empty() && arrival != Arrival::Burst) {
            queue.push_back({typed[i++], now, false});
            now += arrival == Arrival::Lost ? 200 : 10;
        }
        const Queued next = queue.front();
        queue.pop_front();
        handle(next);
        if (arrival == Arrival::Burst && queue.empty())
            break;
    }
    run.toggles = system.toggles;
    return run;
}

bool SameKeys(const std::vector<Key>& a, const std::vector<Key>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].vk != b[i].vk || IsDown(a[i].kind) != IsDown(b[i].kind))
            return false;
    return true;
}

struct KeyCase {
    const char* name;
    Settings settings;
    Arrival arrival;
    std::vector<Key> typed;
    std::vector<Key> seen;  // what Windows gets, in order
    int toggles;
    bool refuse = false;
};

} // namespace

TEST(KeyboardHook, WindowsSeesEveryKeyInTheOrderTypedAndTheMenuTogglesOnlyForItsGestures)
{
    const DWORD LWin = VK_LWIN, RWin = VK_RWIN, Esc = VK_ESCAPE, LCtrl = VK_LCONTROL, RCtrl = VK_RCONTROL;
    const auto Typed = Arrival::Typed;
    const KeyCase cases[] = {
        {"left tap, left on", {true, false}, Typed, {D(LWin), U(LWin)}, {}, 1},
        {"left tap, only right on", {false, true}, Typed, {D(LWin), U(LWin)}, {D(LWin), U(LWin)}, 0},
        {"right tap, right on", {false, true}, Typed, {D(RWin), U(RWin)}, {}, 1},
        {"right tap, only left on", {true, false}, Typed, {D(RWin), U(RWin)}, {D(RWin), U(RWin)}, 0},
        {"a held Windows key repeats", {true, false}, Typed, {D(LWin), D(LWin), D(LWin), U(LWin)}, {}, 1},
        {"two taps", {true, true}, Typed, {D(LWin), U(LWin), D(RWin), U(RWin)}, {}, 2},
        {"a release without a swallowed press", {true, false}, Typed, {U(LWin)}, {U(LWin)}, 0},

        // A combination: the Windows key's press reaches Windows before the other key's, whenever the
        // replay lands.
        {"Win+E", {true, false}, Typed, {D(LWin), D('E'), U('E'), U(LWin)}, {D(LWin), D('E'), U('E'), U(LWin)}, 0},
        {"Win+E in one burst", {true, false}, Arrival::Burst, {D(LWin), D('E'), U('E'), U(LWin)},
         {D(LWin), D('E'), U('E'), U(LWin)}, 0},
        {"right Win+F1 in one burst, as the menu's Help and Support sends it", {false, true}, Arrival::Burst,
         {D(RWin), D(VK_F1), U(VK_F1), U(RWin)}, {D(RWin), D(VK_F1), U(VK_F1), U(RWin)}, 0},
        {"Win+E+R", {true, false}, Typed, {D(LWin), D('E'), D('R'), U('R'), U('E'), U(LWin)},
         {D(LWin), D('E'), D('R'), U('R'), U('E'), U(LWin)}, 0},
        {"a tap after Win+E toggles again", {true, false}, Typed,
         {D(LWin), D('E'), U('E'), U(LWin), D(LWin), U(LWin)}, {D(LWin), D('E'), U('E'), U(LWin)}, 1},
        {"a key before the Windows key is no combination", {true, false}, Typed, {D('E'), D(LWin), U('E'), U(LWin)},
         {D('E'), U('E')}, 1},
        {"the system refuses the replay: the key goes on alone", {true, false}, Typed,
         {D(LWin), D('E'), U('E'), U(LWin)}, {D('E'), U('E'), U(LWin)}, 0, true},

        // Alt: the Windows key's events come as system keys; its release must not leave it held.
        {"Alt pressed while the Windows key is held", {true, false}, Typed,
         {D(LWin), SD(VK_LMENU), SU(LWin), U(VK_LMENU), D('X'), U('X')},
         {D(LWin), D(VK_LMENU), U(LWin), U(VK_LMENU), D('X'), U('X')}, 0},
        {"a Windows-key tap while Alt is held", {true, false}, Typed,
         {SD(VK_LMENU), SD(LWin), SU(LWin), U(VK_LMENU)}, {D(VK_LMENU), U(VK_LMENU)}, 1},

        // Ctrl+Escape.
        {"Ctrl+Escape", {true, false}, Typed, {D(LCtrl), D(Esc), U(Esc), U(LCtrl)}, {D(LCtrl), U(Esc), U(LCtrl)}, 1},
        {"right Ctrl+Escape", {false, true}, Typed, {D(RCtrl), D(Esc), U(Esc), U(RCtrl)},
         {D(RCtrl), U(Esc), U(RCtrl)}, 1},
        {"Escape, then Ctrl", {true, false}, Typed, {D(Esc), D(LCtrl), U(LCtrl), U(Esc)}, {D(Esc), U(LCtrl), U(Esc)}, 1},
        {"a held Escape repeats: one toggle, no Escape for the application", {true, false}, Typed,
         {D(LCtrl), D(Esc), D(Esc), D(Esc), U(Esc), U(LCtrl)}, {D(LCtrl), U(Esc), U(LCtrl)}, 1},
        {"Escape pressed twice while Ctrl is held", {true, false}, Typed,
         {D(LCtrl), D(Esc), U(Esc), D(Esc), U(Esc), U(LCtrl)}, {D(LCtrl), U(Esc), U(Esc), U(LCtrl)}, 2},
        {"Ctrl let go before Escape", {true, false}, Typed, {D(LCtrl), U(LCtrl), D(Esc), U(Esc)},
         {D(LCtrl), U(LCtrl), D(Esc), U(Esc)}, 0},
        {"Ctrl let go where the hook cannot see it (the secure desktop)", {true, false}, Typed,
         {D(LCtrl), Gone(LCtrl), D(Esc), U(Esc), D(Esc), U(Esc)}, {D(LCtrl), D(Esc), U(Esc), D(Esc), U(Esc)}, 0},
        {"Ctrl+Shift+Escape belongs to the system", {true, false}, Typed,
         {D(LCtrl), D(VK_LSHIFT), D(Esc), U(Esc), U(VK_LSHIFT), U(LCtrl)},
         {D(LCtrl), D(VK_LSHIFT), D(Esc), U(Esc), U(VK_LSHIFT), U(LCtrl)}, 0},
        {"the generic Control key is not watched", {true, false}, Typed,
         {D(VK_CONTROL), D(Esc), U(Esc), U(VK_CONTROL)}, {D(VK_CONTROL), D(Esc), U(Esc), U(VK_CONTROL)}, 0},
        {"Ctrl+Escape in a Windows-key combination", {true, false}, Typed,
         {D(LWin), D(LCtrl), D(Esc), U(Esc), U(LCtrl), U(LWin)}, {D(LWin), D(LCtrl), U(Esc), U(LCtrl), U(LWin)}, 1},

        // Injected keys that never come back hold later keys back only for a while.
        {"a lost replay", {true, false}, Arrival::Lost, {D(LWin), D('E'), U('E'), U(LWin), D('X'), U('X'), D('Y')},
         {D('X'), U('X'), D('Y')}, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsScope settings(c.settings);
        const Outcome run = Drive(c.typed, c.arrival, c.refuse);
        EXPECT_TRUE(SameKeys(run.seen, c.seen)) << "seen:" << Describe(run.seen) << "\nexpected:" << Describe(c.seen);
        EXPECT_EQ(run.toggles, c.toggles);
    }
}

TEST(KeyboardHook, ASettingSwitchedOffTakesEffectAtTheNextEvent)
{
    ModelSystem system;
    THookState state;
    SettingsScope settings({true, false});
    KBDLLHOOKSTRUCT win{};
    win.vkCode = VK_LWIN;
    EXPECT_EQ(KeyboardEvent(state, WM_KEYDOWN, win, system), HookVerdict::Swallow);
    OverrideLeftWinClick = false;
    // The release is no longer a watched key's: it passes, and Windows sees a release without a press.
    EXPECT_EQ(KeyboardEvent(state, WM_KEYUP, win, system), HookVerdict::Pass);
    EXPECT_EQ(system.toggles, 0);
}

namespace {

// A system for the real procedures that records into fixed storage, so that it allocates nothing.
class CountingSystem final : public IHookSystem {
public:
    void PostToggle() noexcept override { ++toggles; }
    void PostToggleLater(DWORD) noexcept override { ++delayed; }
    UINT InjectKeys(const INPUT*, UINT count) noexcept override
    {
        injected += count;
        return count;
    }
    bool KeyIsDown(int) noexcept override { return false; }
    RECT VirtualScreen() noexcept override { return RECT{0, 0, 1280, 800}; }
    bool SwitchListAt(POINT point, bool& found) noexcept override
    {
        found = true;
        return point.x == 10;  // the switcher tile at x 10
    }
    long toggles = 0;
    long delayed = 0;
    long injected = 0;
};

DWORD CALLBACK PressTheLeftWindowsKey(void*) noexcept
{
    KBDLLHOOKSTRUCT key{};
    key.vkCode = VK_LWIN;
    return static_cast<DWORD>(KeyboardHookProc(HC_ACTION, WM_KEYDOWN, reinterpret_cast<LPARAM>(&key)));
}

} // namespace

TEST(HookProcedures, SwallowWithOneLookOnlyAtActionCallsAndNeitherAllocateNorWait)
{
    SettingsScope settings({true, true});
    OverrideMouseClick = true;
    CountingSystem system;
    SetHookSystem(&system);
    struct Event {
        bool mouse;
        int code;
        WPARAM message;
        DWORD key;
        POINT at;
        LRESULT result;
    };
    const Event events[] = {
        {false, HC_ACTION + 3, WM_KEYDOWN, VK_LWIN, {}, 0},  // HC_NOREMOVE: not examined
        {false, HC_ACTION, WM_KEYDOWN, VK_LWIN, {}, 1},
        {false, HC_ACTION, WM_KEYUP, VK_LWIN, {}, 1},
        {false, HC_ACTION, WM_KEYDOWN, VK_RWIN, {}, 1},
        {false, HC_ACTION, WM_KEYDOWN, 'E', {}, 1},  // goes in again behind the replayed Windows key
        {false, HC_ACTION, WM_KEYUP, 'E', {}, 1},    // behind them too
        {false, HC_ACTION, WM_SYSKEYDOWN, VK_LMENU, {}, 1},
        {true, HC_ACTION, WM_LBUTTONUP, 0, {0, 799}, 1},
        {true, HC_ACTION, WM_LBUTTONUP, 0, {10, 789}, 1},
        {true, HC_ACTION, WM_LBUTTONDOWN, 0, {0, 799}, 0},
        {true, HC_ACTION, WM_LBUTTONUP, 0, {600, 400}, 0},
    };
    // The thread's hook state exists before counting starts, as the hook thread sets it up first.
    KBDLLHOOKSTRUCT warm{};
    warm.vkCode = 'Q';
    (void)KeyboardHookProc(HC_ACTION, WM_KEYUP, reinterpret_cast<LPARAM>(&warm));
    const long before = Allocations.load();
    for (const Event& e : events) {
        KBDLLHOOKSTRUCT key{};
        key.vkCode = e.key;
        MSLLHOOKSTRUCT mouse{};
        mouse.pt = e.at;
        const LRESULT result = e.mouse ? MouseHookProc(e.code, e.message, reinterpret_cast<LPARAM>(&mouse))
                                       : KeyboardHookProc(e.code, e.message, reinterpret_cast<LPARAM>(&key));
        EXPECT_EQ(result, e.result) << "message " << e.message << " key " << e.key << " at " << e.at.x;
    }
    EXPECT_EQ(Allocations.load() - before, 0) << "the hook procedures allocated";
    EXPECT_EQ(system.toggles, 2);   // the left tap and the corner pixel
    EXPECT_EQ(system.delayed, 1);   // the switcher: later, by a timer, never by waiting
    EXPECT_EQ(system.injected, 4);  // the right Windows key with E, then E's release and Alt behind them

    // The injected events come back marked as ours and pass untouched, emptying the queue.
    for (const auto& [message, vk] : {std::pair<WPARAM, DWORD>{WM_KEYDOWN, VK_RWIN}, {WM_KEYDOWN, 'E'},
                                       {WM_KEYUP, 'E'}, {WM_SYSKEYDOWN, VK_LMENU}}) {
        KBDLLHOOKSTRUCT key{};
        key.vkCode = vk;
        key.flags = LLKHF_INJECTED;
        key.dwExtraInfo = ReplayMarker;
        EXPECT_EQ(KeyboardHookProc(HC_ACTION, message, reinterpret_cast<LPARAM>(&key)), 0);
    }
    KBDLLHOOKSTRUCT up{};
    up.vkCode = VK_LMENU;
    EXPECT_EQ(KeyboardHookProc(HC_ACTION, WM_KEYUP, reinterpret_cast<LPARAM>(&up)), 0) << "a key was held back";
    EXPECT_EQ(system.injected, 4);
    SetHookSystem(nullptr);
    OverrideMouseClick = false;
}

TEST(HookProcedures, EachThreadKeepsItsOwnKeyState)
{
    SettingsScope settings({true, false});
    CountingSystem system;
    SetHookSystem(&system);
    // Another thread (an old hook thread still ending) sees a Windows-key press and holds it.
    HANDLE other = ::CreateThread(nullptr, 0, PressTheLeftWindowsKey, nullptr, 0, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(::WaitForSingleObject(other, 10000), WAIT_OBJECT_0);
    DWORD swallowed = 0;
    ::GetExitCodeThread(other, &swallowed);
    ::CloseHandle(other);
    EXPECT_EQ(swallowed, 1u);
    // The release reaching this thread's procedure is not that press's: it passes and toggles nothing.
    KBDLLHOOKSTRUCT key{};
    key.vkCode = VK_LWIN;
    EXPECT_EQ(KeyboardHookProc(HC_ACTION, WM_KEYUP, reinterpret_cast<LPARAM>(&key)), 0);
    EXPECT_EQ(system.toggles, 0);
    SetHookSystem(nullptr);
}

TEST(MouseHook, DecidesEachRelease)
{
    struct Case {
        const char* name;
        RECT screen;
        WPARAM message;
        POINT at;
        const wchar_t* windowUnder;
        int toggles;
        int delayed;
    };
    const RECT one{0, 0, 1280, 800};
    // A second monitor to the left of the primary one: the corner is the virtual screen's.
    const RECT two{-1280, 0, 1280, 800};
    const Case cases[] = {
        {"the corner pixel", one, WM_LBUTTONUP, {0, 799}, L"Shell_TrayWnd", 1, 0},
        {"two pixels in", one, WM_LBUTTONUP, {2, 798}, L"Shell_TrayWnd", 1, 0},
        {"three pixels right", one, WM_LBUTTONUP, {3, 799}, L"Shell_TrayWnd", 0, 0},
        {"three pixels up", one, WM_LBUTTONUP, {0, 797}, L"Shell_TrayWnd", 0, 0},
        {"ten pixels away", one, WM_LBUTTONUP, {10, 789}, L"Shell_TrayWnd", 0, 0},
        {"ten pixels away over the switcher", one, WM_LBUTTONUP, {10, 789}, L"ImmersiveSwitchList", 0, 1},
        {"the square's last column over the switcher", one, WM_LBUTTONUP, {49, 751}, L"ImmersiveSwitchList", 0, 1},
        {"right of the square over the switcher", one, WM_LBUTTONUP, {50, 751}, L"ImmersiveSwitchList", 0, 0},
        {"above the square over the switcher", one, WM_LBUTTONUP, {10, 750}, L"ImmersiveSwitchList", 0, 0},
        {"no window under the corner", one, WM_LBUTTONUP, {0, 799}, nullptr, 0, 0},
        {"a press", one, WM_LBUTTONDOWN, {0, 799}, L"Shell_TrayWnd", 0, 0},
        {"a right release", one, WM_RBUTTONUP, {0, 799}, L"Shell_TrayWnd", 0, 0},
        {"the virtual screen's corner", two, WM_LBUTTONUP, {-1280, 799}, L"Shell_TrayWnd", 1, 0},
        {"the primary screen's corner", two, WM_LBUTTONUP, {0, 799}, L"Shell_TrayWnd", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelSystem system;
        system.screen = c.screen;
        system.windowUnder = c.windowUnder;
        const bool acts = c.toggles + c.delayed > 0;
        EXPECT_EQ(MouseEvent(c.message, c.at, system), acts ? HookVerdict::Swallow : HookVerdict::Pass);
        EXPECT_EQ(system.toggles, c.toggles);
        EXPECT_EQ(system.delayed, c.delayed ? std::vector<DWORD>{100} : std::vector<DWORD>{});
    }
}

// The switcher is recognised by a real window's class name, read into a buffer too short for
// anything past "ImmersiveSwitchList".
TEST(SwitchList, IsRecognisedByTheFirstNineteenCharactersOfTheClassName)
{
    struct Case {
        const wchar_t* className;
        bool recognised;
    };
    const Case cases[] = {
        {L"ImmersiveSwitchList", true},
        {L"ImmersiveSwitchListTiles", true},  // cut to its first 19 characters
        {L"ImmersiveSwitchLis", false},
        {L"ImmersiveSwitch", false},
        {L"immersiveswitchlist", false},
        {L"Shell_TrayWnd", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.className)));
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = ::DefWindowProcW;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = c.className;
        ASSERT_NE(::RegisterClassW(&windowClass), 0);
        HWND window = ::CreateWindowExW(0, c.className, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                        windowClass.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(IsSwitchListWindow(window), c.recognised);
        ::DestroyWindow(window);
        ::UnregisterClassW(c.className, windowClass.hInstance);
    }
}
