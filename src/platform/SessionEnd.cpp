/*
 * Decides from WM_ENDSESSION's parameters whether the program must close, logging which kind of
 * end it is, and registers the "/startup" restart command line with the Restart Manager.
 */
#include "platform/SessionEnd.h"

#include "platform/Logger.h"

#include <string>

namespace halvex {

bool EndSessionClosesProgram(WPARAM ending, LPARAM reasons) noexcept
{
    // wParam FALSE: some other program refused the end, and the session goes on.
    if (!ending)
        return false;
    // Both kinds of end return true; the ENDSESSION_CLOSEAPP flag only picks the log line.
    Log((reasons & ENDSESSION_CLOSEAPP) ? L"SessionEnd: the Restart Manager closes the program"
                                        : L"SessionEnd: the session ends");
    return true;
}

void RegisterForRestartAfterUpdate() noexcept
{
    const HRESULT result =
        ::RegisterApplicationRestart(L"/startup", RESTART_NO_CRASH | RESTART_NO_HANG | RESTART_NO_REBOOT);
    if (SUCCEEDED(result))
        Log(L"SessionEnd.RegisterForRestartAfterUpdate: restart command line \"/startup\"");
    else
        Log(L"SessionEnd.RegisterForRestartAfterUpdate: not registered (" + std::to_wstring(result) + L")");
}

} // namespace halvex
