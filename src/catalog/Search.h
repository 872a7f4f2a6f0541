#pragma once

// The search over programs, settings, Control Panel items, administrative tools and the programs on
// the PATH: five tables of shell items, one per source, built once per process on a thread of their
// own, and the query that finds at most five matches per source.
//
// The corpus is built off the window's thread, which keeps painting and answering meanwhile. Each
// source's table is put in place as soon as its folders have been walked, so a query during the first
// build is answered from the sources walked so far and says that it is partial; the window is told
// when the build ends so that it asks again. Builds fill tables of their own and put them in place
// under the corpus's lock, which a query also holds: a query never reads a table that is being filled.
//
// Matching is done on folded text: names and queries are decomposed (compatibility forms, so widths
// and ligatures fold too), stripped of combining marks (diacritics), lower-cased, and every blank the
// system knows becomes a space. The names stored stay as they are.

#include "catalog/ShellFolder.h"
#include "platform/Utils.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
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

// The query's text without leading and trailing blanks (characters of code 32 or below and every
// other blank the system knows, such as no-break and ideographic spaces), lower-cased.
[[nodiscard]] std::wstring NormaliseQuery(std::wstring_view text);

// Text as matching sees it, and where its words begin. Reused from call to call, so that folding a
// query of a length seen before allocates nothing.
struct TFoldedText {
    std::wstring Text;
    // Where words begin after the first character: after a blank (marked with AfterBlank), after
    // punctuation ("7-Zip", "(x64)", "PDF-Reader"), and where a lower-case letter is followed by an
    // upper-case one in the name as written ("PowerShell").
    std::vector<uint16_t> WordStarts;
    static constexpr uint16_t AfterBlank = 0x8000;
    static constexpr uint16_t PositionMask = 0x7FFF;

    // Scratch space of the folding.
    std::wstring Decomposed;
    std::vector<WORD> Types1;
    std::vector<WORD> Types3;
};
// Folds text into folded (decomposed, without combining marks, lower-cased, blanks as spaces) and,
// when wordStarts is true, finds its word starts. Blanks are kept where they are (not trimmed).
void FoldSearchText(std::wstring_view text, TFoldedText& folded, bool wordStarts);

// How a key matches a query; the better match compares greater.
enum class TMatchKind : uint8_t {
    None = 0,
    WordStart = 1,  // the query begins a word after the first
    Prefix = 2,     // the query begins the name
    Exact = 3,      // the query is the name
};
// The match of a folded query against a folded key and its word starts. A key matches when the query
// begins it or begins one of its words, or when the query's words each begin a word of the key, in
// order, each in the same blank-separated word as the one before or in the next ("win upd" finds
// "windows update" and "power shell" finds "PowerShell", not "windows defender updates").
[[nodiscard]] TMatchKind MatchFolded(std::wstring_view key, const uint16_t* wordStarts, size_t wordStartCount,
                                     std::wstring_view query) noexcept;
// The same on unfolded text: the name as written (its letter case marks words) and a query as typed.
[[nodiscard]] TMatchKind MatchName(std::wstring_view name, std::wstring_view query);
[[nodiscard]] bool MatchesQuery(std::wstring_view key, std::wstring_view query);

// What decides the order of one source's matches: the better match first, then the program launched
// more often, then the shorter name, then the key (unique in a table, so the order is total).
struct TRankKey {
    TMatchKind Kind = TMatchKind::None;
    int32_t Launches = 0;
    size_t NameLength = 0;
    std::wstring_view Key;
};
[[nodiscard]] bool RanksBefore(const TRankKey& a, const TRankKey& b) noexcept;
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
    ~TSearchCorpus();

    // The build itself, on the calling thread (which has COM initialised): all five sources, or only
    // the Start Menu. Each source's table is put in place as soon as it has been walked. A Start Menu
    // refresh replaces the Programs table with a new walk, so that deleted and renamed shortcuts are
    // no longer found; a root that cannot be listed meanwhile (a redirected Start Menu on a server
    // that is offline) keeps the entries of its last walk. A full build happens only once; builds
    // never overlap (a second waits for the first).
    void BuildSearchCorpus(bool startMenuOnly);
    // The first full build has put every source in place.
    [[nodiscard]] bool Built() const noexcept { return built_; }
    // The program is ending: a build under way stops at its next folder, and no later one starts.
    void RequestStop() noexcept { stopping_ = true; }
    // Called on the building thread each time a source has been put in place (the first build's five,
    // and each Start Menu refresh), after the lock is let go: the window can be told that a query
    // now finds more. Set before any build starts.
    void OnSourceInPlace(std::function<void(int source)> placed) { sourcePlaced_ = std::move(placed); }

    // What a query found. Kept by the corpus and valid until the next query.
    struct TResults {
        // At most five per source, in source order; within a source the best first (see RanksBefore,
        // with the launch counts of the recent programs).
        std::vector<TSearchItem> Items;
        // The first build has not finished: the sources not walked yet found nothing. Ask again
        // when the build ends.
        bool Partial = true;
    };
    // The results for the text from the sources in place now. The same folded text as the last query
    // (and nothing put in place and no launch counted since) returns the same results without
    // searching again and without allocating. Window's thread only.
    [[nodiscard]] const TResults& Search(std::wstring_view text);

    // As Search, as a copy: nothing while no source has been put in place yet; during the first build
    // what the sources in place find, without saying so (Search does). Window's thread only.
    [[nodiscard]] std::optional<std::vector<TSearchItem>> RunSearch(std::wstring_view text);

    // The tables as they are now (for tests).
    [[nodiscard]] TShellItemTable Table(int source) const;

private:
    friend struct TSearchCorpusTesting;  // tests and benchmarks put tables of their own in place

    struct TSourceIndex;
    // Indexes a table (off the lock: folding every name takes a while) and puts it in place of a
    // source's; the old one is freed after the lock is let go.
    void PutInPlace(int source, TShellItemTable table);
    // The Programs table from each root's last good walk, in root order. Holds buildMutex_.
    void PutStartMenuInPlace(std::vector<std::optional<TShellItemTable>> walked);
    void BuildOtherSources();
    // Gives each entry of the sources its launch count, when the counts or a source changed.
    void ApplyLaunchCounts();

    const std::vector<TStartMenuRoot> startMenuRoots_;
    std::mutex buildMutex_;                    // held for a whole build
    std::vector<TShellItemTable> rootTables_;  // each Start Menu root's last good walk; buildMutex_
    mutable std::mutex mutex_;                 // held to put a source in place and for a query
    std::unique_ptr<TSourceIndex> sources_[SearchSourceCount];  // none until walked; mutex_
    std::atomic<bool> built_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<unsigned> generation_{0};  // counts the sources put in place
    std::function<void(int source)> sourcePlaced_;

    // The window's thread's own: the last query and what it found.
    TFoldedText query_;
    std::wstring lastQuery_;
    unsigned resultsGeneration_ = 0;      // generation_ when results_ was found
    uint64_t resultsLaunchRevision_ = 0;  // the launch counts' revision then
    uint64_t appliedLaunchRevision_ = 0;
    unsigned appliedLaunchGeneration_ = 0;
    std::wstring normalised_;
    TResults results_;
};

// Opens a result: nothing for a row without a result (an empty Name); otherwise the menu hides, the
// item opens through the shell, and an item with a file path is recorded as a launch under its name.
void ActivateSearchItem(const TSearchItem& item, TLaunchVerb verb = TLaunchVerb::Open);

} // namespace halvex
