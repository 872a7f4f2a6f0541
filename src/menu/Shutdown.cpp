/*
 * Carries out the power and session actions through an IPowerPlatform, whose system instance calls
 * Windows directly and looks up the optional power and session functions on first use. TShutdown
 * enables the shutdown privilege in its process's token before each ExitWindowsEx or
 * SetSystemPowerState call. It skips sleep or hibernation when the platform reports them as not
 * allowed. Lock and switch user go straight to the platform, and the actions' results are dropped.
 */
#include "menu/Shutdown.h"

#include "platform/Handles.h"
#include "platform/SystemLibrary.h"

namespace halvex {

namespace {

// The session constants of wtsapi32.h, which the program does not include.
const HANDLE CurrentServer = nullptr;       // WTS_CURRENT_SERVER_HANDLE
constexpr DWORD CurrentSession = MAXDWORD;  // WTS_CURRENT_SESSION

class TSystemPowerPlatform final : public IPowerPlatform {
public:
    BOOL ExitWindowsEx(UINT flags, DWORD reason) override { return ::ExitWindowsEx(flags, reason); }
    BOOL SetSystemPowerState(BOOL suspend, BOOL force) override { return ::SetSystemPowerState(suspend, force); }
    bool IsSuspendAllowed() override
    {
        // The lookup runs once per process, on the first call. A library or function that is not
        // found leaves null, and sleep then counts as not allowed.
        static const auto allowed = GetSystemProc<BOOLEAN(WINAPI*)()>(L"powrprof.dll", "IsPwrSuspendAllowed");
        return allowed && allowed();
    }
    bool IsHibernateAllowed() override
    {
        static const auto allowed = GetSystemProc<BOOLEAN(WINAPI*)()>(L"powrprof.dll", "IsPwrHibernateAllowed");
        return allowed && allowed();
    }
    BOOL LockWorkStation() override { return ::LockWorkStation(); }
    BOOL DisconnectSession() override
    {
        using Disconnect = BOOL(WINAPI*)(HANDLE, DWORD, BOOL);
        static const auto disconnect = GetSystemProc<Disconnect>(L"wtsapi32.dll", "WTSDisconnectSession");
        // FALSE makes the call return without waiting for the disconnect. With no function found,
        // the switch reports failure.
        return disconnect ? disconnect(CurrentServer, CurrentSession, FALSE) : FALSE;
    }
};

} // namespace

IPowerPlatform& SystemPowerPlatform() noexcept
{
    // One instance for the process, made on the first call and shared by every caller.
    static TSystemPowerPlatform platform;
    return platform;
}

bool EnableShutdownPrivilege(HANDLE process) noexcept
{
    HANDLE opened = nullptr;
    if (!::OpenProcessToken(process, TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &opened))
        return false;
    const UniqueHandle token(opened);
    TOKEN_PRIVILEGES privileges{};
    // A single privilege, enabled; its LUID is filled in by the lookup below.
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // The lookup's result does not matter: the adjustment decides whether the step succeeded.
    ::LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid);
    DWORD returned = 0;
    return ::AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, &returned) != FALSE;
}

bool TShutdown::ExitWindowsWithPrivilege(UINT flags, bool force)
{
    if (!EnableShutdownPrivilege(process_))
        return false;
    // EWX_FORCE ends programs without asking them, so none can hold up the action.
    if (force)
        flags |= EWX_FORCE;
    return platform_.ExitWindowsEx(flags, 0) != FALSE;
}

void TShutdown::SetPowerStateWithPrivilege(bool suspend, bool force)
{
    if (!EnableShutdownPrivilege(process_))
        return;
    // The result is not checked. A failed privilege step returns above and leaves the power state
    // as it is.
    platform_.SetSystemPowerState(suspend ? TRUE : FALSE, force ? TRUE : FALSE);
}

// The result is dropped, so a refused shutdown changes nothing and reports nothing.
void TShutdown::ShutdownComputer() { ExitWindowsWithPrivilege(EWX_POWEROFF, false); }

void TShutdown::RestartComputer() { ExitWindowsWithPrivilege(EWX_REBOOT, false); }

void TShutdown::SignOut() { ExitWindowsWithPrivilege(EWX_LOGOFF, false); }

void TShutdown::SleepComputer()
{
    // When sleep is not allowed, nothing happens and nothing is reported.
    if (platform_.IsSuspendAllowed())
        SetPowerStateWithPrivilege(true, false);
}

void TShutdown::HibernateComputer()
{
    if (platform_.IsHibernateAllowed())
        SetPowerStateWithPrivilege(false, false);
}

// Lock and switch user need no privilege step.
void TShutdown::LockComputer() { platform_.LockWorkStation(); }

void TShutdown::SwitchUser() { platform_.DisconnectSession(); }

} // namespace halvex
