/*
 * Loads and saves the four boolean settings as DWORD values under the program's key, driven by one
 * table that ties each value name to its atomic setting and default. It also reads, writes and
 * deletes the Run entry. Every function catches all exceptions and logs them.
 */
#include "app/Settings.h"

#include "app/ExecutablePath.h"
#include "platform/Logger.h"
#include "platform/Registry.h"

#include <atomic>
#include <string>

namespace halvex {

namespace {

// Holds a reference to the atomic, so loading writes straight into the live setting.
struct StoredSetting {
    const wchar_t* name;
    std::atomic<bool>& setting;
    bool defaultValue;
};

// In the order they are read and written.
const StoredSetting StoredSettings[] = {
    {L"AutoStart", AutoStart, true},
    {L"OverrideMouseClick", OverrideMouseClick, false},
    {L"OverrideLeftWinClick", OverrideLeftWinClick, false},
    {L"OverrideRightWinClick", OverrideRightWinClick, false},
};

} // namespace

void LoadSettings() noexcept
{
    try {
        UniqueHKey key = OpenKey(HKEY_CURRENT_USER, ProgramKeyPath, KeyAccess::Read);
        // A missing key leaves every setting as it is, without a log entry.
        if (!key)
            return;
        for (const StoredSetting& stored : StoredSettings) {
            const StoredValue<DWORD> value = ReadDwordValue(key.get(), stored.name);
            // Any non-zero DWORD counts as on: a stored 2 reads as true.
            if (value.read()) {
                stored.setting = value.value != 0;
            } else if (value.unreadable()) {
                stored.setting = stored.defaultValue;
                Log(std::wstring(L"Settings.LoadSettings: not a REG_DWORD, the default is used: ") + stored.name);
            }
        }
    } catch (...) {
        Log(L"Settings.LoadSettings: unexpected failure");
    }
}

void SaveSettings() noexcept
{
    try {
        UniqueHKey key = OpenKey(HKEY_CURRENT_USER, ProgramKeyPath, KeyAccess::Create);
        if (!key) {
            Log(L"Settings.SaveSettings: the settings key cannot be opened");
            return;
        }
        for (const StoredSetting& stored : StoredSettings) {
            // Each value is written as exactly 0 or 1; a failed write is logged and the remaining
            // values are still written.
            if (!WriteDwordValue(key.get(), stored.name, stored.setting ? 1 : 0))
                Log(std::wstring(L"Settings.SaveSettings: not written: ") + stored.name);
        }
    } catch (...) {
        Log(L"Settings.SaveSettings: unexpected failure");
    }
}

bool IsAutoStartRegistered() noexcept
{
    try {
        UniqueHKey key = OpenKey(HKEY_CURRENT_USER, RunKeyPath, KeyAccess::Create);
        return key && ValueExists(key.get(), RunValueName);
    } catch (...) {
        Log(L"Settings.IsAutoStartRegistered: unexpected failure");
        return false;
    }
}

void ApplyAutoStart(bool on) noexcept
{
    try {
        UniqueHKey key = OpenKey(HKEY_CURRENT_USER, RunKeyPath, KeyAccess::Create);
        if (!key)
            return;
        if (on) {
            // Quoted: in a folder with blanks ("C:\Program Files\..."), an unquoted path would have
            // Windows try "C:\Program.exe" first at every logon.
            const std::wstring path = ExecutablePath();
            // An empty path is treated as a failure, so no Run entry holding only a pair of quotes
            // is written.
            if (path.empty() || !WriteStringValue(key.get(), RunValueName, L"\"" + path + L"\""))
                Log(L"Settings.ApplyAutoStart: the Run entry was not written");
        } else if (!DeleteValue(key.get(), RunValueName)) {
            Log(L"Settings.ApplyAutoStart: the Run entry was not deleted");
        }
    } catch (...) {
        Log(L"Settings.ApplyAutoStart: unexpected failure");
    }
}

} // namespace halvex
