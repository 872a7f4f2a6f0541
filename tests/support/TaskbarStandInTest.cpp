// The taskbar stand-in must behave as the parts of Explorer's taskbar that the menu relies on, or
// every end-to-end test built on it would test against a wrong picture of Windows.

#include "E2E.h"
#include "taskbar/StandInProtocol.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace e2e;

namespace {

int ScreenWidth() { return ::GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return ::GetSystemMetrics(SM_CYSCREEN); }

RECT ClientRectInParent(HWND child)
{
    RECT r = RectOf(child);
    ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// How a run of the stand-in ended: its exit code (none when it still ran at the deadline and was
// ended), what it wrote to its standard error, and the classes of the windows it showed meanwhile.
struct StandInRun {
    std::optional<DWORD> exitCode;
    std::string errorOutput;
    std::string windowsShown;  // "#32770 " for a message box
};

StandInRun RunStandIn(const std::wstring& arguments, Duration deadline)
{
    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
    HANDLE errorRead = nullptr, errorWrite = nullptr;
    if (!::CreatePipe(&errorRead, &errorWrite, &inheritable, 0))
        throw std::runtime_error("CreatePipe failed");
    ::SetHandleInformation(errorRead, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                               OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = si.hStdOutput = nul;
    si.hStdError = errorWrite;
    std::wstring commandLine = QuoteArgument(TaskbarStandInExe()) + L" " + arguments;
    PROCESS_INFORMATION pi{};
    const BOOL started = ::CreateProcessW(TaskbarStandInExe().c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                          nullptr, nullptr, &si, &pi);
    ::CloseHandle(errorWrite);
    ::CloseHandle(nul);
    if (!started) {
        ::CloseHandle(errorRead);
        throw std::runtime_error("cannot start the stand-in");
    }
    ::CloseHandle(pi.hThread);

    StandInRun run;
    const bool ended = WaitFor(
        [&] {
            for (HWND window : FindWindows({pi.dwProcessId, L"", true})) {
                const std::wstring name = ClassNameOf(window);
                const std::string entry = std::string(name.begin(), name.end()) + " ";
                if (run.windowsShown.find(entry) == std::string::npos)
                    run.windowsShown += entry;
            }
            return ::WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0;
        },
        deadline);
    if (ended) {
        DWORD code = 0;
        ::GetExitCodeProcess(pi.hProcess, &code);
        run.exitCode = code;
    } else {
        ::TerminateProcess(pi.hProcess, 1);
        ::WaitForSingleObject(pi.hProcess, 5000);
    }
    ::CloseHandle(pi.hProcess);
    // The process has ended, so the pipe's only writer is gone and reading stops at its end.
    char buffer[512];
    DWORD read = 0;
    while (::ReadFile(errorRead, buffer, sizeof(buffer), &read, nullptr) && read > 0)
        run.errorOutput.append(buffer, read);
    ::CloseHandle(errorRead);
    return run;
}

} // namespace

TEST(TaskbarStandIn, RefusesBadArgumentsOnItsErrorOutputWithoutAWindow)
{
    // A message box here would wait forever on a headless bench for a click.
    const wchar_t* const badArguments[] = {
        L"--edge middle", L"--edge", L"--thickness 0", L"--thickness", L"--switch-list=0", L"--colour red",
    };
    for (const wchar_t* arguments : badArguments) {
        SCOPED_TRACE(std::string(arguments, arguments + wcslen(arguments)));
        const StandInRun run = RunStandIn(arguments, 10s);
        EXPECT_EQ(run.exitCode, std::optional<DWORD>(2)) << "it did not end with exit code 2 in time";
        EXPECT_EQ(run.windowsShown, "") << "it showed windows of these classes";
        EXPECT_NE(run.errorOutput.find("usage: TaskbarStandIn.exe"), std::string::npos) << run.errorOutput;
    }
}

TEST(TaskbarStandIn, IsTheTaskbarThatFindWindowReturns)
{
    // Wine's explorer keeps a hidden Shell_TrayWnd of its own; the menu must find the stand-in.
    TaskbarStandIn taskbar;
    EXPECT_EQ(::FindWindowW(L"Shell_TrayWnd", nullptr), taskbar.tray());
    EXPECT_TRUE(::IsWindowVisible(taskbar.tray()));
    EXPECT_NE(taskbar.bands(), nullptr);
    EXPECT_EQ(ClassNameOf(taskbar.bands()), L"ReBarWindow32");
}

struct EdgeCase {
    const wchar_t* edge;
    int thickness;
    RECT (*expected)(int w, int h, int t);
    bool horizontal;
};

class TaskbarStandInEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(TaskbarStandInEdges, SitsAtItsEdgeWithItsBandsAtTheNearEnd)
{
    const EdgeCase& c = GetParam();
    TaskbarStandIn taskbar(c.edge, c.thickness);
    const int w = ScreenWidth(), h = ScreenHeight();
    RECT expected = c.expected(w, h, c.thickness);
    RECT actual = RectOf(taskbar.tray());
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.right, expected.right);
    EXPECT_EQ(actual.bottom, expected.bottom);

    RECT bands = ClientRectInParent(taskbar.bands());
    EXPECT_EQ(bands.left, 0);
    EXPECT_EQ(bands.top, 0);
    if (c.horizontal) {
        EXPECT_EQ(bands.bottom, c.thickness);
        EXPECT_EQ(bands.right, w - standin::NotificationAreaLength);
    } else {
        EXPECT_EQ(bands.right, c.thickness);
        EXPECT_EQ(bands.bottom, h - standin::NotificationAreaLength);
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllEdges, TaskbarStandInEdges,
    ::testing::Values(
        EdgeCase{L"bottom", 40, [](int w, int h, int thick) { return RECT{0, h - thick, w, h}; }, true},
        EdgeCase{L"top", 30, [](int w, int, int thick) { return RECT{0, 0, w, thick}; }, true},
        EdgeCase{L"left", 62, [](int, int h, int thick) { return RECT{0, 0, thick, h}; }, false},
        EdgeCase{L"right", 62, [](int w, int h, int thick) { return RECT{w - thick, 0, w, h}; }, false}));

TEST(TaskbarStandIn, LaysItsBandsOutAgainWhenResizedOrAsked)
{
    TaskbarStandIn taskbar(L"bottom", 40);
    HWND bands = taskbar.bands();
    ::SetWindowPos(bands, nullptr, 45, 0, 300, 40, SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_EQ(ClientRectInParent(bands).left, 45);

    // Explorer puts its bands back whenever the taskbar changes size.
    RECT tray = RectOf(taskbar.tray());
    ::SetWindowPos(taskbar.tray(), nullptr, tray.left, tray.top - 20, tray.right - tray.left, 60,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(WaitFor([&] { return ClientRectInParent(bands).left == 0; }));
    EXPECT_EQ(ClientRectInParent(bands).bottom, 60);

    ::SetWindowPos(bands, nullptr, 45, 0, 300, 60, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(taskbar.tray(), standin::WM_STANDIN_RELAYOUT, 0, 0);
    EXPECT_EQ(ClientRectInParent(bands).left, 0);
}

TEST(TaskbarStandIn, MovesToAnotherEdgeOnRequest)
{
    TaskbarStandIn taskbar(L"bottom", 40);
    ASSERT_EQ(::SendMessageW(taskbar.tray(), standin::WM_STANDIN_MOVE, static_cast<WPARAM>(standin::Edge::Left), 50), 1);
    RECT r = RectOf(taskbar.tray());
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 50);
    EXPECT_EQ(r.bottom, ScreenHeight());
    EXPECT_EQ(ClientRectInParent(taskbar.bands()).bottom, ScreenHeight() - standin::NotificationAreaLength);
    EXPECT_EQ(::SendMessageW(taskbar.tray(), standin::WM_STANDIN_MOVE, 9, 50), 0);
}

TEST(TaskbarStandIn, CountsTaskListRequestsOnly)
{
    TaskbarStandIn taskbar;
    HWND bands = taskbar.bands();
    ::SetWindowPos(bands, nullptr, 45, 0, 300, 40, SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_EQ(ClientRectInParent(bands).left, 45);
    EXPECT_EQ(taskbar.TaskListRequests(), 0);

    // Sent and posted requests count alike; another system command does not.
    ::SendMessageW(taskbar.tray(), WM_SYSCOMMAND, SC_TASKLIST, 0);
    ::PostMessageW(taskbar.tray(), WM_SYSCOMMAND, SC_TASKLIST, 0);
    ::PostMessageW(taskbar.tray(), WM_SYSCOMMAND, SC_KEYMENU, 0);
    // Posted messages are handled in order, after every sent one: once a relayout posted last has put
    // the bands back, the commands before it have all been handled.
    ::PostMessageW(taskbar.tray(), standin::WM_STANDIN_RELAYOUT, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return ClientRectInParent(bands).left == 0; })) << "the posted messages were not handled";
    EXPECT_EQ(taskbar.TaskListRequests(), 2);
}

TEST(TaskbarStandIn, ShowsTheSwitcherTileInTheBottomLeftCornerWhenAsked)
{
    {
        TaskbarStandIn without;
        EXPECT_TRUE(FindWindows({without.process().id(), L"ImmersiveSwitchList", false}).empty());
    }
    TaskbarStandIn taskbar(L"bottom", 40, 24);
    HWND tile = WaitForWindow({taskbar.process().id(), L"ImmersiveSwitchList", true});
    ASSERT_NE(tile, nullptr);
    RECT r = RectOf(tile);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, ScreenHeight());
    EXPECT_EQ(r.right - r.left, 24);
    POINT corner{1, ScreenHeight() - 2};
    EXPECT_EQ(ClassNameOf(::WindowFromPoint(corner)), L"ImmersiveSwitchList");
}

namespace {

// A hidden top-level window of the test, counting the "TaskbarCreated" broadcasts it receives.
int taskbarCreatedSeen = 0;

LRESULT CALLBACK CountTaskbarCreated(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    static const UINT taskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated");
    if (message == taskbarCreated)
        ++taskbarCreatedSeen;
    return ::DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

TEST(TaskbarStandIn, RestartsAsExplorerDoesAndSaysSoToEveryTopLevelWindow)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = CountTaskbarCreated;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TaskbarCreatedListener";
    ::RegisterClassW(&wc);
    HWND listener = ::CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                      nullptr, wc.hInstance, nullptr);
    ASSERT_NE(listener, nullptr);
    taskbarCreatedSeen = 0;

    TaskbarStandIn taskbar(L"left", 50);
    HWND first = taskbar.tray();
    // A window placed into the taskbar goes with it, as the start button does with Explorer.
    HWND guest = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, listener, nullptr,
                                   wc.hInstance, nullptr);
    ASSERT_NE(::SetParent(guest, first), nullptr);

    for (int restart = 1; restart <= 2; ++restart) {
        SCOPED_TRACE(restart);
        HWND before = CurrentTray(taskbar);
        HWND tray = RestartTaskbar(taskbar, 100ms);
        ASSERT_NE(tray, nullptr);
        EXPECT_NE(tray, before);
        EXPECT_FALSE(::IsWindow(before));
        EXPECT_EQ(::FindWindowW(L"Shell_TrayWnd", nullptr), tray);
        // Same edge and thickness, bands laid out afresh at the near end.
        EXPECT_EQ(RectOf(tray).right, 50);
        EXPECT_EQ(ClientRectInParent(::FindWindowExW(tray, nullptr, L"ReBarWindow32", nullptr)).top, 0);
        EXPECT_TRUE(WaitFor([&] { return taskbarCreatedSeen == restart; }));
    }
    EXPECT_TRUE(WaitFor([&] { return !::IsWindow(guest); })) << "a window placed in the old taskbar outlived it";
    EXPECT_TRUE(taskbar.process().running());
    ::DestroyWindow(listener);
}
