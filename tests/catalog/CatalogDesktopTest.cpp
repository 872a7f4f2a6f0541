// Catalog behaviour that involves the whole bench: the real Programs folders of the prefix, and keys
// injected on the shared desktop. These tests never run beside another desktop test.

#include "CatalogTesting.h"
#include "E2E.h"

#include "catalog/FavoriteItems.h"
#include "catalog/StartMenuItems.h"
#include "platform/Handles.h"
#include "platform/Messages.h"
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

// The scan's notification (the menu's number for it), counted by the window it is posted to (a test's
// waits dispatch messages).
int scannedMessages = 0;

LRESULT CALLBACK CountScannedMessages(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_START_MENU_SCANNED)
        ++scannedMessages;
    return ::DefWindowProcW(window, message, wParam, lParam);
}

TEST(StartMenuRoots, AScanIsTakenOnlyOnceItHasFinished)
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
    scannedMessages = 0;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = CountScannedMessages;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"HalvexScanTestNotify";
    ::RegisterClassW(&windowClass);
    HWND notify = ::CreateWindowExW(0, windowClass.lpszClassName, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    windowClass.hInstance, nullptr);
    ASSERT_NE(notify, nullptr);
    const auto posted = [&] {
        MSG message;
        return scannedMessages > 0 || ::PeekMessageW(&message, notify, WM_START_MENU_SCANNED, WM_START_MENU_SCANNED, PM_NOREMOVE) != FALSE;
    };

    TStartMenuScan scan;
    ASSERT_TRUE(scan.Start(notify, WM_START_MENU_SCANNED));
    // The message as another program could post it while the scan runs: nothing is taken, and the
    // caller does not wait for the scan.
    if (!posted()) {
        EXPECT_FALSE(scan.TakeResult().has_value()) << "the result was taken before the scan had finished";
        EXPECT_TRUE(scan.Running());
    }
    // The scan's own message brings the tree.
    ASSERT_TRUE(e2e::WaitFor([&] { return scannedMessages == 1; }, std::chrono::seconds(120)));
    auto result = scan.TakeResult();
    ASSERT_TRUE(result.has_value());
    ASSERT_NE(*result, nullptr);
    size_t entries = 0;
    for (const auto& item : **result)
        if (item->Caption == L"Halvex Scan Test" && item->Children)
            entries = item->Children->size();
    EXPECT_EQ(entries, 150u);
    EXPECT_FALSE(scan.Running());
    ::DestroyWindow(notify);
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
