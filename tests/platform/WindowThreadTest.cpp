// Work handed from worker threads to the window's thread: where it runs, in which order, that a wait
// of the window's thread for the worker keeps serving it, and that a forged message runs nothing.

#include "platform/Messages.h"
#include "platform/Threads.h"
#include "platform/WindowThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace halvex;

namespace {

// Serves this thread's messages until the condition holds (or a minute has passed).
bool ServeUntil(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

HWND HandOverWindowOf(DWORD thread)
{
    HWND found = nullptr;
    for (HWND window = ::FindWindowExW(HWND_MESSAGE, nullptr, L"THalvexWindowThread", nullptr); window;
         window = ::FindWindowExW(HWND_MESSAGE, window, L"THalvexWindowThread", nullptr))
        if (::GetWindowThreadProcessId(window, nullptr) == thread)
            found = window;
    return found;
}

// A worker that hands one piece of work over and waits for it.
struct HandingWorker {
    TWindowThread* windowThread;
    DWORD ranOn = 0;
    bool returned = false;

    static DWORD WINAPI Main(void* self) noexcept
    {
        auto& state = *static_cast<HandingWorker*>(self);
        state.returned = state.windowThread->Run([&state] { state.ranOn = ::GetCurrentThreadId(); });
        return 0;
    }
};

} // namespace

TEST(WindowThread, PostedWorkRunsOnTheWindowsThreadInTheOrderHandedOver)
{
    TWindowThread windowThread;
    ASSERT_TRUE(windowThread.Open());
    const DWORD self = ::GetCurrentThreadId();
    std::vector<int> order;
    std::vector<DWORD> threads;
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(windowThread.Post([&, i] {
                order.push_back(i);
                threads.push_back(::GetCurrentThreadId());
            }));
    });
    worker.join();
    // Nothing runs before the window's thread serves its messages.
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(ServeUntil([&] { return order.size() == 5; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(threads, std::vector<DWORD>(5, self));
}

TEST(WindowThread, RunWaitsForTheWorkAndIsServedWhileTheWindowsThreadWaitsForTheWorker)
{
    TWindowThread windowThread;
    ASSERT_TRUE(windowThread.Open());
    // The window's thread waits for the worker as the program's end does; the worker's hand-over is
    // served inside that wait, or both would wait for ever.
    HandingWorker state{&windowThread};
    HANDLE worker = ::CreateThread(nullptr, 0, HandingWorker::Main, &state, 0, nullptr);
    ASSERT_NE(worker, nullptr);
    EXPECT_TRUE(WaitServingSentMessages(worker, 60000));
    ::CloseHandle(worker);
    EXPECT_TRUE(state.returned);
    EXPECT_EQ(state.ranOn, ::GetCurrentThreadId());

    // On the window's own thread the work runs at once.
    bool ranHere = false;
    EXPECT_TRUE(windowThread.Run([&] { ranHere = true; }));
    EXPECT_TRUE(ranHere);
}

TEST(WindowThread, AForgedMessageRunsNothing)
{
    TWindowThread windowThread;
    ASSERT_TRUE(windowThread.Open());
    HWND window = HandOverWindowOf(::GetCurrentThreadId());
    ASSERT_NE(window, nullptr);

    // A number that no hand-over waits under, as another program could send it.
    for (LPARAM number : {LPARAM(0), LPARAM(1), LPARAM(2), LPARAM(-1)})
        EXPECT_EQ(::SendMessageW(window, WM_RUN_SENT_WORK, 0, number), FALSE) << number;
    ::PostMessageW(window, WM_RUN_POSTED_WORK, 0, 0);
    {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&msg);
    }
    EXPECT_EQ(windowThread.Ran(), 0u);

    // The same messages do run what was handed over: the counts above can move.
    bool posted = false;
    ASSERT_TRUE(windowThread.Post([&] { posted = true; }));
    ASSERT_TRUE(ServeUntil([&] { return posted; }));
    EXPECT_EQ(windowThread.Ran(), 1u);
}

TEST(WindowThread, NothingIsHandedOverBeforeItOpensOrAfterItsWindowIsGone)
{
    bool ran = false;
    {
        TWindowThread unopened;
        EXPECT_FALSE(unopened.Post([&] { ran = true; }));
        EXPECT_FALSE(unopened.Run([&] { ran = true; }));
    }
    {
        // Work posted and not yet run goes with the object.
        TWindowThread windowThread;
        ASSERT_TRUE(windowThread.Open());
        EXPECT_TRUE(windowThread.Post([&] { ran = true; }));
    }
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageW(&msg);
    EXPECT_FALSE(ran);
}
