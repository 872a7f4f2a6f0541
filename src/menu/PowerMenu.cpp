/*
 * Handles a press on the shutdown button. The left part calls the shutdown object directly. The
 * arrow builds a popup of power actions and waits for the choice with TrackPopupMenu, which
 * returns the chosen id. Carry then maps that id to a shutdown call and follows it with
 * OnActionDone or OnCloseProgram.
 */
#include "menu/PowerMenu.h"

#include "platform/Logger.h"

namespace halvex {

namespace {

// Command ids of the popup. Zero is used both for separators and for "nothing chosen", which
// TrackPopupMenu returns when the popup is dismissed.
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

void TPowerMenu::Press(const TRightMenu::TShutdownPress& press, HWND owner)
{
    if (!press.onArrow) {
        if (shutdown_)
            shutdown_->ShutdownComputer();
        return;
    }
    UniqueMenu menu = MakeMenu();
    // The press does nothing when the popup could not be made; MakeMenu has already logged it.
    if (!menu)
        return;
    // The command comes back rather than as WM_COMMAND, so that it is carried out here, after the
    // popup has gone.
    const auto chosen = static_cast<UINT>(::TrackPopupMenu(menu.get(),
                                                           TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD |
                                                               TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                                           press.menuCorner.x, press.menuCorner.y, 0, owner,
                                                           nullptr));
    Carry(chosen);
}

UniqueMenu TPowerMenu::MakeMenu()
{
    UniqueMenu menu(::CreatePopupMenu());
    if (!menu) {
        Log(L"PowerMenu: the power menu could not be made");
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
    // Sleep and Hibernate are asked of the shutdown object each time the menu is built. Without a
    // shutdown object they are left out.
    if (shutdown_ && shutdown_->IsSuspendAllowed())
        add(SleepItem, L"Sleep");
    if (shutdown_ && shutdown_->IsHibernateAllowed())
        add(HibernateItem, L"Hibernate");
    add(NoItem, nullptr);
    add(CloseProgramItem, L"Close program");
    return menu;
}

void TPowerMenu::Carry(UINT chosen)
{
    // The popup was dismissed without a choice: neither callback runs.
    if (chosen == NoItem)
        return;
    if (chosen == CloseProgramItem) {
        // The whole teardown runs: the window is destroyed, and the message loop ends.
        if (OnCloseProgram)
            OnCloseProgram();
        return;
    }
    if (shutdown_) {
        switch (chosen) {
        case SwitchUserItem: shutdown_->SwitchUser(); break;
        case SignOutItem: shutdown_->SignOut(); break;
        case LockItem: shutdown_->LockComputer(); break;
        case RestartItem: shutdown_->RestartComputer(); break;
        case SleepItem: shutdown_->SleepComputer(); break;
        case HibernateItem: shutdown_->HibernateComputer(); break;
        // An id this switch does not know returns without OnActionDone.
        default: return;
        }
    } else if (chosen > CloseProgramItem) {
        return;
    }
    if (OnActionDone)
        OnActionDone();
}

} // namespace halvex
