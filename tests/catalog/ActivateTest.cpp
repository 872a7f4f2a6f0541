// Opening an entry of each store: the menu hides first, then the program runs, and only what the
// recent programs count is counted, after the hide.

#include "CatalogTesting.h"
#include "E2E.h"

#include "catalog/FavoriteItems.h"
#include "catalog/RecentItems.h"
#include "catalog/StartMenuItems.h"
#include "platform/Handles.h"
#include "platform/Utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>

using namespace halvex;
using namespace catalog_testing;
using e2e::RegistryKey;

namespace {

// The record's key name comes from the lower-cased path, so paths that differ only in case read
// the same record. HKEY_CURRENT_USER is redirected in every case, so this reads the scratch key.
RegistryKey RecentRecordOf(const std::wstring& path)
{
    return RegistryKey(HKEY_CURRENT_USER, std::wstring(RecentKeyPath) + L"\\" + PathToKeyName(LowerCase(path)));
}

// Where one case puts its entry: a program that records its runs, and a scratch Start Menu.
struct Scene {
    // user and common serve as the two Start Menu roots given to ScanStartMenu. Their trailing
    // backslash is added where they are passed.
    ScratchFolder files{L"activate"};
    ScratchFolder user{L"activate-user-programs"};
    ScratchFolder common{L"activate-common-programs"};
    std::wstring program = files / L"Run Me.exe";
};

// One row of the table below. An empty count means no recent record existed at that point.
struct ActivateCase {
    const char* name;
    // Stores one entry for the scene's program and returns what opens it, and the path whose launches
    // the recent programs count (the program, or the shortcut to it).
    std::function<std::pair<std::function<void()>, std::wstring>(Scene&)> prepare;
    std::vector<std::string> views;       // the view callbacks and the launch request, in order
    std::optional<DWORD> countAtHide;     // the stored count when the menu hides (none: no record)
    std::optional<DWORD> countAfterwards;
    std::optional<std::wstring> caption;  // of the counted record afterwards
};

TEST(Activate, HidesTheMenuBeforeItLaunchesAndCountsOnlyAfterwards)
{
    const ActivateCase cases[] = {
        {"a favorite is launched and never counted (its caption is not the Start screen's)",
         [](Scene& scene) {
             const RegistryKey record(HKEY_CURRENT_USER, std::wstring(FavoriteKeyPath) + L"\\a");
             record.SetString(L"Caption", L"veradav 8 eved");
             record.SetString(L"Path", LowerCase(scene.program));
             record.SetDword(L"Index", 0);
             const TFavoriteProgram* favorite = GetFavoriteItems(true).front().get();
             return std::pair{std::function<void()>([favorite] { ActivateFavorite(*favorite); }), scene.program};
         },
         {"HideMenu", "Launch"},
         std::nullopt,
         std::nullopt,
         std::nullopt},
        {"a recent program counts once more",
         [](Scene& scene) {
             const RegistryKey record = RecentRecordOf(scene.program);
             record.SetString(L"Caption", L"Tool");
             record.SetString(L"Path", LowerCase(scene.program));
             // The last start time is stored as the raw bytes of a double, in a binary value.
             const double lastStart = 45000.5;
             std::vector<BYTE> bytes(sizeof(double));
             std::memcpy(bytes.data(), &lastStart, sizeof(double));
             record.SetBinary(L"LastStart", bytes);
             // With a count of 1 stored here, the row expects 1 at the hide and 2 afterwards.
             record.SetDword(L"StartCount", 1);
             // The list is reloaded so that its front is the record just written. The load before
             // prepare found the scratch key empty.
             const TRecentProgram* recent = GetRecentItems(true).front().get();
             return std::pair{std::function<void()>([recent] { ActivateRecentProgram(*recent); }), scene.program};
         },
         {"HideMenu", "Launch", "FillRecent"},
         1u,
         2u,
         L"Tool"},
        {"an All Programs entry counts its shortcut for the first time",
         [](Scene& scene) {
             // The shortcut sits in a Tools subfolder. So the tree's front is that folder and its
             // first child is the shortcut. The link, not the program, is the counted path.
             const std::wstring link = scene.user / L"Tools\\Run Me.lnk";
             EXPECT_TRUE(e2e::CreateShortcut(link, scene.program));
             // The tree lives as long as the launch that refers to its entry.
             const std::shared_ptr<TStartMenuList> tree =
                 ScanStartMenu({scene.user.path() + L"\\", scene.common.path() + L"\\"});
             const TStartMenuItem* item = (*tree->front()->Children).front().get();
             EXPECT_EQ(item->Caption, L"Run Me");
             // The lambda holds the tree, because item points into it and the launch runs after
             // prepare returns.
             return std::pair{std::function<void()>([tree, item] { ActivateStartMenuItem(*item); }), link};
         },
         {"HideMenu", "Launch", "FillRecent"},
         std::nullopt,
         1u,
         L"Run Me"},
    };
    // Every case gets its own redirected key, COM apartment and scratch folders, so no record or
    // file carries over into the next case.
    for (const ActivateCase& c : cases) {
        SCOPED_TRACE(c.name);
        RedirectedHkcu hkcu;
        ComInit com;
        Scene scene;
        ASSERT_TRUE(e2e::PlaceRecordRun(scene.program));
        // This reloads the recent list from the new, empty scratch key, so no list loaded in an
        // earlier case is left in place.
        GetRecentItems(true);
        const auto [activate, counted] = c.prepare(scene);
        // The recorder is installed only after prepare, so views.calls holds just what the
        // activation itself triggers.
        RecordedViews views;
        std::optional<DWORD> countAtHide;
        // counted is copied into the lambda because a C++17 lambda cannot capture a structured
        // binding.
        views.onHide = [&, counted = counted] {
            countAtHide = RecentRecordOf(counted).GetDword(L"StartCount");
        };

        activate();

        EXPECT_EQ(views.calls, c.views);
        EXPECT_EQ(countAtHide, c.countAtHide) << "counted before the menu was hidden";
        EXPECT_EQ(RecentRecordOf(counted).GetDword(L"StartCount"), c.countAfterwards);
        EXPECT_EQ(RecentRecordOf(counted).GetString(L"Caption"), c.caption);
        // The run is recorded by the launched program, which may start after activate returns, so
        // the check polls.
        EXPECT_TRUE(e2e::WaitFor([&] { return e2e::RecordedRuns(scene.program).size() == 1; }))
            << "the program did not run";
        // When nothing should be counted, the whole recent key must be absent, not only the
        // counted path's record.
        if (!c.countAfterwards) {
            EXPECT_FALSE(RegistryKey(HKEY_CURRENT_USER, RecentKeyPath).Exists()) << "something was counted";
        }
    }
}

TEST(Activate, RunsAsAdministratorWhenAskedAndCountsAsAPlainLaunchWould)
{
    struct Case {
        const char* name;
        std::function<void(Scene&, TLaunchVerb)> activate;
        std::function<std::wstring(Scene&)> counted;  // the path whose launches are counted; empty: none
    };
    // Here counted gives the path whose record is checked; the favorite gives an empty path, so no
    // count is checked for it.
    const Case cases[] = {
        {"a favorite",
         [](Scene& scene, TLaunchVerb verb) {
             const RegistryKey record(HKEY_CURRENT_USER, std::wstring(FavoriteKeyPath) + L"\\a");
             record.SetString(L"Caption", L"Tool");
             record.SetString(L"Path", LowerCase(scene.program));
             record.SetDword(L"Index", 0);
             ActivateFavorite(*GetFavoriteItems(true).front(), verb);
         },
         [](Scene&) { return std::wstring(); }},
        {"a recent program",
         [](Scene& scene, TLaunchVerb verb) {
             // The check below expects a count of 2 for this case, one more than the count of 1
             // expected for the others.
             LaunchAndRecord(L"Tool", scene.program);
             ActivateRecentProgram(*GetRecentItems(true).front(), verb);
         },
         [](Scene& scene) { return scene.program; }},
        {"an All Programs entry",
         [](Scene& scene, TLaunchVerb verb) {
             EXPECT_TRUE(e2e::CreateShortcut(scene.user / L"Run Me.lnk", scene.program));
             // ownedTree stays alive until the activation returns, since tree points into it.
             const auto ownedTree = ScanStartMenu({scene.user.path() + L"\\", scene.common.path() + L"\\"});
             const TStartMenuList* tree = ownedTree.get();
             ActivateStartMenuItem(*tree->front(), verb);
         },
         [](Scene& scene) { return scene.user / L"Run Me.lnk"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each verb gets a fresh scene. Otherwise the plain pass's count would raise the elevated
        // pass's count.
        for (TLaunchVerb verb : {TLaunchVerb::Open, TLaunchVerb::RunAsAdministrator}) {
            RedirectedHkcu hkcu;
            ComInit com;
            Scene scene;
            ASSERT_TRUE(e2e::PlaceRecordRun(scene.program));
            GetRecentItems(true);
            std::vector<std::wstring> verbs;
            // The seam reports success without running anything. A null verb is logged as
            // "(none)", so it fails both expected verbs.
            SetShellExecuteSeamForTesting([&](SHELLEXECUTEINFOW& request) {
                verbs.push_back(request.lpVerb ? request.lpVerb : L"(none)");
                return true;
            });
            c.activate(scene, verb);
            // The seam is reset before any ASSERT, so a failed check cannot leave it installed for
            // later tests.
            SetShellExecuteSeamForTesting({});
            const bool elevated = verb == TLaunchVerb::RunAsAdministrator;
            ASSERT_FALSE(verbs.empty());
            EXPECT_EQ(verbs.back(), elevated ? L"runas" : L"open");
            const std::wstring counted = c.counted(scene);
            if (!counted.empty()) {
                // value_or(0) turns a missing record into 0, which fails against both expected
                // counts of 1 and 2.
                EXPECT_EQ(RecentRecordOf(counted).GetDword(L"StartCount").value_or(0),
                          c.name == std::string("a recent program") ? 2u : 1u)
                    << (elevated ? "elevated" : "plain");
            }
        }
    }
}

} // namespace
