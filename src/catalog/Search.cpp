#include "catalog/Search.h"

#include "catalog/CatalogViews.h"
#include "catalog/RecentItems.h"
#include "platform/Logger.h"
#include "platform/Utils.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <optional>
#include <utility>
#include <vector>

namespace halvex {

namespace {

// The shell folder that lists every Control Panel task by name.
constexpr wchar_t AllTasksFolder[] = L"shell:::{ED7BA470-8E54-465E-825C-99712043E01C}";
constexpr size_t MatchesPerSource = 5;

using TSourceTables = TShellItemTable[SearchSourceCount];

TShellItemTable& TableOf(TSourceTables& tables, SearchSource source) { return tables[source - 1]; }

void CollectKnownFolder(REFKNOWNFOLDERID folder, unsigned options, TShellItemTable& table, int source,
                        const std::atomic<bool>& stopping)
{
    if (stopping)
        return;
    try {
        TShellFolder::CreateFromKnownFolder(folder).CollectItems(options, table, source, &stopping);
    } catch (...) {
        Log(L"Search.BuildSearchCorpus: a known folder could not be listed");
    }
}

void CollectPath(const std::wstring& parsingName, unsigned options, TShellItemTable& table, int source,
                 const std::atomic<bool>& stopping)
{
    if (stopping)
        return;
    try {
        TShellFolder::CreateFromPath(parsingName).CollectItems(options, table, source, &stopping);
    } catch (...) {
        Log(L"Search.BuildSearchCorpus: could not be listed: " + parsingName);
    }
}

// Each root's walk on its own; none for a root that could not be listed.
std::vector<std::optional<TShellItemTable>> CollectStartMenu(const std::vector<TStartMenuRoot>& roots,
                                                             const std::atomic<bool>& stopping)
{
    std::vector<std::optional<TShellItemTable>> walked(roots.size());
    for (size_t r = 0; r < roots.size() && !stopping; ++r) {
        try {
            const TStartMenuRoot& root = roots[r];
            const TShellFolder folder = root.KnownFolder ? TShellFolder::CreateFromKnownFolder(*root.KnownFolder)
                                                         : TShellFolder::CreateFromPath(root.Path);
            TShellItemTable table;
            if (folder.CollectItems(Recurse, table, Programs, &stopping))
                walked[r] = std::move(table);
            else
                Log(L"Search.BuildSearchCorpus: a Start Menu root could not be listed");
        } catch (...) {
            Log(L"Search.BuildSearchCorpus: a Start Menu root could not be listed");
        }
    }
    return walked;
}

std::wstring ProcessSearchPath()
{
    std::wstring value;
    for (;;) {
        const DWORD needed = ::GetEnvironmentVariableW(L"PATH", value.data(), static_cast<DWORD>(value.size() + 1));
        if (needed == 0)
            return {};
        if (needed <= value.size()) {
            value.resize(needed);
            return value;
        }
        value.resize(needed);  // the size includes the terminator; ask again with room for it
    }
}

bool IsDirectory(const std::wstring& path) noexcept
{
    if (path.empty())
        return false;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void BuildOtherSources(TSourceTables& tables, const std::atomic<bool>& stopping)
{
    CollectPath(AllTasksFolder, NoOptions, TableOf(tables, Settings), Settings, stopping);
    CollectKnownFolder(FOLDERID_ControlPanelFolder, IncludeFolders, TableOf(tables, ControlPanel), ControlPanel,
                       stopping);
    CollectKnownFolder(FOLDERID_AdminTools, Recurse, TableOf(tables, AdministrativeTools), AdministrativeTools,
                       stopping);
    CollectKnownFolder(FOLDERID_CommonAdminTools, Recurse, TableOf(tables, AdministrativeTools),
                       AdministrativeTools, stopping);
    // A directory named twice is listed twice; the second pass finds every name taken already. A
    // directory on the network is not walked, nor even looked at: an offline share would hold the
    // worker (and the icons it serves) for the network's time-out.
    for (const std::wstring& piece : SplitSearchPath(ProcessSearchPath())) {
        if (XFile::IsNetworkPath(piece)) {
            Log(L"Search.BuildSearchCorpus: a PATH directory on the network is not walked: " + piece);
            continue;
        }
        if (IsDirectory(piece))
            CollectPath(piece, ProgramsOnly, TableOf(tables, Files), Files, stopping);
    }
}

} // namespace

const wchar_t* SearchGroupCaption(int source) noexcept
{
    switch (source) {
    case Programs:
        return L"Programs";
    case Settings:
        return L"Settings";
    case ControlPanel:
        return L"Control Panel";
    case AdministrativeTools:
        return L"Administrative Tools";
    case Files:
        return L"Files";
    default:
        return nullptr;
    }
}

std::wstring NormaliseQuery(std::wstring_view text)
{
    size_t first = 0;
    size_t end = text.size();
    while (first < end && text[first] <= L' ')
        ++first;
    while (end > first && text[end - 1] <= L' ')
        --end;
    return LowerCase(text.substr(first, end - first));
}

namespace {

// Each word of the query begins one of the key's words, in order and without a word left out between
// them, from the word of the key that starts at `at`: "win upd" in "windows update".
bool WordsBeginConsecutiveWords(std::wstring_view key, size_t at, std::wstring_view query) noexcept
{
    size_t next = 0;
    for (;;) {
        while (next < query.size() && query[next] == L' ')
            ++next;
        if (next == query.size())
            return true;
        const size_t end = std::min(query.find(L' ', next), query.size());
        const std::wstring_view word = query.substr(next, end - next);
        if (key.substr(at, word.size()) != word)
            return false;
        next = end;
        if (next == query.size())
            return true;
        const size_t space = key.find(L' ', at);
        if (space == std::wstring_view::npos)
            return false;
        at = space + 1;
    }
}

} // namespace

bool MatchesQuery(std::wstring_view key, std::wstring_view query) noexcept
{
    // Every place the query occurs is tried: a match counts at the start of the key or right after
    // a space, which is where the words of a name begin.
    for (size_t at = key.find(query); at != std::wstring_view::npos; at = key.find(query, at + 1))
        if (at == 0 || key[at - 1] == L' ')
            return true;
    // A query of several words also finds a name whose consecutive words they begin.
    if (query.find(L' ') == std::wstring_view::npos)
        return false;
    for (size_t at = 0; at < key.size();) {
        if (WordsBeginConsecutiveWords(key, at, query))
            return true;
        const size_t space = key.find(L' ', at);
        if (space == std::wstring_view::npos)
            break;
        at = space + 1;
    }
    return false;
}

std::vector<std::wstring> SplitSearchPath(std::wstring_view path)
{
    std::vector<std::wstring> pieces;
    size_t start = 0;
    while (start < path.size()) {
        const size_t separator = path.find(L';', start);
        if (separator == std::wstring_view::npos) {
            pieces.emplace_back(path.substr(start));
            break;
        }
        pieces.emplace_back(path.substr(start, separator - start));
        start = separator + 1;
    }
    return pieces;
}

TSearchCorpus::TSearchCorpus()
    : TSearchCorpus(std::vector<TStartMenuRoot>{{&FOLDERID_StartMenu, {}}, {&FOLDERID_CommonStartMenu, {}}})
{
}

TSearchCorpus::TSearchCorpus(std::vector<TStartMenuRoot> startMenuRoots)
    : startMenuRoots_(std::move(startMenuRoots)), rootTables_(startMenuRoots_.size())
{
}

void TSearchCorpus::BuildSearchCorpus(bool startMenuOnly)
{
    if (!built_) {
        auto walked = CollectStartMenu(startMenuRoots_, stopping_);
        TShellItemTable tables[SearchSourceCount];
        BuildOtherSources(tables, stopping_);
        if (stopping_)
            return;
        std::lock_guard lock(mutex_);
        // A refresh that came while this build ran has already put a full corpus in place, with a
        // Start Menu at least as recent as this one: that one stays.
        if (built_)
            return;
        PutStartMenuInPlace(std::move(walked));
        for (int source = 1; source <= SearchSourceCount; ++source)
            if (source != Programs)
                PutInPlace(source, tables[source - 1]);
        built_ = true;
        return;
    }
    if (!startMenuOnly)
        return;
    // A new walk rather than additions to the old table: a deleted or renamed shortcut must no
    // longer be found.
    auto walked = CollectStartMenu(startMenuRoots_, stopping_);
    if (stopping_)
        return;
    std::lock_guard lock(mutex_);
    PutStartMenuInPlace(std::move(walked));
}

void TSearchCorpus::PutStartMenuInPlace(std::vector<std::optional<TShellItemTable>> walked)
{
    TShellItemTable programs;
    for (size_t r = 0; r < rootTables_.size(); ++r) {
        if (r < walked.size() && walked[r])
            rootTables_[r] = std::move(*walked[r]);
        // The first entry of a name stays: the earlier root's.
        for (const auto& [key, item] : rootTables_[r])
            programs.emplace(key, item);
    }
    PutInPlace(Programs, programs);
}

void TSearchCorpus::PutInPlace(int source, TShellItemTable& table)
{
    ++generation_;
    tables_[source - 1].swap(table);
    const TShellItemTable& placed = tables_[source - 1];
    std::wstring& text = keyText_[source - 1];
    std::vector<TKeyIndexEntry>& keys = keys_[source - 1];
    size_t length = 0;
    for (const auto& [key, item] : placed)
        length += key.size();
    keys.clear();
    keys.reserve(placed.size());
    text.clear();
    text.reserve(length);  // no reallocation below: the views stay valid
    for (const auto& [key, item] : placed) {
        keys.push_back({std::wstring_view(text.data() + text.size(), key.size()), &item});
        text += key;
    }
}

std::optional<std::vector<TSearchItem>> TSearchCorpus::RunSearch(std::wstring_view text)
{
    if (!built_)
        return std::nullopt;
    std::wstring query = NormaliseQuery(text);
    // The same text finds the same, unless a table has been put in place since (a refresh of the
    // Start Menu after a program was installed).
    const unsigned generation = generation_;
    if (query == LastQuery && generation == resultsGeneration_)
        return results_;
    results_.clear();
    resultsGeneration_ = generation;
    LastQuery = std::move(query);
    if (LastQuery.empty())
        return results_;
    std::lock_guard lock(mutex_);
    for (const std::vector<TKeyIndexEntry>& keys : keys_) {
        size_t found = 0;
        for (const TKeyIndexEntry& entry : keys) {
            if (!MatchesQuery(entry.Key, LastQuery))
                continue;
            results_.push_back(*entry.Item);
            if (++found == MatchesPerSource)
                break;
        }
    }
    return results_;
}

TShellItemTable TSearchCorpus::Table(int source) const
{
    if (source < 1 || source > SearchSourceCount)
        return {};
    std::lock_guard lock(mutex_);
    return tables_[source - 1];
}

void ActivateSearchItem(const TSearchItem& item, TLaunchVerb verb)
{
    if (item.Name.empty())
        return;
    // Hidden first, so that the window that opens gets the foreground.
    HideMenuView();
    (void)LaunchIdList(item.FullIdList.get(), verb);
    if (!item.FullIdList)
        return;
    wchar_t path[MAX_PATH + 1] = {};
    if (::SHGetPathFromIDListW(item.FullIdList.get(), path) && XFile::FileExists(path))
        RecordLaunch(item.Name, path);
}

} // namespace halvex
