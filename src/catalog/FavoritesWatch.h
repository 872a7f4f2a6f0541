#pragma once

// Keeps a running menu's favorites in step with the registry. Favorites also change outside the menu
// process: a "/pin" of a path that no atom can carry toggles the pin in its own process, and any other
// program may edit the records. Without a reload the menu would go on showing the old list, and its
// next renumbering would write a removed favorite back.
//
// The watch asks the registry to signal an event on any change below the favorites' key (or below the
// nearest existing parent while that key does not exist yet). A timer of the watch's own message-only
// window looks at the event four times a second, so the reload runs on the UI thread, where the store
// lives, and no thread of its own is needed (a wait on a pool thread hung the 32-bit program under
// emulation; a look at an event is one cheap call)
// (ReloadFavoritesAfterChange: the views are refilled through the catalog's view callbacks only when
// the records differ from the list, so the menu's own writes cost nothing). The menu window owns one
// for as long as its lists exist; it needs nothing else than to keep serving messages.
//
// Made and destroyed on the UI thread.

#include "platform/Handles.h"
#include "platform/Window.h"

namespace halvex {

class TFavoritesWatch : private Window {
public:
    TFavoritesWatch();
    TFavoritesWatch(const TFavoritesWatch&) = delete;
    TFavoritesWatch& operator=(const TFavoritesWatch&) = delete;
    ~TFavoritesWatch() override = default;  // the timer dies with the window

    // False when the watch could not be set up (no window, event or wait); the menu then runs as
    // before, only without following changes made elsewhere.
    [[nodiscard]] bool Watching() const noexcept { return watching_; }

    // Re-arms the registry notification and reloads the favorites. Runs on the UI thread when the
    // signal arrives; public so that a caller can force the same step.
    void OnChanged();

    // While held (a popup menu is open on a row of the lists), a change waits: the reload, which
    // refills the lists, comes once the hold ends.
    void Hold(bool held);

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Asks for the next change notification on the deepest existing key of the favorites' path.
    void Arm();

    UniqueHandle event_;  // auto-reset: signalled by the registry, consumed by the timer's look
    UniqueHKey key_;      // the key whose notification is armed
    bool watching_ = false;
    bool held_ = false;
};

} // namespace halvex
