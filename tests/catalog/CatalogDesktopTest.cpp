// Catalog behaviour that involves the whole bench: the real Programs folders of the prefix, and keys
// injected on the shared desktop. These tests never run beside another desktop test.

#include "CatalogTesting.h"
#include "E2E.h"

#include "catalog/FavoriteItems.h"
#include "catalog/StartMenuItems.h"
#include "platform/Handles.h"
#include "platform/Utils.h"

#include <gtest/gtest.h>

using namespace halvex;
using namespace catalog_testing;

namespace {

TEST(StartMenuRoots, AreTheProgramsFoldersOfTheUserAndOfAllUsers)
{
    const StartMenuRoots roots = GetStartMenuRoots();
    EXPECT_EQ(roots.User, e2e::UserProgramsFolder() + L"\\");
    EXPECT_EQ(roots.Common, e2e::CommonProgramsFolder() + L"\\");
}

TEST(StartMenuRoots, RescanListsBothProgramsFolders)
{
    ComInit com;
    ScratchFolder elsewhere{L"targets"};
    const std::wstring target = elsewhere / L"program.exe";
    TouchFile(target);
    const std::wstring userFolder = e2e::UserProgramsFolder() + L"\\Halvex Catalog Test";
    const std::wstring commonFolder = e2e::CommonProgramsFolder() + L"\\Halvex Catalog Test";
    ASSERT_TRUE(e2e::CreateShortcut(userFolder + L"\\Mine.lnk", target));
    ASSERT_TRUE(e2e::CreateShortcut(commonFolder + L"\\Everyone's.lnk", target));

    const auto ownedTree = ScanStartMenu();
    const TStartMenuList* tree = ownedTree.get();

    const TStartMenuItem* folder = nullptr;
    for (const auto& item : *tree)
        if (item->Caption == L"Halvex Catalog Test")
            folder = item.get();
    RemoveTree(userFolder);
    RemoveTree(commonFolder);
    ASSERT_NE(folder, nullptr);
    ASSERT_NE(folder->Children, nullptr);
    ASSERT_EQ(folder->Children->size(), 2u);
    EXPECT_EQ((*folder->Children)[0]->FullPath, commonFolder + L"\\Everyone's.lnk");
    EXPECT_EQ((*folder->Children)[1]->FullPath, userFolder + L"\\Mine.lnk");
}

namespace {

size_t EntriesOf(const TStartMenuList* tree, const std::wstring& folder)
{
    if (tree)
        for (const auto& item : *tree)
            if (item->Caption == folder && item->Children)
                return item->Children->size();
    return 0;
}

} // namespace

TEST(StartMenuRoots, AScanHandsItsTreeBackToTheWindowsThreadOnceAndAStartMeanwhileRescans)
{
    ComInit com;
    ScratchFolder elsewhere{L"targets"};
    const std::wstring target = elsewhere / L"program.exe";
    TouchFile(target);
    // Enough entries that the scan takes a while.
    const std::wstring folder = e2e::UserProgramsFolder() + L"\\Halvex Scan Test";
    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE(e2e::CreateShortcut(folder + L"\\Entry " + std::to_wstring(i) + L".lnk", target));
    struct Remove {
        std::wstring folder;
        ~Remove() { RemoveTree(folder); }
    } remove{folder};

    std::vector<size_t> handedBack;  // the folder's entries in each tree handed back
    std::vector<DWORD> threads;
    const auto done = [&](std::unique_ptr<TStartMenuList> tree) {
        handedBack.push_back(EntriesOf(tree.get(), L"Halvex Scan Test"));
        threads.push_back(::GetCurrentThreadId());
    };
    TStartMenuScan scan;
    ASSERT_TRUE(scan.Start(done));
    // Nothing comes back before this thread serves its messages, however far the scan has got.
    EXPECT_TRUE(handedBack.empty());
    ASSERT_TRUE(e2e::WaitFor([&] { return handedBack.size() == 1; }, std::chrono::seconds(120)));
    EXPECT_EQ(handedBack.front(), 150u);
    EXPECT_EQ(threads.front(), ::GetCurrentThreadId());

    // A change and a start while a scan has not handed its tree back yet: only the scan that follows
    // it hands a tree back, and that one has the change. The change comes once the first scan's walk
    // is surely over (its thread has ended), so that only a second scan can see it; this thread
    // serves no message meanwhile, so that the first tree is not handed back before the start.
    ASSERT_TRUE(scan.Start(done));
    const auto scanThreads = [] {
        const auto named = e2e::ThreadsNamed(::GetCurrentProcessId(), L"TStartMenuScan");
        return named ? named->size() : size_t{0};
    };
    // The thread names itself first thing; then it walks for a while.
    for (int waited = 0; scanThreads() == 0 && waited < 10000; waited += 5)
        ::Sleep(5);
    for (int waited = 0; scanThreads() > 0; waited += 10) {
        ASSERT_LT(waited, 120000) << "the scan's thread did not end";
        ::Sleep(10);
    }
    ASSERT_TRUE(e2e::CreateShortcut(folder + L"\\Entry 150.lnk", target));
    ASSERT_TRUE(scan.Start(done));
    ASSERT_TRUE(e2e::WaitFor([&] { return handedBack.size() == 2; }, std::chrono::seconds(120)));
    EXPECT_EQ(handedBack.back(), 151u);
    // A third start after the end scans once more: the count above could have grown past 2.
    ASSERT_TRUE(scan.Start(done));
    ASSERT_TRUE(e2e::WaitFor([&] { return handedBack.size() == 3; }, std::chrono::seconds(120)));
    EXPECT_EQ(handedBack, (std::vector<size_t>{150, 151, 151}));
}

TEST(StartMenuRoots, AStoppedScanHandsNothingBack)
{
    ComInit com;
    int handedBack = 0;
    TStartMenuScan scan;
    ASSERT_TRUE(scan.Start([&](std::unique_ptr<TStartMenuList>) { ++handedBack; }));
    EXPECT_TRUE(scan.Stop());
    e2e::PumpMessages();
    EXPECT_EQ(handedBack, 0);
    EXPECT_FALSE(scan.Start([&](std::unique_ptr<TStartMenuList>) { ++handedBack; }));
}

TEST(StartScreenFavorite, OpensTheStartScreenInsteadOfLaunching)
{
    RedirectedHkcu hkcu;
    ComInit com;
    ScratchFolder files{L"start-screen"};
    const std::wstring notLaunched = files / L"Start screen.exe";
    const std::wstring launched = files / L"Ordinary.exe";
    ASSERT_TRUE(e2e::PlaceRecordRun(notLaunched));
    ASSERT_TRUE(e2e::PlaceRecordRun(launched));
    const e2e::RegistryKey root(HKEY_CURRENT_USER, FavoriteKeyPath);
    root.SubKey(L"a").SetString(L"Caption", L"Veradav 8 Eved");
    root.SubKey(L"a").SetString(L"Path", LowerCase(notLaunched));
    root.SubKey(L"a").SetDword(L"Index", 0);
    root.SubKey(L"b").SetString(L"Caption", L"Ordinary");
    root.SubKey(L"b").SetString(L"Path", LowerCase(launched));
    root.SubKey(L"b").SetDword(L"Index", 1);
    const TFavoriteList& list = GetFavoriteItems(true);
    ASSERT_EQ(list.size(), 2u);
    RecordedViews views;
    // Watches the keyboard as the Start screen would, and swallows injected right Windows key strokes
    // so that nothing else on the bench sees them.
    const e2e::KeyRecorder keys(
        [](const KBDLLHOOKSTRUCT& key) { return key.vkCode == VK_RWIN && (key.flags & LLKHF_INJECTED); },
        e2e::KeyRecorder::Then::Swallow);
    ASSERT_TRUE(keys.installed());
    const auto downs = [&] { return keys.Count({VK_RWIN, true}); };
    const auto ups = [&] { return keys.Count({VK_RWIN, false}); };

    ActivateFavorite(*list[0]);

    EXPECT_TRUE(e2e::WaitFor([&] { return downs() == 1 && ups() == 1; }))
        << "right Windows key: " << downs() << " down, " << ups() << " up";
    EXPECT_EQ(views.calls, std::vector<std::string>{"HideMenu"});
    // A launch of the first favorite would have been started before this one ends.
    ActivateFavorite(*list[1]);
    EXPECT_TRUE(e2e::WaitFor([&] { return e2e::RecordedRuns(launched).size() == 1; }));
    EXPECT_TRUE(e2e::RecordedRuns(notLaunched).empty()) << "the Start screen favorite was launched";
    EXPECT_EQ(downs(), 1);
}

} // namespace
