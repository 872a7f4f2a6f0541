// LaunchItem and LaunchIdList start a real program, a copy of RecordRun.exe, which records its process
// id and command line; each test waits for that record and then for the process to end.

#include "platform/Utils.h"

#include "Support.h"
#include "tools/RunRecord.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

using namespace halvex;
using namespace platform_test;

namespace {

using RecordedRun = run_record::Run;

class Launch : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(com.ok());
        marker = folder.PathWithFolders(L"Program Files\\Märker App\\RecordRun.exe");
        ASSERT_TRUE(CopyTo(RecordRunExe(), marker));
    }

    // The one run of the program the launch caused, once the program has recorded it and ended.
    std::optional<RecordedRun> AwaitSingleRun(const std::wstring& program) const
    {
        std::vector<RecordedRun> runs;
        const bool recorded = WaitFor([&] { return !(runs = run_record::Read(program)).empty(); });
        EXPECT_TRUE(recorded) << "the program did not run";
        if (!recorded)
            return std::nullopt;
        EXPECT_EQ(runs.size(), 1u);
        // The record is written just before the program ends; make sure it did, so nothing started
        // here outlives the test.
        if (HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, runs[0].processId)) {
            if (::WaitForSingleObject(process, 20000) != WAIT_OBJECT_0) {
                ::TerminateProcess(process, 1);
                ADD_FAILURE() << "the launched program did not end";
            }
            ::CloseHandle(process);
        }
        return runs[0];
    }

    ComInit com;
    ScratchFolder folder{L"launch"};
    std::wstring marker;
};

} // namespace

TEST_F(Launch, LaunchItemOpensAProgramByItsPath)
{
    LaunchItem(marker);
    const auto run = AwaitSingleRun(marker);
    ASSERT_TRUE(run);
    EXPECT_NE(run->commandLine.find(L"RecordRun.exe"), std::wstring::npos) << testing::PrintToString(run->commandLine);
}

TEST_F(Launch, LaunchItemOfAShortcutPassesTheShortcutsOwnArguments)
{
    const std::wstring link = folder.PathWithFolders(L"Start Menu\\Marker.lnk");
    ASSERT_TRUE(CreateShortcut(link, marker, L"--from-shortcut \"two words\""));

    LaunchItem(link);

    const auto run = AwaitSingleRun(marker);
    ASSERT_TRUE(run);
    EXPECT_NE(run->commandLine.find(L"--from-shortcut \"two words\""), std::wstring::npos)
        << testing::PrintToString(run->commandLine);
}

TEST_F(Launch, LaunchItemHandsWhatTheShellCannotParseToShellExecute)
{
    // A bare file name: no shell item, but ShellExecuteW finds it in the current directory. The name
    // is one of its own, so that no other copy on the search path answers instead.
    const std::wstring program = folder.PathWithFolders(L"Current\\HalvexBareMarker.exe");
    ASSERT_TRUE(CopyTo(marker, program));
    wchar_t previous[MAX_PATH + 1] = {};
    ::GetCurrentDirectoryW(MAX_PATH + 1, previous);
    ASSERT_TRUE(::SetCurrentDirectoryW((folder.path() + L"\\Current").c_str()));
    {
        UniquePidl parsed;
        SFGAOF attributes = 0;
        EXPECT_TRUE(FAILED(::SHParseDisplayName(L"HalvexBareMarker.exe", nullptr, parsed.put(), 0, &attributes)))
            << "the shell parses a bare name here; this test does not reach the fallback";

        LaunchItem(L"HalvexBareMarker.exe");
    }
    ::SetCurrentDirectoryW(previous);
    EXPECT_TRUE(AwaitSingleRun(program));
}

TEST_F(Launch, LaunchIdListReportsTheShellAcceptingTheRequest)
{
    UniquePidl idList;
    SFGAOF attributes = 0;
    ASSERT_EQ(::SHParseDisplayName(marker.c_str(), nullptr, idList.put(), 0, &attributes), S_OK);

    EXPECT_TRUE(LaunchIdList(idList.get()));
    EXPECT_TRUE(AwaitSingleRun(marker));
}

// What the shell is asked for when a program is started as administrator. The seam stands in for the
// shell; each form must ask for the "runas" verb on its own target.
TEST_F(Launch, LaunchAsAdministratorAsksTheShellForTheRunAsVerb)
{
    UniquePidl idList;
    SFGAOF attributes = 0;
    ASSERT_EQ(::SHParseDisplayName(marker.c_str(), nullptr, idList.put(), 0, &attributes), S_OK);

    struct Request {
        std::wstring verb;
        std::wstring file;
        ULONG mask = 0;
        const void* idList = nullptr;
    };
    std::vector<Request> requests;
    SetShellExecuteSeamForTesting([&](SHELLEXECUTEINFOW& info) {
        requests.push_back({info.lpVerb ? info.lpVerb : L"", info.lpFile ? info.lpFile : L"", info.fMask,
                            info.lpIDList});
        return true;
    });
    const bool byPath = LaunchAsAdministrator(marker);
    const bool byIdList = LaunchIdListAsAdministrator(idList.get());
    SetShellExecuteSeamForTesting({});

    EXPECT_TRUE(byPath);
    EXPECT_TRUE(byIdList);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].verb, L"runas");
    EXPECT_EQ(requests[0].file, marker);
    EXPECT_EQ(requests[1].verb, L"runas");
    EXPECT_NE(requests[1].mask & SEE_MASK_INVOKEIDLIST, 0u);
    EXPECT_EQ(requests[1].idList, idList.get());
}

// Without the seam the shell really starts the program (under Wine "runas" starts it as "open" does).
TEST_F(Launch, LaunchAsAdministratorStartsTheProgram)
{
    EXPECT_TRUE(LaunchAsAdministrator(marker));
    EXPECT_TRUE(AwaitSingleRun(marker));
}

TEST_F(Launch, LaunchIdListAsAdministratorStartsTheProgram)
{
    UniquePidl idList;
    SFGAOF attributes = 0;
    ASSERT_EQ(::SHParseDisplayName(marker.c_str(), nullptr, idList.put(), 0, &attributes), S_OK);

    EXPECT_TRUE(LaunchIdListAsAdministrator(idList.get()));
    EXPECT_TRUE(AwaitSingleRun(marker));
}

BOOL CALLBACK CloseWindowOf(HWND window, LPARAM)
{
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

TEST_F(Launch, LaunchIdListOfAFileThatIsGoneFailsWithoutAskingAnyone)
{
    const std::wstring gone = folder.PathWithFolders(L"Gone\\RecordRun.exe");
    ASSERT_TRUE(CopyTo(marker, gone));
    UniquePidl idList;
    SFGAOF attributes = 0;
    ASSERT_EQ(::SHParseDisplayName(gone.c_str(), nullptr, idList.put(), 0, &attributes), S_OK);
    ASSERT_TRUE(::DeleteFileW(gone.c_str()));

    // On a thread of its own: a message box would hold the calling thread until it is closed.
    std::atomic<int> launched{-1};
    std::atomic<DWORD> threadId{0};
    std::thread launch([&] {
        threadId = ::GetCurrentThreadId();
        ComInit threadCom;
        launched = LaunchIdList(idList.get()) ? 1 : 0;
    });
    const bool returned = WaitFor([&] { return launched != -1; });
    while (launched == -1) {
        // Close whatever the launch shows, so that the thread can end and the test report.
        ::EnumThreadWindows(threadId, CloseWindowOf, 0);
        ::Sleep(50);
    }
    launch.join();
    EXPECT_TRUE(returned) << "the failed launch waited for the user";
    EXPECT_EQ(launched, 0);
}
