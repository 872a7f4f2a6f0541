// The recent-programs store against a scratch HKEY_CURRENT_USER and real files.

#include "CatalogTesting.h"
#include "E2E.h"

#include "catalog/RecentItems.h"
#include "platform/Handles.h"
#include "platform/Utils.h"

#include <gtest/gtest.h>

#include <oleauto.h>

#include <algorithm>
#include <cstring>
#include <map>

using namespace halvex;
using namespace catalog_testing;
using e2e::RegistryKey;

namespace {

// Checks ToDaysSince1899 against worked values: 1899-12-30 at midnight is day 0, and each hour
// adds 1/24. For example, 1899-12-31 06:00 is 1 + 6/24 = 1.25, and 1900-01-01 18:00 is 2 + 18/24 =
// 2.75. The last case adds 500 ms, that is 0.5/86400 of a day, to 45351.5.
TEST(RecentDates, DaysSince1899)
{
    struct Case {
        SYSTEMTIME time;  // year, month, day of week, day, hour, minute, second, ms
        double days;
    };
    const Case cases[] = {
        {{1899, 12, 0, 30, 0, 0, 0, 0}, 0.0},
        {{1899, 12, 0, 31, 6, 0, 0, 0}, 1.25},
        {{1900, 1, 0, 1, 18, 0, 0, 0}, 2.75},
        {{2000, 1, 0, 1, 0, 0, 0, 0}, 36526.0},
        {{2024, 2, 0, 29, 12, 0, 0, 500}, 45351.5 + 0.5 / 86400.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(ToDaysSince1899(c.time), c.days) << c.time.wYear << "-" << c.time.wMonth << "-" << c.time.wDay;
        // The platform's own conversion agrees (it works in whole seconds).
        SYSTEMTIME whole = c.time;
        whole.wMilliseconds = 0;
        double variant = 0;
        ASSERT_TRUE(::SystemTimeToVariantTime(&whole, &variant));
        // SystemTimeToVariantTime received the time with its milliseconds dropped, so the two can
        // differ by up to 0.5 s in the last case; one second (1/86400 of a day) covers that.
        EXPECT_NEAR(ToDaysSince1899(c.time), variant, 1.0 / 86400.0);
    }
}

RegistryKey RecentRecord(const std::wstring& keyName)
{
    // The key is opened under HKEY_CURRENT_USER, which the RecentStore fixture redirects, so the
    // tests never touch the user's real records.
    return RegistryKey(HKEY_CURRENT_USER, std::wstring(RecentKeyPath) + L"\\" + keyName);
}

RegistryKey RecentRoot() { return RegistryKey(HKEY_CURRENT_USER, RecentKeyPath); }

// Writes a record straight into the registry, without RecordLaunch. The key name and the Path
// value come from the lower-cased path, LastStart is the 8 raw bytes of a double stored as
// REG_BINARY, and StartCount is a DWORD. It returns the key name so a test can damage or inspect
// that record.
std::wstring Seed(const std::wstring& caption, const std::wstring& path, DWORD count, double lastStart = 45000.5)
{
    const std::wstring lower = LowerCase(path);
    const std::wstring name = PathToKeyName(lower);
    RegistryKey record = RecentRecord(name);
    record.SetString(L"Caption", caption);
    record.SetString(L"Path", lower);
    // The value is copied byte for byte in native order; StoredLastStart reverses this copy.
    std::vector<BYTE> bytes(sizeof(double));
    std::memcpy(bytes.data(), &lastStart, sizeof(double));
    record.SetBinary(L"LastStart", bytes);
    record.SetDword(L"StartCount", count);
    return name;
}

// Gives nullopt when LastStart is absent or its size is not exactly 8 bytes, so a test can tell a
// missing or damaged stamp apart from a stored 0.0.
std::optional<double> StoredLastStart(const RegistryKey& record)
{
    const auto bytes = record.GetBinary(L"LastStart");
    if (!bytes || bytes->size() != sizeof(double))
        return std::nullopt;
    double value = 0;
    std::memcpy(&value, bytes->data(), sizeof(double));
    return value;
}

double Now()
{
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    // Dropping the milliseconds makes the result no later than the true moment. That keeps
    // "before" a lower bound, while the checks of "after" need a one-second margin.
    now.wMilliseconds = 0;
    double variant = 0;
    ::SystemTimeToVariantTime(&now, &variant);
    return variant;
}

std::wstring Captions(const TRecentList& list)
{
    std::wstring captions;
    // Joins the captions in list order with single spaces, so a whole ranking compares as one
    // string such as "Nine Five Two", and an empty list gives "".
    for (const auto& item : list)
        captions += (captions.empty() ? L"" : L" ") + item->Caption;
    return captions;
}

class RecentStore : public ::testing::Test {
protected:
    // The members are constructed before SetUp runs, so this reload reads the redirected, empty
    // store and no list kept by an earlier test is reused.
    void SetUp() override { GetRecentItems(true); }

    // A real file in the scratch folder; its path.
    std::wstring File(const std::wstring& name)
    {
        const std::wstring path = files / name;
        // The file must exist on disk, because the tests expect records whose local file is
        // missing to be left out of the list.
        TouchFile(path);
        return path;
    }

    RedirectedHkcu hkcu;
    ComInit com;
    ScratchFolder files{L"recent"};
    RecordedViews views;
};

TEST_F(RecentStore, EachLaunchRaisesTheCountAndStampsTheLocalTime)
{
    // A new store has no root key until the first launch creates it.
    EXPECT_FALSE(RecentRoot().Exists());
    const std::wstring program = File(L"Editor.lnk");
    const RegistryKey record = RecentRecord(PathToKeyName(LowerCase(program)));

    const double before = Now();
    RecordLaunch(L"Editor", program);
    const double after = Now();

    EXPECT_EQ(record.GetString(L"Caption"), L"Editor");
    EXPECT_EQ(record.GetString(L"Path"), LowerCase(program));
    EXPECT_EQ(record.GetDword(L"StartCount"), 1u);
    const auto first = StoredLastStart(record);
    ASSERT_TRUE(first) << "LastStart is not 8 bytes of REG_BINARY";
    EXPECT_GE(*first, before);
    // The one-second margin allows for "after", which was cut to whole seconds, falling just short
    // of the millisecond-precise stamp.
    EXPECT_LE(*first, after + 1.0 / 86400.0);
    // A single launch is expected to refresh the recent view exactly once.
    EXPECT_EQ(views.calls, std::vector<std::string>{"FillRecent"});

    // The stamps carry milliseconds: once the clock has moved on, the second launch must show it.
    ASSERT_TRUE(e2e::WaitFor([&] {
        SYSTEMTIME now;
        ::GetLocalTime(&now);
        // Waiting until the clock, read with milliseconds, passes the first stamp makes a strictly
        // later second stamp the only passing result, so two launches in the same millisecond
        // cannot tie.
        return ToDaysSince1899(now) > *first;
    }));
    RecordLaunch(L"Editor", program);
    EXPECT_EQ(record.GetDword(L"StartCount"), 2u);
    ASSERT_TRUE(StoredLastStart(record));
    EXPECT_GT(*StoredLastStart(record), *first);
    // The list is read with false, without a reload, so the launch itself must have updated the
    // cached item's count.
    ASSERT_EQ(GetRecentItems(false).size(), 1u);
    EXPECT_EQ(GetRecentItems(false)[0]->StartCount, 2);
}

TEST_F(RecentStore, OnePathInAnyCaseIsOneRecordThatKeepsItsFirstCaption)
{
    RecordLaunch(L"App", L"C:\\Tools\\App.lnk");
    RecordLaunch(L"Another caption", L"c:\\tools\\app.lnk");

    // Both spellings fold to one key, and the key name uses forward slashes where the path has
    // backslashes.
    EXPECT_EQ(RecentRoot().SubKeys(), std::vector<std::wstring>{L"c:/tools/app.lnk"});
    const RegistryKey record = RecentRecord(L"c:/tools/app.lnk");
    EXPECT_EQ(record.GetDword(L"StartCount"), 2u);
    // The second launch raises the count but leaves the first caption in place.
    EXPECT_EQ(record.GetString(L"Caption"), L"App");
    EXPECT_EQ(record.GetString(L"Path"), L"c:\\tools\\app.lnk");
}

TEST_F(RecentStore, TheListRanksByCountAndKeepsOnlyExistingFiles)
{
    Seed(L"Five", File(L"five.lnk"), 5);
    Seed(L"Nine", File(L"nine.lnk"), 9);
    Seed(L"Two", File(L"two.lnk"), 2);
    // Gone has no file, and Folder below is a directory, so both stay unlisted despite their
    // counts of 20 and 30.
    const std::wstring gone = Seed(L"Gone", files / L"gone.lnk", 20);
    MakeFolder(files / L"Folder");
    Seed(L"Folder", files / L"Folder", 30);
    // The raw record is compared after loading to show that a missing program's record is neither
    // deleted nor rewritten.
    const auto goneBefore = RawRecord(std::wstring(RecentKeyPath) + L"\\" + gone);

    const TRecentList& list = GetRecentItems(true);

    EXPECT_EQ(Captions(list), L"Nine Five Two");
    EXPECT_EQ(RawRecord(std::wstring(RecentKeyPath) + L"\\" + gone), goneBefore) << "the record of a missing program changed";
    // Calling with false returns the same cached object, not a fresh list.
    EXPECT_EQ(&GetRecentItems(false), &list);

    RecordLaunch(L"Two", files / L"two.lnk");
    RecordLaunch(L"Two", files / L"two.lnk");
    RecordLaunch(L"Two", files / L"two.lnk");
    RecordLaunch(L"Two", files / L"two.lnk");
    // Four launches take Two from 2 to 6: past Five's 5, still below Nine's 9.
    EXPECT_EQ(Captions(GetRecentItems(false)), L"Nine Two Five") << "a launch did not re-sort the list";
}

TEST_F(RecentStore, AProgramMissingAtLoadContinuesItsStoredCount)
{
    const std::wstring program = files / L"OnAStick.lnk";
    const std::wstring name = Seed(L"On a stick", program, 7);
    // The count of 7 stays stored while the file is absent, and the next launch continues from it
    // rather than starting at 1.
    EXPECT_TRUE(GetRecentItems(true).empty()) << "the missing program was listed";

    TouchFile(program);  // the drive is back
    RecordLaunch(L"OnAStick", program);

    EXPECT_EQ(RecentRecord(name).GetDword(L"StartCount"), 8u);
    // The caption stored earlier is kept over the caption passed to this launch.
    EXPECT_EQ(RecentRecord(name).GetString(L"Caption"), L"On a stick");
    ASSERT_EQ(GetRecentItems(false).size(), 1u);
    EXPECT_EQ(GetRecentItems(false)[0]->StartCount, 8);
}

// A record with a value this program cannot read is the user's all the same: the others load, and
// nothing in it is rewritten, not even when its own program is launched again.
struct DamagedCase {
    const char* name;
    std::function<void(const RegistryKey&)> damage;
    std::wstring listed;  // the programs listed after loading
};

TEST_F(RecentStore, ARecordThatCannotBeReadIsNeverOverwritten)
{
    // The expected listings show how each kind of damage is read. An unreadable StartCount sends X
    // last, though it was seeded with 10. A bad LastStart still ranks X first on its count. A bad
    // Path drops X from the list. A bad Caption is replaced by one made from the path.
    const DamagedCase cases[] = {
        {"StartCount of type REG_SZ", [](const RegistryKey& r) { r.SetString(L"StartCount", L"12"); }, L"A B X"},
        {"LastStart of 3 bytes", [](const RegistryKey& r) { r.SetBinary(L"LastStart", {1, 2, 3}); }, L"X A B"},
        {"LastStart of type REG_DWORD", [](const RegistryKey& r) { r.SetDword(L"LastStart", 1); }, L"X A B"},
        {"Path of type REG_DWORD", [](const RegistryKey& r) { r.SetDword(L"Path", 1); }, L"A B"},
        {"Caption of type REG_DWORD", [](const RegistryKey& r) { r.SetDword(L"Caption", 1); }, L"x A B"},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty store, so the three-record count at the end counts only
        // this case's records.
        RecentRoot().Delete();
        Seed(L"A", File(L"a.lnk"), 4);
        Seed(L"B", File(L"b.lnk"), 3);
        const std::wstring damaged = Seed(L"X", File(L"x.lnk"), 10);
        c.damage(RecentRecord(damaged));
        const auto before = RawRecord(std::wstring(RecentKeyPath) + L"\\" + damaged);

        EXPECT_EQ(Captions(GetRecentItems(true)), c.listed);
        RecordLaunch(L"A", files / L"a.lnk");
        RecordLaunch(L"X", files / L"x.lnk");
        // Both spellings fold onto the damaged record's key; neither may rewrite it or create a
        // fourth record.
        RecordLaunch(L"X", files / L"X.LNK");

        EXPECT_EQ(RawRecord(std::wstring(RecentKeyPath) + L"\\" + damaged), before);
        // The undamaged record is still counted normally, from 4 to 5.
        EXPECT_EQ(RecentRecord(PathToKeyName(LowerCase(files / L"a.lnk"))).GetDword(L"StartCount"), 5u);
        EXPECT_EQ(RecentRoot().SubKeys().size(), 3u);
    }
}

TEST_F(RecentStore, MissingValuesReadAsEmptyAndAreFilledIn)
{
    const std::wstring program = File(L"Sparse.lnk");
    const std::wstring name = PathToKeyName(LowerCase(program));
    // Only Path and StartCount are written, so Caption and LastStart are missing.
    RecentRecord(name).SetString(L"Path", LowerCase(program));
    RecentRecord(name).SetDword(L"StartCount", 3);

    const TRecentList& list = GetRecentItems(true);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->Caption, L"sparse") << "a missing caption gets one made from the (lower-cased) path";
    // A missing LastStart loads as 0.0.
    EXPECT_EQ(list[0]->LastStart, 0.0);

    RecordLaunch(L"Sparse", program);
    EXPECT_EQ(RecentRecord(name).GetDword(L"StartCount"), 4u);
    EXPECT_TRUE(StoredLastStart(RecentRecord(name)));
    // Although the launch writes a LastStart stamp, the caption made from the path is the one
    // stored, not the caption passed in.
    EXPECT_EQ(RecentRecord(name).GetString(L"Caption"), L"sparse");
}

} // namespace

TEST_F(RecentStore, AProgramWithAPathOfMoreThan255CharactersIsCountedLikeAnyOther)
{
    // A real file 300 characters deep, launched twice, then read back from the registry.
    std::wstring folder = files.path();
    // Each level adds 91 characters (a backslash and 90 'd's) until the folder reaches at least
    // 200 characters.
    while (folder.size() < 200) {
        folder += L"\\" + std::wstring(90, L'd');
        MakeFolder(folder);
    }
    // The 5 stands for the backslash and ".lnk". For example, a folder of 222 characters gets 73
    // 'p's: 222 + 1 + 73 + 4 = 300.
    const std::wstring program = folder + L"\\" + std::wstring(300 - folder.size() - 5, L'p') + L".lnk";
    ASSERT_EQ(program.size(), 300u);
    TouchFile(program);
    ASSERT_TRUE(XFile::FileExists(program));

    RecordLaunch(L"Deep", program);
    RecordLaunch(L"Deep", program);

    const auto names = RecentRoot().SubKeys();
    ASSERT_EQ(names.size(), 1u) << "no record, or one per launch";
    // Windows allows 255 characters in a key name (Wine one more).
    EXPECT_LE(names.front().size(), 255u);
    const RegistryKey record = RecentRecord(names.front());
    EXPECT_EQ(record.GetString(L"Path"), LowerCase(program));
    EXPECT_EQ(record.GetDword(L"StartCount"), 2u);
    const auto& loaded = GetRecentItems(true);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->Path, LowerCase(program));
    EXPECT_EQ(loaded[0]->StartCount, 2);
}

TEST_F(RecentStore, AProgramOnAShareIsListedWithoutAskingTheShare)
{
    // No file is made for this path, yet the test expects it to be listed, unlike the local
    // missing file below.
    Seed(L"Shared", L"\\\\offline-host\\tools\\Shared.lnk", 3);
    // A program of this machine whose file is gone stays out, as before.
    Seed(L"Gone", files / L"Gone.lnk", 9);
    EXPECT_EQ(Captions(GetRecentItems(true)), L"Shared");
}

TEST_F(RecentStore, ALaunchBeyondTheBoundDeletesTheLeastLaunchedRecordsOnly)
{
    struct Case {
        const char* name;
        size_t fillers;  // records launched five times, of programs not on this machine now
        // The captions expected to be deleted in this case.
        std::vector<std::wstring> gone;
    };
    // With the three seeded below and the new launch, the store holds fillers + 4 records.
    const Case cases[] = {
        {"at the bound", MaxRecentRecords - 4, {}},
        {"one past it", MaxRecentRecords - 3, {L"Older"}},
        {"two past it", MaxRecentRecords - 2, {L"Older", L"Rare"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecentRoot().Delete();
        // Fillers get no file, so they never appear in the list, but each still holds a record
        // that counts toward MaxRecentRecords and has a higher count than Older and Rare.
        for (size_t i = 0; i < c.fillers; ++i)
            Seed(L"Filler", files / (L"filler " + std::to_wstring(i) + L".lnk"), 5);
        // Once each: the one launched longest ago goes first.
        const std::wstring older = Seed(L"Older", File(L"older.lnk"), 1, 44000.5);
        const std::wstring rare = Seed(L"Rare", File(L"rare.lnk"), 1, 45100.5);
        // Never launched as far as its unreadable count tells: it is the user's all the same.
        const std::wstring damaged = Seed(L"Damaged", File(L"damaged.lnk"), 0);
        // A REG_SZ StartCount cannot be read as a count, so this record must survive pruning
        // untouched even though its stored text is "0".
        RecentRecord(damaged).SetString(L"StartCount", L"0");
        const auto damagedBefore = RawRecord(std::wstring(RecentKeyPath) + L"\\" + damaged);
        ASSERT_EQ(Captions(GetRecentItems(true)), L"Older Rare Damaged");

        const std::wstring launched = File(L"new.lnk");
        RecordLaunch(L"New", launched);

        // Fillers plus four records, capped at the bound. For example, "one past it" holds
        // MaxRecentRecords + 1 records, and one of them, Older, is deleted.
        EXPECT_EQ(RecentRoot().SubKeys().size(), std::min(c.fillers + 4, MaxRecentRecords));
        const std::wstring listed = Captions(GetRecentItems(false));
        for (const auto& [caption, name] : {std::pair{L"Older", older}, std::pair{L"Rare", rare}}) {
            const bool pruned = std::find(c.gone.begin(), c.gone.end(), caption) != c.gone.end();
            EXPECT_EQ(RecentRecord(name).Exists(), !pruned) << caption;
            EXPECT_EQ(listed.find(caption) != std::wstring::npos, !pruned) << caption << " in: " << listed;
        }
        EXPECT_EQ(RawRecord(std::wstring(RecentKeyPath) + L"\\" + damaged), damagedBefore);
        // The new record starts at a count of 1 and survives the pruning that its own launch
        // triggered.
        EXPECT_EQ(RecentRecord(PathToKeyName(LowerCase(launched))).GetDword(L"StartCount"), 1u);
        EXPECT_NE(listed.find(L"New"), std::wstring::npos);
    }
}
