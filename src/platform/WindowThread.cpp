/*
 * Hands work from any thread to the thread that called Open, through a message-only window. Post
 * queues the work in posted_ and sends one wake message until RunPosted drains the queue. Run
 * stores a pointer to the caller's work in sent_ under a fresh number and sends only that number,
 * which the handler looks up. lock_ guards posted_, wakePosted_, sent_ and lastNumber_, and no
 * work runs while it is held.
 */
#include "platform/WindowThread.h"

#include "platform/Logger.h"
#include "platform/Messages.h"

#include <utility>

namespace halvex {

namespace {

constexpr wchar_t WindowThreadClass[] = L"THalvexWindowThread";

} // namespace

TWindowThread::~TWindowThread()
{
    // Locked because another thread may still be posting while the object goes.
    std::lock_guard lock(lock_);
    posted_.clear();
}

bool TWindowThread::Open() noexcept
{
    if (IsOpen())
        return true;
    // The calling thread becomes the one Run compares against; it stays recorded even when Create
    // fails.
    thread_ = ::GetCurrentThreadId();
    if (!RegisterClassOnce(WindowThreadClass, nullptr, nullptr) ||
        !Create(0, WindowThreadClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE)) {
        Log(L"WindowThread: no window; work cannot be handed to the window's thread");
        return false;
    }
    return true;
}

bool TWindowThread::Post(std::function<void()> work)
{
    HWND window = handle();
    if (!window)
        return false;
    bool wake = false;
    {
        std::lock_guard lock(lock_);
        posted_.push_back(std::move(work));
        // Only the first Post after a drain sends a message: three Posts in a row send one
        // message, and RunPosted runs all three.
        wake = !std::exchange(wakePosted_, true);
    }
    if (wake && !::PostMessageW(window, WM_RUN_POSTED_WORK, 0, 0)) {
        // The window is gone (the program is ending): the work is dropped.
        std::lock_guard lock(lock_);
        // Everything queued is dropped, including work other threads added in the meantime.
        posted_.clear();
        wakePosted_ = false;
        return false;
    }
    return true;
}

bool TWindowThread::Run(const std::function<void()>& work)
{
    HWND window = handle();
    if (!window)
        return false;
    // On the window's thread the work runs directly, with no number and no message.
    if (::GetCurrentThreadId() == thread_) {
        work();
        return true;
    }
    std::uint64_t number = 0;
    {
        std::lock_guard lock(lock_);
        // Numbers start at 1 and do not repeat while the object lives, so a stale or forged number
        // finds nothing.
        number = ++lastNumber_;
        sent_.emplace(number, &work);
    }
    // The window's thread answers once the work has run: until then the work stays registered here.
    const bool delivered = ::SendMessageW(window, WM_RUN_SENT_WORK, 0, static_cast<LPARAM>(number)) == TRUE;
    std::lock_guard lock(lock_);
    // Erased whether or not the work was delivered, so no pointer to the caller's work, which ends
    // when Run returns, stays in sent_.
    sent_.erase(number);
    return delivered;
}

LRESULT TWindowThread::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_RUN_POSTED_WORK:
        RunPosted();
        return 0;
    case WM_RUN_SENT_WORK: {
        const auto number = static_cast<std::uint64_t>(lParam);
        const std::function<void()>* work = nullptr;
        {
            std::lock_guard lock(lock_);
            // The lock is released before the work runs, so the work may itself call Post without
            // blocking on lock_.
            if (const auto found = sent_.find(number); found != sent_.end())
                work = found->second;
        }
        if (!work)
            return FALSE;  // no work of that number is waiting: a forged message
        try {
            (*work)();
        } catch (...) {
            Log(L"WindowThread: a piece of work handed over failed");
        }
        // Counted even when the work threw.
        ++ran_;
        return TRUE;
    }
    default:
        return DefaultHandling(message, wParam, lParam);
    }
}

void TWindowThread::RunPosted()
{
    std::deque<std::function<void()>> work;
    {
        std::lock_guard lock(lock_);
        // The whole queue is taken under the lock and run outside it; work posted during the run
        // lands in the fresh posted_, and since wakePosted_ is false again, it sends a new
        // message.
        work.swap(posted_);
        wakePosted_ = false;
    }
    for (auto& piece : work) {
        try {
            piece();
        } catch (...) {
            Log(L"WindowThread: a piece of work handed over failed");
        }
        ++ran_;
    }
}

} // namespace halvex
