// Linked into every test program: before anything else runs, it waits until the bench's keeper has
// its window. Wine starts its desktop process from the first program that needs the desktop, and that
// process keeps the program's standard error whatever the Windows handles say. Were the first one a
// test under CTest, the desktop process would hold CTest's output pipe until the bench ends, and
// CTest would wait for it until its timeout although the test had ended. The keeper, started with
// its output on /dev/null, brings the desktop up first.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

bool WaitForKeeper() noexcept
{
    // Only where CTest runs the tests, which names the keeper in the environment; a bench started
    // without one costs each test program this wait once.
    if (::GetEnvironmentVariableW(L"HALVEX_KEEPER", nullptr, 0) == 0)
        return false;
    const ULONGLONG end = ::GetTickCount64() + 20000;
    for (ULONGLONG now = ::GetTickCount64(); now < end; now = ::GetTickCount64()) {
        if (HANDLE ready = ::OpenEventW(SYNCHRONIZE, FALSE, L"HalvexBenchKeeperReady")) {
            const bool set = ::WaitForSingleObject(ready, static_cast<DWORD>(end - now)) == WAIT_OBJECT_0;
            ::CloseHandle(ready);
            return set;
        }
        ::Sleep(20);
    }
    return false;
}

[[maybe_unused]] const bool keeperReady = WaitForKeeper();

} // namespace
