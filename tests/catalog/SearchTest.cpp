// The search's rules on their own (matching, normalising, the PATH's pieces, program names), the
// identifier-list routines, the query over tables of the test's own, and shell folders walked over
// real scratch folders.

#include "CatalogTesting.h"
#include "CountedAllocations.h"
#include "E2E.h"
#include "SearchTesting.h"

#include "catalog/RecentItems.h"
#include "catalog/Search.h"
#include "catalog/ShellFolder.h"
#include "platform/Handles.h"
#include "platform/Utils.h"

#include <gtest/gtest.h>

#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace halvex;
using namespace catalog_testing;


namespace {

std::string Narrow(std::wstring_view text) { return std::string(text.begin(), text.end()); }

TEST(SearchRules, AKeyMatchesWhereItOrOneOfItsWordsBeginsWithTheQuery)
{
    struct Case {
        const wchar_t* key;
        const wchar_t* query;
        bool matches;
    };
    const Case cases[] = {
        {L"notepad", L"note", true},                    // the name begins with it
        {L"sticky notes", L"note", true},               // a later word begins with it
        {L"keynote", L"note", false},                   // only inside a word
        {L"windows update", L"win upd", true},          // each word of the query begins the next word
        {L"windows update", L"windows upd", true},      // one contiguous piece from a word start
        {L"win update", L"win upd", true},
        {L"windows defender updates", L"win upd", false},  // "upd" does not begin the next word
        {L"start windows update", L"win upd", true},    // from a later word on
        {L"windows update", L"win  upd", true},         // doubled spaces between the words
        {L"windows update", L"win updx", false},
        {L"windows", L"win upd", false},                // the key runs out of words
        {L"keynote notes", L"note", true},              // inside a word first, at a word start later
        {L"note", L"notepad", false},                   // the query is longer than the key
        {L"paint", L"paint", true},
        {L"ms-paint", L"paint", true},                  // a hyphen starts a word too
        {L"two  spaces", L"spaces", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesQuery(c.key, c.query), c.matches) << Narrow(c.key) << " / " << Narrow(c.query);
}

// A name as written, a query as typed, and how the one matches the other.
struct MatchCase {
    const wchar_t* name;
    const wchar_t* query;
    TMatchKind kind;
};

void ExpectMatches(const std::vector<MatchCase>& cases)
{
    for (const MatchCase& c : cases)
        EXPECT_EQ(MatchName(c.name, c.query), c.kind) << testing::PrintToString(std::wstring(c.name)) << " / "
                                                      << testing::PrintToString(std::wstring(c.query));
}

TEST(SearchRules, WordsBeginAfterBlanksPunctuationAndWhereLowerCaseTurnsUpper)
{
    ExpectMatches({
        {L"7-Zip File Manager", L"zip", TMatchKind::WordStart},            // after a hyphen
        {L"Windows PowerShell (x86)", L"x86", TMatchKind::WordStart},      // after a bracket
        {L"Windows PowerShell (x86)", L"(x8", TMatchKind::WordStart},      // the bracket begins a word itself
        {L"PDF-Reader", L"reader", TMatchKind::WordStart},
        {L"Windows PowerShell", L"shell", TMatchKind::WordStart},          // lower-case turns upper
        {L"WINDOWS POWERSHELL", L"shell", TMatchKind::None},               // no case change to go by
        {L"Windows PowerShell", L"owershell", TMatchKind::None},
        {L"node.js command prompt", L"js", TMatchKind::WordStart},         // after a dot
        {L"readme_first", L"first", TMatchKind::WordStart},                // after an underscore
        {L"Tools/Compiler", L"compiler", TMatchKind::WordStart},           // after a slash
        {L"Tools\\Linker", L"linker", TMatchKind::WordStart},
        {L"Python 3.11 (64-bit)", L"64", TMatchKind::WordStart},
        {L"Python 3.11 (64-bit)", L"bit", TMatchKind::WordStart},
        {L"Visual Studio 2019 (x64)", L"64", TMatchKind::None},            // a digit after a letter is no start
        {L"Don't Starve", L"t starve", TMatchKind::None},                  // an apostrophe is part of its word
        {L"Keynote", L"note", TMatchKind::None},                           // inside a word
        {L"Sticky Notes", L"note", TMatchKind::WordStart},
        {L"Notepad", L"note", TMatchKind::Prefix},
        {L"Notepad", L"NOTEPAD", TMatchKind::Exact},
        {L"Windows Update", L"win upd", TMatchKind::Prefix},               // each word begins the next word
        {L"Windows Defender Updates", L"win upd", TMatchKind::None},       // a word in between
        {L"Start Windows Update", L"win upd", TMatchKind::WordStart},
        {L"Windows PowerShell", L"power shell", TMatchKind::WordStart},    // words within a word
        {L"Power-Tools Update", L"pow upd", TMatchKind::Prefix},           // the next blank-separated word
        {L"Power-Tools Update", L"pow tools upd", TMatchKind::Prefix},
        {L"Power-Tools Update", L"tools pow", TMatchKind::None},           // in order only
        {L"PowerShell", L"power power", TMatchKind::None},                 // one word of the name per word
        {L"Windows Update", L"windows update x", TMatchKind::None},
    });
}

TEST(SearchRules, MatchingIgnoresCaseDiacriticsWidthAndTheKindOfBlankOnBothSides)
{
    ExpectMatches({
        {L"Caf\x00E9 Menu", L"cafe", TMatchKind::Prefix},                  // composed name, plain query
        {L"Cafe\x0301 Noir", L"caf\x00E9", TMatchKind::Prefix},            // decomposed name, composed query
        {L"Caf\x00E9", L"CAFE\x0301", TMatchKind::Exact},
        {L"Gr\x00FC\x00DF Gott", L"GRU\x00DF", TMatchKind::Prefix},
        {L"\xFF26\xFF55\xFF4C\xFF4C Width App", L"full", TMatchKind::Prefix},  // full-width name
        {L"Fullwidth", L"\xFF26\xFF35\xFF2C\xFF2C", TMatchKind::Prefix},  // full-width query
        {L"\x043F\x0440\x043E\x0433\x0440\x0430\x043C\x043C\x0430 \x042F\x043D\x0434\x0435\x043A\x0441",
         L"\x044F\x043D\x0434", TMatchKind::WordStart},                    // Cyrillic, upper-case in the name
        {L"\x0395\x03BB\x03BB\x03B7\x03BD\x03B9\x03BA\x03AC \x039B\x03B5\x03BE\x03B9\x03BA\x03CC",
         L"\x03B5\x03BB\x03BB\x03B7\x03BD\x03B9\x03BA\x03B1", TMatchKind::Prefix},  // Greek without its tonos
        {L"\x039F\x0394\x03A5\x03A3\x03A3\x0395\x0391\x03A3", L"\x03BF\x03B4\x03C5\x03C3\x03C3\x03B5\x03B1\x03C2",
         TMatchKind::Exact},                                               // a final sigma is a sigma
        {L"\x30B8\x30E3\x30B9\x30C8\x3000\x4E00\x592A\x90CE", L"\x4E00\x592A", TMatchKind::WordStart},  // ideographic space
        {L"\xFF7C\xFF9E\xFF6C\xFF7D\xFF84", L"\x30B8\x30E3", TMatchKind::Prefix},  // half-width katakana
        {L"Acme\x00A0Tools", L"tools", TMatchKind::WordStart},             // no-break space in the name
        {L"Acme\x2009Tools", L"acme tools", TMatchKind::Exact},            // a thin space is a blank
        {L"Acme\x1680Tools", L"tools", TMatchKind::WordStart},            // one that no decomposition makes a space
        {L"Windows Update", L"win\x00A0upd", TMatchKind::Prefix},          // no-break space in the query
        {L"Windows Update", L"\x3000win\x3000upd\x3000", TMatchKind::Prefix},
        {L"Notepad", L"n\x00F6te", TMatchKind::Prefix},                    // diacritics in the query go too
        {L"Keynote", L"n\x00F6te", TMatchKind::None},
        {L"\xFB01le Manager", L"file", TMatchKind::Prefix},                // a ligature
    });
}

TEST(SearchRules, FoldingKeepsOneCharacterPerLetterAndMarksWhereWordsBegin)
{
    constexpr uint16_t B = TFoldedText::AfterBlank;
    struct Case {
        const wchar_t* text;
        const wchar_t* folded;
        std::vector<uint16_t> starts;
    };
    const Case cases[] = {
        {L"", L"", {}},
        {L"Word", L"word", {}},
        {L"7-Zip  File", L"7-zip  file", {2, 7 | B}},
        {L"Windows PowerShell (x86)", L"windows powershell (x86)", {8 | B, 13, 19 | B, 20}},
        {L"Caf\x00E9\x00A0Noir", L"cafe noir", {5 | B}},
        {L"Cafe\x0301\x3000Noir", L"cafe noir", {5 | B}},
        {L"--help", L"--help", {2}},
        {L"ABCdef", L"abcdef", {}},
        {L"iPhone", L"iphone", {1}},
    };
    TFoldedText folded;  // reused, as a query's is
    for (const Case& c : cases) {
        FoldSearchText(c.text, folded, true);
        EXPECT_EQ(folded.Text, c.folded) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(folded.WordStarts, c.starts) << testing::PrintToString(std::wstring(c.text));
    }
}

TEST(SearchRules, TheBetterMatchComesFirstThenTheMoreLaunchedThenTheShorterNameThenTheKey)
{
    using K = TMatchKind;
    struct Case {
        const char* name;
        TRankKey first;
        TRankKey second;
    };
    const Case cases[] = {
        {"exact before prefix", {K::Exact, 0, 20, L"b"}, {K::Prefix, 9, 2, L"a"}},
        {"prefix before word start", {K::Prefix, 0, 20, L"b"}, {K::WordStart, 9, 2, L"a"}},
        {"more launches", {K::WordStart, 3, 20, L"b"}, {K::WordStart, 2, 2, L"a"}},
        {"shorter name", {K::Prefix, 1, 7, L"b"}, {K::Prefix, 1, 8, L"a"}},
        {"key order last", {K::Prefix, 1, 7, L"a"}, {K::Prefix, 1, 7, L"b"}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(RanksBefore(c.first, c.second)) << c.name;
        EXPECT_FALSE(RanksBefore(c.second, c.first)) << c.name;
    }
    const TRankKey same{K::Prefix, 1, 7, L"a"};
    EXPECT_FALSE(RanksBefore(same, same));
}

TEST(SearchRules, AQueryIsTrimmedOfControlCharactersAndSpacesAndLowerCased)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* query;
    };
    const Case cases[] = {
        {L"     ", L""},
        {L"", L""},
        {L"  NOTE  ", L"note"},
        {L"\t\r\nNote\x01\x1f", L"note"},
        {L"Win  Upd", L"win  upd"},        // inner spaces stay
        {L"!note!", L"!note!"},            // code 33 is not trimmed
        {L"\x00A0note\x3000", L"note"},      // no-break and ideographic spaces are blanks too
        {L"\x2003Win\x00A0Upd\x202F", L"win\x00A0upd"},  // inner ones stay as they are
        {L" \x00C4rger ", L"\x00E4rger"},  // the platform's lower-casing beyond ASCII
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormaliseQuery(c.text), c.query) << Narrow(c.text);
}

TEST(SearchRules, ThePathIsSplitAtEverySemicolonWithPiecesUsedAsTheyAre)
{
    using Pieces = std::vector<std::wstring>;
    struct Case {
        const wchar_t* path;
        Pieces pieces;
    };
    const Case cases[] = {
        {L"", {}},
        {L"C:\\a", {L"C:\\a"}},
        {L"C:\\a;C:\\b", {L"C:\\a", L"C:\\b"}},
        {L"C:\\a;C:\\b;", {L"C:\\a", L"C:\\b"}},  // a trailing ";" gives no extra piece
        {L"C:\\a;;C:\\b", {L"C:\\a", L"", L"C:\\b"}},
        {L";C:\\a", {L"", L"C:\\a"}},
        {L";", {L""}},
        {L"C:\\a;;", {L"C:\\a", L""}},
        {L"\"C:\\x y\";C:\\b", {L"\"C:\\x y\"", L"C:\\b"}},  // quotes stay
        {L" C:\\a ;%windir%", {L" C:\\a ", L"%windir%"}},     // neither trimmed nor expanded
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitSearchPath(c.path), c.pieces) << Narrow(c.path);
}

TEST(SearchRules, AProgramIsANameWithOneOfFiveExtensionsInItsExactCase)
{
    struct Case {
        const wchar_t* displayName;
        std::optional<std::wstring> name;
    };
    const Case cases[] = {
        {L"setup.exe", L"setup"},
        {L"SETUP.EXE", std::nullopt},
        {L"Setup.Exe", std::nullopt},
        {L"run.bat", L"run"},
        {L"build.cmd", L"build"},
        {L"desk.cpl", L"desk"},
        {L"services.msc", L"services"},
        {L"tool.exe.txt", std::nullopt},
        {L"my.tool.exe", L"my.tool"},  // only the last dot counts
        {L"setup", std::nullopt},      // an in-folder name shown without its extension
        {L"a.b\\c", std::nullopt},     // the dot lies before the last delimiter
        {L"a.b/c", std::nullopt},
        {L"dir\\prog.exe", L"dir\\prog"},
        {L"prog.exes", std::nullopt},
        {L".exe", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgramNameOf(c.displayName), c.name) << Narrow(c.displayName);
}

// Item lists written out byte by byte: each item a 16-bit count (itself included) and its bytes,
// the list ended by a 16-bit zero.
std::vector<BYTE> ListBytes(const std::vector<std::vector<BYTE>>& items)
{
    std::vector<BYTE> bytes;
    for (const auto& data : items) {
        const USHORT count = static_cast<USHORT>(data.size() + 2);
        bytes.push_back(static_cast<BYTE>(count & 0xFF));
        bytes.push_back(static_cast<BYTE>(count >> 8));
        bytes.insert(bytes.end(), data.begin(), data.end());
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

PCUIDLIST_RELATIVE AsList(const std::vector<BYTE>& bytes) { return reinterpret_cast<PCUIDLIST_RELATIVE>(bytes.data()); }

std::vector<BYTE> BytesOf(PCUIDLIST_RELATIVE list, size_t size)
{
    const auto* bytes = reinterpret_cast<const BYTE*>(list);
    return std::vector<BYTE>(bytes, bytes + size);
}

TEST(IdLists, SizeCountsEveryItemAndTheTerminator)
{
    const std::vector<BYTE> empty = ListBytes({});
    const std::vector<BYTE> oddItems = ListBytes({{1, 2, 3}, {4}, {5, 6, 7, 8, 9}});  // unaligned counts
    EXPECT_EQ(IdListSize(nullptr), 0u);
    EXPECT_EQ(IdListSize(AsList(empty)), 2u);
    EXPECT_EQ(IdListSize(AsList(oddItems)), 2u + 5u + 3u + 7u);
}

TEST(IdLists, ConcatenationAndCloneAreNewByteCopies)
{
    const std::vector<BYTE> first = ListBytes({{1, 2, 3}, {4}});
    const std::vector<BYTE> second = ListBytes({{5, 6}, {7, 8, 9}});
    const std::vector<BYTE> empty = ListBytes({});
    const std::vector<BYTE> joined = ListBytes({{1, 2, 3}, {4}, {5, 6}, {7, 8, 9}});
    struct Case {
        const char* name;
        PCUIDLIST_RELATIVE first;
        PCUIDLIST_RELATIVE second;
        std::vector<BYTE> expected;
    };
    const Case cases[] = {
        {"two lists", AsList(first), AsList(second), joined},
        {"no first list contributes nothing", nullptr, AsList(second), second},
        {"an empty first list contributes nothing", AsList(empty), AsList(second), second},
        {"an empty second list leaves the first", AsList(first), AsList(empty), first},
        {"both empty", AsList(empty), AsList(empty), empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UniquePidl list = IdListConcat(c.first, c.second);
        ASSERT_TRUE(list);
        EXPECT_EQ(IdListSize(list.get()), IdListSize(c.first) - (c.first ? 2u : 0u) + IdListSize(c.second));
        EXPECT_EQ(BytesOf(list.get(), c.expected.size()), c.expected);
        EXPECT_NE(static_cast<const void*>(list.get()), static_cast<const void*>(c.second));
    }

    EXPECT_FALSE(IdListClone(nullptr));
    const UniquePidl clone = IdListClone(AsList(joined));
    ASSERT_TRUE(clone);
    EXPECT_NE(static_cast<const void*>(clone.get()), static_cast<const void*>(joined.data()));
    EXPECT_EQ(BytesOf(clone.get(), joined.size()), joined);
}

std::vector<std::wstring> NamesOf(const std::vector<TSearchItem>& results)
{
    std::vector<std::wstring> names;
    for (const TSearchItem& item : results)
        names.push_back(item.Name);
    return names;
}

std::vector<int> SourcesOf(const std::vector<TSearchItem>& results)
{
    std::vector<int> sources;
    for (const TSearchItem& item : results)
        sources.push_back(item.Source);
    return sources;
}

TSearchCorpusTesting::Tables NoteTables()
{
    TSearchCorpusTesting::Tables tables;
    // Inserted out of key order: results come in key order all the same.
    for (const wchar_t* name : {L"Notepad 6", L"Notepad 2", L"Sticky Notes", L"Keynote", L"Notepad 4", L"Notepad 1",
                                L"Notepad 5", L"Notepad 3"})
        AddEntry(tables[Programs - 1], name, Programs);
    AddEntry(tables[Settings - 1], L"Change note taking settings", Settings);
    AddEntry(tables[Settings - 1], L"Display", Settings);
    AddEntry(tables[Files - 1], L"notepad", Files);
    return tables;
}

TEST(RunSearch, GivesAtMostFiveMatchesPerSourceInSourceThenKeyOrder)
{
    TSearchCorpus corpus;
    TSearchCorpusTesting::PutTables(corpus, NoteTables());

    const auto results = corpus.RunSearch(L"  NOTE ");

    ASSERT_TRUE(results);
    EXPECT_EQ(NamesOf(*results), (std::vector<std::wstring>{L"Notepad 1", L"Notepad 2", L"Notepad 3", L"Notepad 4",
                                                            L"Notepad 5", L"Change note taking settings", L"notepad"}));
    EXPECT_EQ(SourcesOf(*results), (std::vector<int>{1, 1, 1, 1, 1, 2, 5}));
}

TEST(RunSearch, AnswersNothingBeforeTheBuildAndThenTheFirstQueryInFull)
{
    TSearchCorpus corpus;
    EXPECT_FALSE(corpus.RunSearch(L"note")) << "a query before the build was answered";
    EXPECT_FALSE(corpus.Built());
    TSearchCorpusTesting::PutTables(corpus, NoteTables());

    // The same text again: it was not taken for the last query while there was no answer.
    const auto results = corpus.RunSearch(L"note");
    ASSERT_TRUE(results);
    EXPECT_EQ(results->size(), 7u);
}

TEST(RunSearch, TheSameQueryFindsWhatTheCorpusHoldsNowAndAnEmptyOneReturnsNothing)
{
    TSearchCorpus corpus;
    TSearchCorpusTesting::PutTables(corpus, NoteTables());
    ASSERT_EQ(corpus.RunSearch(L"note")->size(), 7u);
    EXPECT_EQ(corpus.RunSearch(L"NOTE\t")->size(), 7u);

    // The corpus changes (a program installed, the Start Menu walked again): the same text finds
    // what is there now, not the list it found before.
    TSearchCorpusTesting::Tables changed;
    AddEntry(changed[ControlPanel - 1], L"Notes", ControlPanel);
    TSearchCorpusTesting::PutTables(corpus, std::move(changed));
    EXPECT_EQ(NamesOf(*corpus.RunSearch(L"NOTE\t")), std::vector<std::wstring>{L"Notes"});
    EXPECT_EQ(NamesOf(*corpus.RunSearch(L"notes")), std::vector<std::wstring>{L"Notes"});
    EXPECT_TRUE(corpus.RunSearch(L"   ")->empty());
    EXPECT_EQ(NamesOf(*corpus.RunSearch(L"note")), std::vector<std::wstring>{L"Notes"});
    EXPECT_TRUE(corpus.RunSearch(L"zzz")->empty());
}

// Program names of the kinds a real Start Menu holds: publishers' punctuation, versions, bitness,
// several scripts, composed and decomposed accents, full-width letters and odd blanks.
TSearchCorpusTesting::Tables RealisticTables()
{
    TSearchCorpusTesting::Tables tables;
    for (const wchar_t* name :
         {L"7-Zip File Manager", L"7-Zip Help", L"Uninstall 7-Zip", L"Windows PowerShell", L"Windows PowerShell ISE",
          L"Windows PowerShell (x86)", L"PDF-Reader", L"Adobe Acrobat Reader DC", L"Adobe Wordx Helper",
          L"Microsoft Word", L"Word", L"WordPad", L"Notepad", L"Notepad++", L"Sticky Notes", L"Keynote Viewer",
          L"Caf\x00E9 Menu", L"Cafe\x0301 Noir 2.1", L"\xFF26\xFF55\xFF4C\xFF4C Width App",
          L"Visual Studio 2019 (x64)", L"Python 3.11 (64-bit)", L"node.js command prompt", L"readme_first",
          L"\x042F\x043D\x0434\x0435\x043A\x0441 \x0411\x0440\x0430\x0443\x0437\x0435\x0440",
          L"\x30B8\x30E3\x30B9\x30C8\x3000\x4E00\x592A\x90CE", L"Acme\x00A0Tools", L"Windows Update",
          L"Windows Defender Updates", L"Tools/Compiler", L"Don't Starve"})
        AddEntry(tables[Programs - 1], name, Programs);
    for (const wchar_t* name : {L"Windows Update", L"View update history", L"Change PowerShell settings"})
        AddEntry(tables[Settings - 1], name, Settings);
    for (const wchar_t* name : {L"notepad", L"powershell", L"7z"})
        AddEntry(tables[Files - 1], name, Files);
    return tables;
}

using Found = std::vector<std::pair<int, std::wstring>>;

Found FoundOf(const std::vector<TSearchItem>& results)
{
    Found found;
    for (const TSearchItem& item : results)
        found.emplace_back(item.Source, item.Name);
    return found;
}

TEST(RunSearch, FindsTheBestFiveOfEachSourceForWhatPeopleType)
{
    TSearchCorpus corpus;
    TSearchCorpusTesting::PutTables(corpus, RealisticTables());
    constexpr int P = Programs;
    constexpr int S = Settings;
    constexpr int F = Files;
    struct Case {
        const wchar_t* query;
        Found found;
    };
    const Case cases[] = {
        // The exact name, then the names it begins, then word starts; shorter names first in each.
        {L"word", {{P, L"Word"}, {P, L"WordPad"}, {P, L"Microsoft Word"}, {P, L"Adobe Wordx Helper"}}},
        {L"note", {{P, L"Notepad"}, {P, L"Notepad++"}, {P, L"Sticky Notes"}, {F, L"notepad"}}},
        {L"  NOTE  ", {{P, L"Notepad"}, {P, L"Notepad++"}, {P, L"Sticky Notes"}, {F, L"notepad"}}},
        {L"zip", {{P, L"7-Zip Help"}, {P, L"Uninstall 7-Zip"}, {P, L"7-Zip File Manager"}}},
        {L"7", {{P, L"7-Zip Help"}, {P, L"7-Zip File Manager"}, {P, L"Uninstall 7-Zip"}, {F, L"7z"}}},
        {L"shell",
         {{P, L"Windows PowerShell"}, {P, L"Windows PowerShell ISE"}, {P, L"Windows PowerShell (x86)"},
          {S, L"Change PowerShell settings"}}},
        {L"powershell",
         {{P, L"Windows PowerShell"}, {P, L"Windows PowerShell ISE"}, {P, L"Windows PowerShell (x86)"},
          {S, L"Change PowerShell settings"}, {F, L"powershell"}}},
        {L"x86", {{P, L"Windows PowerShell (x86)"}}},
        {L"x64", {{P, L"Visual Studio 2019 (x64)"}}},
        {L"64", {{P, L"Python 3.11 (64-bit)"}}},
        {L"reader", {{P, L"PDF-Reader"}, {P, L"Adobe Acrobat Reader DC"}}},
        {L"cafe", {{P, L"Caf\x00E9 Menu"}, {P, L"Cafe\x0301 Noir 2.1"}}},
        {L"CAF\x00C9", {{P, L"Caf\x00E9 Menu"}, {P, L"Cafe\x0301 Noir 2.1"}}},
        {L"\xFF43\xFF41\xFF46\xFF45", {{P, L"Caf\x00E9 Menu"}, {P, L"Cafe\x0301 Noir 2.1"}}},
        {L"full", {{P, L"\xFF26\xFF55\xFF4C\xFF4C Width App"}}},
        {L"\x0431\x0440\x0430\x0443\x0437",
         {{P, L"\x042F\x043D\x0434\x0435\x043A\x0441 \x0411\x0440\x0430\x0443\x0437\x0435\x0440"}}},
        {L"\x4E00\x592A\x90CE", {{P, L"\x30B8\x30E3\x30B9\x30C8\x3000\x4E00\x592A\x90CE"}}},
        {L"tools", {{P, L"Tools/Compiler"}, {P, L"Acme\x00A0Tools"}}},
        {L"compiler", {{P, L"Tools/Compiler"}}},
        {L"js", {{P, L"node.js command prompt"}}},
        {L"first", {{P, L"readme_first"}}},
        {L"win upd", {{P, L"Windows Update"}, {S, L"Windows Update"}}},
        {L"win\x00A0upd", {{P, L"Windows Update"}, {S, L"Windows Update"}}},
        {L"update",
         {{P, L"Windows Update"}, {P, L"Windows Defender Updates"}, {S, L"Windows Update"},
          {S, L"View update history"}}},
        {L"starve", {{P, L"Don't Starve"}}},
        {L"keynote", {{P, L"Keynote Viewer"}}},
        {L"ote", {}},
        {L" \x3000 ", {}},
    };
    for (const Case& c : cases) {
        const auto results = corpus.RunSearch(c.query);
        ASSERT_TRUE(results);
        EXPECT_EQ(FoundOf(*results), c.found) << testing::PrintToString(std::wstring(c.query));
    }
}

TEST(RunSearch, AnExactNameIsNeverPushedOutByLongerOnes)
{
    TSearchCorpusTesting::Tables tables;
    // Seven names the query begins, all before "word" in key order but one: the exact one.
    for (const wchar_t* name : {L"Word Art", L"Word Count", L"Word Viewer", L"Wordle", L"Wordpad", L"WordPerfect",
                                L"Wordsmith", L"Word"})
        AddEntry(tables[Programs - 1], name, Programs);
    TSearchCorpus corpus;
    TSearchCorpusTesting::PutTables(corpus, std::move(tables));
    EXPECT_EQ(NamesOf(*corpus.RunSearch(L"word")),
              (std::vector<std::wstring>{L"Word", L"Wordle", L"Wordpad", L"Word Art", L"Wordsmith"}));
}

// Files of the test's own, walked as the Start Menu is: their launches are counted by path.
struct LaunchedCorpus {
    ScratchFolder folder{L"search-launches"};

    std::wstring Add(const std::wstring& name)
    {
        const std::wstring path = folder / (L"Publisher\\" + name);
        TouchFile(path);  // no extension, so that the name shown is the name
        return path;
    }
    TSearchCorpusTesting::Tables Walked() const
    {
        TSearchCorpusTesting::Tables tables;
        EXPECT_TRUE(TShellFolder::CreateFromPath(folder.path()).CollectItems(Recurse, tables[Programs - 1], Programs));
        return tables;
    }
};

TEST(RunSearch, ProgramsLaunchedMoreComeFirstWithinEachKindOfMatch)
{
    ComInit com;
    RedirectedHkcu hkcu;
    (void)GetRecentItems(true);
    LaunchedCorpus scene;
    scene.Add(L"Word");
    const std::wstring pad = scene.Add(L"WordPerfect Pad");
    scene.Add(L"Wordx");
    const std::wstring microsoft = scene.Add(L"Microsoft Word");
    const std::wstring helper = scene.Add(L"Adobe Word Helper");
    scene.Add(L"Adobe Word");
    const auto launch = [](const std::wstring& path, int times) {
        for (int i = 0; i < times; ++i)
            RecordLaunch(L"launched", path);
    };
    launch(pad, 2);
    launch(microsoft, 3);
    launch(helper, 1);
    TSearchCorpus corpus;
    TSearchCorpusTesting::PutTables(corpus, scene.Walked());

    // The exact name first however little it was launched; then within each kind the most launched.
    EXPECT_EQ(NamesOf(corpus.Search(L"word").Items),
              (std::vector<std::wstring>{L"Word", L"WordPerfect Pad", L"Wordx", L"Microsoft Word",
                                         L"Adobe Word Helper"}));
    // A launch counted since: the same text is searched again and finds the new order.
    launch(helper, 3);
    EXPECT_EQ(NamesOf(corpus.Search(L"word").Items),
              (std::vector<std::wstring>{L"Word", L"WordPerfect Pad", L"Wordx", L"Adobe Word Helper",
                                         L"Microsoft Word"}));
    EXPECT_EQ(NamesOf(corpus.Search(L"adobe").Items), (std::vector<std::wstring>{L"Adobe Word Helper", L"Adobe Word"}));
    (void)GetRecentItems(true);  // the scratch registry goes with this test
}

TEST(RunSearch, AQueryWhileTheFirstBuildWalksIsAnsweredFromTheSourcesInPlace)
{
    TSearchCorpus corpus;
    EXPECT_FALSE(corpus.RunSearch(L"note")) << "a query before any source was in place was answered";
    EXPECT_TRUE(corpus.Search(L"note").Partial);
    EXPECT_TRUE(corpus.Search(L"note").Items.empty());

    TSearchCorpusTesting::Tables tables = NoteTables();
    TSearchCorpusTesting::PutSource(corpus, Programs, std::move(tables[Programs - 1]));
    const auto& partial = corpus.Search(L"note");
    EXPECT_TRUE(partial.Partial);
    EXPECT_EQ(SourcesOf(partial.Items), (std::vector<int>{1, 1, 1, 1, 1}));
    ASSERT_TRUE(corpus.RunSearch(L"note"));
    EXPECT_EQ(corpus.RunSearch(L"note")->size(), 5u);
    EXPECT_FALSE(corpus.Built());

    // The build ends: the same text finds the other sources too, and is no longer partial.
    TSearchCorpusTesting::PutTables(corpus, NoteTables());
    const auto& full = corpus.Search(L"note");
    EXPECT_FALSE(full.Partial);
    EXPECT_EQ(SourcesOf(full.Items), (std::vector<int>{1, 1, 1, 1, 1, 2, 5}));
}

TEST(RunSearch, AnUnchangedQueryIsNotSearchedAgainAndAllocatesNothing)
{
    TSearchCorpus corpus;
    TSearchCorpusTesting::PutTables(corpus, RealisticTables());
    ASSERT_EQ(corpus.Search(L"cafe").Items.size(), 2u);
    // Typed differently, folded the same: one query.
    for (const wchar_t* same : {L"Cafe", L" caf\x00E9\x00A0", L"CAFE\x0301", L"\xFF43\xFF41\xFF46\xFF45"}) {
        const long before = CountedAllocations();
        const auto& again = corpus.Search(same);
        const long made = CountedAllocations() - before;
        EXPECT_EQ(made, 0) << testing::PrintToString(std::wstring(same));
        EXPECT_EQ(again.Items.size(), 2u);
    }
    // A different query does search (and so allocates the copies of what it found).
    const long before = CountedAllocations();
    EXPECT_EQ(corpus.Search(L"caf").Items.size(), 2u);
    EXPECT_GT(CountedAllocations() - before, 0);
}

TEST(SearchGroupCaption, NamesEachOfTheFiveSources)
{
    EXPECT_EQ(SearchGroupCaption(0), nullptr);
    EXPECT_STREQ(SearchGroupCaption(Programs), L"Programs");
    EXPECT_STREQ(SearchGroupCaption(Settings), L"Settings");
    EXPECT_STREQ(SearchGroupCaption(ControlPanel), L"Control Panel");
    EXPECT_STREQ(SearchGroupCaption(AdministrativeTools), L"Administrative Tools");
    EXPECT_STREQ(SearchGroupCaption(Files), L"Files");
    EXPECT_EQ(SearchGroupCaption(6), nullptr);
}

// ---- Shell folders over real scratch folders ------------------------------------------------------

std::vector<std::wstring> KeysOf(const TShellItemTable& table)
{
    std::vector<std::wstring> keys;
    for (const auto& [key, item] : table)
        keys.push_back(key);
    return keys;
}

std::wstring PathOf(const SharedIdList& list)
{
    wchar_t path[MAX_PATH + 1] = {};
    if (!list || !::SHGetPathFromIDListW(list.get(), path))
        return {};
    return path;
}

// A small tree: Tools\Deep\Inner.txt, Tools\Helper.txt, Top.txt and an empty folder Empty.
struct Tree {
    ScratchFolder root{L"shellfolder"};
    Tree()
    {
        TouchFile(root / L"Tools\\Deep\\Inner.txt");
        TouchFile(root / L"Tools\\Helper.txt");
        TouchFile(root / L"Top.txt");
        MakeFolder(root / L"Empty");
    }
};

TEST(ShellFolder, StoresFoldersOnlyWhenAskedAndTheirContentsOnlyWhenRecursing)
{
    ComInit com;
    Tree tree;
    using Keys = std::vector<std::wstring>;
    struct Case {
        unsigned options;
        Keys keys;
    };
    const Case cases[] = {
        {NoOptions, {L"top.txt"}},
        {IncludeFolders, {L"empty", L"tools", L"top.txt"}},
        {Recurse, {L"helper.txt", L"inner.txt", L"top.txt"}},
        {Recurse | IncludeFolders, {L"deep", L"empty", L"helper.txt", L"inner.txt", L"tools", L"top.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        TShellItemTable table;
        const TShellFolder folder = TShellFolder::CreateFromPath(tree.root.path());
        ASSERT_TRUE(folder.Bound());
        folder.CollectItems(c.options, table, 7);
        EXPECT_EQ(KeysOf(table), c.keys);
        for (const auto& [key, item] : table)
            EXPECT_EQ(item.Source, 7);
    }
}

TEST(ShellFolder, AnItemsListsLeadToItAndItsParentBindsOnTheCallingThread)
{
    ComInit com;
    Tree tree;
    TShellItemTable table;
    TShellFolder::CreateFromPath(tree.root.path()).CollectItems(Recurse, table, 1);
    ASSERT_EQ(table.count(L"inner.txt"), 1u);
    const TShellItem& inner = table.at(L"inner.txt");

    EXPECT_EQ(inner.Name, L"Inner.txt");
    EXPECT_EQ(LowerCase(PathOf(inner.FullIdList)), LowerCase(tree.root / L"Tools\\Deep\\Inner.txt"));
    // The item's own list is the last item of its full list.
    ASSERT_TRUE(inner.ItemIdList);
    const UINT full = IdListSize(inner.FullIdList.get());
    const UINT own = IdListSize(inner.ItemIdList.get());
    ASSERT_GT(full, own);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const BYTE*>(inner.FullIdList.get()) + full - own, inner.ItemIdList.get(), own), 0);

    EXPECT_EQ(inner.Path, LowerCase(tree.root / L"Tools\\Deep\\Inner.txt"));

    const TItemParent parent = BindToItemParent(inner);
    ASSERT_TRUE(parent.Folder);
    ASSERT_NE(parent.Child, nullptr);
    STRRET name{};
    ASSERT_HRESULT_SUCCEEDED(parent.Folder->GetDisplayNameOf(parent.Child, SHGDN_FORPARSING, &name));
    UniqueCoTaskMem<wchar_t> text;
    ASSERT_HRESULT_SUCCEEDED(::StrRetToStrW(&name, parent.Child, text.put()));
    EXPECT_EQ(LowerCase(text.get()), LowerCase(tree.root / L"Tools\\Deep\\Inner.txt"));

    EXPECT_FALSE(BindToItemParent(TShellItem{}).Folder);
}

TEST(ShellFolder, ProgramsOnlyKeepsTheFiveExtensionsInLowerCaseAndDropsThem)
{
    ComInit com;
    ScratchFolder folder{L"programs-only"};
    for (const wchar_t* name : {L"setup.exe", L"TOOL.EXE", L"run.bat", L"build.cmd", L"desk.cpl", L"snap.msc",
                                L"readme.txt", L"archive.exe.bak"})
        TouchFile(folder / name);
    MakeFolder(folder / L"folder.exe");  // a folder is no program, whatever its name

    TShellItemTable table;
    TShellFolder::CreateFromPath(folder.path()).CollectItems(ProgramsOnly, table, Files);

    EXPECT_EQ(KeysOf(table), (std::vector<std::wstring>{L"build", L"desk", L"run", L"setup", L"snap"}));
    ASSERT_EQ(table.count(L"setup"), 1u);
    EXPECT_EQ(table.at(L"setup").Name, L"setup");
    EXPECT_EQ(LowerCase(PathOf(table.at(L"setup").FullIdList)), LowerCase(folder / L"setup.exe"));
    EXPECT_EQ(table.at(L"setup").Path, LowerCase(folder / L"setup.exe"));
}

TEST(ShellFolder, InFolderNamesOfProgramsKeepTheirExtensionHere)
{
    // Whether an in-folder name shows ".exe" is the shell's choice (Windows may hide known
    // extensions); this shell shows it, so programs on the PATH are found. A name without it is no
    // program (see the rules above).
    ComInit com;
    ScratchFolder folder{L"display-names"};
    TouchFile(folder / L"Setup.exe");
    TouchFile(folder / L"plain");
    TouchFile(folder / L"Notes.txt");
    Microsoft::WRL::ComPtr<IShellFolder> desktop;
    ASSERT_HRESULT_SUCCEEDED(::SHGetDesktopFolder(&desktop));
    for (const wchar_t* name : {L"Setup.exe", L"plain", L"Notes.txt"}) {
        UniquePidl list;
        ASSERT_HRESULT_SUCCEEDED(::SHParseDisplayName((folder / name).c_str(), nullptr, list.put(), 0, nullptr));
        Microsoft::WRL::ComPtr<IShellFolder> parent;
        PCUITEMID_CHILD child = nullptr;
        ASSERT_HRESULT_SUCCEEDED(::SHBindToParent(list.get(), IID_PPV_ARGS(&parent), &child));
        STRRET shown{};
        ASSERT_HRESULT_SUCCEEDED(parent->GetDisplayNameOf(child, SHGDN_INFOLDER, &shown));
        UniqueCoTaskMem<wchar_t> text;
        ASSERT_HRESULT_SUCCEEDED(::StrRetToStrW(&shown, child, text.put()));
        EXPECT_STREQ(text.get(), name);
    }
}

TEST(ShellFolder, AFirstNameStaysAndLaterWalksOnlyAddNewOnes)
{
    ComInit com;
    ScratchFolder first{L"first"};
    ScratchFolder second{L"second"};
    TouchFile(first / L"Word.txt");
    TouchFile(second / L"WORD.TXT");  // the same key in another case
    TouchFile(second / L"Other.txt");

    TShellItemTable table;
    TShellFolder::CreateFromPath(first.path()).CollectItems(NoOptions, table, 1);
    TShellFolder::CreateFromPath(second.path()).CollectItems(NoOptions, table, 2);

    EXPECT_EQ(KeysOf(table), (std::vector<std::wstring>{L"other.txt", L"word.txt"}));
    EXPECT_EQ(table.at(L"word.txt").Name, L"Word.txt");
    EXPECT_EQ(table.at(L"word.txt").Source, 1);
}

TEST(ShellFolder, AFolderThatCannotBeReachedOrIsCancelledAddsNothing)
{
    ComInit com;
    Tree tree;
    TShellItemTable table;

    const TShellFolder missing = TShellFolder::CreateFromPath(tree.root / L"No Such Folder");
    EXPECT_FALSE(missing.Bound());
    EXPECT_FALSE(missing.CollectItems(Recurse, table, 1));
    // An empty folder is listed: it holds nothing.
    EXPECT_TRUE(TShellFolder::CreateFromPath(tree.root / L"Empty").CollectItems(Recurse | IncludeFolders, table, 1));
    EXPECT_TRUE(table.empty());

    // Bound while it was there, gone when it is walked (a redirected folder whose server went
    // offline): not an empty folder.
    const TShellFolder moved = TShellFolder::CreateFromPath(tree.root / L"Tools");
    ASSERT_TRUE(moved.Bound());
    ASSERT_TRUE(::MoveFileW((tree.root / L"Tools").c_str(), (tree.root / L"Tools Elsewhere").c_str()));
    EXPECT_FALSE(moved.CollectItems(Recurse, table, 1));
    EXPECT_TRUE(table.empty());

    const std::atomic<bool> cancelled{true};
    TShellFolder::CreateFromPath(tree.root.path()).CollectItems(Recurse, table, 1, &cancelled);
    EXPECT_TRUE(table.empty());
}

TEST(ShellFolder, AWalkDoesNotGoBackUpTheTreeThroughFolderLinks)
{
    ComInit com;
    Tree tree;
    // Two links back to the root in one folder: followed blindly, they would double the work at every
    // level, without end.
    ASSERT_TRUE(MakeFolderLink(tree.root / L"Tools\\Back", tree.root.path())) << "cannot make a folder link here";
    ASSERT_TRUE(MakeFolderLink(tree.root / L"Tools\\Again", tree.root.path()));
    // A link to a folder that is not on the way down is an ordinary folder.
    ScratchFolder elsewhere{L"elsewhere"};
    TouchFile(elsewhere / L"Far.txt");
    ASSERT_TRUE(MakeFolderLink(tree.root / L"Far Away", elsewhere.path()));

    // On a thread of its own, so that a walk going round in circles is stopped instead of holding
    // the test run.
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    TShellItemTable table;
    std::thread walker([&] {
        ComInit walkerCom;
        (void)TShellFolder::CreateFromPath(tree.root.path()).CollectItems(Recurse | IncludeFolders, table, 1, &cancel);
        done = true;
    });
    const bool ended = e2e::WaitFor([&] { return done.load(); }, std::chrono::seconds(60));
    cancel = true;
    walker.join();
    ASSERT_TRUE(ended) << "the walk went round in circles";
    EXPECT_EQ(KeysOf(table), (std::vector<std::wstring>{L"again", L"back", L"deep", L"empty", L"far away", L"far.txt",
                                                         L"helper.txt", L"inner.txt", L"tools", L"top.txt"}));
}

// ---- The corpus's Start Menu over real scratch roots ------------------------------------------------

TEST(SearchCorpus, ARefreshKeepsTheEntriesOfARootThatCannotBeListedAndRenewsTheOthers)
{
    ComInit com;
    ScratchFolder scratch{L"search-roots"};
    const std::wstring user = scratch / L"User";
    const std::wstring common = scratch / L"Common";
    const std::wstring parked = scratch / L"Parked";
    TouchFile(user + L"\\Mail.txt");
    TouchFile(common + L"\\Tools\\Atlas.txt");
    TSearchCorpus corpus({{nullptr, user}, {nullptr, common}});
    corpus.BuildSearchCorpus(false);
    ASSERT_EQ(KeysOf(corpus.Table(Programs)), (std::vector<std::wstring>{L"atlas.txt", L"mail.txt"}));

    struct Case {
        const char* name;
        std::function<void()> change;
        std::vector<std::wstring> keys;
    };
    const Case cases[] = {
        {"the user's root is gone, the common one changed",
         [&] {
             ASSERT_TRUE(::MoveFileW(user.c_str(), parked.c_str()));
             ASSERT_TRUE(::DeleteFileW((common + L"\\Tools\\Atlas.txt").c_str()));
             TouchFile(common + L"\\Beacon.txt");
         },
         {L"beacon.txt", L"mail.txt"}},
        {"both roots gone",
         [&] { ASSERT_TRUE(::MoveFileW(common.c_str(), (scratch / L"Parked Common").c_str())); },
         {L"beacon.txt", L"mail.txt"}},
        {"the user's root back, with a shortcut removed and one added",
         [&] {
             ASSERT_TRUE(::MoveFileW(parked.c_str(), user.c_str()));
             ASSERT_TRUE(::DeleteFileW((user + L"\\Mail.txt").c_str()));
             TouchFile(user + L"\\Notes.txt");
         },
         {L"beacon.txt", L"notes.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        corpus.BuildSearchCorpus(true);
        EXPECT_EQ(KeysOf(corpus.Table(Programs)), c.keys);
    }
    // The kept entries are found by a query like any other.
    const auto found = corpus.RunSearch(L"bea");
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(found->front().Name, L"Beacon.txt");
}

// A build on a thread of its own, as the icon worker runs it; the test holds it each time the Start
// Menu has been put in place and searches meanwhile, as the window does.
TEST(SearchCorpus, AQueryDuringTheFirstBuildFindsTheStartMenuWalkedSoFar)
{
    ComInit com;
    ScratchFolder user{L"search-partial-user"};
    ScratchFolder common{L"search-partial-common"};
    TouchFile(user / L"Zqx Own.txt");
    TouchFile(common / L"Zqx Partial.txt");
    TouchFile(common / L"Tools\\Zqx Deep.txt");
    TSearchCorpus corpus({{nullptr, user.path()}, {nullptr, common.path()}});
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> placed;
    size_t released = 0;  // how many of the Programs placements may go on
    corpus.OnSourceInPlace([&](int source) {
        std::unique_lock lock(mutex);
        placed.push_back(source);
        changed.notify_all();
        if (source == Programs) {
            const size_t mine = static_cast<size_t>(std::count(placed.begin(), placed.end(), Programs));
            changed.wait(lock, [&] { return released >= mine; });
        }
    });
    std::thread builder([&] {
        ComInit builderCom;
        corpus.BuildSearchCorpus(false);
    });
    // Waits until the Programs source has been put in place the given number of times, searches,
    // and lets the build go on.
    const auto searchAfterPlacement = [&](size_t placements) {
        bool reached = false;
        {
            std::unique_lock lock(mutex);
            reached = changed.wait_for(lock, std::chrono::minutes(2), [&] {
                return static_cast<size_t>(std::count(placed.begin(), placed.end(), Programs)) == placements;
            });
        }
        std::vector<std::wstring> names;
        bool partial = false;
        if (reached) {
            const auto& results = corpus.Search(L"zqx");
            names = NamesOf(results.Items);
            partial = results.Partial;
            EXPECT_FALSE(corpus.Built());
            EXPECT_TRUE(corpus.Table(Settings).empty() && corpus.Table(Files).empty());
        }
        std::lock_guard lock(mutex);
        released = placements;
        changed.notify_all();
        EXPECT_TRUE(reached) << "the Start Menu was not put in place " << placements << " times";
        EXPECT_TRUE(partial);
        return names;
    };
    // The user's Start Menu, walked first, is found while the all-users one is walked; then both.
    EXPECT_EQ(searchAfterPlacement(1), (std::vector<std::wstring>{L"Zqx Own.txt"}));
    EXPECT_EQ(searchAfterPlacement(2),
              (std::vector<std::wstring>{L"Zqx Own.txt", L"Zqx Deep.txt", L"Zqx Partial.txt"}));
    builder.join();
    EXPECT_TRUE(corpus.Built());
    EXPECT_EQ(placed, (std::vector<int>{Programs, Programs, Settings, ControlPanel, AdministrativeTools, Files}));
    const auto& full = corpus.Search(L"zqx");
    EXPECT_FALSE(full.Partial);
    EXPECT_EQ(NamesOf(full.Items), (std::vector<std::wstring>{L"Zqx Own.txt", L"Zqx Deep.txt", L"Zqx Partial.txt"}));
}

} // namespace
