// The command-line modes of the real program, driven and observed from outside.

#include "E2E.h"
#include "EndToEndFixture.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>

using namespace e2e;

namespace {


const RegistryKey VerbKey{HKEY_CLASSES_ROOT, L"lnkfile\\shell\\StartMenuHalvex"};

// What a one-shot run looked like from outside.
struct OneShot {
    std::optional<DWORD> exitCode;
    bool showedWindow = false;
};

OneShot RunOneShot(const std::vector<std::wstring>& arguments, Duration deadline = 10s)
{
    // Watched from its first instruction, so that even a window that shows only for a moment counts.
    Process process = Process::Start(HalvexExe(), arguments, Process::Mode::Suspended);
    ShowWatch watch(process.id());
    process.Resume();
    OneShot result;
    result.exitCode = process.WaitForExit(deadline);
    result.showedWindow = !watch.Shown().empty();
    return result;
}

class Modes : public EndToEnd {
protected:
    void SetUp() override
    {
        EndToEnd::SetUp();
        VerbKey.Delete();
    }
    void TearDown() override
    {
        EndToEnd::TearDown();
        VerbKey.Delete();
    }

    TaskbarStandIn taskbar_;
};

} // namespace

TEST_F(Modes, NoArgumentShowsTheMenuOnceAndStartupLeavesItHidden)
{
    {
        Process plain;
        HWND menu = StartResident(plain);
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(WaitFor([&] { return IsShown(menu); }));
    }
    // A shortcut in the Start Menu shows when the delayed start has filled All Programs: the sign
    // that the start-up is over, delayed part and all.
    const std::wstring sign = UserProgramsFolder() + L"\\Startup Sign.lnk";
    ASSERT_TRUE(CreateShortcut(sign, RecordRunExe()));
    struct Remove {
        std::wstring path;
        ~Remove() { ::DeleteFileW(path.c_str()); }
    } removeSign{sign};

    Process startup = Process::Start(HalvexExe(), {L"/startup"}, Process::Mode::Suspended);
    ShowWatch watch(startup.id());
    startup.Resume();
    HWND menu = WaitForWindow({startup.id(), L"THalvexForm", false});
    ASSERT_NE(menu, nullptr);
    HWND allPrograms = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (allPrograms = ::FindWindowExW(menu, nullptr, WC_TREEVIEWW, L"All Programs")); }));
    EXPECT_TRUE(WaitFor([&] {
        for (const auto& row : ReadTreeView(allPrograms))
            if (row.text == L"Startup Sign")
                return true;
        return false;
    }, 20s)) << "the delayed start did not run";
    EXPECT_EQ(watch.Shown(), std::vector<HWND>{}) << "a window of the /startup menu was shown";
    EXPECT_FALSE(IsShown(menu));
    EXPECT_TRUE(startup.running());
}

TEST_F(Modes, ASecondResidentStartEndsAtOnceAndLeavesTheFirstAlone)
{
    Process first;
    HWND menu = StartResident(first);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(WaitFor([&] { return IsShown(menu); }));
    const RECT before = RectOf(menu);

    for (const std::vector<std::wstring>& arguments :
         {std::vector<std::wstring>{}, {L"/startup"}, {L"something else"}}) {
        OneShot second = RunOneShot(arguments);
        ASSERT_TRUE(second.exitCode.has_value()) << "the second resident process did not end";
        EXPECT_EQ(*second.exitCode, 0u);
        EXPECT_FALSE(second.showedWindow);
    }
    EXPECT_TRUE(first.running());
    EXPECT_EQ(FindWindows({0, L"THalvexForm", false}), std::vector<HWND>{menu});
    EXPECT_TRUE(IsShown(menu));
    const RECT after = RectOf(menu);
    EXPECT_TRUE(::EqualRect(&before, &after));
}

TEST_F(Modes, ASwitchInOtherLetterCaseStartsTheResidentMenu)
{
    Process process;
    HWND menu = StartResident(process, {L"/INSTALL"});
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(WaitFor([&] { return IsShown(menu); }));
    EXPECT_FALSE(VerbKey.Exists()) << "the capitalised switch installed the verb";
}

TEST_F(Modes, MetroAsksTheTaskbarForTheStartScreen)
{
    ASSERT_EQ(taskbar_.TaskListRequests(), 0);
    OneShot metro = RunOneShot({L"/metro"});
    ASSERT_TRUE(metro.exitCode.has_value());
    EXPECT_EQ(*metro.exitCode, 0u);
    EXPECT_EQ(taskbar_.TaskListRequests(), 1);
}

TEST_F(Modes, OneShotModesEndAtOnceWithoutWindowOrGuard)
{
    // Each runs while a resident menu holds the guard: a mode that took the guard would find it
    // taken and end without doing its work.
    Process resident;
    HWND menu = StartResident(resident);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(WaitFor([&] { return IsShown(menu); }));

    struct Case {
        std::vector<std::wstring> arguments;
        std::function<bool()> done;  // the sign that the mode did its work; none: nothing to see
    };
    const Case cases[] = {
        {{L"/install"}, [] { return VerbKey.Exists(); }},
        {{L"/uninstall"}, [] { return !VerbKey.Exists(); }},
        {{L"/pin"}, nullptr},
        {{L"/pin", L"C:\\no such\\file.lnk"}, nullptr},
        {{L"/metro"}, [this] { return taskbar_.TaskListRequests() == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.arguments.front()));
        if (c.done) {
            ASSERT_FALSE(c.done()) << "done before the run";
        }
        OneShot run = RunOneShot(c.arguments);
        ASSERT_TRUE(run.exitCode.has_value()) << "did not end";
        EXPECT_EQ(*run.exitCode, 0u);
        EXPECT_FALSE(run.showedWindow);
        if (c.done) {
            EXPECT_TRUE(c.done()) << "the mode did not do its work beside the resident menu";
        }
    }
    EXPECT_TRUE(resident.running());
    EXPECT_EQ(FindWindows({0, L"THalvexForm", false}), std::vector<HWND>{menu});
    resident.Stop();

    // Nor does one leave a guard behind: a resident start right after one still comes up.
    OneShot metro = RunOneShot({L"/metro"});
    ASSERT_TRUE(metro.exitCode.has_value());
    Process after;
    HWND second = StartResident(after);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(WaitFor([&] { return IsShown(second); }));
}

TEST_F(Modes, ReminderRunsBesideTheMenuEndsAfterFiveSecondsAndTakesNoGuard)
{
    Process reminder = Process::Start(HalvexExe(), {L"/reminder"});
    {
        // A resident start while the reminder runs is not hindered.
        Process resident;
        ASSERT_NE(StartResident(resident), nullptr);
        EXPECT_TRUE(reminder.running());
    }
    // The reminder lives five seconds; allow generously for a slow machine, but it must end by itself.
    auto code = reminder.WaitForExit(20s);
    ASSERT_TRUE(code.has_value()) << "the reminder did not end by itself";
    EXPECT_EQ(*code, 0u);

    Process after;
    EXPECT_NE(StartResident(after), nullptr);
}

TEST_F(Modes, ReminderShowsItsHintCentredOnTopAndCannotBeClosed)
{
    const auto started = std::chrono::steady_clock::now();
    Process reminder = Process::Start(HalvexExe(), {L"/reminder"});
    HWND hint = WaitForWindow({reminder.id(), L"TReminderForm", true});
    ASSERT_NE(hint, nullptr);
    const auto seen = std::chrono::steady_clock::now();

    EXPECT_EQ(TextOf(hint), L"ReminderForm");
    const auto exStyle = static_cast<DWORD>(::GetWindowLongPtrW(hint, GWL_EXSTYLE));
    EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
    EXPECT_TRUE(exStyle & WS_EX_LAYERED);
    // No taskbar button: a tool window, owned by nobody.
    EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
    EXPECT_EQ(::GetWindow(hint, GW_OWNER), nullptr);
    EXPECT_FALSE(::GetWindowLongPtrW(hint, GWL_STYLE) & WS_CAPTION);
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(::GetLayeredWindowAttributes(hint, nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 200);
    EXPECT_TRUE(flags & LWA_ALPHA);
    RECT client{};
    ::GetClientRect(hint, &client);
    EXPECT_EQ(client.right, 408);
    EXPECT_EQ(client.bottom, 147);
    const RECT frame = RectOf(hint);
    EXPECT_EQ(frame.left, (::GetSystemMetrics(SM_CXSCREEN) - 408) / 2);
    EXPECT_EQ(frame.top, (::GetSystemMetrics(SM_CYSCREEN) - 147) / 2);
    std::vector<std::wstring> texts;
    for (HWND child = ::GetWindow(hint, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        texts.push_back(TextOf(child));
    EXPECT_EQ(texts, (std::vector<std::wstring>{
                         L"", L"Halvex Start Menu",
                         L"Click in left bottom corner of the desktop or press Win button on the keybord"}));

    // Alt+F4, the close command and a plain close request are all refused.
    ::SetForegroundWindow(hint);
    EXPECT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == hint; }));
    PressKeys({VK_MENU, VK_F4});
    ::PostMessageW(hint, WM_SYSCOMMAND, SC_CLOSE, 0);
    ::PostMessageW(hint, WM_CLOSE, 0, 0);
    // The refusals are judged by the lifetime below: each request was made well within the five
    // seconds, and one that was taken would have ended the process before them.
    DWORD_PTR answer = 0;
    ASSERT_TRUE(::SendMessageTimeoutW(hint, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer));
    if (reminder.running()) {
        EXPECT_TRUE(::IsWindowVisible(hint));
    }

    // It ends by itself five seconds after it started, and not before.
    const auto code = reminder.WaitForExit(20s);
    ASSERT_TRUE(code.has_value()) << "the reminder did not end by itself";
    EXPECT_EQ(*code, 0u);
    FILETIME created{}, exited{}, kernel{}, user{};
    ASSERT_TRUE(::GetProcessTimes(reminder.handle(), &created, &exited, &kernel, &user));
    auto ticks = [](const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    const auto lifetime = std::chrono::milliseconds((ticks(exited) - ticks(created)) / 10000);
    EXPECT_GE(lifetime, 5s);
    // From the hint's first sight, which is after it started: at most the five seconds and an ending,
    // which takes no longer than the start did (at least a second is allowed for it).
    const auto start = std::max<std::chrono::steady_clock::duration>(seen - started, 1s);
    EXPECT_LE(std::chrono::steady_clock::now() - seen, 5s + start);
}

TEST_F(Modes, PrivateMessagesWithoutTheMarkerChangeNothing)
{
    // The menu opens the Start screen by sending itself SC_TASKLIST; the default window procedure then
    // starts the system's task manager program (under Wine: taskman.exe in the system folder), which a
    // recorder stands in for here.
    wchar_t system[MAX_PATH];
    ::GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring taskman = std::wstring(system) + L"\\taskman.exe";
    // The prefix's own program is put aside and comes back afterwards.
    const std::wstring aside = taskman + L".halvex-aside";
    ::DeleteFileW(aside.c_str());
    const bool hadOwn = ::MoveFileW(taskman.c_str(), aside.c_str()) != FALSE;
    struct Restore {
        std::wstring path, aside;
        bool hadOwn;
        ~Restore()
        {
            ::DeleteFileW(path.c_str());
            ::DeleteFileW((path + L".ran").c_str());
            if (hadOwn)
                ::MoveFileW(aside.c_str(), path.c_str());
        }
    } restoreTaskman{taskman, aside, hadOwn};
    ASSERT_TRUE(PlaceRecordRun(taskman));

    Process process;
    HWND menu = StartResident(process);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(WaitFor([&] { return IsShown(menu); }));

    ::SendMessageW(menu, WM_TOGGLE_MENU, 0, 42);
    EXPECT_TRUE(IsShown(menu));
    ::SendMessageW(menu, WM_OPEN_START_SCREEN, 0, 42);

    // With the marker, the same messages act.
    ::SendMessageW(menu, WM_TOGGLE_MENU, 0, Marker);
    EXPECT_TRUE(WaitFor([&] { return !IsShown(menu); }));
    ::SendMessageW(menu, WM_TOGGLE_MENU, 0, Marker);
    EXPECT_TRUE(WaitFor([&] { return IsShown(menu); }));
    ::SendMessageW(menu, WM_OPEN_START_SCREEN, 0, Marker);
    EXPECT_TRUE(WaitFor([&] { return RecordedRuns(taskman).size() == 1; }));
    // Only the message with the marker opened it: the messages were handled in order, and once no
    // task manager runs any more, none is still on its way. The taskbar itself was not asked.
    EXPECT_TRUE(WaitFor([&] { return ProcessesNamed(L"taskman.exe").empty(); }));
    EXPECT_EQ(RecordedRuns(taskman).size(), 1u);
    EXPECT_EQ(taskbar_.TaskListRequests(), 0);
}

TEST_F(Modes, PinMessagesWithoutAReadablePathChangeNothing)
{
    Process process;
    HWND menu = StartResident(process);
    ASSERT_NE(menu, nullptr);
    // Once the window shows, its creation (which registers window classes, themselves global atoms)
    // is over, and the number of the deleted atom below is not handed out again behind our back.
    ASSERT_TRUE(WaitFor([&] { return IsShown(menu); }));
    const RegistryKey favorites = HalvexSettingsKey().SubKey(L"Favorite");

    const ATOM valid = ::GlobalAddAtomW(L"C:\\Tools\\Pinned.lnk");
    ASSERT_NE(valid, 0);
    const ATOM deleted = ::GlobalAddAtomW(L"C:\\Tools\\Deleted.lnk");
    ::GlobalDeleteAtom(deleted);
    wchar_t name[256];
    ASSERT_EQ(::GlobalGetAtomNameW(deleted, name, 256), 0u);

    // Without the marker, even a good atom is left alone (and not deleted).
    ::SendMessageW(menu, WM_PIN_PATH, valid, 42);
    // No atom, a deleted atom, an integer atom (its "name" is its number), a value beyond 16 bits.
    for (WPARAM atom : {WPARAM{0}, WPARAM{deleted}, WPARAM{42}, WPARAM{0x1C001}})
        ::SendMessageW(menu, WM_PIN_PATH, atom, Marker);

    EXPECT_TRUE(process.running());
    for (const auto& key : favorites.SubKeys())
        ADD_FAILURE() << "a favorite appeared: " << std::string(key.begin(), key.end());
    EXPECT_GT(::GlobalGetAtomNameW(valid, name, 256), 0u) << "an atom sent without the marker was consumed";
    ::GlobalDeleteAtom(valid);
}

TEST_F(Modes, PinMessagesTakeOnlyAnExistingLocalPath)
{
    Process process;
    HWND menu = StartResident(process);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(WaitFor([&] { return IsShown(menu); }));
    const RegistryKey favorites = HalvexSettingsKey().SubKey(L"Favorite");
    wchar_t temp[MAX_PATH];
    ASSERT_GT(::GetTempPathW(MAX_PATH, temp), 0u);
    const std::wstring local = std::wstring(temp) + L"Pin Message Tool.lnk";
    ASSERT_TRUE(CreateShortcut(local, HalvexExe()));
    struct Remove {
        std::wstring path;
        ~Remove() { ::DeleteFileW(path.c_str()); }
    } removeLocal{local};

    // Any program may send these; the menu pins none of them and leaves each atom to its maker.
    const std::wstring refused[] = {
        std::wstring(temp) + L"No Such Tool.lnk",
        L"Pin Message Tool.lnk",
        local.substr(2),                       // from the root of whichever drive is current
        L"\\\\server\\share\\Tool.lnk",
        L"\\\\?\\UNC\\server\\share\\Tool.lnk",
        L"\\\\?\\" + local,
    };
    for (const std::wstring& path : refused) {
        SCOPED_TRACE(testing::PrintToString(path));
        const ATOM atom = ::GlobalAddAtomW(path.c_str());
        ASSERT_NE(atom, 0);
        ::SendMessageW(menu, WM_PIN_PATH, atom, Marker);
        EXPECT_EQ(::GlobalFindAtomW(path.c_str()), atom) << "the menu deleted an atom it did not take";
        ::GlobalDeleteAtom(atom);
    }
    EXPECT_TRUE(process.running());
    EXPECT_TRUE(favorites.SubKeys().empty()) << testing::PrintToString(favorites.SubKeys());

    // The same message with a file of this machine is taken, and its atom consumed.
    const ATOM atom = ::GlobalAddAtomW(local.c_str());
    ASSERT_NE(atom, 0);
    ::SendMessageW(menu, WM_PIN_PATH, atom, Marker);
    EXPECT_EQ(::GlobalFindAtomW(local.c_str()), 0);
    EXPECT_EQ(favorites.SubKeys(), std::vector<std::wstring>{KeyName(Lower(local))});
}

TEST_F(Modes, AnObjectOfAnotherKindNamedLikeTheGuardKeepsTheMenuFromStarting)
{
    // Any program of the session can take the guard's name with another kind of object, which the
    // guard's mapping then cannot be made under.
    HANDLE squatter = ::CreateEventW(nullptr, TRUE, FALSE, L"Halvex");
    ASSERT_NE(squatter, nullptr);
    ASSERT_NE(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    const OneShot start = RunOneShot({});
    ::CloseHandle(squatter);
    ASSERT_TRUE(start.exitCode.has_value()) << "the menu started beside the name's holder";
    EXPECT_EQ(*start.exitCode, 0u);
    EXPECT_FALSE(start.showedWindow);

    // With the name free again the menu comes up.
    Process resident;
    HWND menu = StartResident(resident);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(WaitFor([&] { return IsShown(menu); }));
}
