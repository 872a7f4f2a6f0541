#pragma once

// The icons of the left column's rows. Reading an icon through the shell can take long, so a list
// never extracts one while it paints: it looks an image index up by a key (a row's lower-case path,
// or a search result's name), and on a miss it gets a placeholder at once and a request is queued.
// One background thread, the icon worker, serves the queue; it is also the thread that builds the
// search corpus, which it does first.
//
// Between the two threads:
//   - the queue is the only thing both touch, under its own lock;
//   - the worker only extracts: it hands the icons it got to the window's thread (WindowThread.h,
//     waited for), and there they are appended to the image lists, their indexes stored in the
//     tables, and the requesting row repainted. The image lists and the tables are thus the window
//     thread's alone; image lists are not documented as safe between threads;
//   - the shared ".url" indexes are written on the window's thread and read by the worker, as atomics.
//     The hand-over of the first ".url" ends before the worker takes up the next request, so that
//     request sees them;
//   - a request names its row by the row's serial number, never by its handle: a row deleted meanwhile
//     (the search results are rebuilt at every query) is simply not found among the list's rows, and
//     a later row that happens to get the same handle is never mistaken for it.

#include "catalog/Search.h"
#include "menu/TreeList.h"
#include "platform/Handles.h"
#include "platform/WindowThread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace halvex {

// One queued request: the list and row that asked, and what to extract.
struct TExtractIcon {
    TTreeList* Tree = nullptr;
    std::uint64_t Node = 0;  // the row's serial number in Tree
    std::wstring Path;       // empty for a search result
    SharedIdList IdList;     // a search result's identifier list
    std::wstring Key;
};

// What one extraction gave, on its way from the worker to the window's thread.
struct TExtractedIcons {
    std::wstring Key;
    bool IsUrl = false;        // an internet shortcut
    bool UsesUrlIndexes = false;  // a ".url" after the first: it takes that one's indexes
    UniqueIcon Small;
    UniqueIcon Big;
};

class TIconCache {
public:
    // Reserved image indexes.
    static constexpr int EmptyImage = 0;
    static constexpr int FolderImage = 1;
    static constexpr int GenericImage = 2;   // small: pending, or no icon could be had
    static constexpr int PendingBig = -1;    // big: pending, nothing drawn
    static constexpr int NoBigIcon = 1000;   // big: no icon could be had; beyond the list, nothing drawn

    // The most keys the tables hold. A menu shows a few dozen rows and a Start Menu holds some hundreds
    // of programs; far beyond that (a search typed letter by letter over thousands of names), a new
    // key gets the generic icon and nothing is extracted or appended. Keys are never dropped: an image
    // index handed to a list keeps meaning the same icon for as long as the program runs, and one
    // image may stand for many keys (every ".url"), so freeing an image safely would need an owner
    // count per image for little gain.
    static constexpr size_t MaxKeys = 4096;

    explicit TIconCache(size_t maxKeys = MaxKeys) noexcept : maxKeys_(maxKeys) {}
    TIconCache(const TIconCache&) = delete;
    TIconCache& operator=(const TIconCache&) = delete;
    // Stops the worker (see StopWorker).
    ~TIconCache();

    // The image lists with the four built-in small images, and the tables. Window's thread, before any
    // list paints: the worker hands its results over to this thread. The built-in images come from the
    // program's resources (or those of `resources`).
    void Create(TSearchCorpus& corpus, HMODULE resources = nullptr);
    [[nodiscard]] HIMAGELIST SmallImages() const noexcept { return ilSmallIcons.get(); }
    [[nodiscard]] HIMAGELIST BigImages() const noexcept { return ilBigIcons.get(); }

    // The lists that draw from the small or the big images: given the images now, and painted again
    // whenever those images grow.
    void ServeSmallImages(TTreeList& list);
    void ServeBigImages(TTreeList& list);

    // A row's index in the big or the small images: from the tables, or a placeholder while the worker
    // extracts the icon, after which the row that asked is repainted. A big icon's key is its path
    // lower-cased; a small one's is given (a row's lower-case path, or a search result's name).
    int BigIconOf(TTreeList& list, const TNodeData& node, const std::wstring& path);
    int SmallIconOf(TTreeList& list, const TNodeData& node, const std::wstring& path, const std::wstring& key,
                    const SharedIdList& idList = nullptr);
    // A big icon extracted on this thread now, unless it is known: the start-up warm-up of the
    // favorites' and recent rows, so that they show their icons the first time the menu opens.
    void WarmUpBigIcon(const std::wstring& path);

    // On the window's thread: the worker has built the search corpus (first, or again after a Start
    // Menu refresh).
    std::function<void()> OnCorpusReady;
    // On the window's thread: while the worker builds the corpus, one more source can be searched.
    std::function<void()> OnCorpusGrew;
    // On the window's thread: a request's icons were stored, and the row that asked was repainted
    // (it was found on show) or not.
    std::function<void(const std::wstring& key, bool repainted)> OnHandedOver;

    [[nodiscard]] std::optional<int> SmallIndexOf(const std::wstring& key) const;
    [[nodiscard]] std::optional<int> BigIndexOf(const std::wstring& key) const;

    // Queues the extraction for a row that missed in the tables, starting the worker with the first
    // request, and stores the placeholders under the key at once, so that the key is asked for once.
    // With the tables full, the row gets the generic icon and nothing is queued.
    void QueueIconRequest(const std::wstring& path, const std::wstring& key, int& smallIndex, int& bigIndex,
                          TTreeList& tree, std::uint64_t node, SharedIdList idList = nullptr);

    // Extracts and stores on the calling thread, which must be the window's: the start-up warm-up of
    // the favorites' and recent rows, so that they show their icons the first time the menu opens.
    void ExtractIconToCache(const std::wstring& path, const SharedIdList& idList, const std::wstring& key);

    // The worker's half of an extraction; any thread with COM initialised.
    [[nodiscard]] TExtractedIcons ExtractIcons(const std::wstring& path, const SharedIdList& idList,
                                               const std::wstring& key) const;
    // The window's half: appends the icons and stores their indexes. Nothing is stored once the
    // program is closing. Window's thread only.
    void StoreIcons(TExtractedIcons& icons);

    // Starts the worker unless it runs: it builds the search corpus, then serves the queue.
    void StartWorker();
    // The worker is never started: rows keep their placeholders, and search has no corpus.
    void DisableWorker() noexcept { workerDisabled_ = true; }
    // Has the worker walk the Start Menu again for the search corpus, before its next request.
    void RefreshSearchCorpus();
    // Stops the worker after the request in hand and waits for it, delivering its hand-over meanwhile
    // (which does nothing once Closing is set), at most the time given. False when the worker is
    // still running then (stuck in a call): this object must then outlive it, to the process's end.
    // The program sets Closing first.
    bool StopWorker(DWORD limitMs = INFINITE);

    // How many extractions the cache has made (not counting ".url" files served from the first).
    [[nodiscard]] unsigned Extractions() const noexcept { return extractions_; }

private:
    static DWORD WINAPI WorkerMain(void* self) noexcept;
    // On the window's thread: the icons are stored, the lists that draw from grown images paint
    // again, and the row that asked is repainted at once.
    void TakeHandOver(const TExtractIcon& request, TExtractedIcons& icons);
    // Any thread: OnCorpusReady runs on the window's thread.
    void TellCorpusReady();
    void RunWorker();
    // The next request, or none when the worker is to stop; waits while there is nothing to do.
    std::optional<TExtractIcon> NextRequest(bool& refreshCorpus);
    [[nodiscard]] bool Stopping() const noexcept;
    // The tables hold MaxKeys keys and key is not one of them.
    [[nodiscard]] bool FullWithout(const std::wstring& key) const;

    size_t maxKeys_ = MaxKeys;
    std::vector<TTreeList*> smallUsers_;
    std::vector<TTreeList*> bigUsers_;
    TWindowThread windowThread_;
    TSearchCorpus* corpus_ = nullptr;
    UniqueImageList ilSmallIcons;
    UniqueImageList ilBigIcons;
    std::unordered_map<std::wstring, int> SmallIconIndexes;
    std::unordered_map<std::wstring, int> BigIconIndexes;
    std::atomic<int> UrlSmallIndex{-1};
    std::atomic<int> UrlBigIndex{-1};
    mutable std::atomic<unsigned> extractions_{0};

    mutable std::mutex queueLock_;
    std::condition_variable queueChanged_;
    std::deque<TExtractIcon> queue_;
    bool corpusRefreshWanted_ = false;
    bool stop_ = false;
    bool workerDisabled_ = false;
    UniqueHandle worker_;
};

} // namespace halvex
