// The power actions against a recorder of the system's power functions, and their privilege step
// against the real token functions of this process.

#include "menu/RightMenu.h"
#include "menu/Shutdown.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace halvex;

namespace {

// Stands in for the system's power functions. Each action is recorded as its name and decimal
// arguments and answers TRUE, and the two allowed flags answer the availability queries, so a case
// can make sleep or hibernate unavailable.
class RecordingPower final : public IPowerPlatform {
public:
    bool suspendAllowed = true;
    bool hibernateAllowed = true;
    // Kept in call order and compared whole, so an extra or missing call fails the case.
    std::vector<std::string> calls;

    BOOL ExitWindowsEx(UINT flags, DWORD reason) override
    {
        // Flags print as decimal: EWX_POWEROFF gives "ExitWindowsEx(8, 0)" and EWX_REBOOT gives
        // "ExitWindowsEx(2, 0)".
        calls.push_back("ExitWindowsEx(" + std::to_string(flags) + ", " + std::to_string(reason) + ")");
        return TRUE;
    }
    BOOL SetSystemPowerState(BOOL suspend, BOOL force) override
    {
        calls.push_back("SetSystemPowerState(" + std::to_string(suspend) + ", " + std::to_string(force) + ")");
        return TRUE;
    }
    bool IsSuspendAllowed() override { return suspendAllowed; }
    bool IsHibernateAllowed() override { return hibernateAllowed; }
    BOOL LockWorkStation() override
    {
        calls.push_back("LockWorkStation");
        return TRUE;
    }
    BOOL DisconnectSession() override
    {
        calls.push_back("WTSDisconnectSession");
        return TRUE;
    }
};

// Whether the shutdown privilege is enabled in this process's token.
bool ShutdownPrivilegeEnabled()
{
    // Returns false when the token cannot be opened or holds no shutdown entry.
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    LUID shutdown{};
    ::LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &shutdown);
    // The first call, with no buffer, only reports the size needed; a size of 0 skips the search
    // and leaves the answer false.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    bool enabled = false;
    if (size && ::GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size)) {
        const auto& privileges = *reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
        for (DWORD i = 0; i < privileges.PrivilegeCount; ++i) {
            const LUID_AND_ATTRIBUTES& entry = privileges.Privileges[i];
            // LUID has no equality operator, so both halves are compared.
            if (entry.Luid.LowPart == shutdown.LowPart && entry.Luid.HighPart == shutdown.HighPart)
                enabled = (entry.Attributes & SE_PRIVILEGE_ENABLED) != 0;
        }
    }
    ::CloseHandle(token);
    return enabled;
}

// Attributes of 0 clear the enabled flag. The result is not checked here; callers confirm the
// state through ShutdownPrivilegeEnabled.
void DisableShutdownPrivilege()
{
    HANDLE token = nullptr;
    ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    ::LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid);
    privileges.Privileges[0].Attributes = 0;
    ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    ::CloseHandle(token);
}

} // namespace

TEST(PowerActions, CallWindowsWithTheirFixedFlags)
{
    struct Case {
        const char* name;
        // A std::function takes both the member pointers and the lambda, and calls either on the
        // TShutdown passed to it.
        std::function<void(TShutdown&)> action;
        bool suspendAllowed, hibernateAllowed;
        std::vector<std::string> calls;
    };
    // Each "not allowed" case turns off only its own flag and expects no call, so the other flag
    // cannot be what stopped it.
    const Case cases[] = {
        {"shut down", &TShutdown::ShutdownComputer, true, true, {"ExitWindowsEx(8, 0)"}},
        {"restart", &TShutdown::RestartComputer, true, true, {"ExitWindowsEx(2, 0)"}},
        {"sign out", &TShutdown::SignOut, true, true, {"ExitWindowsEx(0, 0)"}},
        {"sleep", &TShutdown::SleepComputer, true, false, {"SetSystemPowerState(1, 0)"}},
        {"sleep not allowed", &TShutdown::SleepComputer, false, true, {}},
        {"hibernate", &TShutdown::HibernateComputer, false, true, {"SetSystemPowerState(0, 0)"}},
        {"hibernate not allowed", &TShutdown::HibernateComputer, true, false, {}},
        {"lock", &TShutdown::LockComputer, true, true, {"LockWorkStation"}},
        {"switch user", &TShutdown::SwitchUser, true, true, {"WTSDisconnectSession"}},
        {"forced exit", [](TShutdown& s) { s.ExitWindowsWithPrivilege(EWX_REBOOT, true); }, true, true,
         {"ExitWindowsEx(6, 0)"}},
    };
    // A fresh recorder and TShutdown per case, so calls never carry over between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPower power;
        power.suspendAllowed = c.suspendAllowed;
        power.hibernateAllowed = c.hibernateAllowed;
        TShutdown shutdown(power);
        c.action(shutdown);
        EXPECT_EQ(power.calls, c.calls);
    }
}

// Works on this process's real token. The privilege is disabled first so that turning it on can
// only come from the action.
TEST(PowerActions, EnableTheShutdownPrivilegeFirst)
{
    DisableShutdownPrivilege();
    ASSERT_FALSE(ShutdownPrivilegeEnabled());
    RecordingPower power;
    TShutdown shutdown(power);
    shutdown.SignOut();
    EXPECT_TRUE(ShutdownPrivilegeEnabled());
    EXPECT_EQ(power.calls, std::vector<std::string>{"ExitWindowsEx(0, 0)"});

    // Disabled again so that SleepComputer must enable it itself rather than find it left on by
    // SignOut.
    DisableShutdownPrivilege();
    shutdown.SleepComputer();
    EXPECT_TRUE(ShutdownPrivilegeEnabled());
}

TEST(PowerActions, DoNothingWhenTheTokenCannotBeOpened)
{
    // A handle that is no process's: there is no token to open.
    HANDLE limited = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(limited, nullptr);
    HANDLE token = nullptr;
    // Checks the precondition: this handle yields no token, so every privilege step must fail.
    ASSERT_FALSE(::OpenProcessToken(limited, TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
    EXPECT_FALSE(EnableShutdownPrivilege(limited));

    RecordingPower power;
    // The second argument is the process handle whose token the actions open.
    TShutdown shutdown(power, limited);
    shutdown.ShutdownComputer();
    shutdown.RestartComputer();
    shutdown.SignOut();
    shutdown.SleepComputer();
    shutdown.HibernateComputer();
    // With the privilege step failing, the call reports false and never reaches ExitWindowsEx.
    EXPECT_FALSE(shutdown.ExitWindowsWithPrivilege(EWX_POWEROFF, false));
    EXPECT_TRUE(power.calls.empty()) << testing::PrintToString(power.calls);
    // Lock and switch user need no privilege.
    shutdown.LockComputer();
    EXPECT_EQ(power.calls, std::vector<std::string>{"LockWorkStation"});
    ::CloseHandle(limited);
}

// The arrow's hit area is the last 30 pixels: for a width of 120 it starts at 120 − 29 = 91, so 90
// is still the left part; for 300 it starts at 271.
TEST(ShutdownButton, ItsRightThirtyPixelsOpenThePowerMenu)
{
    struct Case {
        int x, width;
        bool onArrow;
    };
    const Case cases[] = {
        {0, 120, false}, {90, 120, false}, {91, 120, true}, {119, 120, true},
        // The framed arrow part is 27 pixels; the hit area 3 more.
        {93, 120, true}, {200, 300, false}, {271, 300, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TRightMenu::OnPowerMenuArrow(c.x, c.width), c.onArrow) << c.x << " of " << c.width;
}
