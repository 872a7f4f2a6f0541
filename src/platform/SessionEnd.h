#pragma once

// How the resident program takes the end of the logon, and the Restart Manager's request to close:
// an installer that is about to replace the program's file asks it, through the Restart Manager, with
// WM_QUERYENDSESSION and WM_ENDSESSION carrying ENDSESSION_CLOSEAPP. The program keeps nothing
// unsaved, so it never holds either up; on the end it closes the way "Close program" does, so that
// the start button leaves the taskbar and the task bands get their place back.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace halvex {

// WM_ENDSESSION: true when the program must close now (wParam TRUE: the session ends, or the
// Restart Manager closes the program alone). Writes one log line saying which.
[[nodiscard]] bool EndSessionClosesProgram(WPARAM ending, LPARAM reasons) noexcept;

// Asks Windows to start the resident program again, hidden ("/startup"), once the Restart Manager has
// closed it for an update and the installer is done. Not after a crash, a hang or a reboot: at logon
// the program's own start entry starts it, if the user wants that.
void RegisterForRestartAfterUpdate() noexcept;

} // namespace halvex
