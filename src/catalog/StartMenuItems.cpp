#include "catalog/StartMenuItems.h"

#include "catalog/RecentItems.h"
#include "catalog/ShortcutCaption.h"
#include "platform/Handles.h"
#include "platform/Logger.h"
#include "platform/Threads.h"
#include "platform/Utils.h"

#include <shellapi.h>

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>

namespace halvex {

namespace {

enum class FolderLookup { Found, Missing };

// Found also when the folder's identity cannot be read: id is then none.
FolderLookup IdentifyFolder(const std::wstring& folder, std::optional<FolderId>& id)
{
    id.reset();
    UniqueFile handle(::CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FolderLookup::Missing
                                                                               : FolderLookup::Found;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(handle.get(), &info))
        id = MakeFolderId(info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow);
    return FolderLookup::Found;
}

// Entries of one level by lower-cased caption; the first one added under a caption wins.
using EntryMap = std::unordered_map<std::wstring, std::unique_ptr<TStartMenuItem>>;

constexpr size_t RootCount = 2;  // the user's root first: on a clash the user's entry wins
using RootFlags = std::array<bool, RootCount>;

// Walks both roots down together, one level per call. Each root keeps the trail of folders it has
// entered on the way down, so that a folder leading back to one of them is not entered again: a link
// pointing up the tree would otherwise be followed without end.
class StartMenuScanner {
public:
    StartMenuScanner(const StartMenuRoots& roots, const std::atomic<bool>* stop)
        : roots_{&roots.User, &roots.Common}, stop_(stop)
    {
    }

    std::unique_ptr<TStartMenuList> ScanLevel(const std::wstring& relativeFolder, RootFlags active, size_t depth)
    {
        EntryMap files;
        EntryMap folders;
        RootFlags entered{};
        for (size_t r = 0; r < RootCount; ++r) {
            if (!active[r] || roots_[r]->empty() || Stopped())
                continue;
            const std::wstring folder = *roots_[r] + relativeFolder;
            std::optional<FolderId> id;
            if (IdentifyFolder(folder, id) == FolderLookup::Missing)
                continue;
            if (!trails_[r].Enter(id, depth)) {
                Log(L"StartMenuItems.Scan: folder leads back up the tree (or lies too deep), not entered: " + folder);
                continue;
            }
            entered[r] = true;
            Enumerate(folder, files, folders, stop_);
        }

        std::unique_ptr<TStartMenuList> list;
        if (!files.empty() || !folders.empty()) {
            list = std::make_unique<TStartMenuList>();
            list->reserve(files.size() + folders.size());
            for (auto& [key, item] : files)
                list->push_back(std::move(item));
            for (auto& [key, item] : folders) {
                item->Children = ScanLevel(relativeFolder + item->FileName + L'\\', entered, depth + 1);
                list->push_back(std::move(item));
            }
            std::sort(list->begin(), list->end(),
                      [](const auto& a, const auto& b) { return StartMenuOrder(*a, *b); });
        }

        for (size_t r = 0; r < RootCount; ++r)
            if (entered[r])
                trails_[r].Leave();
        return list;
    }

private:
    [[nodiscard]] bool Stopped() const noexcept { return stop_ && *stop_; }

    // Adds the entries of one folder (a root and a relative folder) to the maps. Every entry is listed,
    // hidden and system ones included; only the folder's own "desktop.ini" and "folder.htt" are not
    // programs. A scan that is told to stop ends before its next entry.
    static void Enumerate(const std::wstring& folder, EntryMap& files, EntryMap& folders,
                          const std::atomic<bool>* stop)
    {
        WIN32_FIND_DATAW found;
        UniqueFind find(::FindFirstFileW((folder + L'*').c_str(), &found));
        if (!find)
            return;
        const std::wstring lowerFolder = LowerCase(folder);
        do {
            if (stop && *stop)
                return;
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring lowerName = LowerCase(name);
            if (lowerName == L"desktop.ini" || lowerName == L"folder.htt")
                continue;

            std::wstring fullPath = folder + name;
            SHFILEINFOW info{};
            std::wstring caption =
                ::SHGetFileInfoW(fullPath.c_str(), 0, &info, sizeof(info), SHGFI_DISPLAYNAME) && info.szDisplayName[0]
                    ? std::wstring(info.szDisplayName)
                    : name;
            caption = WithoutShortcutExtension(caption);

            const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            EntryMap& map = isFolder ? folders : files;
            std::wstring key = LowerCase(caption);
            if (map.contains(key))
                continue;
            auto item = std::make_unique<TStartMenuItem>();
            item->Caption = std::move(caption);
            item->FileName = name;
            item->FullPath = std::move(fullPath);
            // Lower-casing maps character by character, so the folder's lower case can be reused.
            item->LowerPath = lowerFolder + lowerName;
            item->IsFolder = isFolder;
            map.emplace(std::move(key), std::move(item));
        } while (::FindNextFileW(find.get(), &found));
    }

    std::array<const std::wstring*, RootCount> roots_;
    std::array<FolderTrail, RootCount> trails_;
    const std::atomic<bool>* stop_;
};

} // namespace

StartMenuRoots GetStartMenuRoots()
{
    StartMenuRoots roots{GetSpecialFolderPath(CSIDL_PROGRAMS), GetSpecialFolderPath(CSIDL_COMMON_PROGRAMS)};
    AddTrailingBackslash(roots.User);
    AddTrailingBackslash(roots.Common);
    if (roots.User.empty() || roots.Common.empty())
        Log(L"StartMenuItems.GetStartMenuRoots: a Programs folder could not be located and is left out");
    return roots;
}

std::unique_ptr<TStartMenuList> ScanStartMenu(const StartMenuRoots& roots)
{
    // Display names come from the shell, which needs COM on this thread.
    ComInit com;
    return Scan(roots, L"");
}

std::unique_ptr<TStartMenuList> Scan(const StartMenuRoots& roots, const std::wstring& relativeFolder,
                                     const std::atomic<bool>* stop)
{
    StartMenuScanner scanner(roots, stop);
    return scanner.ScanLevel(relativeFolder, RootFlags{true, true}, 0);
}

// ---- TStartMenuScan ---------------------------------------------------------------------------

TStartMenuScan::~TStartMenuScan()
{
    stop_ = true;
    (void)Join();
}

bool TStartMenuScan::Join(DWORD limitMs)
{
    if (!thread_)
        return true;
    if (::WaitForSingleObject(thread_.get(), limitMs) != WAIT_OBJECT_0)
        return false;
    thread_.reset();
    return true;
}

bool TStartMenuScan::Start(Done done)
{
    if (stop_)
        return false;
    done_ = std::move(done);
    if (running_) {
        // The scan under way may have missed what changed: one more follows it.
        again_ = true;
        return true;
    }
    if (!windowThread_.Open())
        return false;
    (void)Join();  // the last scan has ended (it handed its tree back); its thread is done
    again_ = false;
    result_.reset();
    running_ = true;
    thread_.reset(::CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr));
    if (!thread_) {
        running_ = false;
        Log(L"StartMenuItems.TStartMenuScan: the scan thread could not be started");
        return false;
    }
    return true;
}

DWORD WINAPI TStartMenuScan::ThreadMain(void* self) noexcept
{
    auto& scan = *static_cast<TStartMenuScan*>(self);
    NameThisThread(L"TStartMenuScan");
    try {
        // Display names come from the shell, which needs COM on this thread.
        ComInit com;
        scan.result_ = Scan(GetStartMenuRoots(), L"", &scan.stop_);
    } catch (...) {
        Log(L"StartMenuItems.TStartMenuScan: the scan failed");
        scan.result_.reset();
    }
    if (!scan.stop_)
        (void)scan.windowThread_.Post([&scan] { scan.Finished(); });
    return 0;
}

void TStartMenuScan::Finished()
{
    if (stop_ || !running_)
        return;
    (void)Join();
    running_ = false;
    if (again_) {
        // Another change came during this scan: the one that follows it is the one to show.
        again_ = false;
        auto tree = std::move(result_);
        if (Start(done_))
            return;
        // No scan can follow: this one's tree is better than none.
        result_ = std::move(tree);
    }
    if (done_)
        done_(std::move(result_));
}

bool TStartMenuScan::Stop(DWORD limitMs)
{
    stop_ = true;
    if (!Join(limitMs)) {
        Log(L"StartMenuItems.TStartMenuScan: the scan did not end in time; it is left to the program's end");
        return false;
    }
    running_ = false;
    return true;
}

void ActivateStartMenuItem(const TStartMenuItem& item, TLaunchVerb verb)
{
    // A folder opens as a folder, however it is asked for.
    LaunchAndRecord(item.Caption, item.FullPath, item.IsFolder ? TLaunchVerb::Open : verb);
}

std::optional<FolderId> MakeFolderId(uint32_t volume, uint32_t indexHigh, uint32_t indexLow)
{
    if (indexHigh == 0 && indexLow == 0)
        return std::nullopt;
    return FolderId{volume, indexHigh, indexLow};
}

std::optional<FolderId> IdentityOfFolder(const std::wstring& folder)
{
    std::optional<FolderId> id;
    (void)IdentifyFolder(folder, id);
    return id;
}

bool FolderTrail::Enter(const std::optional<FolderId>& id, size_t depth)
{
    if (id ? std::find(trail_.begin(), trail_.end(), id) != trail_.end() : depth >= MaxDepthWithoutIdentity)
        return false;
    trail_.push_back(id);
    return true;
}

void FolderTrail::Leave()
{
    if (!trail_.empty())
        trail_.pop_back();
}

bool StartMenuOrder(const TStartMenuItem& a, const TStartMenuItem& b)
{
    if (a.IsFolder != b.IsFolder)
        return !a.IsFolder;
    const int order = ::CompareStringW(LOCALE_USER_DEFAULT, 0, a.Caption.c_str(), static_cast<int>(a.Caption.size()),
                                       b.Caption.c_str(), static_cast<int>(b.Caption.size()));
    if (order == CSTR_LESS_THAN || order == CSTR_GREATER_THAN)
        return order == CSTR_LESS_THAN;
    // Equal to the collation (characters it ignores) or not comparable: a fixed order all the same.
    return a.Caption < b.Caption;
}

} // namespace halvex
