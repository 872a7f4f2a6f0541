// The left column under the conditions in which its lists are rebuilt or its pictures are pressed
// without a plain click: a list refilled by its own click, a list refilled while another view shows,
// and presses that end over a side-strip caption.

#include "LeftColumnFixture.h"

#include <string>

namespace {

int RowCount(HWND tree) { return static_cast<int>(::SendMessageW(tree, TVM_GETCOUNT, 0, 0)); }

bool HasSelection(HWND tree) { return ::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0) != 0; }

} // namespace

TEST_F(LeftColumn, AClickedRecentProgramReordersTheListItWasClickedIn)
{
    // The click's own notification must not rebuild the list that sent it: the list goes on to select
    // the row it was handling, which a refill has freed.
    SeedRecent(L"Alpha", App(L"alpha"), 9);
    SeedRecent(L"Beta", App(L"beta"), 5);
    const std::wstring gamma = App(L"gamma");
    SeedRecent(L"Gamma", gamma, 5);
    StartMenu();
    ASSERT_EQ(Texts(ReadTreeView(Recent())), (std::vector<std::wstring>{L"Alpha", L"Beta", L"Gamma"}));

    ClickRow(Recent(), 2);
    EXPECT_TRUE(WaitFor([&] { return RecordedRuns(gamma).size() == 1; }, 30s));
    EXPECT_TRUE(WaitFor([&] { return RecentRecordOf(gamma).GetDword(L"StartCount") == 6u; }));
    // The menu lives on, its list shows the new order, and no row of it is left selected.
    ASSERT_TRUE(menu_.running());
    EXPECT_TRUE(WaitFor([&] {
        return Texts(ReadTreeView(Recent())) == std::vector<std::wstring>{L"Alpha", L"Gamma", L"Beta"};
    })) << testing::PrintToString(Texts(ReadTreeView(Recent())));
    EXPECT_FALSE(HasSelection(Recent()));
    EXPECT_TRUE(menu_.running());
}

TEST_F(LeftColumn, ARecentListRefilledInAllProgramsFitsTheDefaultView)
{
    for (int i = 0; i < 3; ++i)
        SeedFavorite(i, L"Pinned " + std::to_wstring(i), App(L"pinned" + std::to_wstring(i)));
    for (int i = 0; i < 16; ++i)
        SeedRecent(L"Program " + std::to_wstring(i), App(L"program" + std::to_wstring(i)), 100 - i);
    StartMenu();
    // 451 pixels for both lists at the design height: 3 favorites (98) leave room for 10 programs.
    ASSERT_EQ(RowCount(Recent()), 10);

    ::SendMessageW(AllProgramsButton(), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return TextOf(AllProgramsButton()) == L"Back"; }));
    // A pin from Explorer while All Programs shows refills both lists.
    Process pin = Process::Start(HalvexExe(), {L"/pin", App(L"fourth")});
    ASSERT_EQ(pin.WaitForExit(30s), std::optional<DWORD>(0));
    ASSERT_EQ(RowCount(Favorites()), 4);

    ::SendMessageW(AllProgramsButton(), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(Recent()) != FALSE; }));
    // Four favorites (130) leave 321 pixels: nine programs, none of them cut off.
    EXPECT_EQ(RowCount(Recent()), 9);
}

TEST_F(LeftColumn, APressThatEndsOverASideStripCaptionIsNoClick)
{
    // Web addresses would open with a recorder instead of a browser.
    const std::wstring browser = App(L"browser");
    const WebPagesOpenWith pages(browser);

    StartMenu();
    ::SetForegroundWindow(window_);
    const RECT menu = RectOf(window_);
    // Between the two captions the side strip is bare.
    const POINT bare{menu.left + 12, menu.top + 250};
    struct Case {
        const char* caption;
        POINT over;
    };
    const Case cases[] = {
        {"Veradav 8 Eved", {menu.left + 12, menu.top + 70}},
        {"product name", {menu.left + 12, menu.bottom - 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        ASSERT_TRUE(WaitFor([&] { return ::WindowFromPoint(bare) == window_; }));
        MoveMouse(bare.x, bare.y);
        ButtonDown(MouseButton::Left, bare.x, bare.y);
        MoveMouse(c.over.x, c.over.y);
        ButtonUp(MouseButton::Left, c.over.x, c.over.y);
        ClickTheViewButtonAndBack();
    }
    EXPECT_TRUE(RecordedRuns(browser).empty());
}

TEST_F(LeftColumn, APinTooLongForAnAtomReachesTheRunningMenuAndStaysUndone)
{
    // A path of 256 characters cannot travel in an atom: "/pin" toggles it in its own process, and the
    // running menu learns of it from the registry.
    SeedFavorite(0, L"First", App(L"first"));
    StartMenu();
    ASSERT_EQ(RowCount(Favorites()), 1);
    const std::wstring longPath = App(std::wstring(256 - apps_.size() - 4, L'l'));
    ASSERT_EQ(longPath.size(), 256u);
    const RegistryKey longRecord = HalvexSettingsKey().SubKey(L"Favorite\\" + KeyName(Lower(longPath)));

    const auto pin = [&](const std::wstring& path) {
        Process process = Process::Start(HalvexExe(), {L"/pin", path});
        ASSERT_EQ(process.WaitForExit(30s), std::optional<DWORD>(0));
    };
    pin(longPath);
    EXPECT_TRUE(WaitFor([&] { return RowCount(Favorites()) == 2; }));
    pin(longPath);
    EXPECT_TRUE(WaitFor([&] { return RowCount(Favorites()) == 1; }));
    EXPECT_FALSE(longRecord.GetString(L"Path").has_value());

    // The menu's next renumbering (a pin it handles itself) does not write the removed record back.
    pin(App(L"second"));
    EXPECT_TRUE(WaitFor([&] { return RowCount(Favorites()) == 2; }));
    EXPECT_EQ(StoredFavorites().size(), 2u);
    EXPECT_FALSE(longRecord.GetString(L"Path").has_value());
}
