/* Which thread of a 32-bit Wine process may raise an exception under qemu-i386?
 *
 *   ThreadsUnderEmulation.exe newest   two threads besides the main one; the newer one raises
 *   ThreadsUnderEmulation.exe older    two threads besides the main one; the older one raises
 *   ThreadsUnderEmulation.exe ended    one thread made and ended; then the main thread raises
 *   ThreadsUnderEmulation.exe drive    one thread made and ended; then the main thread asks what a
 *                                      drive stands for (QueryDosDeviceW) and its type (GetDriveTypeW),
 *                                      five times each
 *
 * The exception is the one OutputDebugStringW raises to report its text. The program prints each
 * step and "survived" at the end; a thread whose exception is not handled never prints its line.
 * docs/wine-notes.md has the results and what they mean; tools/winbench --wow64 runs it:
 *
 *   tools/winbench --wow64 -- /usr/lib/wine/wine64 build/i686/tools/emulation/ThreadsUnderEmulation.exe older
 */
#include <windows.h>
#include <stdio.h>
#include <string.h>

static HANDLE go[2], done[2], quit;

static unsigned short FsSelector(void)
{
    unsigned short fs;
    __asm__("mov %%fs,%0" : "=r"(fs));
    return fs;
}

static DWORD WINAPI Worker(void* parameter)
{
    const int index = (int)(INT_PTR)parameter;
    const HANDLE events[2] = {go[index], quit};
    if (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0) {
        OutputDebugStringW(L"from a worker\n");
        printf("worker %d: its exception was handled\n", index);
        SetEvent(done[index]);
        WaitForSingleObject(quit, INFINITE);
    }
    return 0;
}

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "older";
    setvbuf(stdout, NULL, _IONBF, 0);
    printf("mode %s; %%fs selector 0x%04x (%s table)\n", mode, FsSelector(), FsSelector() & 4 ? "local" : "global");
    quit = CreateEventW(NULL, TRUE, FALSE, NULL);
    for (int i = 0; i < 2; ++i) {
        go[i] = CreateEventW(NULL, FALSE, FALSE, NULL);
        done[i] = CreateEventW(NULL, FALSE, FALSE, NULL);
    }
    HANDLE first = CreateThread(NULL, 0, Worker, (void*)0, 0, NULL);
    if (strcmp(mode, "drive") == 0) {
        SetEvent(quit);
        WaitForSingleObject(first, INFINITE);
        for (int i = 0; i < 5; ++i) {
            wchar_t target[512];
            const DWORD length = QueryDosDeviceW(L"C:", target, 512);
            printf("worker 0 ended; QueryDosDeviceW: %ls\n", length ? target : L"(failed)");
        }
        for (int i = 0; i < 5; ++i)
            printf("worker 0 ended; GetDriveTypeW: %u\n", GetDriveTypeW(L"C:\\"));
    } else if (strcmp(mode, "ended") == 0) {
        SetEvent(quit);
        WaitForSingleObject(first, INFINITE);
        printf("worker 0 ended; the main thread raises\n");
        OutputDebugStringW(L"from the main thread\n");
        printf("main thread: its exception was handled\n");
    } else {
        Sleep(500);  /* not needed for the result; keeps the two starts apart in a trace */
        HANDLE second = CreateThread(NULL, 0, Worker, (void*)1, 0, NULL);
        Sleep(500);
        const int raiser = strcmp(mode, "newest") == 0 ? 1 : 0;
        printf("worker %d raises\n", raiser);
        SetEvent(go[raiser]);
        if (WaitForSingleObject(done[raiser], 60000) != WAIT_OBJECT_0) {
            printf("worker %d did not come back within 60 s\n", raiser);
            return 1;
        }
        SetEvent(quit);
        WaitForSingleObject(second, 10000);
    }
    SetEvent(quit);
    WaitForSingleObject(first, 10000);
    printf("survived\n");
    return 0;
}
