#pragma once

// The search over programs, settings, Control Panel items, administrative tools and the programs on
// the PATH: five tables of shell items, one per source, built once per process on a thread of their
// own, and the query that finds at most five matches per source.
//
// The corpus is built off the window's thread, which keeps painting and answering meanwhile: a query
// that comes before the first build has finished gets no answer yet, and the window is told when the
// build ends so that it asks again. Builds fill tables of their own and put them in place under the
// corpus's lock, which a query also holds: a query never reads a table that is being filled.

#include "catalog/ShellFolder.h"
#include "platform/Utils.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvex {

enum SearchSource : int {
    Programs = 1,
    Settings = 2,
    ControlPanel = 3,
    AdministrativeTools = 4,
    Files = 5,
};
inline constexpr int SearchSourceCount = 5;

// "Programs", "Settings", "Control Panel", "Administrative Tools", "Files"; nullptr outside 1 to 5.
[[nodiscard]] const wchar_t* SearchGroupCaption(int source) noexcept;

// A result: a copy of a corpus entry, sharing its identifier lists.
using TSearchItem = TShellItem;

// The query's text without leading and trailing characters of code 32 or below, lower-cased.
[[nodiscard]] std::wstring NormaliseQuery(std::wstring_view text);
// A key matches when it begins with the query or has a word (after a space) that does, or when the
// query's words begin consecutive words of the key ("win upd" finds "windows update").
[[nodiscard]] bool MatchesQuery(std::wstring_view key, std::wstring_view query) noexcept;
// The PATH's pieces from left to right, used as they are; a trailing ";" gives no extra piece.
[[nodiscard]] std::vector<std::wstring> SplitSearchPath(std::wstring_view path);

// A folder whose programs the Programs source finds: a known folder, or a folder by its path.
struct TStartMenuRoot {
    const KNOWNFOLDERID* KnownFolder = nullptr;
    std::wstring Path;
};

class TSearchCorpus {
public:
    // The user's Start Menu and the all-users one.
    TSearchCorpus();
    // Other Programs roots (tests walk scratch folders), in order: of two entries with the same name,
    // the earlier root's is found.
    explicit TSearchCorpus(std::vector<TStartMenuRoot> startMenuRoots);
    TSearchCorpus(const TSearchCorpus&) = delete;
    TSearchCorpus& operator=(const TSearchCorpus&) = delete;
    ~TSearchCorpus() = default;

    // The build itself, on the calling thread (which has COM initialised): all five sources, or only
    // the Start Menu. A Start Menu refresh replaces the Programs table with a new walk, so that deleted
    // and renamed shortcuts are no longer found; a root that cannot be listed meanwhile (a redirected
    // Start Menu on a server that is offline) keeps the entries of its last walk. A full build happens
    // only once.
    void BuildSearchCorpus(bool startMenuOnly);
    [[nodiscard]] bool Built() const noexcept { return built_; }
    // The program is ending: a build under way stops at its next folder, and no later one starts.
    void RequestStop() noexcept { stopping_ = true; }

    // The results for the text: at most five per source, in source order, each source's in key
    // order. Nothing while the first build has not finished. The same normalised text as the last
    // query returns the same list without searching again. Window's thread only.
    [[nodiscard]] std::optional<std::vector<TSearchItem>> RunSearch(std::wstring_view text);

    // The tables as they are now (for tests).
    [[nodiscard]] TShellItemTable Table(int source) const;

private:
    friend struct TSearchCorpusTesting;  // tests and benchmarks put tables of their own in place

    // Puts a table in place of a source's (the old one is handed back) and indexes it. Holds mutex_.
    void PutInPlace(int source, TShellItemTable& table);

    // A table's keys in its own order, each with its entry, side by side in memory: a query reads
    // only these, and a walk over a tree's nodes would cost it more than the matching itself.
    struct TKeyIndexEntry {
        std::wstring_view Key;
        const TShellItem* Item;
    };

    // Walks the roots into the Programs table: each root's last good walk, in root order. Holds mutex_.
    void PutStartMenuInPlace(std::vector<std::optional<TShellItemTable>> walked);

    const std::vector<TStartMenuRoot> startMenuRoots_;
    mutable std::mutex mutex_;            // held to put tables in place and for a query
    std::vector<TShellItemTable> rootTables_;  // each Start Menu root's last good walk
    TShellItemTable tables_[SearchSourceCount];
    std::wstring keyText_[SearchSourceCount];              // each table's keys, one after another
    std::vector<TKeyIndexEntry> keys_[SearchSourceCount];  // into keyText_; replaced with tables_
    std::atomic<bool> built_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<unsigned> generation_{0};  // counts the tables put in place
    unsigned resultsGeneration_ = 0;       // the count when results_ was found
    std::wstring LastQuery;
    std::vector<TSearchItem> results_;
};

// Opens a result: nothing for a row without a result (an empty Name); otherwise the menu hides, the
// item opens through the shell, and an item with a file path is recorded as a launch under its name.
void ActivateSearchItem(const TSearchItem& item, TLaunchVerb verb = TLaunchVerb::Open);

} // namespace halvex
