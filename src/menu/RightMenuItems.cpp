/*
 * Builds the right column's fixed list of places and carries out the one the user picks. Each
 * entry holds a caption, a command and parameters. The command is either something for the shell
 * to open, or one of the words "GUID", "PIDL", "Help", "Options" and "About", which
 * ActivateRightMenuItem handles itself. GetRightMenuItems builds the list once and keeps it, so
 * the entry pointers that the list rows store stay valid.
 */
#include "menu/RightMenuItems.h"

#include "platform/Handles.h"
#include "platform/Logger.h"
#include "platform/Registry.h"
#include "platform/Utils.h"

#include <shellapi.h>
#include <shlobj.h>

namespace halvex {

namespace {

// Only whether this key exists under the current user is read; when it does, the entry that opens
// SiblingProductPage is left out.
constexpr wchar_t SiblingProductKey[] = L"SOFTWARE\\Tervane\\Drovana";
constexpr wchar_t GamesFolderGuid[] = L"{CAC52C1A-B53D-4edc-92D7-6B2E8AC19434}";

// A special folder's path as it is, never created; empty when the shell has none.
std::wstring GetFolderPathByCsidl(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, csidl, nullptr, 0, path)))
        return {};
    return path;
}

std::unique_ptr<TRightMenuItem> Entry(std::wstring caption, std::wstring command, std::wstring parameters = {})
{
    return std::make_unique<TRightMenuItem>(
        TRightMenuItem{std::move(caption), std::move(command), std::move(parameters)});
}

// When the shell has no path for the folder, the entry gets the default caption and an empty
// command.
std::unique_ptr<TRightMenuItem> FolderEntry(int csidl, const wchar_t* defaultCaption)
{
    const std::wstring path = GetFolderPathByCsidl(csidl);
    return Entry(GetShellDisplayName(path, defaultCaption), path);
}

// The right Windows key held with F1 opens the system's Help and Support.
void PressHelpKeys() noexcept
{
    ::keybd_event(VK_RWIN, 0, 0, 0);
    ::keybd_event(VK_F1, 0, 0, 0);
    ::keybd_event(VK_F1, 0, KEYEVENTF_KEYUP, 0);
    ::keybd_event(VK_RWIN, 0, KEYEVENTF_KEYUP, 0);
}

UniquePidl IdListOf(const TRightMenuItem& entry) noexcept
{
    PIDLIST_ABSOLUTE idList = nullptr;
    // For "GUID" the parameters hold a known-folder id in braces; for the other words they hold a
    // CSIDL number as decimal text, such as the CSIDL_DRIVES written for "Computer".
    if (entry.Command == L"GUID") {
        GUID folder{};
        if (SUCCEEDED(::CLSIDFromString(entry.Parameters.c_str(), &folder)) &&
            SUCCEEDED(::SHGetKnownFolderIDList(folder, 0, nullptr, &idList)))
            return UniquePidl(idList);
        return {};
    }
    // std::stoi throws on text that is not a number or is out of range; the empty result then
    // makes the caller log the entry as not opened.
    try {
        if (SUCCEEDED(::SHGetSpecialFolderLocation(nullptr, std::stoi(entry.Parameters), &idList)))
            return UniquePidl(idList);
    } catch (...) {
        // A number that is no number names no folder.
    }
    return {};
}

} // namespace

std::wstring GetShellDisplayName(const std::wstring& path, const std::wstring& defaultName)
{
    if (path.empty())
        return defaultName;
    SHFILEINFOW info{};
    // A zero return and an empty display name both fall back to the default.
    if (!::SHGetFileInfoW(path.c_str(), 0, &info, sizeof(info), SHGFI_DISPLAYNAME) || !info.szDisplayName[0])
        return defaultName;
    return info.szDisplayName;
}

TRightMenuList BuildRightMenuItems(bool siblingProductInstalled)
{
    TRightMenuList items;
    // For the profile folder the shell's display name is the user's name.
    items.push_back(FolderEntry(CSIDL_PROFILE, L"You"));
    items.push_back(FolderEntry(CSIDL_PERSONAL, L"Documents"));
    items.push_back(FolderEntry(CSIDL_MYPICTURES, L"Pictures"));
    items.push_back(FolderEntry(CSIDL_MYMUSIC, L"Music"));
    items.push_back(Entry(L"Games", L"GUID", GamesFolderGuid));
    items.push_back(Entry(L"Computer", L"PIDL", std::to_wstring(CSIDL_DRIVES)));
    items.push_back(Entry(L"Control Panel", SystemProgramPath(L"control.exe")));
    items.push_back(Entry(L"Devices and Printers", SystemProgramPath(L"control.exe"),
                          L"/name Microsoft.DevicesAndPrinters"));
    if (!siblingProductInstalled)
        items.push_back(Entry(L"Speed up your pc", SiblingProductPage));
    items.push_back(Entry(L"Help and Support", L"Help"));
    items.push_back(Entry(L"Options", L"Options"));
    items.push_back(Entry(L"About the program", L"About"));
    return items;
}

const TRightMenuList& GetRightMenuItems()
{
    // A function-local static: the registry is read and the list built on the first call only, and
    // the list lives until the process ends.
    static const TRightMenuList items = BuildRightMenuItems(KeyExists(HKEY_CURRENT_USER, SiblingProductKey));
    return items;
}

// The function-try-block keeps the noexcept promise: an exception anywhere, even while logging,
// still yields HideMenu.
TRightMenuFollowUp ActivateRightMenuItem(const TRightMenuItem& entry) noexcept
try {
    // Options and About are only reported back, so the caller opens their windows and the menu
    // stays.
    if (entry.Command == L"Options")
        return TRightMenuFollowUp::ShowOptions;
    if (entry.Command == L"About")
        return TRightMenuFollowUp::ShowAbout;
    if (entry.Command == L"Help") {
        PressHelpKeys();
    } else if (entry.Command == L"GUID" || entry.Command == L"PIDL") {
        const UniquePidl idList = IdListOf(entry);
        SHELLEXECUTEINFOW execute{};
        execute.cbSize = sizeof(execute);
        execute.fMask = SEE_MASK_IDLIST;
        execute.lpVerb = L"open";
        execute.lpIDList = idList.get();
        execute.nShow = SW_RESTORE;
        // A null id list means no folder was found; it is logged, and the shell is not called.
        if (!idList || !::ShellExecuteExW(&execute))
            Log(L"RightMenu.ActivateRightMenuItem: " + entry.Caption + L" could not be opened");
    } else {
        const auto result = reinterpret_cast<INT_PTR>(::ShellExecuteW(
            nullptr, L"open", entry.Command.c_str(), entry.Parameters.empty() ? nullptr : entry.Parameters.c_str(),
            nullptr, SW_SHOWNORMAL));
        // ShellExecuteW returns a value above 32 on success; smaller values are error codes,
        // logged with their number.
        if (result <= 32)
            Log(L"RightMenu.ActivateRightMenuItem: " + entry.Caption + L" could not be opened (" +
                std::to_wstring(result) + L")");
    }
    return TRightMenuFollowUp::HideMenu;
} catch (...) {
    // Failures are not reported; the menu hides all the same.
    return TRightMenuFollowUp::HideMenu;
}

// Called when the user picture is clicked; the caller hides the menu afterwards.
void OpenUserAccounts() noexcept
{
    const auto result = reinterpret_cast<INT_PTR>(::ShellExecuteW(
        nullptr, L"open", SystemProgramPath(L"control.exe").c_str(), L"/name Microsoft.UserAccounts", nullptr,
        SW_SHOWNORMAL));
    if (result <= 32)
        Log(L"RightMenu.OpenUserAccounts: the user accounts could not be opened (" + std::to_wstring(result) + L")");
}

} // namespace halvex
