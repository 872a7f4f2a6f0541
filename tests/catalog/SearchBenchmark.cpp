// search_benchmark: how long the first corpus build and each keystroke of a search take on a machine
// with a large Start Menu. Not a test: it prints figures.
//
//     tools/winbench exec build/x86_64/tests/catalog/search_benchmark.exe [shortcuts to walk, default 10000]
//
// 1. A Start Menu of real shortcuts (copies of one .lnk) in publisher folders, with names as
//    installers make them: versions, "(x64)", punctuation, accents, Cyrillic, Greek, Japanese and
//    full-width letters. The first build walks it (and the prefix's task, Control Panel and
//    administrative folders and its PATH, as the program does); the time when each source is put in
//    place is printed.
// 2. Keystrokes: words typed one character at a time (queries of 1 to 8 characters), each keystroke
//    one query, over that walked corpus and over corpora of 10,000 and 20,000 names of the same kinds
//    put in place from memory. Median and 99th percentile per query length. Goal: the 99th
//    percentile under 1 ms.
// 3. An unchanged keystroke (the same text again, or typed differently but folded the same): its
//    time and how many allocations it makes. Goal: none.

#include "CountedAllocations.h"
#include "SearchTesting.h"

#include "E2E.h"
#include "Shortcut.h"
#include "catalog/Search.h"
#include "platform/Handles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>


using namespace halvex;
using catalog_testing::CountedAllocations;

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
    return values[at];
}

// Start Menu entries as installers make them: a publisher's folder, and in it the product's
// shortcuts with its version, bitness and the odd helper ("Uninstall", "Release Notes").
class NameMaker {
public:
    struct Entry {
        std::wstring Folder;
        std::wstring Name;
    };

    Entry Next()
    {
        static const wchar_t* const Publishers[] = {
            L"Adobe", L"Microsoft Office", L"Mozilla", L"Igor Pavlov", L"JetBrains s.r.o", L"Oracle", L"Google",
            L"NVIDIA Corporation", L"Intel(R)", L"Realtek", L"Valve", L"Ubisoft", L"\x00C9lectricit\x00E9 Logiciels",
            L"M\x00FCller & S\x00F6hne GmbH", L"\x042F\x043D\x0434\x0435\x043A\x0441",
            L"\x682A\x5F0F\x4F1A\x793E\x30B8\x30E3\x30B9\x30C8\x30B7\x30B9\x30C6\x30E0",
            L"\x0395\x03BB\x03BB\x03B7\x03BD\x03B9\x03BA\x03CC \x039B\x03BF\x03B3\x03B9\x03C3\x03BC\x03B9\x03BA\x03CC",
            L"Tervane", L"Contoso Ltd", L"Fabrikam, Inc", L"Python Software Foundation", L"Node.js", L"The GIMP Team",
            L"VideoLAN", L"7-Zip", L"Notepad++", L"Caf\x00E9 Studios", L"\xFF21\xFF22\xFF23 \xFF33\xFF4F\xFF46\xFF54",
            L"Git", L"Docker Inc", L"Steinberg", L"Autodesk", L"Corel", L"Apple", L"Dropbox", L"Zoom"};
        static const wchar_t* const Products[] = {
            L"Acrobat Reader DC", L"Word", L"Excel", L"PowerPoint", L"Firefox", L"IntelliJ IDEA", L"PyCharm",
            L"VirtualBox", L"Chrome", L"iTunes", L"GeForce Experience", L"Graphics Command Center",
            L"HD Audio Console", L"Steam", L"Uplay", L"PowerShell", L"Visual Studio", L"SQL Server Management Studio",
            L"\x0411\x0440\x0430\x0443\x0437\x0435\x0440", L"\x4E00\x592A\x90CE",
            L"\x039B\x03B5\x03BE\x03B9\x03BA\x03CC", L"Halvex Start Menu", L"Photoshop", L"Lightroom Classic",
            L"Media Player", L"PDF-Reader", L"Backup and Sync", L"node.js command prompt", L"IDLE", L"GIMP",
            L"VLC media player", L"File Manager", L"Notepad++", L"Caf\x00E9 Menu", L"D\x00E9j\x00E0 Vu Editor",
            L"Zo\x00EB's Paint", L"Git Bash", L"Git GUI", L"Docker Desktop", L"Cubase", L"AutoCAD", L"CorelDRAW",
            L"Dropbox", L"Zoom Meetings", L"Python", L"Ｗｏｒｄ Ｍａｐｐｅｒ", L"DirectX_Tool", L"MSBuild.Tools"};
        static const wchar_t* const Helpers[] = {
            L"Help", L"Uninstall", L"Readme", L"Release Notes", L"Documentation", L"Settings", L"Command Prompt",
            L"Updater", L"Safe Mode", L"Web Site", L"License", L"Manual (PDF)", L"Debug Console", L"Profiler",
            L"SDK Samples", L"Configuration Tool", L"Module Docs"};
        static const wchar_t* const Versions[] = {L"",        L" 2019",  L" 2021",  L" 11",         L" 3.11",
                                                  L" v2.4.1", L" 10.0",  L" 8",     L" CC 2023",    L" XE7",
                                                  L" 1.2",    L" 2.0.1", L" 12.4b", L" 2022 (LTS)", L" 5"};
        static const wchar_t* const Bitness[] = {L"", L"", L" (x64)", L" (x86)", L" (64-bit)", L" (32-bit)"};
        const wchar_t* publisher = Pick(Publishers);
        std::wstring product = Pick(Products);
        if (Random() % 3 == 0)
            product = std::wstring(publisher) + L" " + product;
        product += Pick(Versions);
        product += Pick(Bitness);
        std::wstring name = product;
        switch (Random() % 4) {
        case 0:
            name = std::wstring(Pick(Helpers)) + L" " + product;
            break;
        case 1:
            name = product + L" " + Pick(Helpers);
            break;
        case 2:
            name = product + L" - " + Pick(Helpers);
            break;
        default:
            break;
        }
        return {publisher, name};
    }

private:
    template <size_t N>
    const wchar_t* Pick(const wchar_t* const (&items)[N])
    {
        return items[Random() % N];
    }
    unsigned Random()
    {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    unsigned state_ = 12345;
};

// count different names (a name made twice is made again).
std::vector<NameMaker::Entry> MakeNames(size_t count)
{
    NameMaker maker;
    std::vector<NameMaker::Entry> entries;
    TShellItemTable seen;
    while (entries.size() < count) {
        NameMaker::Entry entry = maker.Next();
        if (seen.emplace(LowerCase(entry.Name), TShellItem{}).second)
            entries.push_back(std::move(entry));
    }
    return entries;
}

// What people type, one character at a time.
const wchar_t* const TypedWords[] = {
    L"word",    L"power",        L"shell",    L"acrobat",  L"reader",     L"visual s", L"cafe",     L"uninstal",
    L"x64",     L"notepad",      L"python",   L"\x0431\x0440\x0430\x0443\x0437\x0435\x0440",       L"\x4E00\x592A",
    L"\x03BB\x03B5\x03BE\x03B9\x03BA\x03BF", L"help", L"firefox", L"chrome", L"steam", L"gimp", L"vlc", L"zip",
    L"7-zip",   L"sql serv",     L"media pl", L"release",  L"intellij",   L"geforce",  L"deja",     L"zqxjvw",
    L"git b",   L"docker",       L"settings", L"64",       L"v2",         L"halvex",   L"ms build", L"directx",
    L"autocad", L"\xFF57\xFF4F\xFF52\xFF44", L"lightroo"};

struct KeystrokeFigures {
    std::vector<double> byLength[9];
    std::vector<double> all;
    std::vector<double> bestOfThree;  // per keystroke: the least of three tries
};

// Each keystroke is tried three times, each time right after the text before it (as typed): the
// first try is the figure as a user meets it on this machine; the least of the three leaves out the
// times another process had the core (this machine is shared and busy).
KeystrokeFigures TypeWords(TSearchCorpus& corpus, int rounds)
{
    KeystrokeFigures figures;
    for (int round = 0; round < rounds; ++round)
        for (const wchar_t* word : TypedWords) {
            const std::wstring typed = word;
            for (size_t length = 1; length <= std::min<size_t>(8, typed.size()); ++length) {
                const std::wstring before = typed.substr(0, length - 1);
                const std::wstring query = typed.substr(0, length);
                double first = 0;
                double best = 1e9;
                for (int attempt = 0; attempt < 3; ++attempt) {
                    (void)corpus.Search(before);
                    const auto start = Clock::now();
                    const auto& results = corpus.Search(query);
                    const double took = Milliseconds(Clock::now() - start);
                    if (results.Items.size() > 25)
                        std::abort();
                    if (attempt == 0)
                        first = took;
                    best = std::min(best, took);
                }
                figures.byLength[length].push_back(first);
                figures.all.push_back(first);
                figures.bestOfThree.push_back(best);
            }
        }
    return figures;
}

void PrintKeystrokes(const wchar_t* what, const KeystrokeFigures& figures)
{
    std::wprintf(L"\n%ls: time per keystroke (ms)\n", what);
    std::wprintf(L"  characters  queries   median      p99      max\n");
    for (size_t length = 1; length <= 8; ++length) {
        const std::vector<double>& times = figures.byLength[length];
        std::wprintf(L"  %10zu  %7zu  %7.4f  %7.4f  %7.4f\n", length, times.size(), Percentile(times, 0.5),
                     Percentile(times, 0.99), Percentile(times, 1.0));
    }
    std::wprintf(L"  %10ls  %7zu  %7.4f  %7.4f  %7.4f   (goal: p99 under 1 ms)\n", L"all", figures.all.size(),
                 Percentile(figures.all, 0.5), Percentile(figures.all, 0.99), Percentile(figures.all, 1.0));
    std::wprintf(L"  %10ls  %7zu  %7.4f  %7.4f  %7.4f   (the least of three tries of each keystroke)\n", L"best of 3",
                 figures.bestOfThree.size(), Percentile(figures.bestOfThree, 0.5),
                 Percentile(figures.bestOfThree, 0.99), Percentile(figures.bestOfThree, 1.0));
}

void UnchangedKeystrokes(TSearchCorpus& corpus)
{
    (void)corpus.Search(L"power");
    std::vector<double> times;
    long made = 0;
    size_t allocating = 0;
    const wchar_t* const same[] = {L"power", L"Power", L"POWER ", L"\x00A0power", L"\xFF50\xFF4F\xFF57\xFF45\xFF52"};
    for (int round = 0; round < 200; ++round)
        for (const wchar_t* text : same) {
            const long before = CountedAllocations();
            const auto start = Clock::now();
            (void)corpus.Search(text);
            const auto end = Clock::now();
            const long now = CountedAllocations() - before;
            times.push_back(Milliseconds(end - start));
            made += now;
            if (now > 0 && allocating++ < 3)
                std::wprintf(L"  (an unchanged keystroke allocated %ld times: round %d, text %ls)\n", now, round,
                             text);
        }
    std::wprintf(L"  unchanged keystroke (the same query typed %zu ways): median %.4f ms, p99 %.4f ms, "
                 L"%ld allocations in %zu (goal: none)\n",
                 std::size(same), Percentile(times, 0.5), Percentile(times, 0.99), made, times.size());
}

void InMemory(size_t count, int rounds)
{
    const std::vector<NameMaker::Entry> names = MakeNames(count);
    TSearchCorpusTesting::Tables tables;
    for (const NameMaker::Entry& entry : names)
        AddEntry(tables[Programs - 1], entry.Name, Programs);
    TSearchCorpus corpus;
    const auto start = Clock::now();
    TSearchCorpusTesting::PutTables(corpus, std::move(tables));
    const double indexed = Milliseconds(Clock::now() - start);
    wchar_t what[128];
    std::swprintf(what, std::size(what), L"%zu names put in place from memory (indexed in %.0f ms)", count, indexed);
    const KeystrokeFigures figures = TypeWords(corpus, rounds);
    PrintKeystrokes(what, figures);
    UnchangedKeystrokes(corpus);
}

void Walked(size_t count, int rounds)
{
    e2e::ScratchFolder root{L"search-benchmark"};
    const std::wstring model = root / L"model.lnk";
    wchar_t system[MAX_PATH + 1] = {};
    ::GetSystemDirectoryW(system, MAX_PATH + 1);
    if (!e2e::CreateShortcut(model, std::wstring(system) + L"\\notepad.exe")) {
        std::fwprintf(stderr, L"cannot make a shortcut\n");
        std::exit(1);
    }
    const std::wstring menu = root / L"Programs";
    const auto madeStart = Clock::now();
    size_t made = 0;
    for (const NameMaker::Entry& entry : MakeNames(count)) {
        const std::wstring folder = menu + L"\\" + entry.Folder;
        ::CreateDirectoryW(menu.c_str(), nullptr);
        ::CreateDirectoryW(folder.c_str(), nullptr);
        if (::CopyFileW(model.c_str(), (folder + L"\\" + entry.Name + L".lnk").c_str(), FALSE))
            ++made;
    }
    std::wprintf(L"Made %zu shortcuts in publisher folders in %.1f s\n", made,
                 Milliseconds(Clock::now() - madeStart) / 1000);

    TSearchCorpus corpus({{nullptr, menu}});
    const auto start = Clock::now();
    double placedAt[SearchSourceCount + 1] = {};
    corpus.OnSourceInPlace([&](int source) { placedAt[source] = Milliseconds(Clock::now() - start); });
    corpus.BuildSearchCorpus(false);
    const double build = Milliseconds(Clock::now() - start);
    std::wprintf(L"First corpus build: %.0f ms in all; each source in place after:\n", build);
    for (int source = 1; source <= SearchSourceCount; ++source)
        std::wprintf(L"  %-22ls %7.0f ms  (%zu entries)\n", SearchGroupCaption(source), placedAt[source],
                     corpus.Table(source).size());

    // The share of the build that is the index over the walked table: folding every name and asking
    // each shortcut's path (the launch counts are kept by path).
    {
        TSearchCorpusTesting::Tables tables;
        tables[Programs - 1] = corpus.Table(Programs);
        TSearchCorpus again;
        const auto indexStart = Clock::now();
        TSearchCorpusTesting::PutTables(again, std::move(tables));
        std::wprintf(L"  of which the index over the Programs table: %.0f ms\n", Milliseconds(Clock::now() - indexStart));
    }

    wchar_t what[128];
    std::swprintf(what, std::size(what), L"The walked corpus (%zu shortcuts and the prefix's other sources)",
                  corpus.Table(Programs).size());
    PrintKeystrokes(what, TypeWords(corpus, rounds));
    UnchangedKeystrokes(corpus);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const size_t walk = argc > 1 ? static_cast<size_t>(std::wcstoul(argv[1], nullptr, 10)) : 10000;
    constexpr int Rounds = 10;
    ComInit com;
    if (walk > 0)
        Walked(walk, Rounds);
    InMemory(10000, Rounds);
    InMemory(20000, Rounds);
    return 0;
}
