/*
 * Test helpers. RedirectedHkcu points HKEY_CURRENT_USER at a fresh scratch key for its lifetime,
 * then deletes that key. MakeFolder and TouchFile create folders and empty files, and throw if
 * they cannot. RecordedViews logs the catalog's view callbacks and its launch requests into one
 * ordered list, and still really launches. RawRecord reads back every value of a key as its type
 * and raw bytes.
 */
#include "CatalogTesting.h"

#include "E2E.h"

#include "catalog/CatalogViews.h"
#include "platform/Utils.h"

#include <shlobj.h>

#include <atomic>
#include <stdexcept>

namespace catalog_testing {

namespace {

std::wstring UniqueSuffix()
{
    // The process id, a per-process counter and the tick count together keep two redirections from
    // sharing a key, whether they are made one after another in one process or in parallel
    // processes.
    static std::atomic<int> counter{0};
    return std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++counter) + L"-" +
           std::to_wstring(::GetTickCount64());
}

} // namespace

RedirectedHkcu::RedirectedHkcu() : scratchPath_(L"Software\\HalvexTests\\" + UniqueSuffix())
{
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, scratchPath_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &scratch_,
                          nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot create the scratch registry key");
    if (::RegOverridePredefKey(HKEY_CURRENT_USER, scratch_) != ERROR_SUCCESS)
        throw std::runtime_error("cannot redirect HKEY_CURRENT_USER");
}

// The override is undone first, so that the deletes below act on the real HKEY_CURRENT_USER, where
// the scratch key lives, and not inside the scratch key itself.
RedirectedHkcu::~RedirectedHkcu()
{
    ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    ::RegCloseKey(scratch_);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, scratchPath_.c_str());
    ::RegDeleteKeyW(HKEY_CURRENT_USER, scratchPath_.c_str());
}

void MakeFolder(const std::wstring& path)
{
    const int result = ::SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
    // SHCreateDirectoryExW also creates missing parent folders. An existing folder is accepted, so
    // callers may make the same folder twice.
    if (result != ERROR_SUCCESS && result != ERROR_ALREADY_EXISTS)
        throw std::runtime_error("cannot create a folder");
}

void TouchFile(const std::wstring& path)
{
    // The parent folder is everything before the last backslash. CREATE_ALWAYS leaves an existing
    // file at zero length.
    MakeFolder(path.substr(0, path.find_last_of(L'\\')));
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot create a file");
    ::CloseHandle(file);
}

RecordedViews::RecordedViews()
{
    // The callbacks are, in order, favorites refilled, recent list refilled and menu hidden.
    // onHide runs before "HideMenu" is logged, so a reading it takes sees the state at the hide.
    halvex::SetCatalogViewCallbacks({
        [this] { calls.push_back("FillFavorites"); },
        [this] { calls.push_back("FillRecent"); },
        [this] {
            if (onHide)
                onHide();
            calls.push_back("HideMenu");
        },
    });
    // The launch is logged when it is asked for, not when the program runs: a started program may
    // take its time, so only the request itself shows whether the hide came first.
    halvex::SetShellExecuteSeamForTesting([this](SHELLEXECUTEINFOW& request) {
        calls.push_back("Launch");
        return ::ShellExecuteExW(&request) != FALSE;
    });
}

RecordedViews::~RecordedViews()
{
    halvex::SetShellExecuteSeamForTesting({});
    halvex::SetCatalogViewCallbacks({});
}

RawValues RawRecord(const std::wstring& path)
{
    RawValues values;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return values;
    // The values are read by index until RegEnumValueW fails. That is at the end, but also at any
    // name over 255 characters or any data over 1024 bytes.
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLength = 256;
        BYTE data[1024];
        DWORD size = sizeof(data);
        DWORD type = 0;
        if (::RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS)
            break;
        // RegEnumValueW sets nameLength to the characters written, not counting the terminator.
        values[std::wstring(name, nameLength)] = {type, std::vector<BYTE>(data, data + size)};
    }
    ::RegCloseKey(key);
    return values;
}

} // namespace catalog_testing
