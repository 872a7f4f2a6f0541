// The left column's views inside the test process: each on a host window that hands notifications
// on as the menu window does, against a scratch HKEY_CURRENT_USER, real files and real controls.

#include "CatalogTesting.h"
#include "E2E.h"
#include "SearchTesting.h"

#include "catalog/FavoriteItems.h"
#include "catalog/RecentItems.h"
#include "menu/AllProgramsView.h"
#include "menu/FavoritesView.h"
#include "menu/RecentView.h"
#include "menu/SearchView.h"
#include "platform/Closing.h"
#include "platform/Messages.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace halvex;
using catalog_testing::RecordedViews;
using catalog_testing::RedirectedHkcu;
using e2e::ScratchFolder;

namespace {

// A top-level window of the test's thread that hands the views' notifications and private messages
// on as the menu window does.
class ViewHost {
public:
    ViewHost()
    {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"HalvexViewHost";
        ::RegisterClassW(&windowClass);
        window_ = ::CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 300, 600, nullptr, nullptr,
                                    windowClass.hInstance, nullptr);
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ViewHost(const ViewHost&) = delete;
    ViewHost& operator=(const ViewHost&) = delete;
    ~ViewHost() { ::DestroyWindow(window_); }

    [[nodiscard]] HWND handle() const { return window_; }
    // The private messages the views post to their window.
    std::function<void(UINT message)> OnPrivate;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
    {
        auto* self = reinterpret_cast<ViewHost*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_NOTIFY) {
            const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
            if (TTreeList* list = TTreeList::FromHandle(header.hwndFrom))
                return list->HandleNotify(header);
        } else if (message == WM_COMMAND) {
            if (TControl* control = TControl::FromHandle(reinterpret_cast<HWND>(lParam)))
                control->Command(HIWORD(wParam));
            return 0;
        } else if (message >= PrivateMessageBase && message < PrivateMessageBase + 0x100 && self && self->OnPrivate) {
            self->OnPrivate(message);
            return 0;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    HWND window_ = nullptr;
};

std::vector<std::wstring> Captions(const TTreeList& list, HTREEITEM parent = TVI_ROOT)
{
    std::vector<std::wstring> captions;
    for (HTREEITEM row = parent == TVI_ROOT ? list.FirstRow() : list.FirstChild(parent); row;
         row = list.NextSibling(row)) {
        wchar_t text[128] = {};
        TVITEMW item{};
        item.mask = TVIF_TEXT;
        item.hItem = row;
        item.pszText = text;
        item.cchTextMax = 128;
        TreeView_GetItem(list.handle(), &item);
        captions.emplace_back(text);
    }
    return captions;
}

// Sends a key to a list as the keyboard would, with the row selected first.
void PressKeyOn(TTreeList& list, HTREEITEM selected, WORD key)
{
    list.Select(selected);
    ::SendMessageW(list.handle(), WM_KEYDOWN, key, 0);
}

POINT ScreenPointOf(const TTreeList& list, HTREEITEM row)
{
    RECT bounds{};
    TreeView_GetItemRect(list.handle(), row, &bounds, FALSE);
    POINT point{bounds.left + 5, (bounds.top + bounds.bottom) / 2};
    ::ClientToScreen(list.handle(), &point);
    return point;
}

class FavoritesAndRecentViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        Closing = false;
        icons.Create(corpus);
        icons.DisableWorker();
        ASSERT_TRUE(favorites.Create(host.handle(), nullptr));
        ASSERT_TRUE(recent.Create(host.handle(), nullptr));
        favorites.List().MoveTo(RECT{0, 0, 250, 200});
        recent.List().MoveTo(RECT{0, 200, 250, 600});
        recent.AvailableHeight = [this] { return recentHeight; };
        (void)GetFavoriteItems(true);
        (void)GetRecentItems(true);
    }

    // A file that exists, launched `launches` times.
    std::wstring Launched(const std::wstring& name, int launches)
    {
        const std::wstring path = files / (name + L".exe");
        e2e::WriteTextFile(path, "");
        for (int i = 0; i < launches; ++i)
            RecordLaunch(name, path);
        return path;
    }

    RedirectedHkcu hkcu;
    ComInit com;
    ScratchFolder files{L"views"};
    RecordedViews views;
    ViewHost host;
    TSearchCorpus corpus;
    TIconCache icons;
    TPopupHold popups;
    TRowDrag drag;
    TFavoritesView favorites{icons, popups, drag};
    TRecentView recent{icons, popups, drag};
    int recentHeight = 1000;
};

} // namespace

TEST_F(FavoritesAndRecentViews, RecentTakesTheRowsThatFitItsHeightAndLeavesOutFavoritesAndGoneFiles)
{
    // Five programs, the most launched first.
    for (int i = 0; i < 5; ++i)
        Launched(L"Program " + std::to_wstring(i), 10 - i);
    (void)GetRecentItems(true);
    struct Case {
        int height;
        std::vector<std::wstring> shown;
    };
    const std::vector<std::wstring> all{L"Program 0", L"Program 1", L"Program 2", L"Program 3", L"Program 4"};
    // A row takes 32 pixels, and the list keeps two for its separator; one row shows in any case.
    for (const Case& c : {Case{10, {L"Program 0"}}, Case{97, {L"Program 0", L"Program 1"}},
                          Case{98, {L"Program 0", L"Program 1", L"Program 2"}}, Case{1000, all}}) {
        SCOPED_TRACE(c.height);
        recentHeight = c.height;
        recent.Fill();
        EXPECT_EQ(Captions(recent.List()), c.shown);
    }

    // A pinned program and one whose file went are not among them.
    InsertFavorite(L"Program 1", files / L"Program 1.exe", 0, true);
    ASSERT_TRUE(::DeleteFileW((files / L"Program 3.exe").c_str()));
    recent.Fill();
    EXPECT_EQ(Captions(recent.List()), (std::vector<std::wstring>{L"Program 0", L"Program 2", L"Program 4"}));
    favorites.Fill();
    EXPECT_EQ(Captions(favorites.List()), std::vector<std::wstring>{L"Program 1"});
    EXPECT_EQ(favorites.Rows(), 1);
}

TEST_F(FavoritesAndRecentViews, RowsDraggedBetweenTheListsArePinnedAndUnpinned)
{
    const std::wstring first = Launched(L"First", 1);
    const std::wstring second = Launched(L"Second", 1);
    const std::wstring third = Launched(L"Third", 3);
    InsertFavorite(L"First", first, 0, true);
    InsertFavorite(L"Second", second, 1, true);
    favorites.Fill();
    recent.Fill();
    ASSERT_EQ(Captions(recent.List()), std::vector<std::wstring>{L"Third"});

    // Dropped on the second favorite, the recent program is pinned before it and leaves the list it
    // came from.
    HTREEITEM secondRow = favorites.List().NextSibling(favorites.List().FirstRow());
    favorites.List().OnDragDrop(recent.List(), recent.List().FirstRow(), ScreenPointOf(favorites.List(), secondRow));
    EXPECT_TRUE(recent.List().FirstRow() == nullptr);
    favorites.Fill();
    EXPECT_EQ(Captions(favorites.List()), (std::vector<std::wstring>{L"First", L"Third", L"Second"}));

    // A favorite dropped on the recent list is unpinned and shows there again.
    HTREEITEM thirdRow = favorites.List().NextSibling(favorites.List().FirstRow());
    recent.List().OnDragDrop(favorites.List(), thirdRow, POINT{});
    EXPECT_EQ(Captions(recent.List()), std::vector<std::wstring>{L"Third"});
    favorites.Fill();
    EXPECT_EQ(Captions(favorites.List()), (std::vector<std::wstring>{L"First", L"Second"}));

    // The recent list takes no row of its own, and the favorites' reorder only moves the row.
    recent.List().OnDragDrop(recent.List(), recent.List().FirstRow(), POINT{});
    EXPECT_EQ(Captions(recent.List()), std::vector<std::wstring>{L"Third"});
    favorites.List().OnDragDrop(favorites.List(), favorites.List().NextSibling(favorites.List().FirstRow()),
                                ScreenPointOf(favorites.List(), favorites.List().FirstRow()));
    EXPECT_EQ(Captions(favorites.List()), (std::vector<std::wstring>{L"Second", L"First"}));
    std::vector<std::wstring> stored;
    for (const auto& favorite : GetFavoriteItems(true))
        stored.push_back(favorite->Caption);
    EXPECT_EQ(stored, (std::vector<std::wstring>{L"First", L"Second"}));
}

TEST_F(FavoritesAndRecentViews, ArrowsLeaveAListOnlyAtItsEnds)
{
    for (const wchar_t* name : {L"One", L"Two"}) {
        InsertFavorite(name, Launched(name, 1), 1000, true);
        Launched(std::wstring(name) + L" more", 5);
    }
    favorites.Fill();
    recent.Fill();
    std::vector<std::string> left;
    favorites.OnLeaveBottom = [&] { left.push_back("favorites, at the bottom"); };
    recent.OnLeaveTop = [&] { left.push_back("recent, at the top"); };

    TTreeList& top = favorites.List();
    TTreeList& bottom = recent.List();
    PressKeyOn(top, top.FirstRow(), VK_DOWN);
    PressKeyOn(bottom, bottom.NextSibling(bottom.FirstRow()), VK_UP);
    EXPECT_TRUE(left.empty());
    PressKeyOn(top, top.LastTopLevelRow(), VK_DOWN);
    PressKeyOn(bottom, bottom.FirstRow(), VK_UP);
    EXPECT_EQ(left, (std::vector<std::string>{"favorites, at the bottom", "recent, at the top"}));
}

namespace {

// A Start Menu of `folders` folders of `perFolder` programs each, and one program at the top.
std::unique_ptr<TStartMenuList> MadeTree(const std::wstring& prefix, int folders, int perFolder)
{
    auto entry = [](const std::wstring& caption, bool folder) {
        auto item = std::make_unique<TStartMenuItem>();
        item->Caption = caption;
        item->FileName = caption + (folder ? L"" : L".lnk");
        item->FullPath = L"C:\\Start Menu\\" + item->FileName;
        item->LowerPath = LowerCase(item->FullPath);
        item->IsFolder = folder;
        return item;
    };
    auto tree = std::make_unique<TStartMenuList>();
    tree->push_back(entry(prefix + L" top", false));
    for (int f = 0; f < folders; ++f) {
        auto folder = entry(prefix + L" folder " + std::to_wstring(f), true);
        folder->Children = std::make_unique<TStartMenuList>();
        for (int p = 0; p < perFolder; ++p)
            folder->Children->push_back(entry(prefix + L" program " + std::to_wstring(p), false));
        tree->push_back(std::move(folder));
    }
    return tree;
}

int RowCount(const TTreeList& list) { return static_cast<int>(TreeView_GetCount(list.handle())); }

class AllProgramsViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Closing = false;
        icons.Create(corpus);
        icons.DisableWorker();
        ASSERT_TRUE(view.Create(host.handle(), nullptr));
        view.OnFilled = [this] { ++filled; };
        popups.OnAllClosed = [this] { view.RunHeldWork(); };
        host.OnPrivate = [this](UINT message) {
            if (message == WM_FILL_ALL_PROGRAMS)
                view.ContinueFill();
            else if (message == Served)
                served = true;
        };
    }

    // A posted marker answered: every message posted before it has been handled.
    void ServePosted()
    {
        served = false;
        ::PostMessageW(host.handle(), Served, 0, 0);
        ASSERT_TRUE(e2e::WaitFor([&] { return served; }));
    }

    static constexpr UINT Served = PrivateMessageBase + 0xF0;
    ViewHost host;
    TSearchCorpus corpus;
    TIconCache icons;
    TPopupHold popups;
    TAllProgramsView view{icons, popups};
    int filled = 0;
    bool served = false;
};

} // namespace

TEST_F(AllProgramsViewTest, ALargeTreeIsFilledInSlicesAndARefillReplacesItWhole)
{
    // 1 + 30 × (1 + 9) = 301 rows: more than one slice.
    view.Fill(MadeTree(L"Old", 30, 9));
    const int afterFirstSlice = RowCount(view.List());
    EXPECT_GT(afterFirstSlice, 0);
    EXPECT_LT(afterFirstSlice, 301);
    EXPECT_EQ(filled, 0);
    ServePosted();
    EXPECT_EQ(RowCount(view.List()), 301);
    EXPECT_EQ(filled, 1);

    // A refill whose first slice comes while the old rows are still going, and another one before
    // that refill has ended: only the last tree's rows are left, and the end is reported once.
    view.Fill(MadeTree(L"Newer", 20, 4));
    view.Fill(MadeTree(L"Newest", 2, 3));
    ServePosted();
    EXPECT_EQ(RowCount(view.List()), 1 + 2 * 4);
    EXPECT_EQ(Captions(view.List()).front(), L"Newest top");
    EXPECT_EQ(filled, 2);
}

TEST_F(AllProgramsViewTest, AFillWaitsWhileAPopupMenuIsOpenOnARow)
{
    view.Fill(MadeTree(L"Old", 3, 2));
    ServePosted();
    ASSERT_EQ(filled, 1);

    int rowsWhileOpen = -1;
    popups.Run([&] {
        // The popup's own loop serves the messages; the fill's later slices wait until it has closed.
        view.Fill(MadeTree(L"New", 30, 9));
        ServePosted();
        rowsWhileOpen = RowCount(view.List());
    });
    EXPECT_LT(rowsWhileOpen, 301);
    EXPECT_EQ(filled, 1);
    ServePosted();
    EXPECT_EQ(RowCount(view.List()), 301);
    EXPECT_EQ(filled, 2);
}

namespace {

class SearchViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Closing = false;
        TSearchCorpusTesting::Tables tables;
        AddEntry(tables[0], L"Notepad", 1);
        AddEntry(tables[0], L"Sticky Notes", 1);
        AddEntry(tables[0], L"Paint", 1);
        TSearchCorpusTesting::PutTables(corpus, std::move(tables));
        icons.Create(corpus);
        icons.DisableWorker();
        ASSERT_TRUE(view.Create(host.handle(), {nullptr, nullptr, nullptr}));
        view.List().MoveTo(RECT{0, 30, 250, 400});
        view.Box().MoveTo(RECT{0, 0, 200, 25});
        view.OnShowResults = [this] {
            ++shown;
            view.SetShowing(true);
        };
    }

    void Type(const wchar_t* text) { ::SetWindowTextW(view.Box().handle(), text); }

    ViewHost host;
    TSearchCorpus corpus;
    TIconCache icons;
    TPopupHold popups;
    TSearchView view{icons, popups, corpus};
    int shown = 0;
};

} // namespace

TEST_F(SearchViewTest, TypedTextIsSearchedAfterTheDelayUnderItsSourcesHeader)
{
    view.ShowPlaceholder();
    EXPECT_EQ(view.Box().Text(), L"Search programs and files");
    // The menu's own text starts no search.
    ASSERT_TRUE(e2e::ServeUntilOwnTimer(600));
    EXPECT_EQ(shown, 0);

    Type(L"note");
    EXPECT_EQ(shown, 0);
    ASSERT_TRUE(e2e::WaitFor([&] { return shown == 1; }));
    TTreeList& results = view.List();
    ASSERT_EQ(Captions(results).size(), 1u);
    EXPECT_EQ(Captions(results, results.FirstRow()), (std::vector<std::wstring>{L"Notepad", L"Sticky Notes"}));

    // Another text replaces the results; the view stays the search view.
    Type(L"pa");
    ASSERT_TRUE(e2e::WaitFor([&] { return Captions(results, results.FirstRow()) == std::vector<std::wstring>{L"Paint"}; }));
    EXPECT_EQ(shown, 1);
}

TEST_F(SearchViewTest, LeavingOrCancellingBeforeTheDelayRunsNoSearch)
{
    struct Case {
        const char* name;
        std::function<void(TSearchView&)> after;
        int shown;
    };
    const Case cases[] = {
        {"left alone", [](TSearchView&) {}, 1},
        {"left", [](TSearchView& searchView) { searchView.Leave(); }, 0},
        {"the delay cancelled (the menu hid)", [](TSearchView& searchView) { searchView.CancelDelay(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown = 0;
        view.SetShowing(false);
        view.ShowPlaceholder();
        Type(L"note");
        c.after(view);
        // The delay is 300 ms; a timer of the test's own, due later, has fired.
        ASSERT_TRUE(e2e::ServeUntilOwnTimer(900));
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(SearchViewDuringTheFirstBuild, ShowsWhatTheWalkedSourcesFindUntilTheBuildEnds)
{
    Closing = false;
    ViewHost host;
    TSearchCorpus corpus;
    TIconCache icons;
    TPopupHold popups;
    TSearchView view{icons, popups, corpus};
    icons.Create(corpus);
    icons.DisableWorker();
    ASSERT_TRUE(view.Create(host.handle(), {nullptr, nullptr, nullptr}));
    view.OnShowResults = [&] { view.SetShowing(true); };
    TTreeList& results = view.List();

    // Only the Start Menu has been walked yet.
    TShellItemTable programs;
    AddEntry(programs, L"Notepad", 1);
    TSearchCorpusTesting::PutSource(corpus, 1, std::move(programs));
    ::SetWindowTextW(view.Box().handle(), L"note");
    ASSERT_TRUE(e2e::WaitFor([&] { return Captions(results).size() == 1; }));
    EXPECT_EQ(Captions(results, results.FirstRow()), std::vector<std::wstring>{L"Notepad"});
    EXPECT_TRUE(view.StillSearching());

    // Another source walked: the same text is searched again and still says so.
    TShellItemTable documents;
    AddEntry(documents, L"Notes.txt", 2);
    TSearchCorpusTesting::PutSource(corpus, 2, std::move(documents));
    view.CorpusGrew(true);
    ASSERT_EQ(Captions(results).size(), 2u);
    EXPECT_TRUE(view.StillSearching());

    // The build has ended: the results stand alone.
    TSearchCorpusTesting::Tables all;
    AddEntry(all[0], L"Notepad", 1);
    AddEntry(all[1], L"Notes.txt", 2);
    TSearchCorpusTesting::PutTables(corpus, std::move(all));
    view.CorpusReady(true);
    EXPECT_EQ(Captions(results).size(), 2u);
    EXPECT_FALSE(view.StillSearching());
}
