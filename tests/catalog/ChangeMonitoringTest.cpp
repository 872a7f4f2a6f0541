// The change monitor over scratch folders of its own: real files and folders, real watcher threads,
// and the test thread as the UI thread, serving the monitor's window while it waits.

#include "CatalogTesting.h"
#include "E2E.h"

#include "catalog/ChangeMonitoring.h"
#include "platform/Closing.h"
#include "platform/Handles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace halvex;
using namespace catalog_testing;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;
using e2e::Duration;

// The delay the program uses is five seconds; the tests wait less.
constexpr Duration ShortDelay = 300ms;
// A window timer counts in ticks of the system clock, which may end it this much before the same
// time measured with the steady clock.
constexpr Duration TimerSlack = 16ms;

Duration Since(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration_cast<Duration>(end - start);
}

class ChangeMonitoringTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        monitor.reset();
        Closing = false;
    }

    // Watches the folders, recording the moment of each refresh, and starts the watchers.
    void Watch(const std::vector<std::wstring>& paths, Duration delay = ShortDelay)
    {
        monitor = std::make_unique<TChangeMonitoring>(static_cast<UINT>(delay.count()));
        monitor->OnChange = [this] { refreshes.push_back(Clock::now()); };
        for (const auto& path : paths)
            monitor->AddWatch(TChangeMonitoring::FolderWatch, path);
        monitor->StartWatching();
    }

    std::vector<unsigned> ArmCounts() const
    {
        std::vector<unsigned> counts;
        for (const auto& watcher : monitor->Watchers)
            counts.push_back(watcher->WatchesArmed);
        return counts;
    }

    // Waits until every watcher still running has a directory read outstanding that it armed after the
    // counts were taken: only then is a change certain to be seen.
    [[nodiscard]] bool WaitRearmed(const std::vector<unsigned>& before) const
    {
        return e2e::WaitFor([&] {
            for (size_t i = 0; i < monitor->Watchers.size(); ++i) {
                const auto& watcher = *monitor->Watchers[i];
                if (!watcher.Finished() && (watcher.WatchesArmed <= before[i] || !watcher.Armed))
                    return false;
            }
            return true;
        });
    }
    [[nodiscard]] bool WaitArmed() const { return WaitRearmed(std::vector<unsigned>(monitor->Watchers.size(), 0)); }

    // The watchers' threads, held open, so that a test can see whether they have ended.
    std::vector<UniqueHandle> WatcherThreads() const
    {
        std::vector<UniqueHandle> threads;
        for (const auto& watcher : monitor->Watchers) {
            HANDLE copy = nullptr;
            if (watcher->ThreadHandle())
                ::DuplicateHandle(::GetCurrentProcess(), watcher->ThreadHandle(), ::GetCurrentProcess(), &copy,
                                  SYNCHRONIZE, FALSE, 0);
            threads.emplace_back(copy);
        }
        return threads;
    }

    // What the monitor's destruction does before it lets its watchers go.
    void EndWatchersAsTheDestructionDoes()
    {
        monitor->Destroying = true;
        monitor->PauseWatching();
        (void)monitor->TerminateWatchers(150);
    }

    static bool AllEnded(const std::vector<UniqueHandle>& threads)
    {
        for (const auto& thread : threads) {
            if (!thread || ::WaitForSingleObject(thread.get(), 0) != WAIT_OBJECT_0)
                return false;
        }
        return true;
    }

    [[nodiscard]] bool WaitForRefreshes(size_t count) const
    {
        return e2e::WaitFor([&] { return refreshes.size() >= count; });
    }

    // The watched folder as the program names its folders: with a trailing backslash.
    std::wstring Root() const { return folder.path() + L"\\"; }

    ScratchFolder folder{L"monitor"};
    std::unique_ptr<TChangeMonitoring> monitor;
    std::vector<Clock::time_point> refreshes;
};

// ---- What counts as a change -------------------------------------------------------------------------

struct ChangeCase {
    const char* name;
    void (*prepare)(const std::wstring& root);  // before the watch starts
    void (*change)(const std::wstring& root);
};

void Nothing(const std::wstring&) {}

// Wine's watch of a subtree covers only the subfolders that something opens after the watch was set
// up (new ones, and existing ones as the Start Menu scan opens them); Windows covers every subfolder
// from the start. The tests open the subfolders they prepared, top down, as the scan would.
void VisitSubfolders(const std::wstring& folder)
{
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = data.cFileName;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..")
            VisitSubfolders(folder + L"\\" + name);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
}

void WriteInto(const std::wstring& path)
{
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(file, "[InternetShortcut]\r\n", 20, &written, nullptr);
    ::CloseHandle(file);
}

const ChangeCase ChangeCases[] = {
    {"FileDroppedIntoTheFolder", Nothing, [](const std::wstring& root) { TouchFile(root + L"App.lnk"); }},
    {"FileInAnExistingSubfolder", [](const std::wstring& root) { MakeFolder(root + L"Vendor"); },
     [](const std::wstring& root) { TouchFile(root + L"Vendor\\App.lnk"); }},
    {"NewSubfolderWithAFile", Nothing,
     [](const std::wstring& root) {
         MakeFolder(root + L"New Vendor");
         TouchFile(root + L"New Vendor\\App.lnk");
     }},
    {"NewEmptySubfolder", Nothing, [](const std::wstring& root) { MakeFolder(root + L"Empty Vendor"); }},
    {"FileThreeFoldersDeep", [](const std::wstring& root) { MakeFolder(root + L"A\\B\\C"); },
     [](const std::wstring& root) { TouchFile(root + L"A\\B\\C\\App.lnk"); }},
    // The record of this change does not fit the watcher's small buffer; the read still completes.
    {"NameLongerThanTheReadBuffer", Nothing,
     [](const std::wstring& root) { TouchFile(root + std::wstring(80, L'n') + L".lnk"); }},
    {"ShortcutRemoved", [](const std::wstring& root) { TouchFile(root + L"Old.lnk"); },
     [](const std::wstring& root) { ASSERT_TRUE(::DeleteFileW((root + L"Old.lnk").c_str())); }},
    {"ShortcutRenamedInASubfolder", [](const std::wstring& root) { TouchFile(root + L"Vendor\\Old.lnk"); },
     [](const std::wstring& root) {
         ASSERT_TRUE(::MoveFileW((root + L"Vendor\\Old.lnk").c_str(), (root + L"Vendor\\New.lnk").c_str()));
     }},
    {"ShortcutRewrittenInASubfolder", [](const std::wstring& root) { TouchFile(root + L"Vendor\\Web.url"); },
     [](const std::wstring& root) { WriteInto(root + L"Vendor\\Web.url"); }},
};

class ChangeKinds : public ChangeMonitoringTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangeKinds, OneRefreshNoSoonerThanTheDelay)
{
    GetParam().prepare(Root());
    Watch({Root()});
    ASSERT_TRUE(WaitArmed());
    VisitSubfolders(folder.path());
    const auto armed = ArmCounts();  // as in WatchingResumesAfterTheRefresh

    const auto changed = Clock::now();
    GetParam().change(Root());
    ASSERT_TRUE(WaitForRefreshes(1)) << "no refresh followed the change";
    EXPECT_GE(Since(changed, refreshes[0]), ShortDelay - TimerSlack) << "the refresh came before its delay";

    // A second refresh for the same change would come some time after the first. A later change of
    // our own, once the watchers are reading again, shows when everything before it has been
    // reported: the next refresh must be its own, no sooner than its delay.
    ASSERT_TRUE(WaitRearmed(armed));
    const auto marked = Clock::now();
    TouchFile(Root() + L"Marker.lnk");
    ASSERT_TRUE(WaitForRefreshes(2)) << "the watcher stopped after the first refresh";
    EXPECT_GE(Since(marked, refreshes[1]), ShortDelay - TimerSlack) << "the change was refreshed twice";
}

INSTANTIATE_TEST_SUITE_P(, ChangeKinds, ::testing::ValuesIn(ChangeCases),
                         [](const ::testing::TestParamInfo<ChangeCase>& param) { return param.param.name; });

// ---- Bursts, resuming, pausing -------------------------------------------------------------------------

TEST_F(ChangeMonitoringTest, WatchingResumesAfterTheRefresh)
{
    Watch({Root()});
    ASSERT_TRUE(WaitArmed());
    // Counted while the read that sees the change is out: the watcher stays paused from that change
    // until the refresh resumes it, so any read armed later was armed after the refresh. (Counted
    // after the refresh, the count could already include the new read.)
    const auto armed = ArmCounts();
    const auto first = Clock::now();
    TouchFile(Root() + L"First.lnk");
    ASSERT_TRUE(WaitForRefreshes(1));
    EXPECT_GE(Since(first, refreshes[0]), ShortDelay - TimerSlack);
    EXPECT_TRUE(monitor->IsWatching());
    EXPECT_FALSE(monitor->ChangePending);

    // The watchers open their folders again after the refresh; a change from then on is seen anew.
    ASSERT_TRUE(WaitRearmed(armed));
    const auto second = Clock::now();
    TouchFile(Root() + L"Second.lnk");
    ASSERT_TRUE(WaitForRefreshes(2)) << "the change after the refresh was not followed";
    EXPECT_EQ(refreshes.size(), 2u);
    EXPECT_GE(Since(second, refreshes[1]), ShortDelay - TimerSlack);
}

TEST_F(ChangeMonitoringTest, ABurstOfFiftyFilesIsOneRefreshCountedFromTheFirst)
{
    // Long enough for the whole burst to fall within it, even on a slow machine.
    const Duration delay = e2e::Scaled(1500ms);
    Watch({Root()}, delay);
    ASSERT_TRUE(WaitArmed());
    const auto armed = ArmCounts();  // before the burst, as in WatchingResumesAfterTheRefresh

    const auto first = Clock::now();
    for (int i = 0; i < 50; ++i)
        TouchFile(Root() + (i % 2 ? L"Suite\\Tool " : L"Tool ") + std::to_wstring(i) + L".lnk");
    const auto burst = Since(first, Clock::now());
    ASSERT_LT(burst, delay) << "the burst took longer than the delay: the test cannot tell anything";

    ASSERT_TRUE(WaitForRefreshes(1));
    EXPECT_GE(Since(first, refreshes[0]), delay - TimerSlack);

    // A refresh the burst queued besides the first would come before one for a change made now.
    ASSERT_TRUE(WaitRearmed(armed));
    const auto later = Clock::now();
    TouchFile(Root() + L"Later.lnk");
    ASSERT_TRUE(WaitForRefreshes(2));
    EXPECT_EQ(refreshes.size(), 2u);
    EXPECT_GE(Since(later, refreshes[1]), delay - TimerSlack) << "a second refresh came from the burst";
}

TEST_F(ChangeMonitoringTest, TheRefreshIsCountedFromTheFirstChangeReported)
{
    // Two changes reported a third of the delay apart (two watched folders, or a watcher's read that
    // was already complete when the first change paused the rest): the refresh comes one delay after
    // the first, not after the second.
    const Duration delay = e2e::Scaled(3000ms);
    Watch({Root()}, delay);
    ASSERT_TRUE(WaitArmed());
    const auto first = Clock::now();
    monitor->FolderChanged();
    while (Since(first, Clock::now()) < delay / 3) {
        e2e::PumpMessages();
        ::Sleep(5);
    }
    ASSERT_TRUE(refreshes.empty()) << "the refresh came before a third of its delay";
    const auto second = Clock::now();
    monitor->FolderChanged();

    ASSERT_TRUE(WaitForRefreshes(1));
    EXPECT_GE(Since(first, refreshes[0]), delay - TimerSlack);
    EXPECT_LT(Since(second, refreshes[0]), delay - TimerSlack) << "the second report pushed the refresh back";
}

TEST_F(ChangeMonitoringTest, ChangesWhilePausedAreNotCollected)
{
    Watch({Root()});
    ASSERT_TRUE(WaitArmed());
    const auto armed = ArmCounts();

    monitor->PauseWatching();
    ASSERT_FALSE(monitor->IsWatching());
    ASSERT_TRUE(e2e::WaitFor([&] { return !monitor->Watchers[0]->Armed; })) << "the watcher did not pause";
    TouchFile(Root() + L"While paused.lnk");
    MakeFolder(Root() + L"While paused");

    monitor->StartWatching();
    ASSERT_TRUE(WaitRearmed(armed));
    // A change collected during the pause would have completed the first read after resuming and been
    // handed over (pausing the watcher) before the watcher could be armed again. Armed again, with the
    // hand-overs served and no refresh armed, is the sign that nothing was collected.
    e2e::PumpMessages();
    EXPECT_FALSE(monitor->RefreshArmed()) << "a change made during the pause was reported";

    const auto resumed = Clock::now();
    TouchFile(Root() + L"After.lnk");
    ASSERT_TRUE(WaitForRefreshes(1));
    EXPECT_EQ(refreshes.size(), 1u);
    EXPECT_GE(Since(resumed, refreshes[0]), ShortDelay - TimerSlack)
        << "a change made while paused caused a refresh";
}

// ---- Folders that cannot be watched --------------------------------------------------------------------

struct UnwatchableCase {
    const char* name;
    std::wstring (*path)(const std::wstring& root);
};

const UnwatchableCase UnwatchableCases[] = {
    {"MissingFolder", [](const std::wstring& root) { return root + L"absent\\"; }},
    {"EmptyPath", [](const std::wstring&) { return std::wstring(); }},
    {"AFileNotAFolder",
     [](const std::wstring& root) {
         TouchFile(root + L"plain.txt");
         return root + L"plain.txt";
     }},
};

class Unwatchable : public ChangeMonitoringTest, public ::testing::WithParamInterface<UnwatchableCase> {};

TEST_P(Unwatchable, ItsWatcherEndsAndTheOtherFolderIsStillWatched)
{
    ScratchFolder other{L"monitor-other"};
    Watch({other.path() + L"\\", GetParam().path(Root())});
    ASSERT_EQ(monitor->Watchers.size(), 2u);
    auto& watched = *monitor->Watchers[0];
    auto& unwatched = *monitor->Watchers[1];

    ASSERT_TRUE(e2e::WaitFor([&] { return unwatched.Finished(); })) << "the watcher of nothing goes on";
    EXPECT_TRUE(unwatched.WatchedPath.empty());
    EXPECT_EQ(unwatched.WatchesArmed, 0u);

    ASSERT_TRUE(WaitArmed());
    EXPECT_FALSE(watched.Finished());
    TouchFile(other / L"App.lnk");
    ASSERT_TRUE(WaitForRefreshes(1));
    EXPECT_EQ(refreshes.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(, Unwatchable, ::testing::ValuesIn(UnwatchableCases),
                         [](const ::testing::TestParamInfo<UnwatchableCase>& param) { return param.param.name; });

// ---- Closing and destruction ---------------------------------------------------------------------------

TEST_F(ChangeMonitoringTest, ClosingWhileARefreshIsArmedSkipsItAndEndsTheWatchers)
{
    ScratchFolder other{L"monitor-other"};
    Watch({Root(), other.path() + L"\\"});
    ASSERT_TRUE(WaitArmed());
    TouchFile(Root() + L"App.lnk");
    ASSERT_TRUE(e2e::WaitFor([&] { return monitor->RefreshArmed(); }));

    Closing = true;
    // The timer has fired once it is no longer armed.
    ASSERT_TRUE(e2e::WaitFor([&] { return !monitor->RefreshArmed(); }));
    EXPECT_TRUE(refreshes.empty()) << "a refresh ran while the program was closing";
    EXPECT_FALSE(monitor->IsWatching());

    // The watchers notice Closing by themselves, paused as they are.
    EXPECT_TRUE(e2e::WaitFor([&] { return monitor->Watchers[0]->Finished() && monitor->Watchers[1]->Finished(); },
                             2s));
    monitor.reset();
}

TEST_F(ChangeMonitoringTest, DestructionEndsArmedWatchersAtOnce)
{
    ScratchFolder other{L"monitor-other"};
    Watch({Root(), other.path() + L"\\"});
    ASSERT_TRUE(WaitArmed());
    const auto threads = WatcherThreads();

    // The destruction's first steps: each watcher is woken and ends within the bounded wait for it;
    // one left to notice the end by itself would still be running when the waits are over.
    EndWatchersAsTheDestructionDoes();
    EXPECT_TRUE(AllEnded(threads)) << "a watcher was not woken";
}

TEST_F(ChangeMonitoringTest, DestructionServesAWatcherBlockedInItsHandOver)
{
    Watch({Root()});
    ASSERT_TRUE(WaitArmed());
    TouchFile(Root() + L"App.lnk");

    // This thread serves no message now, so the watcher stays blocked in its call onto it.
    const auto deadline = Clock::now() + e2e::Scaled(10s);
    while (!(HIWORD(::GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) && Clock::now() < deadline)
        ::Sleep(5);
    ASSERT_TRUE(HIWORD(::GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) << "the watcher never called";
    ASSERT_FALSE(monitor->ChangePending);
    const auto threads = WatcherThreads();

    // Its call is served while the destruction waits for it, so it ends within that wait; a watcher
    // left blocked would still be waiting for this thread.
    EndWatchersAsTheDestructionDoes();
    EXPECT_TRUE(AllEnded(threads)) << "the watcher blocked in its hand-over was not served";
    monitor.reset();
    e2e::PumpMessages();
    EXPECT_TRUE(refreshes.empty());
}

TEST_F(ChangeMonitoringTest, DestructionOfWatchersNeverStarted)
{
    monitor = std::make_unique<TChangeMonitoring>(static_cast<UINT>(ShortDelay.count()));
    monitor->AddWatch(TChangeMonitoring::FolderWatch, Root());
    monitor->AddWatch(2, Root());  // not a kind of watch: nothing is added
    ASSERT_EQ(monitor->Watchers.size(), 1u);
    EXPECT_FALSE(monitor->Watchers[0]->Finished());
    // A watcher makes its thread only when it starts: there is nothing for the destruction to wait for.
    EXPECT_EQ(monitor->Watchers[0]->ThreadHandle(), nullptr);
    monitor.reset();
}

} // namespace
