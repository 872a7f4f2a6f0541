// The favorites store against a scratch HKEY_CURRENT_USER and real shortcuts; its index arithmetic on
// its own.

#include "CatalogTesting.h"
#include "E2E.h"

#include "catalog/CatalogViews.h"
#include "catalog/FavoriteItems.h"
#include "catalog/FavoritesWatch.h"
#include "catalog/RecentItems.h"
#include "catalog/ShortcutCaption.h"
#include "platform/Handles.h"
#include "platform/Utils.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <optional>
#include <sstream>

using namespace halvex;
using namespace catalog_testing;
using e2e::RegistryKey;

namespace {

// ---- The arithmetic, without the registry --------------------------------------------------------

std::wstring Names(const std::vector<TFavoriteProgram*>& entries)
{
    std::wstring names;
    for (const TFavoriteProgram* entry : entries)
        names += (names.empty() ? L"" : L" ") + entry->Caption;
    return names;
}

std::wstring Names(const TFavoriteList& list)
{
    std::vector<TFavoriteProgram*> entries;
    for (const auto& entry : list)
        entries.push_back(entry.get());
    return Names(entries);
}

struct PlaceCase {
    const char* name;
    std::vector<int> indexes;  // of the favorites A, B, C, ... in list order
    std::wstring moving;       // one of them, or "new" for a favorite appended for the move
    int index;
    std::wstring order;        // afterwards
    std::wstring changed;      // the entries to rewrite, in list order
};

TEST(FavoriteArithmetic, PlaceFavoriteMovesAndRenumbers)
{
    const PlaceCase cases[] = {
        {"dropped on C lands before it", {0, 1, 2, 3}, L"new", 2, L"A B new C D", L"new C D"},
        {"C moved to the top", {0, 1, 2}, L"C", 0, L"C A B", L"C A B"},
        {"A moved onto C lands before C", {0, 1, 2, 3}, L"A", 2, L"B A C D", L"B A"},
        {"1000 with three favorites is the end", {0, 1, 2}, L"new", 1000, L"A B C new", L"new"},
        {"moved onto itself changes nothing", {0, 1, 2}, L"B", 1, L"A B C", L""},
        {"a gap in the stored indexes closes", {0, 5}, L"new", 1, L"A new B", L"new B"},
        {"a negative index is the top", {0, 1}, L"new", -4, L"new A B", L"new A B"},
        {"past the end moves to the end", {0, 1, 2}, L"A", 1000, L"B C A", L"B C A"},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFavoriteList list;
        for (size_t i = 0; i < c.indexes.size(); ++i) {
            auto entry = std::make_unique<TFavoriteProgram>();
            entry->Caption = std::wstring(1, static_cast<wchar_t>(L'A' + i));
            entry->Index = c.indexes[i];
            list.push_back(std::move(entry));
        }
        TFavoriteProgram* moving = nullptr;
        if (c.moving == L"new") {
            auto entry = std::make_unique<TFavoriteProgram>();
            entry->Caption = L"new";
            entry->Index = INT_MAX;
            moving = entry.get();
            list.push_back(std::move(entry));
        } else {
            for (const auto& entry : list)
                if (entry->Caption == c.moving)
                    moving = entry.get();
        }
        ASSERT_NE(moving, nullptr);

        const auto changed = PlaceFavorite(list, *moving, c.index);

        EXPECT_EQ(Names(list), c.order);
        EXPECT_EQ(Names(changed), c.changed);
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(list[i]->Index, static_cast<int>(i));
    }
}

TEST(FavoriteArithmetic, CaptionOfANewPin)
{
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"C:\\Tools\\My App.LNK", L"My App"},
        {L"c:\\tools\\Site.url", L"Site"},
        {L"C:\\Tools\\App.exe", L"App.exe"},
        {L"C:\\Tools\\notes.lnk.txt", L"notes.lnk.txt"},
        {L"C:\\.lnk", L""},
        {L"D:App.lnk", L"App"},
    };
    for (const auto& [path, caption] : cases)
        EXPECT_EQ(CaptionFromPath(path), caption) << path;
}

// ---- The store against the registry -------------------------------------------------------------

RegistryKey FavoriteRecord(const std::wstring& keyName)
{
    return RegistryKey(HKEY_CURRENT_USER, std::wstring(FavoriteKeyPath) + L"\\" + keyName);
}

RegistryKey FavoriteRoot() { return RegistryKey(HKEY_CURRENT_USER, FavoriteKeyPath); }

// Writes a record as the program would have written it; returns its subkey name.
std::wstring Seed(const std::wstring& caption, const std::wstring& path, int index)
{
    const std::wstring lower = LowerCase(path);
    const std::wstring name = PathToKeyName(lower);
    RegistryKey record = FavoriteRecord(name);
    record.SetString(L"Caption", caption);
    record.SetString(L"Path", lower);
    record.SetDword(L"Index", static_cast<DWORD>(index));
    return name;
}

std::wstring FakePath(const std::wstring& name) { return L"c:\\programs\\" + name + L".lnk"; }
std::wstring FakeKey(const std::wstring& name) { return PathToKeyName(FakePath(name)); }

// The stored favorites as "caption index" in index order.
std::wstring StoredOrder()
{
    std::map<DWORD, std::wstring> byIndex;
    for (const std::wstring& name : FavoriteRoot().SubKeys()) {
        const RegistryKey record = FavoriteRecord(name);
        byIndex[record.GetDword(L"Index").value_or(0xFFFFFFFF)] += record.GetString(L"Caption").value_or(L"?");
    }
    std::wostringstream text;
    for (const auto& [index, caption] : byIndex)
        text << (text.tellp() ? L", " : L"") << caption << L" " << static_cast<int>(index);
    return text.str();
}

// Changes the stored caption behind the store's back: if the store rewrites the record, the mark goes.
void Mark(const std::wstring& keyName) { FavoriteRecord(keyName).SetString(L"Caption", L"(as stored)"); }
bool StillMarked(const std::wstring& keyName)
{
    return FavoriteRecord(keyName).GetString(L"Caption") == std::optional<std::wstring>(L"(as stored)");
}

class FavoriteStore : public ::testing::Test {
protected:
    void SetUp() override { GetFavoriteItems(true); }

    RedirectedHkcu hkcu;
    ComInit com;
    ScratchFolder files{L"favorites"};
    RecordedViews views;
};

// One operation of the store on a few stored favorites. Every record the operation should leave alone
// is marked first: if the store rewrites one, its mark goes and the stored order shows it.
struct OperationCase {
    const char* name;
    std::vector<std::pair<std::wstring, std::wstring>> seeded;  // caption and path, at indexes 0, 1, ...
    std::vector<std::wstring> untouched;                        // captions whose records must stay as they are
    std::function<void(const TFavoriteList&)> operation;
    std::wstring stored;                                         // StoredOrder afterwards
    std::wstring listed;                                         // the list afterwards
    std::vector<std::string> views;                              // the views refilled, in order
    std::vector<std::wstring> goneKeys;                          // records that must be gone
};

std::pair<std::wstring, std::wstring> Fake(const std::wstring& caption) { return {caption, FakePath(caption)}; }

TEST_F(FavoriteStore, EachOperationRewritesOnlyTheRecordsItMoves)
{
    const std::vector<std::string> bothLists{"FillFavorites", "FillRecent"};
    const std::vector<std::string> favoritesList{"FillFavorites"};
    const OperationCase cases[] = {
        {"a pin adds at the end under a lower-cased path",
         {Fake(L"A"), Fake(L"B"), Fake(L"C")},
         {L"A", L"B", L"C"},
         [](const TFavoriteList&) { TogglePin(L"C:\\Tools\\My App.LNK"); },
         L"(as stored) 0, (as stored) 1, (as stored) 2, My App 3",
         L"A B C My App",
         bothLists,
         {}},
        {"a pin of a pinned path in other case unpins it",
         {Fake(L"A"), {L"App", L"c:\\tools\\app.lnk"}, Fake(L"B")},
         {L"A"},
         [](const TFavoriteList&) { TogglePin(L"C:\\Tools\\App.LNK"); },
         L"(as stored) 0, B 1",
         L"A B",
         bothLists,
         {L"c:/tools/app.lnk"}},
        {"a pin after the unpin lands at the end again",
         {Fake(L"A"), Fake(L"B")},
         {L"A", L"B"},
         [](const TFavoriteList&) { TogglePin(L"C:\\Tools\\App.LNK"); },
         L"(as stored) 0, (as stored) 1, App 2",
         L"A B App",
         bothLists,
         {}},
        {"a drop inserts before the favorite under it",
         {Fake(L"A"), Fake(L"B"), Fake(L"C"), Fake(L"D")},
         {L"A", L"B"},
         [](const TFavoriteList&) { InsertFavorite(L"New", FakePath(L"New"), 2, true); },
         L"(as stored) 0, (as stored) 1, New 2, C 3, D 4",
         L"A B New C D",
         favoritesList,
         {}},
        {"an insertion without refreshView refills no view",
         {Fake(L"A"), Fake(L"B")},
         {},
         [](const TFavoriteList&) { InsertFavorite(L"Quiet", FakePath(L"Quiet"), 0, false); },
         L"Quiet 0, A 1, B 2",
         L"Quiet A B",
         {},
         {}},
        {"an insertion of an existing favorite moves it and keeps its caption",
         {Fake(L"A"), Fake(L"B"), Fake(L"C")},
         {},
         [](const TFavoriteList&) { InsertFavorite(L"Other caption", L"C:\\PROGRAMS\\c.lnk", 0, true); },
         L"C 0, A 1, B 2",
         L"C A B",
         favoritesList,
         {}},
        {"a removal deletes the record and rewrites only the ones after it",
         {Fake(L"A"), Fake(L"B"), Fake(L"C")},
         {L"A"},
         [](const TFavoriteList& list) { RemoveFavorite(*list[1]); },
         L"(as stored) 0, C 1",
         L"A C",
         favoritesList,
         {FakeKey(L"B")}},
    };
    for (const OperationCase& c : cases) {
        SCOPED_TRACE(c.name);
        FavoriteRoot().Delete();
        std::map<std::wstring, std::wstring> keyOf;
        for (size_t i = 0; i < c.seeded.size(); ++i)
            keyOf[c.seeded[i].first] = Seed(c.seeded[i].first, c.seeded[i].second, static_cast<int>(i));
        const TFavoriteList& list = GetFavoriteItems(true);
        for (const std::wstring& caption : c.untouched)
            Mark(keyOf.at(caption));
        views.calls.clear();

        c.operation(list);

        EXPECT_EQ(StoredOrder(), c.stored);
        EXPECT_EQ(Names(GetFavoriteItems(false)), c.listed);
        EXPECT_EQ(views.calls, c.views);
        for (const std::wstring& key : c.goneKeys)
            EXPECT_FALSE(FavoriteRecord(key).Exists()) << key;
        // A record is named after the lower-cased path it holds.
        for (const std::wstring& key : FavoriteRoot().SubKeys()) {
            const std::wstring path = FavoriteRecord(key).GetString(L"Path").value_or(L"?");
            EXPECT_EQ(path, LowerCase(path));
            EXPECT_EQ(PathToKeyName(path), key);
        }
    }
}

TEST_F(FavoriteStore, PinWithMoreThanAThousandLandsAtPosition1000)
{
    for (int i = 0; i < 1005; ++i)
        Seed(std::to_wstring(i), FakePath(std::to_wstring(i)), i);
    GetFavoriteItems(true);
    Mark(FakeKey(L"999"));

    TogglePin(FakePath(L"new"));

    EXPECT_EQ(FavoriteRecord(FakeKey(L"new")).GetDword(L"Index"), 1000u);
    for (int i = 1000; i < 1005; ++i)
        EXPECT_EQ(FavoriteRecord(FakeKey(std::to_wstring(i))).GetDword(L"Index"), static_cast<DWORD>(i + 1)) << i;
    EXPECT_EQ(FavoriteRecord(FakeKey(L"999")).GetDword(L"Index"), 999u);
    EXPECT_TRUE(StillMarked(FakeKey(L"999"))) << "a favorite before the new one was rewritten";
    EXPECT_EQ(GetFavoriteItems(false).size(), 1006u);
    EXPECT_EQ(GetFavoriteItems(false)[1000]->Caption, L"new");
}

TEST_F(FavoriteStore, PinOfAShortcutsTargetUnpinsTheShortcut)
{
    const std::wstring target = files / L"Tools\\App.exe";
    TouchFile(target);
    const std::wstring link = files / L"App.lnk";
    ASSERT_TRUE(e2e::CreateShortcut(link, target));
    Seed(L"App", link, 0);
    Seed(L"Other", FakePath(L"Other"), 1);
    GetFavoriteItems(true);
    ASSERT_EQ(GetFavoriteItems(false)[0]->Target(), LowerCase(target));
    EXPECT_TRUE(IsPinnedAsFavorite(LowerCase(target)));
    EXPECT_TRUE(IsPinnedAsFavorite(LowerCase(link)));

    TogglePin(target);

    EXPECT_EQ(Names(GetFavoriteItems(false)), L"Other");
    EXPECT_FALSE(FavoriteRecord(PathToKeyName(LowerCase(link))).Exists());
    EXPECT_FALSE(FavoriteRecord(PathToKeyName(LowerCase(target))).Exists()) << "the target was pinned instead";
    EXPECT_EQ(FavoriteRecord(FakeKey(L"Other")).GetDword(L"Index"), 0u);
    EXPECT_FALSE(IsPinnedAsFavorite(LowerCase(target)));
}

TEST_F(FavoriteStore, TargetOfAnythingButAResolvableShortcutIsThePath)
{
    const std::wstring corrupt = files / L"Broken.lnk";
    e2e::WriteTextFile(corrupt, "not a shortcut");
    const std::wstring program = files / L"Tool.EXE";
    TouchFile(program);
    Seed(L"Broken", corrupt, 0);
    Seed(L"Tool", program, 1);
    Seed(L"Gone", files / L"Gone.lnk", 2);
    const TFavoriteList& list = GetFavoriteItems(true);
    ASSERT_EQ(list.size(), 3u);
    for (const auto& entry : list)
        EXPECT_EQ(entry->Target(), entry->Path) << entry->Caption;
}

TEST_F(FavoriteStore, LoadFollowsTheStoredIndexesAndKeepsFavoritesWhoseFileIsGone)
{
    // Subkey names in another order than the indexes; none of these files exists.
    Seed(L"Third", L"c:\\a\\third.lnk", 2);
    Seed(L"First", L"c:\\b\\first.lnk", 0);
    Seed(L"Second", L"c:\\c\\second.lnk", 1);
    const TFavoriteList& list = GetFavoriteItems(true);

    EXPECT_EQ(Names(list), L"First Second Third");
    EXPECT_EQ(list[0]->KeyName, L"c:/b/first.lnk");
    EXPECT_EQ(&GetFavoriteItems(false), &list) << "a second call without reload made a new list";

    Seed(L"Fourth", L"c:\\d\\fourth.lnk", 3);
    EXPECT_EQ(GetFavoriteItems(false).size(), 3u);
    EXPECT_EQ(GetFavoriteItems(true).size(), 4u);
}

TEST_F(FavoriteStore, ARecordWithoutAnIndexFollowsTheOthersAndGetsOneWhenItMoves)
{
    Seed(L"A", FakePath(L"A"), 0);
    Seed(L"B", FakePath(L"B"), 1);
    const std::wstring loose = Seed(L"Loose", FakePath(L"Loose"), 0);
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, (std::wstring(FavoriteKeyPath) + L"\\" + loose).c_str(), L"Index");
    EXPECT_EQ(Names(GetFavoriteItems(true)), L"A B Loose");

    InsertFavorite(L"Loose", FakePath(L"Loose"), 0, false);

    EXPECT_EQ(StoredOrder(), L"Loose 0, A 1, B 2");
}

// A record that holds a value this program cannot read is the user's all the same: the others load,
// and nothing in it is rewritten, whatever the store does around it.
struct DamagedCase {
    const char* name;
    std::function<void(const RegistryKey&)> damage;
    std::wstring loaded;      // the favorites listed after loading
    std::wstring afterwards;  // after unpinning A and moving (or pinning) X to the top
};

TEST_F(FavoriteStore, ARecordThatCannotBeReadIsNeverOverwritten)
{
    const DamagedCase cases[] = {
        // Not listed: without its path it cannot be shown. Pinning its path again pins it for this
        // session, without taking the record's place.
        {"Path of type REG_DWORD", [](const RegistryKey& r) { r.SetDword(L"Path", 7); }, L"A B", L"X B"},
        // Listed after the others, with a stand-in where needed, but never written.
        {"Index of type REG_SZ", [](const RegistryKey& r) { r.SetString(L"Index", L"0"); }, L"A B X", L"X B"},
        {"Index of 8 bytes", [](const RegistryKey& r) { r.SetBinary(L"Index", std::vector<BYTE>(8, 1)); }, L"A B X",
         L"X B"},
        {"Caption of type REG_DWORD", [](const RegistryKey& r) { r.SetDword(L"Caption", 3); }, L"A B x", L"x B"},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        FavoriteRoot().Delete();
        Seed(L"A", FakePath(L"A"), 0);
        Seed(L"B", FakePath(L"B"), 1);
        const std::wstring damaged = Seed(L"X", FakePath(L"X"), 2);
        c.damage(FavoriteRecord(damaged));
        const auto before = RawRecord(std::wstring(FavoriteKeyPath) + L"\\" + damaged);

        EXPECT_EQ(Names(GetFavoriteItems(true)), c.loaded);
        TogglePin(FakePath(L"A"));
        InsertFavorite(L"X", FakePath(L"X"), 0, true);

        EXPECT_EQ(RawRecord(std::wstring(FavoriteKeyPath) + L"\\" + damaged), before);
        EXPECT_EQ(Names(GetFavoriteItems(false)), c.afterwards);
        EXPECT_EQ(FavoriteRecord(FakeKey(L"B")).GetDword(L"Index"), 1u);
        EXPECT_EQ(FavoriteRoot().SubKeys().size(), 2u);
    }
}

TEST_F(FavoriteStore, OnceTheViewsAreUnregisteredOnlyTheRegistryChanges)
{
    // Registered, the views see the pin: the recorder would see a call made after the unregistration.
    TogglePin(FakePath(L"Seen"));
    ASSERT_EQ(views.calls, (std::vector<std::string>{"FillFavorites", "FillRecent"}));
    views.calls.clear();

    // As a menu window does when it goes, and as a "/pin" process is from the start.
    SetCatalogViewCallbacks({});
    TogglePin(FakePath(L"Alone"));
    TogglePin(FakePath(L"Seen"));
    InsertFavorite(L"Inserted", FakePath(L"Inserted"), 0, true);
    RemoveFavorite(*GetFavoriteItems(false).back());

    EXPECT_TRUE(views.calls.empty()) << "a view was called after the views were unregistered";
    EXPECT_EQ(StoredOrder(), L"Inserted 0");
}

// A path of 256 characters: longer than any global atom, so a "/pin" of it never reaches the running
// menu and toggles the pin in its own process.
std::wstring LongPath(size_t length, wchar_t filler = L'x')
{
    std::wstring path = L"c:\\programs\\";
    path += std::wstring(length - path.size() - 4, filler) + L".lnk";
    return path;
}

// The subkey of the stored favorite whose Path is path; none when there is no such record.
std::optional<std::wstring> RecordNameOf(const std::wstring& path)
{
    for (const std::wstring& name : FavoriteRoot().SubKeys())
        if (FavoriteRecord(name).GetString(L"Path") == path)
            return name;
    return std::nullopt;
}

TEST_F(FavoriteStore, APathOfMoreThan255CharactersIsPinnedAndUnpinnedLikeAnyOther)
{
    for (const size_t length : {size_t{255}, size_t{256}, size_t{300}, size_t{1000}}) {
        SCOPED_TRACE(length);
        FavoriteRoot().Delete();
        Seed(L"A", FakePath(L"A"), 0);
        GetFavoriteItems(true);
        // Two paths that differ only at their ends.
        const std::wstring path = LongPath(length);
        const std::wstring other = LongPath(length, L'y').replace(0, length - 5, path, 0, length - 5);
        ASSERT_EQ(path.size(), length);
        ASSERT_NE(path, other);

        TogglePin(path);
        TogglePin(other);
        const auto name = RecordNameOf(path);
        ASSERT_TRUE(name) << "no record for the long path";
        ASSERT_TRUE(RecordNameOf(other)) << "the second path took the first one's record";
        EXPECT_NE(*name, *RecordNameOf(other));
        // Windows allows 255 characters in a key name (Wine one more).
        EXPECT_LE(name->size(), 255u);
        EXPECT_EQ(FavoriteRecord(*name).GetDword(L"Index"), 1u);
        EXPECT_EQ(FavoriteRoot().SubKeys().size(), 3u);
        EXPECT_EQ(Names(GetFavoriteItems(true)), L"A " + CaptionFromPath(path) + L" " + CaptionFromPath(other))
            << "the records do not load";

        TogglePin(path);
        EXPECT_FALSE(RecordNameOf(path));
        EXPECT_EQ(FavoriteRoot().SubKeys().size(), 2u);
        EXPECT_EQ(Names(GetFavoriteItems(true)), L"A " + CaptionFromPath(other));
    }
}

// Another process removes a record while this one still lists it: its next renumbering moves the
// removed favorite in the list, but must not write its record back.
TEST_F(FavoriteStore, ARenumberingNeverWritesBackARecordRemovedElsewhere)
{
    const std::wstring longKey = Seed(L"Long", LongPath(256), 1);
    Seed(L"A", FakePath(L"A"), 0);
    Seed(L"C", FakePath(L"C"), 2);
    ASSERT_EQ(Names(GetFavoriteItems(true)), L"A Long C");

    FavoriteRecord(longKey).Delete();  // the "/pin" of the long path, in its own process
    InsertFavorite(L"New", FakePath(L"New"), 0, true);

    EXPECT_FALSE(FavoriteRecord(longKey).Exists()) << "the removed favorite came back";
    EXPECT_EQ(StoredOrder(), L"New 0, A 1, C 3");
}

// What another process or program may do to the stored favorites while a menu runs, and what the
// menu's list must then show. After it, the menu's own next renumbering (a drop at the top) writes
// only what the list now holds.
struct ElsewhereCase {
    const char* name;
    std::vector<std::pair<std::wstring, std::wstring>> seeded;  // caption and path, at indexes 0, 1, ...
    std::function<void()> change;
    std::wstring listed;  // the list once the change is followed
    std::wstring stored;  // StoredOrder after the drop of "New" at the top
};

TEST_F(FavoriteStore, AWatchFollowsChangesMadeElsewhereAndNeverBringsARemovedRecordBack)
{
    const ElsewhereCase cases[] = {
        {"a record removed (a long path unpinned by \"/pin\")",
         {Fake(L"A"), {L"Long", LongPath(256)}, Fake(L"C")},
         [] { FavoriteRecord(PathToKeyName(LongPath(256))).Delete(); },
         L"A C",
         L"New 0, A 1, C 2"},
        {"a record added (a long path pinned by \"/pin\")",
         {Fake(L"A")},
         [] { Seed(L"Long", LongPath(256), 1); },
         L"A Long",
         L"New 0, A 1, Long 2"},
        {"a caption changed by hand",
         {Fake(L"A"), Fake(L"B")},
         [] { FavoriteRecord(FakeKey(L"B")).SetString(L"Caption", L"Bee"); },
         L"A Bee",
         L"New 0, A 1, Bee 2"},
        {"the whole favorites key deleted",
         {Fake(L"A"), Fake(L"B")},
         [] { FavoriteRoot().Delete(); },
         L"",
         L"New 0"},
        {"the first favorite of a user who had none",
         {},
         [] { Seed(L"A", FakePath(L"A"), 0); },
         L"A",
         L"New 0, A 1"},
    };
    for (const ElsewhereCase& c : cases) {
        SCOPED_TRACE(c.name);
        // From nothing at all: not even the vendor's key.
        RegistryKey(HKEY_CURRENT_USER, L"Software\\Tervane").Delete();
        for (size_t i = 0; i < c.seeded.size(); ++i)
            Seed(c.seeded[i].first, c.seeded[i].second, static_cast<int>(i));
        GetFavoriteItems(true);
        TFavoritesWatch watch;
        ASSERT_TRUE(watch.Watching());
        views.calls.clear();

        c.change();

        EXPECT_TRUE(e2e::WaitFor([&] { return Names(GetFavoriteItems(false)) == c.listed; }))
            << "the list is still " << testing::PrintToString(Names(GetFavoriteItems(false)));
        // Once per notification; another writer's values may arrive in more than one.
        ASSERT_FALSE(views.calls.empty()) << "the views were not refilled";
        for (size_t i = 0; i < views.calls.size(); ++i)
            EXPECT_EQ(views.calls[i], i % 2 == 0 ? "FillFavorites" : "FillRecent");
        EXPECT_EQ(views.calls.size() % 2, 0u);

        InsertFavorite(L"New", FakePath(L"New"), 0, true);
        EXPECT_EQ(StoredOrder(), c.stored);
        // The menu's own writes are in the list already: reading them back refills nothing.
        views.calls.clear();
        EXPECT_FALSE(ReloadFavoritesAfterChange());
        EXPECT_TRUE(views.calls.empty());
    }
}

} // namespace
