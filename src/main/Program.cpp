#include "main/Program.h"

#include "app/Options.h"
#include "app/Reminder.h"
#include "app/ShellIntegration.h"
#include "main/AppSeams.h"
#include "main/CommandLine.h"
#include "main/PinHandOver.h"
#include "main/StartButtonSeam.h"
#include "menu/MainForm.h"
#include "platform/Handles.h"
#include "platform/Logger.h"
#include "platform/Messages.h"
#include "platform/SessionEnd.h"

#include <string>

namespace halvex {

namespace {

constexpr wchar_t InstanceGuardName[] = L"Halvex";
constexpr DWORD InstanceGuardSize = 10;

// "/metro": the taskbar opens the Windows Start screen, as the Windows key would without the menu.
void OpenStartScreen()
{
    if (HWND taskbar = ::FindWindowW(L"Shell_TrayWnd", nullptr))
        ::SendMessageW(taskbar, WM_SYSCOMMAND, SC_TASKLIST, 0);
}

void RunResidentMenu(bool startHidden)
{
    ComInit com;
    // Only its existence matters: a second resident process finds the name taken and ends silently.
    // A mapping that cannot be made means the same: the name may be held by an object of another
    // type, or one we may not open, and a second menu must not run beside the first.
    UniqueHandle guard(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, InstanceGuardSize,
                                            InstanceGuardName));
    if (!guard) {
        const DWORD error = ::GetLastError();
        Log(L"Program.RunResidentMenu: the single-instance guard could not be made (" + std::to_wstring(error) +
            L"); not started");
        return;
    }
    if (::GetLastError() == ERROR_ALREADY_EXISTS)
        return;
    // An installer that updates the program closes it through the Restart Manager; it comes back after.
    RegisterForRestartAfterUpdate();

    TAppSeams appSeams(startHidden);
    TStartButtonSeam startButton;
    TMenuSeams seams = appSeams.Seams();
    seams.startButton = &startButton;
    TMainForm form(seams);
    startButton.Attach(form);
    if (!form.CreateMenuWindow()) {
        Log(L"Program.RunResidentMenu: the menu window could not be created");
        return;
    }
    if (startHidden)
        form.HideAtStart();
    else
        form.ShowAtStart();
    // The Options dialog and the About window take their own keys (Tab, arrows, Enter, Escape); the
    // menu window sees every other key before the focused control does.
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!IsOptionsDialogMessage(msg) && !IsAboutDialogMessage(msg))
            form.DispatchWithPreview(msg);
    }
    if (form.ThreadsLeftRunning()) {
        // A worker is stuck in a call and still uses the form's objects, which must not be destroyed
        // under it; everything the user keeps is written already. The process ends here, without
        // the unloading of libraries that a stuck thread could hold up.
        Log(L"Program.RunResidentMenu: a worker thread is still running; the program ends without it");
        ::TerminateProcess(::GetCurrentProcess(), 0);
    }
}

} // namespace

int RunProgram(const std::vector<std::wstring>& arguments) noexcept
{
    try {
        switch (SelectMode(arguments)) {
        case ProgramMode::Install:
            InstallShellVerb();
            AddDefaultFavorite();
            break;
        case ProgramMode::Uninstall:
            UninstallShellVerb();
            break;
        case ProgramMode::Pin:
            HandOverPin(RejoinPinPath(arguments), ::FindWindowW(MenuWindowClass, nullptr));
            break;
        case ProgramMode::Metro:
            OpenStartScreen();
            break;
        case ProgramMode::Reminder:
            RunReminder();
            break;
        case ProgramMode::Startup:
            RunResidentMenu(true);
            break;
        case ProgramMode::Resident:
            RunResidentMenu(false);
            break;
        }
    } catch (...) {
        Log(L"Program.RunProgram: unexpected failure");
    }
    return 0;
}

} // namespace halvex
