#pragma once

// The one way for a worker thread to hand a piece of work to the window's thread: the work runs there,
// between the messages that thread serves, so that it may touch the windows, the image lists and
// everything else that belongs to that thread. The scan of the Start Menu, the icon worker, the
// search corpus's build and the folder watchers all hand their results over through one of these.
//
// A TWindowThread is made on the window's thread; a message-only window of its own, on that thread,
// receives the hand-overs. Post queues work and returns at once; Run waits until the work has run.
// The window's thread runs posted work between its messages, and sent work also inside any wait that
// serves sent messages (WaitServingSentMessages), so that a worker being waited for while it hands
// something over cannot leave both threads waiting for each other.
//
// Any process can send a window any message: the window runs only work that was handed to it (a
// sent message names its work by a number looked up here, never by a pointer), so that a forged
// message runs nothing, or at most posted work a little early.

#include "platform/Window.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace halvex {

class TWindowThread final : private Window {
public:
    // On the window's thread.
    TWindowThread() = default;
    TWindowThread(const TWindowThread&) = delete;
    TWindowThread& operator=(const TWindowThread&) = delete;
    // Work posted and not yet run is dropped.
    ~TWindowThread() override;

    // Makes the message-only window on the calling thread, which becomes the window's thread; false
    // when Windows refused. Handing work over before this (or after a refusal) fails.
    [[nodiscard]] bool Open() noexcept;
    [[nodiscard]] bool IsOpen() const noexcept { return handle() != nullptr; }

    // Any thread: runs work on the window's thread after what waits there now. False (and the work
    // dropped) when it cannot be handed over.
    bool Post(std::function<void()> work);
    // Any thread: runs work on the window's thread and waits until it has run; on the window's thread
    // itself it runs at once. False when it could not be handed over (nothing ran).
    bool Run(const std::function<void()>& work);

    // How many hand-overs have run (for tests).
    [[nodiscard]] unsigned Ran() const noexcept { return ran_; }

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void RunPosted();

    DWORD thread_ = 0;
    std::mutex lock_;
    std::deque<std::function<void()>> posted_;
    bool wakePosted_ = false;  // a message to run posted_ is on its way
    std::unordered_map<std::uint64_t, const std::function<void()>*> sent_;
    std::uint64_t lastNumber_ = 0;
    unsigned ran_ = 0;  // the window's thread only
};

} // namespace halvex
