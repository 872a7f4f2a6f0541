#include "catalog/RecentItems.h"

#include "catalog/CatalogViews.h"
#include "catalog/ShortcutCaption.h"
#include "platform/Handles.h"
#include "platform/Logger.h"
#include "platform/Registry.h"
#include "platform/Utils.h"

#include <algorithm>

namespace halvex {

namespace {

std::wstring RecentKey(const std::wstring& keyName) { return std::wstring(RecentKeyPath) + L"\\" + keyName; }

std::unique_ptr<TRecentList>& CurrentList()
{
    static std::unique_ptr<TRecentList> list;
    return list;
}

uint64_t& Revision()
{
    static uint64_t revision = 0;
    return revision;
}

void SortByRank(TRecentList& list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a->StartCount > b->StartCount; });
}

// One stored record, value by value.
struct StoredRecord {
    bool exists = false;
    StoredValue<std::wstring> caption;
    StoredValue<std::wstring> path;
    StoredValue<double> lastStart;
    StoredValue<DWORD> startCount;

    [[nodiscard]] bool HasUnreadableValue() const
    {
        return caption.unreadable() || path.unreadable() || lastStart.unreadable() || startCount.unreadable();
    }
};

StoredRecord ReadRecord(const std::wstring& name)
{
    StoredRecord record;
    UniqueHKey key = OpenKey(HKEY_CURRENT_USER, RecentKey(name), KeyAccess::Read);
    if (!key)
        return record;
    record.exists = true;
    record.caption = ReadStringValue(key.get(), L"Caption");
    record.path = ReadStringValue(key.get(), L"Path");
    record.lastStart = ReadDoubleValue(key.get(), L"LastStart");
    record.startCount = ReadDwordValue(key.get(), L"StartCount");
    return record;
}

// The program a record stands for, with path as its identity. A missing value reads as empty or
// zero; a value that cannot be read makes the program read-only. A caption that is missing or cannot
// be read is made from the path.
std::unique_ptr<TRecentProgram> ProgramFromRecord(const StoredRecord& record, const std::wstring& lowerPath)
{
    auto item = std::make_unique<TRecentProgram>();
    item->Path = lowerPath;
    item->Caption = record.caption.read() ? record.caption.value : CaptionFromPath(lowerPath);
    item->LastStart = record.lastStart.value;
    item->StartCount = static_cast<int32_t>(record.startCount.value);
    item->ReadOnly = record.HasUnreadableValue();
    return item;
}

// Nothing when the record has no readable "Path": it can be neither shown nor launched, and it is
// left as it is.
std::unique_ptr<TRecentProgram> LoadRecentProgram(const std::wstring& name)
{
    const StoredRecord record = ReadRecord(name);
    if (!record.exists)
        return nullptr;
    if (!record.path.read() || record.path.value.empty()) {
        Log(L"RecentItems.LoadRecentProgram: no readable Path, record left as it is: " + name);
        return nullptr;
    }
    if (record.HasUnreadableValue())
        Log(L"RecentItems.LoadRecentProgram: unreadable value, record kept read-only: " + name);
    return ProgramFromRecord(record, LowerCase(record.path.value));
}

void LoadRecentItems(TRecentList& list)
{
    UniqueHKey root = OpenKey(HKEY_CURRENT_USER, RecentKeyPath, KeyAccess::Read);
    if (!root)
        return;
    for (const std::wstring& name : SubKeyNames(root.get())) {
        auto item = LoadRecentProgram(name);
        if (item && XFile::FileMayExist(item->Path))
            list.push_back(std::move(item));
    }
}

void SaveRecentProgram(const TRecentProgram& item)
{
    if (item.ReadOnly)
        return;
    const std::wstring name = PathToKeyName(item.Path);
    UniqueHKey key = OpenKey(HKEY_CURRENT_USER, RecentKey(name), KeyAccess::Create);
    if (!key) {
        Log(L"RecentItems.SaveRecentProgram: cannot open " + name);
        return;
    }
    if (!WriteStringValue(key.get(), L"Caption", item.Caption) || !WriteStringValue(key.get(), L"Path", item.Path) ||
        !WriteDoubleValue(key.get(), L"LastStart", item.LastStart) ||
        !WriteDwordValue(key.get(), L"StartCount", static_cast<DWORD>(item.StartCount)))
        Log(L"RecentItems.SaveRecentProgram: cannot write " + name);
}

// The entry for a path that is not in the list. A program left out at load because its file was
// missing (an unplugged drive) has a stored record: its count and caption continue from there rather
// than start again at 1 and overwrite it.
std::unique_ptr<TRecentProgram> EntryForLaunch(const std::wstring& caption, const std::wstring& lowerPath)
{
    const std::wstring name = PathToKeyName(lowerPath);
    const StoredRecord record = ReadRecord(name);
    if (!record.exists) {
        auto item = std::make_unique<TRecentProgram>();
        item->Caption = caption;
        item->Path = lowerPath;
        return item;
    }
    auto item = ProgramFromRecord(record, lowerPath);
    if (!record.caption.read())
        item->Caption = caption;
    // A record under this name that names another path is someone else's: leave it as it is too.
    if (record.path.read() && LowerCase(record.path.value) != lowerPath)
        item->ReadOnly = true;
    if (item->ReadOnly)
        Log(L"RecentItems.RecordLaunch: stored record cannot be continued, counted for this session: " + name);
    return item;
}

// Deletes the least launched records while the store holds more than MaxRecentRecords, and drops
// their programs from list. The record just written (keptName) stays whatever its count, or a new
// program would never get in. Records this program cannot fully read, or that are not under their
// path's own name, are left as they are and do not count as candidates.
void PruneRecentRecords(const std::wstring& keptName, TRecentList& list)
{
    UniqueHKey root = OpenKey(HKEY_CURRENT_USER, RecentKeyPath, KeyAccess::Write);
    if (!root)
        return;
    DWORD stored = 0;
    if (::RegQueryInfoKeyW(root.get(), nullptr, nullptr, nullptr, &stored, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
        stored <= MaxRecentRecords)
        return;

    struct Candidate {
        std::wstring name;
        std::wstring lowerPath;
        DWORD count;
        double lastStart;
    };
    std::vector<Candidate> candidates;
    const std::vector<std::wstring> names = SubKeyNames(root.get());
    for (const std::wstring& name : names) {
        if (name == keptName)
            continue;
        const StoredRecord record = ReadRecord(name);
        if (!record.exists || !record.path.read() || record.HasUnreadableValue())
            continue;
        const std::wstring lowerPath = LowerCase(record.path.value);
        if (lowerPath.empty() || PathToKeyName(lowerPath) != name)
            continue;
        candidates.push_back(Candidate{name, lowerPath, record.startCount.value, record.lastStart.value});
    }
    // Least launched first, and among equal counts the one launched longest ago.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.count != b.count ? a.count < b.count : a.lastStart < b.lastStart;
    });
    const size_t excess = names.size() > MaxRecentRecords ? names.size() - MaxRecentRecords : 0;
    for (size_t i = 0; i < std::min(excess, candidates.size()); ++i) {
        if (!DeleteKeyTree(root.get(), candidates[i].name)) {
            Log(L"RecentItems.PruneRecentRecords: cannot delete " + candidates[i].name);
            continue;
        }
        const std::wstring& gone = candidates[i].lowerPath;
        list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& item) { return item->Path == gone; }),
                   list.end());
    }
}

double CurrentLocalDateTime()
{
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    return ToDaysSince1899(now);
}

} // namespace

const TRecentList& GetRecentItems(bool reload)
{
    auto& list = CurrentList();
    if (list && !reload)
        return *list;
    auto fresh = std::make_unique<TRecentList>();
    LoadRecentItems(*fresh);
    SortByRank(*fresh);
    list = std::move(fresh);
    ++Revision();
    return *list;
}

uint64_t RecentItemsRevision() noexcept { return Revision(); }

void RecordLaunch(const std::wstring& caption, const std::wstring& path)
{
    const std::wstring lower = LowerCase(path);
    GetRecentItems(false);
    TRecentList& list = *CurrentList();
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& item) { return item->Path == lower; });
    TRecentProgram* item = nullptr;
    if (it != list.end()) {
        item = it->get();
    } else {
        list.push_back(EntryForLaunch(caption, lower));
        item = list.back().get();
    }
    if (item->StartCount < INT32_MAX)
        ++item->StartCount;
    item->LastStart = CurrentLocalDateTime();
    SaveRecentProgram(*item);
    if (!item->ReadOnly)
        PruneRecentRecords(PathToKeyName(lower), list);
    SortByRank(list);
    ++Revision();
    FillRecentView();
}

void LaunchAndRecord(std::wstring caption, std::wstring path, TLaunchVerb verb)
{
    HideMenuView();
    LaunchItem(path, verb);
    RecordLaunch(caption, path);
}

void ActivateRecentProgram(const TRecentProgram& item, TLaunchVerb verb)
{
    LaunchAndRecord(item.Caption, item.Path, verb);
}

double ToDaysSince1899(const SYSTEMTIME& localTime)
{
    // 1899-12-30 00:00 as a FILETIME: 109205 days after 1601-01-01, in 100-ns units.
    constexpr int64_t Epoch = 109205LL * 864000000000LL;
    constexpr double UnitsPerDay = 864000000000.0;
    FILETIME time{};
    if (!::SystemTimeToFileTime(&localTime, &time))
        return 0;
    const int64_t units = (static_cast<int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return static_cast<double>(units - Epoch) / UnitsPerDay;
}

} // namespace halvex
