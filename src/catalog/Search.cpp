#include "catalog/Search.h"

#include "catalog/CatalogViews.h"
#include "catalog/RecentItems.h"
#include "platform/Logger.h"
#include "platform/Utils.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <climits>
#include <cwchar>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace halvex {

namespace {

// The shell folder that lists every Control Panel task by name.
constexpr wchar_t AllTasksFolder[] = L"shell:::{ED7BA470-8E54-465E-825C-99712043E01C}";
constexpr size_t MatchesPerSource = 5;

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

// Each root's walk on its own; none for a root that could not be listed. walkedOne is told of each
// root as soon as it has been walked.
std::vector<std::optional<TShellItemTable>> CollectStartMenu(
    const std::vector<TStartMenuRoot>& roots, const std::atomic<bool>& stopping,
    const std::function<void(std::vector<std::optional<TShellItemTable>>& walked, size_t root)>& walkedOne = {})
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
        if (walkedOne && !stopping)
            walkedOne(walked, r);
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

namespace {

// Blanks by the system's character types: spaces of every width, no-break and ideographic spaces,
// tabs and line ends. Below code 33 everything counts, control characters included.
bool IsBlank(wchar_t c, WORD type1) noexcept { return c <= L' ' || (type1 & (C1_SPACE | C1_BLANK)) != 0; }

bool IsBlankChar(wchar_t c) noexcept
{
    if (c <= L' ')
        return true;
    if (c < 0x80)
        return false;
    WORD type = 0;
    return ::GetStringTypeW(CT_CTYPE1, &c, 1, &type) && IsBlank(c, type);
}

// Punctuation that separates words: hyphens and dashes, dots, underscores, brackets, slashes and the
// like. An apostrophe belongs to its word ("Don't").
bool IsWordSeparator(wchar_t c, WORD type1) noexcept
{
    if (c == L'\'' || c == 0x2019)
        return false;
    return (type1 & C1_PUNCT) != 0;
}

std::wstring_view TrimBlanks(std::wstring_view text) noexcept
{
    size_t first = 0;
    size_t end = text.size();
    while (first < end && IsBlankChar(text[first]))
        ++first;
    while (end > first && IsBlankChar(text[end - 1]))
        --end;
    return text.substr(first, end - first);
}

} // namespace

std::wstring NormaliseQuery(std::wstring_view text) { return LowerCase(TrimBlanks(text)); }

void FoldSearchText(std::wstring_view text, TFoldedText& folded, bool wordStarts)
{
    folded.Text.clear();
    folded.WordStarts.clear();
    if (text.empty())
        return;
    // Compatibility decomposition: "é" becomes "e" and a combining acute, a full-width "Ｐ" a "P", a
    // ligature "ﬁ" "fi". A decomposition is rarely more than three times as long; the buffer grows
    // when it is.
    // The buffers only grow, and by more than asked: the next keystroke, a character longer, fits.
    const auto grow = [](auto& buffer, size_t size) {
        if (buffer.size() < size)
            buffer.resize(std::max<size_t>({size, buffer.size() * 2, 64}));
    };
    const int length = static_cast<int>(std::min<size_t>(text.size(), INT_MAX / 4));
    std::wstring& decomposed = folded.Decomposed;
    int size = 0;
    for (int capacity = length * 3 + 8;; capacity *= 2) {
        grow(decomposed, static_cast<size_t>(capacity));
        size = ::NormalizeString(NormalizationKD, text.data(), length, decomposed.data(),
                                 static_cast<int>(decomposed.size()));
        if (size > 0 || ::GetLastError() != ERROR_INSUFFICIENT_BUFFER || capacity > length * 18 + 64)
            break;
    }
    if (size <= 0) {
        // Text that is not valid UTF-16 (a lone surrogate) is folded as it is.
        decomposed.assign(text.data(), static_cast<size_t>(length));
        size = length;
    }
    const size_t count = static_cast<size_t>(size);
    grow(folded.Types1, count);
    grow(folded.Types3, count);
    if (!::GetStringTypeW(CT_CTYPE1, decomposed.data(), size, folded.Types1.data()))
        std::fill_n(folded.Types1.begin(), count, WORD(0));
    if (!::GetStringTypeW(CT_CTYPE3, decomposed.data(), size, folded.Types3.data()))
        std::fill_n(folded.Types3.begin(), count, WORD(0));

    if (folded.Text.capacity() < count)
        folded.Text.reserve(std::max<size_t>(count, 64));
    // What the character before the one being added was: a blank, a separator, a lower-case letter.
    bool previousBlank = false;
    bool previousSeparator = false;
    bool previousLower = false;
    for (size_t i = 0; i < count; ++i) {
        const wchar_t c = decomposed[i];
        const WORD type1 = folded.Types1[i];
        // Combining marks (accents, the kana voicing marks) go: "café" is "cafe".
        if ((folded.Types3[i] & C3_NONSPACING) && c > L' ')
            continue;
        const bool blank = IsBlank(c, type1);
        const bool separator = !blank && IsWordSeparator(c, type1);
        const bool upper = (type1 & C1_UPPER) != 0;
        const size_t at = folded.Text.size();
        if (wordStarts && at > 0 && !blank && at <= TFoldedText::PositionMask) {
            if (previousBlank)
                folded.WordStarts.push_back(static_cast<uint16_t>(at | TFoldedText::AfterBlank));
            else if ((previousSeparator && !separator) || (previousLower && upper))
                folded.WordStarts.push_back(static_cast<uint16_t>(at));
        }
        folded.Text.push_back(blank ? L' ' : c);
        previousBlank = blank;
        previousSeparator = separator;
        previousLower = (type1 & C1_LOWER) != 0;
    }
    if (!folded.Text.empty())
        ::CharLowerBuffW(folded.Text.data(), static_cast<DWORD>(folded.Text.size()));
    // A final sigma is the same letter as any other sigma.
    std::replace(folded.Text.begin(), folded.Text.end(), wchar_t(0x03C2), wchar_t(0x03C3));
}

namespace {

bool BeginsAt(std::wstring_view key, size_t at, std::wstring_view piece) noexcept
{
    return at <= key.size() && key.size() - at >= piece.size() &&
           std::wmemcmp(key.data() + at, piece.data(), piece.size()) == 0;
}

// The query's words from `word` on each begin a word of the key: the first at a word start at or
// after `from` and not beyond `limit`, the next ones likewise after the one before.
bool WordsBeginWords(std::wstring_view key, const uint16_t* starts, size_t count, std::wstring_view query,
                     size_t word, size_t from, size_t limit) noexcept
{
    while (word < query.size() && query[word] == L' ')
        ++word;
    if (word == query.size())
        return true;
    const size_t end = std::min(query.find(L' ', word), query.size());
    const std::wstring_view piece = query.substr(word, end - word);
    // Word starts in order, position 0 first.
    for (size_t i = 0; i <= count; ++i) {
        const size_t at = i == 0 ? 0 : (starts[i - 1] & TFoldedText::PositionMask);
        if (at < from)
            continue;
        if (at > limit)
            break;
        if (!BeginsAt(key, at, piece))
            continue;
        // The next word of the query begins a word in this blank-separated word or the next one.
        size_t nextLimit = key.size();
        for (size_t j = i; j < count; ++j)
            if (starts[j] & TFoldedText::AfterBlank) {
                const size_t next = starts[j] & TFoldedText::PositionMask;
                if (next > at) {
                    nextLimit = next;
                    break;
                }
            }
        if (WordsBeginWords(key, starts, count, query, end, at + piece.size(), nextLimit))
            return true;
    }
    return false;
}

} // namespace

TMatchKind MatchFolded(std::wstring_view key, const uint16_t* wordStarts, size_t wordStartCount,
                       std::wstring_view query) noexcept
{
    if (query.empty())
        return TMatchKind::None;
    if (BeginsAt(key, 0, query))
        return query.size() == key.size() ? TMatchKind::Exact : TMatchKind::Prefix;
    const wchar_t first = query.front();
    for (size_t i = 0; i < wordStartCount; ++i) {
        const size_t at = wordStarts[i] & TFoldedText::PositionMask;
        if (key[at] == first && BeginsAt(key, at, query))
            return TMatchKind::WordStart;
    }
    // A query of several words also finds a name whose words they begin, one after the other.
    const size_t firstEnd = query.find(L' ');
    if (firstEnd == std::wstring_view::npos)
        return TMatchKind::None;
    if (BeginsAt(key, 0, query.substr(0, firstEnd)) &&
        WordsBeginWords(key, wordStarts, wordStartCount, query, 0, 0, 0))
        return TMatchKind::Prefix;
    if (WordsBeginWords(key, wordStarts, wordStartCount, query, 0, 1, key.size()))
        return TMatchKind::WordStart;
    return TMatchKind::None;
}

TMatchKind MatchName(std::wstring_view name, std::wstring_view query)
{
    TFoldedText key;
    FoldSearchText(name, key, true);
    TFoldedText folded;
    FoldSearchText(NormaliseQuery(query), folded, false);
    return MatchFolded(key.Text, key.WordStarts.data(), key.WordStarts.size(), folded.Text);
}

bool MatchesQuery(std::wstring_view key, std::wstring_view query) { return MatchName(key, query) != TMatchKind::None; }

bool RanksBefore(const TRankKey& a, const TRankKey& b) noexcept
{
    if (a.Kind != b.Kind)
        return a.Kind > b.Kind;
    if (a.Launches != b.Launches)
        return a.Launches > b.Launches;
    if (a.NameLength != b.NameLength)
        return a.NameLength < b.NameLength;
    return a.Key < b.Key;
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

// One source in place: its table, and what a query reads instead of walking the table's nodes: each
// entry's folded key and word starts side by side in memory, in the table's order.
struct TSearchCorpus::TSourceIndex {
    struct TEntry {
        // A bit for each character that begins a word (by its low six bits): most entries are
        // passed over on this alone, without reading their text.
        uint64_t StartCharacters = 0;
        uint32_t Text = 0;  // into Folded
        uint32_t Length = 0;
        uint32_t Starts = 0;  // into WordStarts
        uint32_t StartCount = 0;
        uint32_t NameLength = 0;
        const TShellItem* Item = nullptr;
    };

    static uint64_t CharacterBit(wchar_t c) noexcept { return uint64_t(1) << (c & 63); }

    TShellItemTable Table;
    std::wstring Folded;
    std::vector<uint16_t> WordStarts;
    std::vector<TEntry> Entries;
    // The entries that have a file path (lower-cased), for the launch counts, which are kept by path.
    std::unordered_map<std::wstring, uint32_t> ByPath;
    // The window's thread's, under the corpus's lock: each entry's launch count, and the entries the
    // last query matched (a query that only adds to it can match no others).
    std::vector<int32_t> Launches;
    std::vector<uint32_t> Matched;
    size_t MatchedCount = 0;

    explicit TSourceIndex(TShellItemTable table) : Table(std::move(table))
    {
        Entries.reserve(Table.size());
        Launches.assign(Table.size(), 0);
        Matched.assign(Table.size(), 0);
        TFoldedText folded;
        for (const auto& [key, item] : Table) {
            FoldSearchText(item.Name.empty() ? std::wstring_view(key) : std::wstring_view(item.Name), folded, true);
            TEntry entry;
            entry.Text = static_cast<uint32_t>(Folded.size());
            entry.Length = static_cast<uint32_t>(folded.Text.size());
            entry.Starts = static_cast<uint32_t>(WordStarts.size());
            entry.StartCount = static_cast<uint32_t>(folded.WordStarts.size());
            entry.NameLength = static_cast<uint32_t>(item.Name.size());
            entry.Item = &item;
            if (!folded.Text.empty())
                entry.StartCharacters |= CharacterBit(folded.Text[0]);
            for (const uint16_t start : folded.WordStarts)
                entry.StartCharacters |= CharacterBit(folded.Text[start & TFoldedText::PositionMask]);
            Folded += folded.Text;
            WordStarts.insert(WordStarts.end(), folded.WordStarts.begin(), folded.WordStarts.end());
            if (!item.Path.empty())
                ByPath.emplace(item.Path, static_cast<uint32_t>(Entries.size()));
            Entries.push_back(entry);
        }
    }

    std::wstring_view KeyOf(const TEntry& entry) const noexcept
    {
        return std::wstring_view(Folded.data() + entry.Text, entry.Length);
    }
};

TSearchCorpus::TSearchCorpus()
    : TSearchCorpus(std::vector<TStartMenuRoot>{{&FOLDERID_StartMenu, {}}, {&FOLDERID_CommonStartMenu, {}}})
{
}

TSearchCorpus::TSearchCorpus(std::vector<TStartMenuRoot> startMenuRoots)
    : startMenuRoots_(std::move(startMenuRoots)), rootTables_(startMenuRoots_.size())
{
}

TSearchCorpus::~TSearchCorpus() = default;

void TSearchCorpus::BuildSearchCorpus(bool startMenuOnly)
{
    std::lock_guard build(buildMutex_);
    if (built_ && !startMenuOnly)
        return;
    // A new walk rather than additions to the old table: a deleted or renamed shortcut must no
    // longer be found. In the first build the user's own Start Menu (walked first, and mostly the
    // smaller) is found while the all-users one is walked; a refresh puts its walk in place whole.
    const bool first = !built_;
    auto walked = CollectStartMenu(startMenuRoots_, stopping_, [&](auto& walkedSoFar, size_t root) {
        if (first && root + 1 < walkedSoFar.size()) {
            std::vector<std::optional<TShellItemTable>> one(walkedSoFar.size());
            one[root].swap(walkedSoFar[root]);  // the root's walk becomes its last good one
            PutStartMenuInPlace(std::move(one));
        }
    });
    if (stopping_)
        return;
    PutStartMenuInPlace(std::move(walked));
    if (built_)
        return;
    BuildOtherSources();
    if (stopping_)
        return;
    built_ = true;
}

void TSearchCorpus::BuildOtherSources()
{
    // Each source is put in place as soon as it has been walked: a query meanwhile finds what is
    // there. A build that is stopping puts nothing more in place.
    const auto put = [&](SearchSource source, TShellItemTable& table) {
        if (!stopping_)
            PutInPlace(source, std::move(table));
    };
    TShellItemTable settings;
    CollectPath(AllTasksFolder, NoOptions, settings, Settings, stopping_);
    put(Settings, settings);
    TShellItemTable controlPanel;
    CollectKnownFolder(FOLDERID_ControlPanelFolder, IncludeFolders, controlPanel, ControlPanel, stopping_);
    put(ControlPanel, controlPanel);
    TShellItemTable adminTools;
    CollectKnownFolder(FOLDERID_AdminTools, Recurse, adminTools, AdministrativeTools, stopping_);
    CollectKnownFolder(FOLDERID_CommonAdminTools, Recurse, adminTools, AdministrativeTools, stopping_);
    put(AdministrativeTools, adminTools);
    // A directory named twice is listed twice; the second pass finds every name taken already. A
    // directory on the network is not walked, nor even looked at: an offline share would hold the
    // worker (and the icons it serves) for the network's time-out.
    TShellItemTable files;
    for (const std::wstring& piece : SplitSearchPath(ProcessSearchPath())) {
        if (XFile::IsNetworkPath(piece)) {
            Log(L"Search.BuildSearchCorpus: a PATH directory on the network is not walked: " + piece);
            continue;
        }
        if (IsDirectory(piece))
            CollectPath(piece, ProgramsOnly, files, Files, stopping_);
    }
    put(Files, files);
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
    PutInPlace(Programs, std::move(programs));
}

void TSearchCorpus::PutInPlace(int source, TShellItemTable table)
{
    auto index = std::make_unique<TSourceIndex>(std::move(table));
    {
        std::lock_guard lock(mutex_);
        sources_[source - 1].swap(index);
        ++generation_;
    }
    // The old index goes here, off the lock. Results already handed out hold copies of its items.
    index.reset();
    if (sourcePlaced_)
        sourcePlaced_(source);
}

void TSearchCorpus::ApplyLaunchCounts()
{
    const TRecentList& recent = GetRecentItems(false);
    const uint64_t revision = RecentItemsRevision();
    const unsigned generation = generation_;
    if (revision == appliedLaunchRevision_ && generation == appliedLaunchGeneration_)
        return;
    appliedLaunchRevision_ = revision;
    appliedLaunchGeneration_ = generation;
    for (const std::unique_ptr<TSourceIndex>& index : sources_) {
        if (!index)
            continue;
        std::fill(index->Launches.begin(), index->Launches.end(), 0);
        if (index->ByPath.empty())
            continue;
        for (const auto& program : recent) {
            const auto found = index->ByPath.find(program->Path);
            if (found != index->ByPath.end())
                index->Launches[found->second] = program->StartCount;
        }
    }
}

const TSearchCorpus::TResults& TSearchCorpus::Search(std::wstring_view text)
{
    // Trimmed as the query is, then folded: "NOTE " and "note", "Café" and "cafe" are one query.
    FoldSearchText(TrimBlanks(text), query_, false);

    std::lock_guard lock(mutex_);
    ApplyLaunchCounts();
    const unsigned generation = generation_;
    const bool partial = !built_;
    if (query_.Text == lastQuery_ && generation == resultsGeneration_ &&
        appliedLaunchRevision_ == resultsLaunchRevision_ && partial == results_.Partial)
        return results_;
    // Typing on: the last query's matches, still of the same sources, are all that can match.
    const bool narrowing = !lastQuery_.empty() && generation == resultsGeneration_ &&
                           query_.Text.size() > lastQuery_.size() &&
                           std::wstring_view(query_.Text).substr(0, lastQuery_.size()) == lastQuery_;
    lastQuery_ = query_.Text;
    resultsGeneration_ = generation;
    resultsLaunchRevision_ = appliedLaunchRevision_;
    results_.Partial = partial;
    results_.Items.clear();
    if (lastQuery_.empty())
        return results_;

    const std::wstring_view query = lastQuery_;
    const uint64_t firstBit = TSourceIndex::CharacterBit(query.front());
    for (const std::unique_ptr<TSourceIndex>& index : sources_) {
        if (!index)
            continue;
        // The best five so far, best first.
        struct TFound {
            TMatchKind Kind;
            int32_t Launches;
            uint32_t NameLength;
            const TShellItem* Item;
            TRankKey Rank() const noexcept { return {Kind, Launches, NameLength, Item->Key}; }
        };
        TFound best[MatchesPerSource];
        size_t found = 0;
        const uint16_t* starts = index->WordStarts.data();
        const auto consider = [&](uint32_t e) {
            const TSourceIndex::TEntry& entry = index->Entries[e];
            if (!(entry.StartCharacters & firstBit))
                return false;
            const TMatchKind kind = MatchFolded(index->KeyOf(entry), starts + entry.Starts, entry.StartCount, query);
            if (kind == TMatchKind::None)
                return false;
            const TFound candidate{kind, index->Launches[e], entry.NameLength, entry.Item};
            // Most matches rank below the fifth on the kind, the count or the length alone; only a tie
            // on all three reads the keys.
            if (found == MatchesPerSource) {
                const TFound& last = best[found - 1];
                if (kind != last.Kind ? kind < last.Kind
                                      : candidate.Launches != last.Launches ? candidate.Launches < last.Launches
                                                                            : candidate.NameLength > last.NameLength)
                    return true;
                if (!RanksBefore(candidate.Rank(), last.Rank()))
                    return true;
            }
            size_t at = found < MatchesPerSource ? found++ : found - 1;
            while (at > 0 && RanksBefore(candidate.Rank(), best[at - 1].Rank())) {
                best[at] = best[at - 1];
                --at;
            }
            best[at] = candidate;
            return true;
        };
        // A query that only adds to the last one matches none of the entries that one did not.
        size_t matched = 0;
        if (narrowing) {
            for (size_t i = 0; i < index->MatchedCount; ++i) {
                const uint32_t e = index->Matched[i];
                if (consider(e))
                    index->Matched[matched++] = e;
            }
        } else {
            for (uint32_t e = 0; e < index->Entries.size(); ++e)
                if (consider(e))
                    index->Matched[matched++] = e;
        }
        index->MatchedCount = matched;
        for (size_t i = 0; i < found; ++i)
            results_.Items.push_back(*best[i].Item);
    }
    return results_;
}

std::optional<std::vector<TSearchItem>> TSearchCorpus::RunSearch(std::wstring_view text)
{
    {
        std::lock_guard lock(mutex_);
        if (std::none_of(std::begin(sources_), std::end(sources_), [](const auto& index) { return index != nullptr; }))
            return std::nullopt;
    }
    return Search(text).Items;
}

TShellItemTable TSearchCorpus::Table(int source) const
{
    if (source < 1 || source > SearchSourceCount)
        return {};
    std::lock_guard lock(mutex_);
    const std::unique_ptr<TSourceIndex>& index = sources_[source - 1];
    return index ? index->Table : TShellItemTable{};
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
