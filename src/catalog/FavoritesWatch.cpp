#include "catalog/FavoritesWatch.h"

#include "catalog/FavoriteItems.h"
#include "platform/Logger.h"
#include "platform/Registry.h"

#include <string>

namespace halvex {

namespace {

constexpr wchar_t WatchWindowClass[] = L"THalvexFavoritesWatch";

// New and deleted subkeys and written values, anywhere below the watched key.
constexpr DWORD WatchedChanges = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET;

constexpr UINT_PTR LookTimer = 1;
constexpr UINT LookIntervalMs = 250;

} // namespace

TFavoritesWatch::TFavoritesWatch()
{
    if (!RegisterClassOnce(WatchWindowClass, nullptr, nullptr) ||
        !Create(0, WatchWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE)) {
        Log(L"FavoritesWatch: no window, changes made elsewhere are not followed");
        return;
    }
    event_.reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!event_) {
        Log(L"FavoritesWatch: no event, changes made elsewhere are not followed");
        return;
    }
    Arm();
    watching_ = ::SetTimer(handle(), LookTimer, LookIntervalMs, nullptr) != 0;
    if (!watching_)
        Log(L"FavoritesWatch: no timer, changes made elsewhere are not followed");
}

void TFavoritesWatch::OnChanged()
{
    // Armed again before reading, so that a change made while the favorites load signals once more.
    Arm();
    ReloadFavoritesAfterChange();
}

void TFavoritesWatch::Hold(bool held)
{
    held_ = held;
    // The event stays signalled while held; the first look after the hold finds it.
    if (!held_ && event_ && ::WaitForSingleObject(event_.get(), 0) == WAIT_OBJECT_0)
        OnChanged();
}

LRESULT TFavoritesWatch::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A burst of changes signals the event once: one reload.
    if (message == WM_TIMER && wParam == LookTimer) {
        if (!held_ && event_ && ::WaitForSingleObject(event_.get(), 0) == WAIT_OBJECT_0)
            OnChanged();
        return 0;
    }
    return DefaultHandling(message, wParam, lParam);
}

void TFavoritesWatch::Arm()
{
    // A notification is armed once and fires once. The key is opened afresh each time: the one
    // watched before may have been deleted, or the favorites' key may have come into being. While that
    // key does not exist, its nearest existing parent is watched, whose subtree includes it.
    std::wstring path = FavoriteKeyPath;
    for (;;) {
        UniqueHKey key = OpenKey(HKEY_CURRENT_USER, path, KeyAccess::Notify);
        if (key && ::RegNotifyChangeKeyValue(key.get(), TRUE, WatchedChanges, event_.get(), TRUE) == ERROR_SUCCESS) {
            key_ = std::move(key);
            return;
        }
        if (path.empty()) {
            Log(L"FavoritesWatch.Arm: no key to watch, changes made elsewhere are not followed");
            key_.reset();
            return;
        }
        const size_t slash = path.find_last_of(L'\\');
        path.resize(slash == std::wstring::npos ? 0 : slash);
    }
}

} // namespace halvex
