// The rows' icons in the real program: icons seeded as files of one colour each (a shortcut's icon
// location), seen on the screen in the row's icon place, and the program's log (HALVEX_LOG) for what
// cannot be seen: how many extractions were made, and the refreshes of the Start Menu.

#include "LeftColumnFixture.h"

#include <chrono>
#include <map>
#include <string>

namespace {

constexpr COLORREF Crimson = RGB(220, 20, 60);
constexpr COLORREF Azure = RGB(30, 90, 200);
constexpr COLORREF Grass = RGB(20, 160, 60);
constexpr COLORREF Amber = RGB(240, 160, 0);

constexpr int SmallRowHeight = 22;
constexpr int ChildIndent = 16;

// The image indexes the lists use for what is not an icon of its own.
constexpr int FolderImage = 1;
constexpr int GenericImage = 2;
constexpr int PendingBig = -1;
constexpr int FirstExtractedSmall = 4;  // after the four built-in images

bool Near(COLORREF a, COLORREF b)
{
    auto close = [](int x, int y) { return std::abs(x - y) <= 24; };
    return close(GetRValue(a), GetRValue(b)) && close(GetGValue(a), GetGValue(b)) && close(GetBValue(a), GetBValue(b));
}

class Icons : public LoggedLeftColumn {
protected:
    // An icon file of one colour and a shortcut to a real program that shows it.
    std::wstring IconShortcut(const std::wstring& link, const std::wstring& program, COLORREF colour)
    {
        const std::wstring icon = apps_ + program + L".ico";
        EXPECT_TRUE(WriteIconFile(icon, colour));
        EXPECT_TRUE(CreateShortcut(link, App(program), L"", icon));
        return link;
    }

    static std::string Extracting(const std::wstring& key)
    {
        return "IconCache.ExtractIconToCache: extracting " + Narrow(key);
    }

    // The image index of the row with this text (asked for as painting would), or nothing when no
    // row has the text.
    static std::optional<int> ImageOf(HWND tree, const std::wstring& text)
    {
        for (const TreeItem& item : ReadTreeView(tree, true, true))
            if (item.text == text)
                return item.image;
        return std::nullopt;
    }

    // The colour in the middle of the icon place of the n-th row on show.
    static COLORREF IconPixel(HWND list, int row, int rowHeight, int iconSize, int depth = 0)
    {
        const RECT r = RectOf(list);
        const int padding = iconSize >= 32 ? 4 : 3;
        return ScreenPixel(r.left + depth * ChildIndent + padding + iconSize / 2, r.top + row * rowHeight + rowHeight / 2);
    }

    // The Start Menu's tree has been filled by the delayed start.
    void WaitForAllPrograms(const std::wstring& row)
    {
        // Read without the images: asking for them would ask for the icons before the test does.
        const auto present = [&] {
            const auto rows = Texts(ReadTreeView(AllPrograms(), true));
            return std::find(rows.begin(), rows.end(), row) != rows.end();
        };
        ASSERT_TRUE(WaitFor(present, 30s))
            << testing::PrintToString(Texts(ReadTreeView(AllPrograms(), true)));
    }
};

} // namespace

TEST_F(Icons, FavoritesAndRecentRowsShowTheirIconsTheFirstTimeTheMenuOpens)
{
    const std::wstring favorite = IconShortcut(apps_ + L"Painter.lnk", L"painter", Crimson);
    const std::wstring recent = IconShortcut(apps_ + L"Mixer.lnk", L"mixer", Azure);
    SeedFavorite(0, L"Painter", favorite);
    SeedRecent(L"Mixer", recent, 5);
    StartMenu();

    // Extracted before the window showed: the first look finds their icons, not the placeholder of a
    // request still on its way.
    const auto favoriteImage = ImageOf(Favorites(), L"Painter");
    const auto recentImage = ImageOf(Recent(), L"Mixer");
    ASSERT_TRUE(favoriteImage && recentImage);
    EXPECT_GE(*favoriteImage, 0);
    EXPECT_GE(*recentImage, 0);
    EXPECT_NE(*favoriteImage, *recentImage);
    EXPECT_EQ(LogCount(Extracting(Lower(favorite))), 1);
    EXPECT_EQ(LogCount(Extracting(Lower(recent))), 1);

    EXPECT_TRUE(WaitFor([&] { return Near(IconPixel(Favorites(), 0, 32, 32), Crimson); }))
        << std::hex << IconPixel(Favorites(), 0, 32, 32);
    EXPECT_TRUE(WaitFor([&] { return Near(IconPixel(Recent(), 0, 32, 32), Azure); }))
        << std::hex << IconPixel(Recent(), 0, 32, 32);
}

TEST_F(Icons, AnAllProgramsRowShowsTheGenericImageFirstThenItsOwnIcon)
{
    // Inside a folder, so that the delayed start's walk over the top-level rows does not ask for it.
    IconShortcut(UserProgramsFolder() + L"\\Tools\\Sketcher.lnk", L"sketcher", Grass);
    StartMenu();
    WaitForAllPrograms(L"Tools");

    // The first ask queues the request and answers with the generic window; the worker's icon follows.
    // One read asks for every row's image, the folder's and the program's: a second read could come
    // after the worker has answered the first.
    std::map<std::wstring, int> firstImages;
    for (const TreeItem& item : ReadTreeView(AllPrograms(), true, true))
        firstImages[item.text] = item.image;
    EXPECT_EQ(firstImages[L"Tools"], FolderImage);
    EXPECT_EQ(firstImages[L"Sketcher"], GenericImage);
    EXPECT_TRUE(WaitFor([&] { return ImageOf(AllPrograms(), L"Sketcher").value_or(0) >= FirstExtractedSmall; }, 30s));

    // On the screen: All Programs, the folder opened, its program's icon in its place.
    ::SetForegroundWindow(window_);
    ::SendMessageW(AllProgramsButton(), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(AllPrograms()); }));
    const RECT tree = RectOf(AllPrograms());
    ClickOn(AllPrograms(), POINT{tree.left + 60, tree.top + SmallRowHeight / 2});
    ASSERT_TRUE(WaitFor([&] { return ReadTreeView(AllPrograms()).size() == 2; }));
    EXPECT_TRUE(WaitFor([&] { return Near(IconPixel(AllPrograms(), 1, SmallRowHeight, 16, 1), Grass); }))
        << std::hex << IconPixel(AllPrograms(), 1, SmallRowHeight, 16, 1);
}

TEST_F(Icons, ASearchResultGetsItsIconFromItsIdentifierListUnderItsName)
{
    IconShortcut(UserProgramsFolder() + L"\\Zebra Painter.lnk", L"zebra", Amber);
    StartMenu();
    ::SetForegroundWindow(window_);
    ASSERT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == window_; }));
    for (wchar_t letter : std::wstring(L"ZEBRA"))
        PressKey(static_cast<WORD>(letter));
    HWND results = Child(WC_TREEVIEWW, L"Search results");
    ASSERT_TRUE(WaitFor([&] {
        return ::IsWindowVisible(results) &&
               Texts(ReadTreeView(results)) == std::vector<std::wstring>{L"Programs", L"  Zebra Painter"};
    }, 30s)) << testing::PrintToString(Texts(ReadTreeView(results)));
    EXPECT_TRUE(WaitFor([&] { return Near(IconPixel(results, 1, SmallRowHeight, 16, 1), Amber); }, 30s))
        << std::hex << IconPixel(results, 1, SmallRowHeight, 16, 1);
    // Its key is its name: no path was asked for.
    EXPECT_EQ(LogCount(Extracting(L"Zebra Painter")), 1);
}

TEST_F(Icons, RowsThatShareAPathOrAreInternetShortcutsShareOneExtraction)
{
    // The same shortcut in the recent list and at the top of All Programs.
    const std::wstring shared = IconShortcut(UserProgramsFolder() + L"\\Shared.lnk", L"shared", Crimson);
    SeedRecent(L"Shared", shared, 4);
    // Two internet shortcuts: both show what the first one extracted gave.
    for (const wchar_t* site : {L"Site One", L"Site Two"})
        WriteTextFile(UserProgramsFolder() + L"\\" + site + L".url",
                      "[InternetShortcut]\r\nURL=https://www.tervane.com/\r\n");
    // Last in the tree's order: once its icon has been extracted, every row before it has been
    // asked for and served.
    const std::wstring last = IconShortcut(UserProgramsFolder() + L"\\Zulu.lnk", L"zulu", Azure);
    StartMenu();
    WaitForAllPrograms(L"Zulu");
    ASSERT_TRUE(WaitFor([&] { return LogCount(Extracting(Lower(last))) == 1; }, 30s));

    const auto one = ImageOf(AllPrograms(), L"Site One");
    const auto two = ImageOf(AllPrograms(), L"Site Two");
    ASSERT_TRUE(one && two);
    EXPECT_EQ(*one, *two);
    int urlExtractions = 0;
    for (const std::string& line : LogLines())
        if (line.starts_with(Extracting(L"")) && line.ends_with(".url"))
            ++urlExtractions;
    EXPECT_EQ(urlExtractions, 1);
    // The recent row's warm-up served All Programs too.
    EXPECT_EQ(LogCount(Extracting(Lower(shared))), 1);
    EXPECT_GE(ImageOf(AllPrograms(), L"Shared").value_or(0), FirstExtractedSmall);
}

TEST_F(Icons, ClosingWhileRequestsAreQueuedEndsPromptly)
{
    // A folder of many programs: its rows are asked for all at once, none of them ahead of time.
    const std::wstring icon = apps_ + L"many.ico";
    ASSERT_TRUE(WriteIconFile(icon, Grass));
    const std::wstring target = App(L"many");
    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE(CreateShortcut(UserProgramsFolder() + L"\\Many\\Program " + std::to_wstring(i) + L".lnk", target,
                                   L"", icon));
    StartMenu();
    WaitForAllPrograms(L"Many");
    // Every row asked for, once all of them are there (a long list is filled over several messages).
    ASSERT_TRUE(WaitFor([&] { return ReadTreeView(AllPrograms(), true, true).size() == 151u; }));

    // The rows' icons are being extracted, one after another: the close comes while the worker is
    // working through the queue, not while it is still building the search corpus.
    const auto extractions = [&] {
        int count = 0;
        for (const std::string& line : LogLines())
            count += line.starts_with(Extracting(L"")) && line.find("\\many\\program ") != std::string::npos;
        return count;
    };
    ASSERT_TRUE(WaitFor([&] { return extractions() > 0; }, 60s)) << "no icon was extracted; the log:\n"
                                                                << log_->Text();
    DWORD_PTR answer = 0;
    ASSERT_TRUE(::SendMessageTimeoutW(window_, WM_CLOSE, 0, 0, SMTO_NORMAL, 60000, &answer));
    EXPECT_EQ(menu_.WaitForExit(), 0u);
    // The worker stops after the request in hand; the queue is not worked off first. Counted from the
    // moment the stop was asked for, which the log shows.
    const auto lines = LogLines();
    const auto stop = std::find(lines.begin(), lines.end(), "IconCache.StopWorker: the worker stops after the request in hand");
    ASSERT_NE(stop, lines.end()) << "the worker was never stopped";
    const auto after = std::count_if(stop, lines.end(), [](const std::string& line) {
        return line.starts_with(Extracting(L"")) && line.find("\\many\\program ") != std::string::npos;
    });
    EXPECT_LE(after, 1) << "extractions after the stop, of 150 rows";
    EXPECT_LT(extractions(), 150);
}
