// search_benchmark: how long the first corpus build and a query take. Not a test: it prints figures.
//
//     tools/winbench exec build/x86_64/tests/catalog/search_benchmark.exe
//
// First it builds the corpus of the bench's prefix as the program does at its start (its Start Menu,
// task, Control Panel and administrative folders and its PATH) and prints the time and the size of
// each source. Then it puts 10,000 synthetic entries into a corpus and prints the median time of
// RunSearch over 20 different queries, the median time of a bare scan of the same keys in the same
// order with the same match rule and limit (nothing else: no query to normalise, no results to
// copy, no lock), and their ratio. The goals: a query under 1 ms, at most 1.5 times the bare scan.

#include "SearchTesting.h"

#include "catalog/Search.h"
#include "platform/Handles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace halvex;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int SyntheticEntries = 10000;
// Of the 10,000: how many each source gets (programs and PATH programs are the many).
constexpr int EntriesPerSource[SearchSourceCount] = {4000, 1500, 500, 500, 3500};
constexpr int Rounds = 51;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Time(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return Milliseconds(Clock::now() - start);
}

// Names of two or three words and a number, as installed programs and settings are named.
class NameMaker {
public:
    std::wstring Next()
    {
        static const wchar_t* const Words[] = {
            L"Adobe",   L"Backup",   L"Calculator", L"Contoso", L"Data",     L"Desktop", L"Disk",     L"Editor",
            L"Explorer", L"Fabrikam", L"Game",      L"Graphics", L"Help",    L"Image",   L"Internet", L"Java",
            L"Manager", L"Media",    L"Monitor",    L"Network", L"Notes",    L"Office",  L"Paint",    L"Player",
            L"Printer", L"Remote",   L"Security",   L"Server",  L"Settings", L"Setup",   L"Studio",   L"System",
            L"Tools",   L"Update",   L"Viewer",     L"Windows", L"Word",     L"Zip",     L"Mail",     L"Sound"};
        constexpr unsigned WordCount = sizeof Words / sizeof Words[0];
        std::wstring name = Words[Random() % WordCount];
        const unsigned words = 1 + Random() % 2;
        for (unsigned i = 0; i < words; ++i)
            name += std::wstring(L" ") + Words[Random() % WordCount];
        name += L" " + std::to_wstring(Random() % 10000);
        return name;
    }

private:
    unsigned Random()
    {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    unsigned state_ = 12345;
};

int BareScan(const std::vector<std::vector<std::wstring>>& keys, const std::wstring& query)
{
    int found = 0;
    for (const auto& source : keys) {
        int inSource = 0;
        for (const std::wstring& key : source)
            if (MatchesQuery(key, query) && ++inSource == 5)
                break;
        found += inSource;
    }
    return found;
}

} // namespace

int wmain()
{
    {
        ComInit com;
        TSearchCorpus corpus;
        const double build = Time([&] { corpus.BuildSearchCorpus(false); });
        std::wprintf(L"First corpus build of this prefix: %.0f ms (", build);
        for (int source = 1; source <= SearchSourceCount; ++source)
            std::wprintf(L"%ls %zu%ls", SearchGroupCaption(source), corpus.Table(source).size(),
                         source < SearchSourceCount ? L", " : L" entries)\n");
    }

    TSearchCorpusTesting::Tables tables;
    NameMaker names;
    size_t made = 0;
    for (int s = 0; s < SearchSourceCount; ++s) {
        // A name made twice is stored once: make names until the table is full.
        while (static_cast<int>(tables[static_cast<size_t>(s)].size()) < EntriesPerSource[s])
            AddEntry(tables[static_cast<size_t>(s)], names.Next(), s + 1);
        made += tables[static_cast<size_t>(s)].size();
    }
    std::vector<std::vector<std::wstring>> keys;
    for (const TShellItemTable& table : tables) {
        keys.emplace_back();
        for (const auto& [key, item] : table)
            keys.back().push_back(key);
    }
    TSearchCorpus corpus;
    TSearchCorpusTesting::PutTables(corpus, std::move(tables));

    // Queries with many matches (the scan stops early), few and none (every key is visited).
    const std::wstring queries[] = {L"media",   L"win upd",  L"zzz",    L"player 1", L"notepad", L"sys",   L"q",
                                    L"x",       L"remote d", L"office word", L"sound mail", L"contoso", L"9999",
                                    L"help",    L"setup s",  L"data 42", L"java viewer", L"printer tools 7",
                                    L"studio",  L"backup manager"};
    std::vector<double> searches;
    std::vector<double> scans;
    size_t results = 0;
    int scanned = 0;
    for (int round = 0; round < Rounds; ++round)
        for (const std::wstring& query : queries) {
            // Each query differs from the one before, so none is answered from the last list.
            searches.push_back(Time([&] { results += corpus.RunSearch(query)->size(); }));
            scans.push_back(Time([&] { scanned += BareScan(keys, query); }));
        }
    if (results != static_cast<size_t>(scanned)) {
        std::fwprintf(stderr, L"the query and the bare scan disagree: %zu against %d results\n", results, scanned);
        return 1;
    }
    const double search = Median(searches);
    const double scan = Median(scans);
    std::wprintf(L"Synthetic corpus: %zu entries; %zu queries x %d rounds\n", made, std::size(queries), Rounds);
    std::wprintf(L"RunSearch, median:  %.4f ms (goal: under 1 ms)\n", search);
    std::wprintf(L"Bare scan, median:  %.4f ms\n", scan);
    std::wprintf(L"Ratio:              %.2f (goal: at most 1.5)\n", search / scan);
    return 0;
}
