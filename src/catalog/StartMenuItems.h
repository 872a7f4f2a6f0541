#pragma once

// The "All Programs" tree: one merged, sorted tree of the current user's and the all-users Start Menu
// "Programs" folders. It is built from scratch shortly after start-up and again after every change in
// either folder; it is replaced, never edited. Whoever shows a tree owns it.

#include "platform/Handles.h"
#include "platform/Utils.h"
#include "platform/WindowThread.h"

#include <atomic>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvex {

struct TStartMenuItem;

// Owns its entries: files first, then folders, each kind by caption in the user's collation.
using TStartMenuList = std::vector<std::unique_ptr<TStartMenuItem>>;

// One file or folder found in one of the two roots; when both roots hold an entry of the same kind
// and caption (compared lower-cased), the user's wins and a folder shows the contents of both.
struct TStartMenuItem {
    std::wstring Caption;    // the shell's display name (the file name when it has none), without ".lnk"/".url"
    std::wstring FileName;   // the name in its folder, extension included
    std::wstring FullPath;   // root + relative folder + FileName; no trailing backslash for a folder
    std::wstring LowerPath;  // FullPath lower-cased: the key of the entry's icon
    bool IsFolder = false;
    // Folders only: the folder's entries; none when it yields none (the view then leaves it out).
    std::unique_ptr<TStartMenuList> Children;
};

// The two folders the tree is made of, each with a trailing backslash. A root that is empty (its
// location could not be obtained) contributes nothing; it never stands for the current directory.
struct StartMenuRoots {
    std::wstring User;
    std::wstring Common;
};

// The Programs folders of the current user and of all users, created when missing.
[[nodiscard]] StartMenuRoots GetStartMenuRoots();

// The whole tree of the Programs folders (or of the given roots), scanned on the calling thread: none
// when both are empty. The caller owns it; rows that show it refer to its entries.
[[nodiscard]] std::unique_ptr<TStartMenuList> ScanStartMenu(const StartMenuRoots& roots);
[[nodiscard]] inline std::unique_ptr<TStartMenuList> ScanStartMenu() { return ScanStartMenu(GetStartMenuRoots()); }

// The entries of one folder level: relativeFolder is empty for the top, otherwise a path relative to
// the roots ending in a backslash. None when the level has no entry. A folder that leads back to one
// of its own ancestors (a junction or symbolic link pointing up the tree) is listed, but not entered
// again. Any thread with COM initialised; a scan whose stop flag is set ends early (with part of the
// tree, which is then of no use).
[[nodiscard]] std::unique_ptr<TStartMenuList> Scan(const StartMenuRoots& roots, const std::wstring& relativeFolder,
                                                   const std::atomic<bool>* stop = nullptr);

// A scan of the Programs folders on a thread of its own, so that the window keeps answering during
// the seconds that the shell's display names of a large Start Menu take. The window's thread starts
// it, and gets the tree handed back there when the scan ends. One scan runs at a time: a start while
// one runs has one more scan follow it, whose tree is the one handed back. Window's thread only,
// apart from the scan itself.
class TStartMenuScan {
public:
    // On the window's thread: the scanned tree, none when both folders are empty.
    using Done = std::function<void(std::unique_ptr<TStartMenuList> tree)>;

    TStartMenuScan() = default;
    TStartMenuScan(const TStartMenuScan&) = delete;
    TStartMenuScan& operator=(const TStartMenuScan&) = delete;
    // Stops a scan under way at its next entry and waits for its thread.
    ~TStartMenuScan();

    // False when no scan could be started (the thread was refused, or the scan was stopped for good).
    bool Start(Done done);
    // The program is ending: a scan under way ends early, none starts again, and nothing is handed
    // back. Waits for its thread at most the time given; false when the thread is still running then
    // (stuck in a call).
    bool Stop(DWORD limitMs = INFINITE);

private:
    static DWORD WINAPI ThreadMain(void* self) noexcept;
    // On the window's thread, once the scan's thread has ended its walk.
    void Finished();
    // Waits for the thread of the last scan; false when it did not end in the time given.
    bool Join(DWORD limitMs = INFINITE);

    TWindowThread windowThread_;
    UniqueHandle thread_;
    Done done_;
    bool running_ = false;
    bool again_ = false;
    std::atomic<bool> stop_{false};
    std::unique_ptr<TStartMenuList> result_;  // written by the scan's thread before it hands back
};

// Opens an entry: hides the menu, launches the entry, counts the launch in the recent programs.
void ActivateStartMenuItem(const TStartMenuItem& item, TLaunchVerb verb = TLaunchVerb::Open);

// The order of an entry list: files before folders, then the caption in the user's locale collation
// (case-sensitive).
[[nodiscard]] bool StartMenuOrder(const TStartMenuItem& a, const TStartMenuItem& b);

// ---- How the scan keeps from going round in circles, free of the file system ------------------

// A folder as the file system knows it, whatever path led to it: a junction or a symbolic link opens
// the folder it points to.
struct FolderId {
    uint32_t volume = 0;
    uint32_t indexHigh = 0;
    uint32_t indexLow = 0;
    bool operator==(const FolderId&) const = default;
};

// The identity of a folder from its volume serial number and file index; none when the file system
// gives no index (it reports 0 for every folder, as some do), which would make every folder look
// like every other.
[[nodiscard]] std::optional<FolderId> MakeFolderId(uint32_t volume, uint32_t indexHigh, uint32_t indexLow);

// The identity of an existing folder by its path, through any link that leads to it; none when the
// folder cannot be opened or its file system gives no index.
[[nodiscard]] std::optional<FolderId> IdentityOfFolder(const std::wstring& folder);

// Where identities cannot be read, a link cycle is only stopped by depth. No real Start Menu comes
// near this.
inline constexpr size_t MaxDepthWithoutIdentity = 32;

// The folders one root's scan has entered on its way down to the current one.
class FolderTrail {
public:
    // Whether to enter a folder at depth (0 for the root) whose identity is id (none when unknown). A
    // known folder that is already on the trail leads back up the tree and is not entered; an
    // unknown one is entered down to MaxDepthWithoutIdentity. A folder entered joins the trail until
    // Leave.
    [[nodiscard]] bool Enter(const std::optional<FolderId>& id, size_t depth);
    // Takes the folder of the latest successful Enter off the trail.
    void Leave();

private:
    std::vector<std::optional<FolderId>> trail_;
};

} // namespace halvex
