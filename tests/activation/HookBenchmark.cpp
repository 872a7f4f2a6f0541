// Not a test: how long the keyboard hook procedure takes per event. Windows removes a low-level hook
// whose procedure is too slow, so the procedure must return at once. 10,000 synthetic events (plain
// typing, Windows-key taps, Win+E and Ctrl+Escape) go through the real procedure with the Windows-key
// settings on; the posting seam counts toggles instead of posting them. Prints the median and the
// 99th percentile per event: over all events, over the swallowed ones (which return without calling
// the next hook), and of the decision alone (the state machine without CallNextHookEx, whose cost is
// the system's: under Wine it is a round trip to the server).
//
//   tools/winbench exec build/x86_64/tests/activation/hook_benchmark.exe

#include "activation/Hook.h"
#include "app/Settings.h"

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace halvex;

namespace {

class CountingSystem final : public IHookSystem {
public:
    void PostToggle() noexcept override { ++toggles; }
    void PostToggleLater(DWORD) noexcept override { ++toggles; }
    UINT InjectKeys(const INPUT*, UINT count) noexcept override
    {
        ++injections;
        return count;
    }
    bool KeyIsDown(int) noexcept override { return false; }
    RECT VirtualScreen() noexcept override { return RECT{0, 0, 1280, 800}; }
    bool SwitchListAt(POINT, bool& found) noexcept override
    {
        found = false;
        return false;
    }

    long toggles = 0;
    long injections = 0;
};

struct Event {
    WPARAM message;
    DWORD key;
};

} // namespace

int main()
{
    OverrideLeftWinClick = true;
    OverrideRightWinClick = true;
    CountingSystem system;
    SetHookSystem(&system);

    // One round of what a user does, the replayed Windows-key press included.
    const std::vector<Event> round = {
        {WM_KEYDOWN, 'H'}, {WM_KEYUP, 'H'}, {WM_KEYDOWN, 'I'}, {WM_KEYUP, 'I'},
        {WM_KEYDOWN, VK_LWIN}, {WM_KEYUP, VK_LWIN},
        {WM_KEYDOWN, VK_LWIN}, {WM_KEYDOWN, 'E'}, {WM_KEYDOWN, VK_LWIN}, {WM_KEYUP, 'E'}, {WM_KEYUP, VK_LWIN},
        {WM_KEYDOWN, VK_LCONTROL}, {WM_KEYDOWN, VK_ESCAPE}, {WM_KEYUP, VK_ESCAPE}, {WM_KEYUP, VK_LCONTROL},
        {WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYUP, VK_MENU}, {WM_KEYDOWN, VK_RWIN}, {WM_KEYUP, VK_RWIN},
        {WM_KEYDOWN, VK_SPACE}};
    constexpr size_t Events = 10000;

    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    const auto elapsed = [&](const LARGE_INTEGER& start, const LARGE_INTEGER& end) {
        return static_cast<double>(end.QuadPart - start.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
    };
    std::vector<double> all, swallowed, decision;
    all.reserve(Events);
    swallowed.reserve(Events);
    decision.reserve(Events);
    KBDLLHOOKSTRUCT key{};
    for (size_t i = 0; i < Events; ++i) {
        const Event& e = round[i % round.size()];
        key.vkCode = e.key;
        // The counted injections never come back; spaced time stamps let each count as lost.
        key.time = static_cast<DWORD>(i * 600);
        LARGE_INTEGER start, end;
        ::QueryPerformanceCounter(&start);
        const LRESULT result = KeyboardHookProc(HC_ACTION, e.message, reinterpret_cast<LPARAM>(&key));
        ::QueryPerformanceCounter(&end);
        all.push_back(elapsed(start, end));
        if (result == 1)
            swallowed.push_back(all.back());
    }
    THookState state;
    for (size_t i = 0; i < Events; ++i) {
        const Event& e = round[i % round.size()];
        LARGE_INTEGER start, end;
        ::QueryPerformanceCounter(&start);
        key.vkCode = e.key;
        key.time = static_cast<DWORD>(i * 600);
        const HookVerdict verdict = KeyboardEvent(state, e.message, key, system);
        ::QueryPerformanceCounter(&end);
        (void)verdict;
        decision.push_back(elapsed(start, end));
    }
    SetHookSystem(nullptr);

    const auto report = [](const char* what, std::vector<double>& micros) {
        std::sort(micros.begin(), micros.end());
        const double p99 = micros[micros.size() * 99 / 100];
        std::printf("%-40s %5zu events: median %7.2f us, 99th percentile %7.2f us, max %8.2f us%s\n", what,
                    micros.size(), micros[micros.size() / 2], p99, micros.back(),
                    p99 < 5.0 ? "" : "  (over the 5 us goal)");
    };
    report("keyboard hook procedure, all events", all);
    report("keyboard hook procedure, swallowed", swallowed);
    report("decision alone (no CallNextHookEx)", decision);
    std::printf("(%ld toggles and %ld replays counted, not posted)\n", system.toggles, system.injections);
    return 0;
}
