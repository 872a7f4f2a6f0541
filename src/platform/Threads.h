#pragma once

// The few things every worker thread of the program and the window's thread share: names for the
// threads, waits that keep sent messages flowing, and deadlines for the waits at the program's end.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace halvex {

// Names the calling thread for a debugger, and for anyone listing the program's threads. The call
// exists from Windows 10 on; elsewhere the thread stays unnamed.
void NameThisThread(const wchar_t* name) noexcept;

// Waits for an object, delivering meanwhile the calls other threads send to this thread. A worker
// handing something over to the window's thread waits for that thread; if the window's thread only
// waited for the worker, both would wait forever. True when the object was signalled in time.
bool WaitServingSentMessages(HANDLE object, DWORD milliseconds) noexcept;

// A point in time a few waits share: each takes what is left, so that all of them together end by it.
// INFINITE is no point in time: what is left of it stays INFINITE.
class TDeadline {
public:
    explicit TDeadline(DWORD milliseconds) noexcept
        : infinite_(milliseconds == INFINITE), end_(::GetTickCount64() + milliseconds)
    {
    }
    // What is left, 0 once the point has passed.
    [[nodiscard]] DWORD Left() const noexcept
    {
        if (infinite_)
            return INFINITE;
        const ULONGLONG now = ::GetTickCount64();
        return now >= end_ ? 0 : static_cast<DWORD>(end_ - now);
    }

private:
    bool infinite_;
    ULONGLONG end_;
};

} // namespace halvex
