// How long the menu window leaves a message unanswered while it scans a large Start Menu. Prints
// figures; it is not a test and passes or fails nothing.
//
//   tools/winbench exec build/x86_64/tests/responsiveness_benchmark.exe [shortcuts]
//
// The bench's Programs folder is seeded with 2,000 shortcuts (or the number given) in folders of 50,
// and the real program is started. A probe thread sends the window WM_NULL every 5 ms and times each
// answer (SendMessageTimeout), through two phases:
//   1. the delayed start: from the window's creation until All Programs holds every folder, and 10 s
//      of the paced walk over the rows that follows (it asks for the icons);
//   2. a change refresh: a shortcut is added, and the probe runs until All Programs shows it, and 3 s
//      more (the lists, the favorites, the search's Start Menu).
// The figure is the longest time the window left a message unanswered in each phase. Goal: under
// 100 ms.

#include "E2E.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace e2e;

namespace {

using Clock = std::chrono::steady_clock;

// Sends WM_NULL to the window every 5 ms on a thread of its own and keeps the slowest answer.
class Probe {
public:
    explicit Probe(HWND window) : window_(window), thread_([this] { Run(); }) {}
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;
    ~Probe()
    {
        stop_ = true;
        thread_.join();
    }
    // The slowest answer so far (ms), and the number of messages sent; both start again from here.
    std::pair<double, int> Take()
    {
        std::lock_guard lock(mutex_);
        const auto result = std::make_pair(slowest_, count_);
        slowest_ = 0;
        count_ = 0;
        return result;
    }

private:
    void Run()
    {
        while (!stop_) {
            const auto start = Clock::now();
            DWORD_PTR answer = 0;
            ::SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &answer);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            {
                std::lock_guard lock(mutex_);
                slowest_ = std::max(slowest_, ms);
                ++count_;
            }
            ::Sleep(5);
        }
    }

    HWND window_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    double slowest_ = 0;
    int count_ = 0;
    std::thread thread_;
};

size_t TopLevelRows(HWND tree)
{
    size_t rows = 0;
    for (const TreeItem& item : ReadTreeView(tree))
        if (item.depth == 0)
            ++rows;
    return rows;
}

bool Shows(HWND tree, const std::wstring& text)
{
    for (const TreeItem& item : ReadTreeView(tree))
        if (item.text == text)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    const int shortcuts = argc > 1 ? std::max(50, std::atoi(argv[1])) : 2000;
    const int folders = shortcuts / 50;
    const std::wstring programs = UserProgramsFolder();
    EmptyFolder(programs);
    EmptyFolder(CommonProgramsFolder());
    std::printf("seeding %d shortcuts in %d folders...\n", folders * 50, folders);
    for (int f = 0; f < folders; ++f)
        for (int s = 0; s < 50; ++s)
            if (!CreateShortcut(programs + L"\\Folder " + std::to_wstring(f) + L"\\Program " + std::to_wstring(s) +
                                    L".lnk",
                                L"C:\\windows\\notepad.exe")) {
                std::printf("a shortcut could not be made\n");
                return 1;
            }

    TaskbarStandIn taskbar;
    Process menu;
    HWND window = StartResident(menu, {L"/startup"}, MenuWindowIs::Created, 30s);
    if (!window) {
        std::printf("the menu window did not appear\n");
        return 1;
    }
    // The window is seen as soon as it exists; its lists come during its creation.
    HWND tree = nullptr;
    if (!WaitFor([&] { return (tree = ::FindWindowExW(window, nullptr, L"SysTreeView32", L"All Programs")) != nullptr; })) {
        std::printf("the All Programs list did not appear\n");
        return 1;
    }
    // Timed from the end of the window's creation, which the first answer marks.
    DWORD_PTR answer = 0;
    ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &answer);
    Probe probe(window);

    const auto started = Clock::now();
    if (!WaitFor([&] { return TopLevelRows(tree) == static_cast<size_t>(folders); }, 600s)) {
        std::printf("All Programs was not filled\n");
        return 1;
    }
    const double filledAfter = std::chrono::duration<double>(Clock::now() - started).count();
    const auto [scanSlowest, scanCount] = probe.Take();
    Pause(10s);
    const auto [walkSlowest, walkCount] = probe.Take();
    std::printf("observable: the longest time the menu window left WM_NULL unanswered, %d shortcuts\n",
                folders * 50);
    std::printf("  delayed start, until All Programs was filled (%.1f s after the window appeared): %.0f ms "
                "(%d messages)\n",
                filledAfter, scanSlowest, scanCount);
    std::printf("  the walk over the rows that follows, 10 s:                          %.0f ms (%d messages)\n",
                walkSlowest, walkCount);
    std::fflush(stdout);

    const auto changed = Clock::now();
    if (!CreateShortcut(programs + L"\\Newcomer.lnk", L"C:\\windows\\notepad.exe")) {
        std::printf("the new shortcut could not be made\n");
        return 1;
    }
    if (!WaitFor([&] { return Shows(tree, L"Newcomer"); }, 600s)) {
        std::printf("the refresh did not show the new shortcut\n");
        return 1;
    }
    const double refreshedAfter = std::chrono::duration<double>(Clock::now() - changed).count();
    Pause(3s);
    const auto [refreshSlowest, refreshCount] = probe.Take();

    menu.Stop();
    EmptyFolder(programs);

    std::printf("  change refresh (shown %.1f s after the change), and 3 s more:        %.0f ms (%d messages)\n",
                refreshedAfter, refreshSlowest, refreshCount);
    const double worst = std::max({scanSlowest, walkSlowest, refreshSlowest});
    std::printf("goal: every message answered within 100 ms: %s (worst %.0f ms)\n", worst < 100 ? "met" : "not met",
                worst);
    return 0;
}
