#include "menu/IconCache.h"

#include "platform/Closing.h"
#include "platform/Logger.h"
#include "platform/SystemLibrary.h"
#include "platform/Threads.h"
#include "platform/Utils.h"
#include "resources/Pictures.h"

#include <commctrl.h>

namespace halvex {

namespace {

constexpr int SmallSize = 16;
constexpr int BigSize = 32;
constexpr int InitialTableCapacity = 50;
// How many images a list makes room for each time it is full. A list copies all its images when it
// grows, so a small step makes thousands of rows cost a copy every few rows.
constexpr int ImageListGrowth = 256;

[[nodiscard]] bool IsUrlPath(const std::wstring& path)
{
    const size_t dot = path.find_last_of(L".\\/");
    return dot != std::wstring::npos && path[dot] == L'.' && LowerCase(path.substr(dot)) == L".url";
}

// Lets the shell fill its own icon cache up front (an export known only by its number).
void InitialiseShellIconCache()
{
    using FileIconInit = BOOL(WINAPI*)(BOOL);
    if (auto init = GetSystemProc<FileIconInit>(L"shell32.dll", MAKEINTRESOURCEA(660)))
        init(TRUE);
}

// Appends an icon; `otherwise` when there is none, and -1 when the list refuses it.
int Append(HIMAGELIST list, const UniqueIcon& icon, int otherwise) noexcept
{
    if (!icon || !list)
        return otherwise;
    return ::ImageList_ReplaceIcon(list, -1, icon.get());
}

} // namespace

TIconCache::~TIconCache() { (void)StopWorker(); }

void TIconCache::Create(TSearchCorpus& corpus, HMODULE resources)
{
    (void)windowThread_.Open();
    corpus_ = &corpus;
    // Called on the worker, as the build puts each source in place.
    corpus.OnSourceInPlace([this](int) {
        windowThread_.Post([this] {
            if (!Closing && OnCorpusGrew)
                OnCorpusGrew();
        });
    });
    InitialiseShellIconCache();
    ilSmallIcons.reset(::ImageList_Create(SmallSize, SmallSize, ILC_COLOR32, 4, ImageListGrowth));
    ilBigIcons.reset(::ImageList_Create(BigSize, BigSize, ILC_COLOR32, 0, ImageListGrowth));
    // The strip of the four built-in images (empty, folder, generic window, red cross), with straight
    // alpha as image lists want it; the list cuts it into its 16 x 16 images.
    if (const Picture strip = LoadPicture(IDP_SMALL_ICONS, png::AlphaMode::Straight, resources); strip && ilSmallIcons)
        ::ImageList_Add(ilSmallIcons.get(), strip.bitmap.get(), nullptr);
    if (!ilSmallIcons || ::ImageList_GetImageCount(ilSmallIcons.get()) != 4)
        Log(L"IconCache.Create: the built-in small images could not be loaded");
    SmallIconIndexes.reserve(InitialTableCapacity);
    BigIconIndexes.reserve(InitialTableCapacity);
}

void TIconCache::ServeSmallImages(TTreeList& list)
{
    list.SetImages(SmallImages());
    smallUsers_.push_back(&list);
}

void TIconCache::ServeBigImages(TTreeList& list)
{
    list.SetImages(BigImages());
    bigUsers_.push_back(&list);
}

int TIconCache::BigIconOf(TTreeList& list, const TNodeData& node, const std::wstring& path)
{
    const std::wstring key = LowerCase(path);
    if (const auto index = BigIndexOf(key))
        return *index;
    int smallIndex = 0, bigIndex = 0;
    QueueIconRequest(path, key, smallIndex, bigIndex, list, node.Serial);
    return bigIndex;
}

int TIconCache::SmallIconOf(TTreeList& list, const TNodeData& node, const std::wstring& path, const std::wstring& key,
                            const SharedIdList& idList)
{
    if (const auto index = SmallIndexOf(key))
        return *index;
    int smallIndex = 0, bigIndex = 0;
    QueueIconRequest(path, key, smallIndex, bigIndex, list, node.Serial, idList);
    return smallIndex;
}

void TIconCache::WarmUpBigIcon(const std::wstring& path)
{
    const std::wstring key = LowerCase(path);
    if (!BigIndexOf(key))
        ExtractIconToCache(path, nullptr, key);
}

void TIconCache::TakeHandOver(const TExtractIcon& request, TExtractedIcons& icons)
{
    if (Closing)
        return;
    const bool appendsSmall = icons.Small.valid() && !icons.UsesUrlIndexes;
    const bool appendsBig = icons.Big.valid() && !icons.UsesUrlIndexes;
    StoreIcons(icons);
    // Other rows with the same key were painted with the placeholder: the lists that draw from the
    // images that grew paint again when they next can.
    if (appendsSmall)
        for (TTreeList* list : smallUsers_)
            list->InvalidateRows();
    if (appendsBig)
        for (TTreeList* list : bigUsers_)
            list->InvalidateRows();
    // The row that asked is repainted at once, if it is still there and on show.
    const bool repainted = request.Tree && request.Tree->RepaintRow(request.Node);
    if (OnHandedOver)
        OnHandedOver(icons.Key, repainted);
}

std::optional<int> TIconCache::SmallIndexOf(const std::wstring& key) const
{
    const auto found = SmallIconIndexes.find(key);
    return found == SmallIconIndexes.end() ? std::nullopt : std::optional<int>(found->second);
}

std::optional<int> TIconCache::BigIndexOf(const std::wstring& key) const
{
    const auto found = BigIconIndexes.find(key);
    return found == BigIconIndexes.end() ? std::nullopt : std::optional<int>(found->second);
}

void TIconCache::QueueIconRequest(const std::wstring& path, const std::wstring& key, int& smallIndex, int& bigIndex,
                                  TTreeList& tree, std::uint64_t node, SharedIdList idList)
{
    smallIndex = GenericImage;
    bigIndex = PendingBig;
    if (FullWithout(key)) {
        bigIndex = NoBigIcon;
        return;
    }
    {
        std::lock_guard lock(queueLock_);
        queue_.push_back(TExtractIcon{&tree, node, path, std::move(idList), key});
    }
    queueChanged_.notify_one();
    StartWorker();
    BigIconIndexes[key] = PendingBig;
    SmallIconIndexes[key] = GenericImage;
}

void TIconCache::ExtractIconToCache(const std::wstring& path, const SharedIdList& idList, const std::wstring& key)
{
    if (FullWithout(key))
        return;
    TExtractedIcons icons = ExtractIcons(path, idList, key);
    StoreIcons(icons);
}

TExtractedIcons TIconCache::ExtractIcons(const std::wstring& path, const SharedIdList& idList,
                                         const std::wstring& key) const
{
    TExtractedIcons icons;
    icons.Key = key;
    icons.IsUrl = IsUrlPath(path);
    // Every internet shortcut shows the icons of the first one: they all have the browser's.
    if (icons.IsUrl && (UrlBigIndex != -1 || UrlSmallIndex != -1)) {
        icons.UsesUrlIndexes = true;
        return icons;
    }
    ++extractions_;
    Log(L"IconCache.ExtractIconToCache: extracting " + key);
    (void)XFile::ExtractIcons(path, icons.Small, icons.Big, path.empty() ? idList.get() : nullptr);
    return icons;
}

void TIconCache::StoreIcons(TExtractedIcons& icons)
{
    // Closing meanwhile: the result is dropped and the row keeps its placeholder.
    if (Closing || FullWithout(icons.Key))
        return;
    int smallIndex = GenericImage;
    int bigIndex = NoBigIcon;
    if (icons.UsesUrlIndexes) {
        smallIndex = UrlSmallIndex;
        bigIndex = UrlBigIndex;
    } else {
        bigIndex = Append(ilBigIcons.get(), icons.Big, NoBigIcon);
        smallIndex = Append(ilSmallIcons.get(), icons.Small, GenericImage);
        if (icons.IsUrl) {
            UrlBigIndex = bigIndex;
            UrlSmallIndex = smallIndex;
        }
    }
    BigIconIndexes[icons.Key] = bigIndex;
    SmallIconIndexes[icons.Key] = smallIndex;
}

bool TIconCache::FullWithout(const std::wstring& key) const
{
    return SmallIconIndexes.size() >= maxKeys_ && SmallIconIndexes.find(key) == SmallIconIndexes.end();
}

// ---- The worker -------------------------------------------------------------------------------

void TIconCache::StartWorker()
{
    if (worker_ || !windowThread_.IsOpen() || Closing || workerDisabled_)
        return;
    {
        // Once stopped, the worker never starts again: the program is ending.
        std::lock_guard lock(queueLock_);
        if (stop_)
            return;
    }
    worker_.reset(::CreateThread(nullptr, 0, WorkerMain, this, 0, nullptr));
    if (!worker_)
        Log(L"IconCache.StartWorker: the worker thread could not be started");
}

void TIconCache::RefreshSearchCorpus()
{
    {
        std::lock_guard lock(queueLock_);
        corpusRefreshWanted_ = true;
    }
    queueChanged_.notify_one();
    StartWorker();
}

bool TIconCache::StopWorker(DWORD limitMs)
{
    if (!worker_)
        return true;
    {
        std::lock_guard lock(queueLock_);
        stop_ = true;
    }
    Log(L"IconCache.StopWorker: the worker stops after the request in hand");
    queueChanged_.notify_one();
    if (corpus_)
        corpus_->RequestStop();
    // The worker may be handing icons over to this thread right now: sent messages are delivered
    // while waiting, or both would wait for each other.
    if (!WaitServingSentMessages(worker_.get(), limitMs)) {
        Log(L"IconCache.StopWorker: the worker did not end in time; it is left to the program's end");
        return false;
    }
    worker_.reset();
    return true;
}

bool TIconCache::Stopping() const noexcept
{
    std::lock_guard lock(queueLock_);
    return stop_ || Closing;
}

DWORD WINAPI TIconCache::WorkerMain(void* self) noexcept
{
    try {
        static_cast<TIconCache*>(self)->RunWorker();
    } catch (...) {
        Log(L"IconCache.Worker: ended by an error");
    }
    return 0;
}

std::optional<TExtractIcon> TIconCache::NextRequest(bool& refreshCorpus)
{
    std::unique_lock lock(queueLock_);
    // Waiting on the queue rather than polling it: an idle worker costs nothing.
    queueChanged_.wait(lock, [&] { return stop_ || Closing || corpusRefreshWanted_ || !queue_.empty(); });
    if (stop_ || Closing)
        return std::nullopt;
    refreshCorpus = corpusRefreshWanted_;
    corpusRefreshWanted_ = false;
    if (refreshCorpus || queue_.empty())
        return TExtractIcon{};
    TExtractIcon request = std::move(queue_.front());
    queue_.pop_front();
    return request;
}

void TIconCache::TellCorpusReady()
{
    windowThread_.Post([this] {
        if (!Closing && OnCorpusReady)
            OnCorpusReady();
    });
}

void TIconCache::RunWorker()
{
    NameThisThread(L"TIconCache worker");
    // Shell folders and icons are apartment-threaded objects; this thread makes and drops its own.
    ComInit com;
    try {
        corpus_->BuildSearchCorpus(false);
    } catch (...) {
        Log(L"IconCache.Worker: the search corpus could not be built");
    }
    if (!Stopping())
        TellCorpusReady();

    for (;;) {
        bool refreshCorpus = false;
        std::optional<TExtractIcon> request = NextRequest(refreshCorpus);
        if (!request)
            return;
        if (refreshCorpus) {
            try {
                corpus_->BuildSearchCorpus(true);
            } catch (...) {
                Log(L"IconCache.Worker: the Start Menu could not be walked again for the search");
            }
            // Results on screen were found in the old walk: the window searches again.
            if (!Stopping())
                TellCorpusReady();
            continue;
        }
        // A request whose extraction fails is dropped here, and the worker goes on with the next: it
        // is never taken up again.
        try {
            TExtractedIcons icons = ExtractIcons(request->Path, request->IdList, request->Key);
            if (Stopping())
                return;  // the result is dropped; nothing is stored
            // Waits until the window's thread has stored the icons and repainted the row, so that the
            // next request sees the ".url" indexes.
            windowThread_.Run([&] { TakeHandOver(*request, icons); });
        } catch (...) {
            Log(L"IconCache.Worker: a request failed and is dropped: " + request->Key);
        }
    }
}

} // namespace halvex
