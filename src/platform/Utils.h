#pragma once

// File, shortcut, icon and path helpers shared by the catalog and the views, and the one way the
// program launches anything. No routine here throws or shows a message: failures turn into the
// fallback results documented per routine (the input path, an empty string, false, an untouched
// icon slot).

#include "platform/Handles.h"

#include <shellapi.h>

#include <functional>
#include <string>
#include <string_view>

namespace halvex {

namespace XSystem {

// True when this is a 32-bit process on 64-bit Windows. Computed once per process.
[[nodiscard]] bool IsWow64() noexcept;

// Switch file-system redirection off and back on for the calling thread. Both return false and do
// nothing when the process is not under WOW64 (or the entry point is missing).
[[nodiscard]] bool Wow64DisableWow64FsRedirection(PVOID* oldValue) noexcept;
[[nodiscard]] bool Wow64RevertWow64FsRedirection(PVOID oldValue) noexcept;

} // namespace XSystem

// Brackets one platform call with redirection switched off; reverts in its destructor, so the
// revert runs also when the call fails or throws.
class RedirectionOff {
public:
    RedirectionOff() noexcept : disabled_(XSystem::Wow64DisableWow64FsRedirection(&oldValue_)) {}
    RedirectionOff(const RedirectionOff&) = delete;
    RedirectionOff& operator=(const RedirectionOff&) = delete;
    ~RedirectionOff()
    {
        if (disabled_)
            (void)XSystem::Wow64RevertWow64FsRedirection(oldValue_);
    }

private:
    PVOID oldValue_ = nullptr;
    bool disabled_;
};

namespace XFile {

// True when path names an existing file (not a folder).
[[nodiscard]] bool FileExists(const std::wstring& path) noexcept;

// True when path is on the network: a share ("\\host\...", "\\?\UNC\...") or a drive mapped to one.
// Decided without asking the host.
[[nodiscard]] bool IsNetworkPath(const std::wstring& path) noexcept;

// FileExists for a path of this machine; true for a path on the network, which is not asked: an
// offline share would hold the caller for the network's time-out, once per path.
[[nodiscard]] bool FileMayExist(const std::wstring& path) noexcept;

// True when path is absolute on a local drive ("C:\..."; no share, no "\\?\" or device form, no
// drive mapped to a share) and names an existing file or folder. A network host is never asked.
[[nodiscard]] bool IsExistingLocalPath(const std::wstring& path) noexcept;

// The target of a shortcut file; the input path when it cannot be resolved (missing, not a
// shortcut, corrupt). Empty when the link's item has no file-system path.
[[nodiscard]] std::wstring GetShortcutPath(const std::wstring& path) noexcept;

// Fills the small and large icon slots for a path, or for a shell item's identifier list when the
// path is empty. A slot that receives an icon releases the one it held. True when icons were
// obtained; network paths ("\\server\...") are refused at once with false.
[[nodiscard]] bool ExtractIcons(const std::wstring& path, UniqueIcon& smallIcon, UniqueIcon& largeIcon,
                                PCIDLIST_ABSOLUTE idList = nullptr) noexcept;

} // namespace XFile

// The path of a special folder (CSIDL_*), created when missing; empty on failure.
[[nodiscard]] std::wstring GetSpecialFolderPath(int csidl) noexcept;

// Appends "\" unless the path is empty or already ends with one.
void AddTrailingBackslash(std::wstring& path);

// The text without its last count characters; unchanged for count <= 0, empty when shorter.
[[nodiscard]] std::wstring DropLastChars(std::wstring_view text, int count);

// The full path of a program of the system folder (such as "control.exe"). A program is never started
// by its bare name: the shell would look for it in the current folder (often our own) first.
[[nodiscard]] std::wstring SystemProgramPath(std::wstring_view fileName);

// The longest registry key name Windows accepts.
inline constexpr size_t MaxKeyNameLength = 255;

// A registry subkey name for a path: every "\" becomes "/". A name that would be longer than
// MaxKeyNameLength keeps its first 238 characters and ends in "#" and 16 hexadecimal digits of a hash
// of the whole path; the record's "Path" value, not its name, says which path it is.
[[nodiscard]] std::wstring PathToKeyName(std::wstring_view path);

// The identity of a program: its path lower-cased with the platform's own lower-casing.
[[nodiscard]] std::wstring LowerCase(std::wstring_view text);

// Opens a path through the shell (its identifier list when the shell can parse it, otherwise
// ShellExecuteW "open"). The outcome is not reported.
// How a program is started: as the user, or elevated (the shell's "runas" verb).
enum class TLaunchVerb { Open, RunAsAdministrator };

void LaunchItem(const std::wstring& path, TLaunchVerb verb = TLaunchVerb::Open) noexcept;

// Opens a shell item by its identifier list; true when the shell accepted the request.
[[nodiscard]] bool LaunchIdList(PCIDLIST_ABSOLUTE idList, TLaunchVerb verb = TLaunchVerb::Open) noexcept;

// Starts a program (or opens a path) elevated: the shell's "runas" verb, which asks the user for
// consent. True when the shell accepted the request; false when it refused or the user declined.
[[nodiscard]] bool LaunchAsAdministrator(const std::wstring& path) noexcept;
[[nodiscard]] bool LaunchIdListAsAdministrator(PCIDLIST_ABSOLUTE idList) noexcept;

// For tests only: while set, every launch through ShellExecuteExW hands its filled request to this
// function instead of the shell, and reports its answer. An empty function restores the shell.
void SetShellExecuteSeamForTesting(std::function<bool(SHELLEXECUTEINFOW&)> seam);

} // namespace halvex
