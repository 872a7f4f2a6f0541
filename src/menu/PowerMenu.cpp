// The shutdown button and its power menu. A press on the button's left part shuts down at once and
// leaves the menu as it is; the arrow opens the power menu below the button's middle, whose actions
// hide the menu once they are done, except "Close program", which ends the program.

#include "menu/MainForm.h"

#include "platform/Logger.h"

namespace halvex {

namespace {

enum PowerMenuItem : UINT {
    NoItem = 0,
    SwitchUserItem,
    SignOutItem,
    LockItem,
    RestartItem,
    SleepItem,
    HibernateItem,
    CloseProgramItem,
};

} // namespace

void TMainForm::pbShutdownMouseDown(const TRightMenu::TShutdownPress& press)
{
    if (!press.onArrow) {
        if (shutdown)
            shutdown->ShutdownComputer();
        return;
    }
    UniqueMenu menu = pmShutdownPopup();
    if (!menu)
        return;
    // The command comes back rather than as WM_COMMAND, so that it is carried out here, after the
    // popup has gone.
    const auto chosen = static_cast<UINT>(::TrackPopupMenu(menu.get(),
                                                           TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD |
                                                               TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                                           press.menuCorner.x, press.menuCorner.y, 0, handle(),
                                                           nullptr));
    switch (chosen) {
    case SwitchUserItem: Switchuser1Click(); break;
    case SignOutItem: Signout1Click(); break;
    case LockItem: Lock1Click(); break;
    case RestartItem: Restart1Click(); break;
    case SleepItem: Sleep1Click(); break;
    case HibernateItem: Hibernate1Click(); break;
    case CloseProgramItem: Closeprogram1Click(); break;
    default: break;
    }
}

UniqueMenu TMainForm::pmShutdownPopup()
{
    UniqueMenu menu(::CreatePopupMenu());
    if (!menu) {
        Log(L"MainForm.pmShutdownPopup: the power menu could not be made");
        return menu;
    }
    auto add = [&](UINT id, const wchar_t* caption) {
        ::AppendMenuW(menu.get(), id == NoItem ? MF_SEPARATOR : MF_STRING, id, caption);
    };
    add(SwitchUserItem, L"Switch user");
    add(SignOutItem, L"Sign out");
    add(LockItem, L"Lock");
    add(NoItem, nullptr);
    add(RestartItem, L"Restart");
    add(NoItem, nullptr);
    if (shutdown && shutdown->IsSuspendAllowed())
        add(SleepItem, L"Sleep");
    if (shutdown && shutdown->IsHibernateAllowed())
        add(HibernateItem, L"Hibernate");
    add(NoItem, nullptr);
    add(CloseProgramItem, L"Close program");
    return menu;
}

void TMainForm::Switchuser1Click()
{
    if (shutdown)
        shutdown->SwitchUser();
    HideMenu();
}

void TMainForm::Signout1Click()
{
    if (shutdown)
        shutdown->SignOut();
    HideMenu();
}

void TMainForm::Lock1Click()
{
    if (shutdown)
        shutdown->LockComputer();
    HideMenu();
}

void TMainForm::Restart1Click()
{
    if (shutdown)
        shutdown->RestartComputer();
    HideMenu();
}

void TMainForm::Sleep1Click()
{
    if (shutdown)
        shutdown->SleepComputer();
    HideMenu();
}

void TMainForm::Hibernate1Click()
{
    if (shutdown)
        shutdown->HibernateComputer();
    HideMenu();
}

// The whole teardown runs: the window is destroyed with Closing set, and the message loop ends.
void TMainForm::Closeprogram1Click() { CloseProgram(); }

} // namespace halvex
