// The menu following changes in the Programs folders while it runs: shortcuts dropped in as an
// installer drops them, seen in All Programs and in search, and the program's log (HALVEX_LOG) for
// how many refreshes they cost.

#include "LeftColumnFixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>
#include <thread>

namespace {

constexpr char Refreshing[] = "ChangeMonitoring.RefreshTimerFired: refreshing";
constexpr char Armed[] = "ChangeMonitoring.FolderChanged: a refresh follows in 5 s";

bool HasRow(HWND tree, const std::wstring& text)
{
    for (const TreeItem& item : ReadTreeView(tree, true))
        if (item.text == text)
            return true;
    return false;
}

class ChangeMonitoring : public LoggedLeftColumn {
protected:
    // The menu runs, its delayed start has filled All Programs (with the shortcut "Existing"), and the
    // watch over the folders has begun.
    void StartWatchedMenu()
    {
        ASSERT_TRUE(CreateShortcut(UserProgramsFolder() + L"\\Existing.lnk", App(L"existing")));
        ASSERT_TRUE(CreateShortcut(CommonProgramsFolder() + L"\\Vendor\\Tool.lnk", App(L"tool")));
        StartMenu();
        ASSERT_TRUE(WaitFor([&] { return HasRow(AllPrograms(), L"Existing"); }, 30s));
    }

    void Search(const std::wstring& letters)
    {
        ::SetForegroundWindow(window_);
        ASSERT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == window_; }));
        for (wchar_t letter : letters)
            PressKey(static_cast<WORD>(::towupper(letter)));
    }
    HWND Results() const { return Child(WC_TREEVIEWW, L"Search results"); }
};

} // namespace

TEST_F(ChangeMonitoring, SearchResultsOnScreenFollowAChangeWithoutAnotherKey)
{
    ASSERT_TRUE(CreateShortcut(UserProgramsFolder() + L"\\Zephyr Mail.lnk", App(L"zephyr")));
    StartWatchedMenu();
    Search(L"zeph");
    ASSERT_TRUE(WaitFor([&] { return Texts(ReadTreeView(Results())) == std::vector<std::wstring>{L"Programs", L"  Zephyr Mail"}; }, 30s))
        << testing::PrintToString(Texts(ReadTreeView(Results())));

    // Installed while its results are on screen: the query is searched for again after the refresh.
    ASSERT_TRUE(CreateShortcut(UserProgramsFolder() + L"\\Zephyr News.lnk", App(L"zephyr")));
    const std::vector<std::wstring> rows{L"Programs", L"  Zephyr Mail", L"  Zephyr News"};
    EXPECT_TRUE(WaitFor([&] { return Texts(ReadTreeView(Results())) == rows; }, 60s))
        << testing::PrintToString(Texts(ReadTreeView(Results())));
    EXPECT_TRUE(::IsWindowVisible(Results()));
}

TEST_F(ChangeMonitoring, NewShortcutsShowInAllProgramsAndInSearchAboutFiveSecondsLater)
{
    StartWatchedMenu();
    struct Case {
        const char* name;
        std::wstring link;
        std::wstring caption;
    };
    const Case cases[] = {
        {"straight into the user's Programs folder", UserProgramsFolder() + L"\\Quill Writer.lnk", L"Quill Writer"},
        // Below the top folder, as an installer adds a program to its vendor's folder.
        {"into an existing folder of the all-users Programs", CommonProgramsFolder() + L"\\Vendor\\Quire.lnk",
         L"Quire"},
        {"into a new folder", UserProgramsFolder() + L"\\Newcomer Inc\\Quark.lnk", L"Quark"},
    };
    int refreshes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto changed = std::chrono::steady_clock::now();
        ASSERT_TRUE(CreateShortcut(c.link, App(L"quill")));
        EXPECT_TRUE(WaitFor([&] { return HasRow(AllPrograms(), c.caption); }, 60s));
        // Not before the five seconds from the change.
        EXPECT_GE(std::chrono::steady_clock::now() - changed, 4500ms);
        EXPECT_EQ(LogCount(Refreshing), ++refreshes);
    }

    // The search's Start Menu has been walked again too.
    Search(L"qu");
    // Names the query begins, the shorter first.
    const std::vector<std::wstring> rows{L"Programs", L"  Quark", L"  Quire", L"  Quill Writer"};
    EXPECT_TRUE(WaitFor([&] { return ::IsWindowVisible(Results()) && Texts(ReadTreeView(Results())) == rows; }, 30s))
        << testing::PrintToString(Texts(ReadTreeView(Results())));
}

TEST_F(ChangeMonitoring, FiftyShortcutsWrittenInABurstCostOneRefresh)
{
    StartWatchedMenu();
    // An installer's burst: the shortcuts are made beforehand, outside the Programs folders (making
    // fifty takes longer than the five seconds on a busy machine), then moved in one after another.
    const std::wstring staged = apps_ + L"Staged Suite\\";
    const std::wstring suite = UserProgramsFolder() + L"\\Suite\\";
    auto name = [](int i) { return L"Part " + std::to_wstring(i) + L".lnk"; };
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(CreateShortcut(staged + name(i), App(L"part")));
    const auto began = std::chrono::steady_clock::now();
    ASSERT_TRUE(::CreateDirectoryW(suite.c_str(), nullptr));
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(::MoveFileW((staged + name(i)).c_str(), (suite + name(i)).c_str())) << ::GetLastError();
    const auto burstMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
    ASSERT_TRUE(WaitFor([&] { return HasRow(AllPrograms(), L"Part 49"); }, 60s));
    EXPECT_EQ(LogCount(Refreshing), 1) << "the burst took " << burstMs << " ms";
    // A later change is the sign that no second refresh of the burst was on its way: it gets the
    // next one.
    ASSERT_TRUE(CreateShortcut(UserProgramsFolder() + L"\\Afterwards.lnk", App(L"afterwards")));
    ASSERT_TRUE(WaitFor([&] { return HasRow(AllPrograms(), L"Afterwards"); }, 60s));
    EXPECT_EQ(LogCount(Refreshing), 2);
}

TEST_F(ChangeMonitoring, ClosingWhileARefreshIsArmedRunsNone)
{
    StartWatchedMenu();
    ASSERT_TRUE(CreateShortcut(UserProgramsFolder() + L"\\Late.lnk", App(L"late")));
    ASSERT_TRUE(WaitFor([&] { return LogCount(Armed) == 1; }));
    EXPECT_EQ(menu_.Close(), 0u);
    EXPECT_EQ(LogCount(Refreshing), 0);
}

TEST_F(ChangeMonitoring, TheWindowAnswersWhileTwoThousandShortcutsAreScanned)
{
    // Forty folders of fifty: the shell's display names of so many take seconds to read.
    const std::wstring target = App(L"many");
    NoteStep("writing 2,000 shortcuts", 120s);
    for (int f = 0; f < 40; ++f)
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(CreateShortcut(UserProgramsFolder() + L"\\Folder " + std::to_wstring(f) + L"\\Program " +
                                           std::to_wstring(i) + L".lnk",
                                       target));
    window_ = StartResident(menu_, {L"/startup"});
    ASSERT_NE(window_, nullptr);
    // The first answer marks the end of the window's creation; the delayed start follows it.
    DWORD_PTR answer = 0;
    ASSERT_TRUE(::SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &answer));
    const auto created = std::chrono::steady_clock::now();

    // Another thread sends the window a message every few milliseconds and keeps the slowest answer.
    std::atomic<bool> stop{false};
    std::atomic<long long> slowestMs{0};
    std::atomic<int> sent{0};
    std::thread probe([&] {
        while (!stop) {
            const auto before = std::chrono::steady_clock::now();
            DWORD_PTR ignored = 0;
            ::SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &ignored);
            const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - before)
                                     .count();
            slowestMs = std::max(slowestMs.load(), ms);
            ++sent;
            ::Sleep(5);
        }
    });
    const bool filled = WaitFor(
        [&] {
            HWND tree = AllPrograms();
            return tree && ReadTreeView(tree).size() == 40u;
        },
        180s);
    const long long tookMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - created).count();
    stop = true;
    probe.join();
    ASSERT_TRUE(filled);
    EXPECT_GT(sent.load(), 10);
    // On the window's thread the scan kept every message waiting for the whole of it: seconds, most of
    // the time from the window's creation to the filled list. Beside it, no answer waits for more than
    // a small part of that time. Judged against the time this run took, which a slow or busy machine
    // stretches as much as the answers, so that the machine's speed does not decide the result; how
    // fast the window answers in absolute terms is the responsiveness benchmark's figure.
    EXPECT_LE(slowestMs.load() * 4, tookMs)
        << "the slowest answer took " << slowestMs.load() << " ms of the " << tookMs
        << " ms from the window's creation to the filled list; messages sent: " << sent.load();
}

TEST_F(ChangeMonitoring, HandOverMessagesFromAnotherProgramNeitherScanNorWaitForAScan)
{
    // The program's workers hand their results to the window's thread through message-only windows of
    // its own; another program can find those and send them anything.
    using halvex::WM_RUN_POSTED_WORK;
    using halvex::WM_RUN_SENT_WORK;
    constexpr char ScannedOnTheWindowsThread[] = "Menu: the Start Menu is scanned on the window's thread";
    StartWatchedMenu();
    DWORD menuProcess = 0;
    ::GetWindowThreadProcessId(window_, &menuProcess);
    std::vector<HWND> handOvers;
    for (HWND window = ::FindWindowExW(HWND_MESSAGE, nullptr, L"THalvexWindowThread", nullptr); window;
         window = ::FindWindowExW(HWND_MESSAGE, window, L"THalvexWindowThread", nullptr)) {
        DWORD process = 0;
        ::GetWindowThreadProcessId(window, &process);
        if (process == menuProcess)
            handOvers.push_back(window);
    }
    ASSERT_FALSE(handOvers.empty());
    const auto forge = [&](bool send) {
        for (HWND window : handOvers) {
            for (LPARAM number : {LPARAM(0), LPARAM(1), LPARAM(7), LPARAM(-1)}) {
                if (send)
                    EXPECT_EQ(::SendMessageW(window, WM_RUN_SENT_WORK, 0, number), FALSE);
                else
                    ::PostMessageW(window, WM_RUN_SENT_WORK, 0, number);
            }
            ::PostMessageW(window, WM_RUN_POSTED_WORK, 0, 0);
        }
    };

    // With no scan under way; a sent message has been handled when the call returns.
    forge(true);
    EXPECT_TRUE(Answers(window_));
    EXPECT_EQ(LogCount(ScannedOnTheWindowsThread), 0) << log_->Text();

    // And while one runs: a change starts a scan five seconds later, and the messages keep coming
    // until its result shows.
    ASSERT_TRUE(CreateShortcut(UserProgramsFolder() + L"\\Forged.lnk", App(L"forged")));
    EXPECT_TRUE(WaitFor([&] {
        forge(false);
        return HasRow(AllPrograms(), L"Forged");
    }, 60s));
    EXPECT_TRUE(Answers(window_));
    EXPECT_EQ(LogCount(Refreshing), 1);
    EXPECT_EQ(LogCount(ScannedOnTheWindowsThread), 0) << log_->Text();
}
