/*
 * Names the calling thread when SetThreadDescription can be found at run time. It also waits on an
 * object while dispatching messages sent to the thread, until the object is signalled or the
 * shared deadline passes.
 */
#include "platform/Threads.h"

#include "platform/SystemLibrary.h"

namespace halvex {

void NameThisThread(const wchar_t* name) noexcept
{
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    // The lookup runs once; when it fails, set stays null for good.
    static const auto set = GetSystemProc<SetDescription>(L"kernel32.dll", "SetThreadDescription");
    if (set)
        set(::GetCurrentThread(), name);
}

bool WaitServingSentMessages(HANDLE object, DWORD milliseconds) noexcept
{
    const TDeadline deadline(milliseconds);
    for (;;) {
        MSG message;
        ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        const DWORD remaining = deadline.Left();
        const DWORD result =
            ::MsgWaitForMultipleObjectsEx(1, &object, remaining, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
        if (result == WAIT_OBJECT_0)
            return true;
        // Only WAIT_OBJECT_0 + 1, meaning a sent message arrived, loops again; a timeout or
        // failure returns false.
        if (result != WAIT_OBJECT_0 + 1)
            return false;
        // The time ran out while messages were being served, so one last check without waiting
        // still counts an object signalled meanwhile.
        if (remaining == 0)
            return ::WaitForSingleObject(object, 0) == WAIT_OBJECT_0;
    }
}

} // namespace halvex
