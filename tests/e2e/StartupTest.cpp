// Starts the real program under the stand-in taskbar and looks at it from outside.

#include "E2E.h"
#include "EndToEndFixture.h"

#include <gtest/gtest.h>

using namespace e2e;

class Startup : public EndToEnd {};

TEST_F(Startup, ResidentStartShowsTheMenuWindow)
{
    TaskbarStandIn taskbar;
    Process halvex;
    HWND menu = StartResident(halvex, {}, MenuWindowIs::Shown);
    ASSERT_NE(menu, nullptr) << "no visible THalvexForm window";

    EXPECT_EQ(TextOf(menu), L"Halvex Start Menu");
    EXPECT_EQ(::GetWindowLongPtrW(menu, GWL_EXSTYLE) & WS_EX_TOPMOST, WS_EX_TOPMOST);
    EXPECT_EQ(::GetWindowLongPtrW(menu, GWL_STYLE) & WS_CAPTION, 0) << "the menu window has no border";
    RECT r = RectOf(menu);
    // The right column's width, as its longest caption decides it, and 250 pixels for the rest.
    const RECT column = RectOf(::FindWindowExW(menu, nullptr, L"THalvexRightMenu", nullptr));
    EXPECT_GT(column.right - column.left, 45);
    EXPECT_EQ(r.right - r.left, (column.right - column.left) + 250);
    EXPECT_EQ(r.bottom - r.top, 523);
    EXPECT_TRUE(halvex.running());

    // Asked to close, the program ends by itself, and cleanly.
    EXPECT_EQ(halvex.Close(), std::optional<DWORD>(0u)) << "the program did not end cleanly when its window was closed";
}

TEST_F(Startup, AnElevatedProgramIgnoresTheLogVariableWhichTheUsersOwnProgramFollows)
{
    HANDLE token = nullptr;
    ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const BOOL known = ::GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size);
    ::CloseHandle(token);
    if (!known || !elevation.TokenIsElevated)
        GTEST_SKIP() << "the tests do not run elevated here";

    TaskbarStandIn taskbar;
    wchar_t temp[MAX_PATH];
    ASSERT_GT(::GetTempPathW(MAX_PATH, temp), 0u);
    const ProgramLog log(std::wstring(temp) + L"halvex-elevation.log");
    for (const bool elevated : {true, false}) {
        SCOPED_TRACE(elevated ? "elevated" : "as the user");
        Process halvex =
            Process::Start(HalvexExe(), {}, elevated ? Process::Mode::Elevated : Process::Mode::Running);
        // The menu logs its first show; once it has ended, whatever it wrote is there.
        ASSERT_NE(WaitForWindow({halvex.id(), L"THalvexForm", true}), nullptr);
        ASSERT_EQ(halvex.Close(), std::optional<DWORD>(0u));
        EXPECT_EQ(log.Lines().empty(), elevated) << log.Text();
    }
}
