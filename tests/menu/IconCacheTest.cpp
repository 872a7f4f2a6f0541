// The icon cache inside the test process: real icon files, a real window taking the worker's
// hand-overs, and a real tree list whose rows come and go while requests wait.

#include "menu/IconCache.h"

#include "E2E.h"
#include "platform/Closing.h"
#include "platform/Messages.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace halvex;

namespace {

// The window the rows' list lives in.
class ListParent {
public:
    ListParent()
    {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = ::DefWindowProcW;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"HalvexIconCacheTest";
        ::RegisterClassW(&windowClass);
        window_ = ::CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr,
                                    nullptr, windowClass.hInstance, nullptr);
    }
    ListParent(const ListParent&) = delete;
    ListParent& operator=(const ListParent&) = delete;
    ~ListParent() { ::DestroyWindow(window_); }

    HWND handle() const { return window_; }

private:
    HWND window_ = nullptr;
};

// What the cache reported on the window's thread.
struct HandOvers {
    std::vector<std::wstring> keys;  // in order
    std::vector<bool> repainted;     // whether the row that asked was found and repainted
    int corpusReady = 0;             // how often the worker said the search corpus was built

    void Watch(TIconCache& cache)
    {
        cache.OnHandedOver = [this](const std::wstring& key, bool wasRepainted) {
            keys.push_back(key);
            repainted.push_back(wasRepainted);
        };
        cache.OnCorpusReady = [this] { ++corpusReady; };
    }
};

class IconCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Closing = false;
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"Halvex Icon Cache\\";
        e2e::EmptyFolder(folder_);
        handOvers_.Watch(cache_);
        // The built-in images are the program's: its resources, read from the executable as data.
        program_ = ::LoadLibraryExW(e2e::HalvexExe().c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(program_, nullptr);
        cache_.Create(corpus_, program_);
        ASSERT_TRUE(list_.Create(window_.handle(), {L"Rows", 22, 16, true, false}, nullptr));
        cache_.ServeSmallImages(list_);
        list_.SetVisible(true);
        list_.MoveTo(RECT{0, 0, 300, 300});
    }
    void TearDown() override
    {
        Closing = true;
        cache_.StopWorker();
        Closing = false;
        e2e::EmptyFolder(folder_);
        if (program_)
            ::FreeLibrary(program_);
        ::CoUninitialize();
    }

    std::wstring IconFile(const std::wstring& name, COLORREF colour)
    {
        const std::wstring path = folder_ + name;
        EXPECT_TRUE(e2e::WriteIconFile(path, colour));
        return path;
    }

    HTREEITEM AddRow(TNodeData*& node)
    {
        node = &list_.NewNode();
        return list_.AppendRow(TVI_ROOT, TVI_LAST, *node);
    }

    std::wstring folder_;
    HMODULE program_ = nullptr;
    ListParent window_;
    HandOvers handOvers_;
    TSearchCorpus corpus_;
    TIconCache cache_;
    TTreeList list_;
};

} // namespace

TEST_F(IconCacheTest, StartsWithTheFourBuiltInSmallImagesAndNoBigOnes)
{
    EXPECT_EQ(::ImageList_GetImageCount(cache_.SmallImages()), 4);
    EXPECT_EQ(::ImageList_GetImageCount(cache_.BigImages()), 0);
    int cx = 0, cy = 0;
    ASSERT_TRUE(::ImageList_GetIconSize(cache_.BigImages(), &cx, &cy));
    EXPECT_EQ(cx, 32);
    EXPECT_EQ(cy, 32);
}

TEST_F(IconCacheTest, ExtractionStoresTheIndexesOfTheAppendedIconsOrTheDefaults)
{
    struct Case {
        const char* name;
        std::wstring path;
        bool hasIcons;
    };
    const Case cases[] = {
        {"an icon file", IconFile(L"red.ico", RGB(255, 0, 0)), true},
        {"a file that is not there", folder_ + L"missing\\gone.exe", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int smallBefore = ::ImageList_GetImageCount(cache_.SmallImages());
        const int bigBefore = ::ImageList_GetImageCount(cache_.BigImages());
        const std::wstring key = e2e::Lower(c.path);
        cache_.ExtractIconToCache(c.path, nullptr, key);
        if (c.hasIcons) {
            EXPECT_EQ(cache_.SmallIndexOf(key), smallBefore);
            EXPECT_EQ(cache_.BigIndexOf(key), bigBefore);
            EXPECT_EQ(::ImageList_GetImageCount(cache_.SmallImages()), smallBefore + 1);
        } else {
            // The generic window in the small lists, nothing drawn in the big ones.
            EXPECT_EQ(cache_.SmallIndexOf(key), TIconCache::GenericImage);
            EXPECT_EQ(cache_.BigIndexOf(key), TIconCache::NoBigIcon);
            EXPECT_EQ(::ImageList_GetImageCount(cache_.SmallImages()), smallBefore);
        }
    }
}

TEST_F(IconCacheTest, NothingIsStoredOnceTheProgramIsClosing)
{
    const std::wstring path = IconFile(L"blue.ico", RGB(0, 0, 255));
    TExtractedIcons icons = cache_.ExtractIcons(path, nullptr, L"blue");
    ASSERT_TRUE(icons.Small.valid());
    Closing = true;
    cache_.StoreIcons(icons);
    Closing = false;
    EXPECT_FALSE(cache_.SmallIndexOf(L"blue"));
    EXPECT_EQ(::ImageList_GetImageCount(cache_.SmallImages()), 4);
}

TEST_F(IconCacheTest, ARequestStoresPlaceholdersAtOnceAndTheWorkerRepaintsOnlyARowThatIsStillThere)
{
    TNodeData* kept = nullptr;
    TNodeData* deleted = nullptr;
    AddRow(kept);
    HTREEITEM goneRow = AddRow(deleted);
    const std::wstring green = IconFile(L"green.ico", RGB(0, 255, 0));
    const std::wstring amber = IconFile(L"amber.ico", RGB(255, 200, 0));

    int smallIndex = 0, bigIndex = 0;
    cache_.QueueIconRequest(green, L"green", smallIndex, bigIndex, list_, kept->Serial);
    EXPECT_EQ(smallIndex, TIconCache::GenericImage);
    EXPECT_EQ(bigIndex, TIconCache::PendingBig);
    EXPECT_EQ(cache_.SmallIndexOf(L"green"), TIconCache::GenericImage);
    EXPECT_EQ(cache_.BigIndexOf(L"green"), TIconCache::PendingBig);

    // The second row goes before the worker reaches its request, and a new row may take its handle.
    cache_.QueueIconRequest(amber, L"amber", smallIndex, bigIndex, list_, deleted->Serial);
    list_.DeleteRow(goneRow);
    TNodeData* newcomer = nullptr;
    AddRow(newcomer);

    ASSERT_TRUE(e2e::WaitFor([&] { return handOvers_.keys.size() == 2; }, std::chrono::seconds(60)));
    EXPECT_EQ(handOvers_.keys, (std::vector<std::wstring>{L"green", L"amber"}));
    EXPECT_EQ(handOvers_.repainted, (std::vector<bool>{true, false}));
    EXPECT_GE(cache_.SmallIndexOf(L"green").value_or(0), 4);
    EXPECT_GE(cache_.SmallIndexOf(L"amber").value_or(0), 4);
}

TEST_F(IconCacheTest, InternetShortcutsAfterTheFirstTakeItsIndexesWithoutExtraction)
{
    for (const wchar_t* name : {L"one.url", L"two.url"})
        e2e::WriteTextFile(folder_ + name, "[InternetShortcut]\r\nURL=https://www.tervane.com/\r\n");
    cache_.ExtractIconToCache(folder_ + L"one.url", nullptr, L"one");
    const unsigned extractions = cache_.Extractions();
    cache_.ExtractIconToCache(folder_ + L"two.url", nullptr, L"two");
    EXPECT_EQ(cache_.Extractions(), extractions);
    EXPECT_EQ(cache_.SmallIndexOf(L"two"), cache_.SmallIndexOf(L"one"));
    EXPECT_EQ(cache_.BigIndexOf(L"two"), cache_.BigIndexOf(L"one"));
}

TEST_F(IconCacheTest, StoppingWhileRequestsWaitEndsTheWorkerWithoutServingThemAll)
{
    TNodeData* node = nullptr;
    AddRow(node);
    const std::wstring icon = IconFile(L"many.ico", RGB(0, 128, 128));
    int smallIndex = 0, bigIndex = 0;
    for (int i = 0; i < 200; ++i)
        cache_.QueueIconRequest(icon, L"key " + std::to_wstring(i), smallIndex, bigIndex, list_, node->Serial);
    // The worker builds the search corpus before it serves any request: the stop must come while it
    // is working through the queue.
    ASSERT_TRUE(e2e::WaitFor([&] { return !handOvers_.keys.empty(); }, std::chrono::seconds(120)));
    const size_t served = handOvers_.keys.size();
    const unsigned extracted = cache_.Extractions();
    Closing = true;
    cache_.StopWorker();  // returns: the worker has ended, its hand-over delivered meanwhile
    Closing = false;
    // At most the one it was extracting when the stop came: neither extracted nor handed over.
    EXPECT_LE(cache_.Extractions(), extracted + 1) << "of 200 requests";
    EXPECT_LE(handOvers_.keys.size(), served + 1);
}

TEST_F(IconCacheTest, TheWorkerBuildsTheSearchCorpusFirstAndSaysSoOnce)
{
    EXPECT_FALSE(corpus_.Built());
    cache_.StartWorker();
    ASSERT_TRUE(e2e::WaitFor([&] { return handOvers_.corpusReady > 0; }, std::chrono::seconds(120)));
    EXPECT_TRUE(corpus_.Built());
    // A request served afterwards shows that the worker went on to the queue without a second word.
    TNodeData* node = nullptr;
    AddRow(node);
    int smallIndex = 0, bigIndex = 0;
    cache_.QueueIconRequest(IconFile(L"after.ico", RGB(0, 0, 128)), L"after", smallIndex, bigIndex, list_,
                            node->Serial);
    ASSERT_TRUE(e2e::WaitFor([&] { return handOvers_.keys.size() == 1; }, std::chrono::seconds(60)));
    EXPECT_EQ(handOvers_.corpusReady, 1);
}

TEST(IconCacheWorker, ABuildStillRunningStopsWithTheWorkerAndTellsNobody)
{
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // Enough to list that the build is still running when the worker is stopped.
    wchar_t system[MAX_PATH];
    ::GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring folder = system;
    wchar_t path[32767];
    const DWORD length = ::GetEnvironmentVariableW(L"PATH", path, 32767);
    ::SetEnvironmentVariableW(L"PATH", (folder + L";" + folder + L"\\..;" + folder).c_str());
    HandOvers handOvers;
    {
        TSearchCorpus corpus;
        TIconCache cache;
        handOvers.Watch(cache);
        cache.Create(corpus);
        cache.StartWorker();
        cache.StopWorker();
        EXPECT_FALSE(corpus.Built());
    }
    ::SetEnvironmentVariableW(L"PATH", length > 0 ? path : nullptr);
    e2e::PumpMessages();
    EXPECT_EQ(handOvers.corpusReady, 0);
    ::CoUninitialize();
}

TEST_F(IconCacheTest, AtItsBoundTheCacheKeepsItsKeysAndGivesANewOneTheGenericIconWithoutExtracting)
{
    constexpr size_t bound = 3;
    TIconCache bounded(bound);
    bounded.Create(corpus_, program_);
    const std::wstring icon = IconFile(L"bound.ico", RGB(128, 0, 128));
    for (size_t i = 0; i < bound; ++i)
        bounded.ExtractIconToCache(icon, nullptr, L"held " + std::to_wstring(i));
    const auto heldSmall = bounded.SmallIndexOf(L"held 0");
    const auto heldBig = bounded.BigIndexOf(L"held 0");
    ASSERT_GE(heldSmall.value_or(0), 4);
    ASSERT_TRUE(heldBig);
    const unsigned extractions = bounded.Extractions();
    const int smallImages = ::ImageList_GetImageCount(bounded.SmallImages());
    const int bigImages = ::ImageList_GetImageCount(bounded.BigImages());

    // One key past the bound, both ways in: the start-up warm-up and a row's request.
    bounded.ExtractIconToCache(icon, nullptr, L"beyond");
    TNodeData* node = nullptr;
    AddRow(node);
    int smallIndex = 0, bigIndex = 0;
    bounded.QueueIconRequest(icon, L"beyond", smallIndex, bigIndex, list_, node->Serial);
    EXPECT_EQ(smallIndex, TIconCache::GenericImage);
    EXPECT_EQ(bigIndex, TIconCache::NoBigIcon);
    EXPECT_FALSE(bounded.SmallIndexOf(L"beyond"));
    EXPECT_EQ(bounded.Extractions(), extractions);
    EXPECT_EQ(::ImageList_GetImageCount(bounded.SmallImages()), smallImages);
    EXPECT_EQ(::ImageList_GetImageCount(bounded.BigImages()), bigImages);

    // A key it holds keeps its images, and extracting it again (a changed icon) still stores.
    EXPECT_EQ(bounded.SmallIndexOf(L"held 0"), heldSmall);
    EXPECT_EQ(bounded.BigIndexOf(L"held 0"), heldBig);
    bounded.ExtractIconToCache(icon, nullptr, L"held 2");
    EXPECT_EQ(bounded.Extractions(), extractions + 1);
    EXPECT_EQ(bounded.SmallIndexOf(L"held 2"), smallImages);
    bounded.StopWorker();
}

namespace {

// How many images a list has room for before it must grow: its image bitmap, read back.
int ImageCapacity(HIMAGELIST list)
{
    IMAGEINFO info{};
    if (!::ImageList_GetImageInfo(list, 0, &info))
        return 0;
    BITMAP bitmap{};
    if (!::GetObjectW(info.hbmImage, sizeof(bitmap), &bitmap))
        return 0;
    int cx = 0, cy = 0;
    ::ImageList_GetIconSize(list, &cx, &cy);
    return (bitmap.bmWidth / cx) * (std::abs(bitmap.bmHeight) / cy);
}

} // namespace

TEST_F(IconCacheTest, TheImageListsGrowByHundredsOfImagesAtATime)
{
    // Each growth copies every image: thousands of rows must not cost one copy every few rows.
    const std::wstring icon = IconFile(L"grow.ico", RGB(64, 64, 64));
    cache_.ExtractIconToCache(icon, nullptr, L"first");
    ASSERT_EQ(::ImageList_GetImageCount(cache_.BigImages()), 1);
    ASSERT_EQ(::ImageList_GetImageCount(cache_.SmallImages()), 5);
    for (HIMAGELIST list : {cache_.SmallImages(), cache_.BigImages()})
        EXPECT_GE(ImageCapacity(list), 200) << (list == cache_.SmallImages() ? "small" : "big");
}
