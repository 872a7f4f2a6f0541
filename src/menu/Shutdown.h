#pragma once

// The power actions of the shutdown button and its menu: shut down, restart, sign out, sleep,
// hibernate, lock and switch user. None asks for confirmation or reports an error; the session
// actions first enable the shutdown privilege in the process's token.
//
// Every call into Windows goes through IPowerPlatform, so that a test can drive the real button and
// menu and count the calls and their flags without switching anything off.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace halvex {

class IPowerPlatform {
public:
    virtual ~IPowerPlatform() = default;
    virtual BOOL ExitWindowsEx(UINT flags, DWORD reason) = 0;
    virtual BOOL SetSystemPowerState(BOOL suspend, BOOL force) = 0;
    [[nodiscard]] virtual bool IsSuspendAllowed() = 0;                   // IsPwrSuspendAllowed
    [[nodiscard]] virtual bool IsHibernateAllowed() = 0;                 // IsPwrHibernateAllowed
    virtual BOOL LockWorkStation() = 0;
    // WTSDisconnectSession of the current session on the current server, without waiting.
    virtual BOOL DisconnectSession() = 0;
};

// The system's own functions. powrprof and wtsapi32 are loaded from the system folder on first use;
// where one is missing, its actions do nothing and sleep and hibernation count as not allowed.
[[nodiscard]] IPowerPlatform& SystemPowerPlatform() noexcept;

// Enables "SeShutdownPrivilege" in the token of `process`. False when the token cannot be opened
// or adjusted; true when the adjustment was accepted, even if the privilege is not held.
bool EnableShutdownPrivilege(HANDLE process) noexcept;

class TShutdown {
public:
    explicit TShutdown(IPowerPlatform& platform, HANDLE process = ::GetCurrentProcess()) noexcept
        : platform_(platform), process_(process)
    {
    }

    void ShutdownComputer();   // power off
    void RestartComputer();
    void SignOut();
    void SleepComputer();      // only where sleep is allowed
    void HibernateComputer();  // only where hibernation is allowed
    void LockComputer();
    void SwitchUser();

    [[nodiscard]] bool IsSuspendAllowed() { return platform_.IsSuspendAllowed(); }
    [[nodiscard]] bool IsHibernateAllowed() { return platform_.IsHibernateAllowed(); }

    // The privilege step, then ExitWindowsEx with the flags (and EWX_FORCE when forced); false when
    // the privilege step failed or Windows refused.
    bool ExitWindowsWithPrivilege(UINT flags, bool force);
    // The privilege step, then SetSystemPowerState: suspend true sleeps, false hibernates.
    void SetPowerStateWithPrivilege(bool suspend, bool force);

private:
    IPowerPlatform& platform_;
    HANDLE process_;
};

} // namespace halvex
