#include "E2E.h"

#include "tools/RunRecord.h"

#include "../taskbar/StandInProtocol.h"

#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <wrl/client.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

using Microsoft::WRL::ComPtr;

namespace e2e {

// Turns a Linux build path into the Wine drive-Z: path of the same file, so "/build/bin/t.exe"
// becomes "Z:\build\bin\t.exe". Each byte becomes one wide character on its own, so non-ASCII
// bytes are not decoded as UTF-8.
std::wstring FromBuildPath(const char* linuxPath)
{
    std::wstring path = L"Z:";
    for (const char* p = linuxPath; *p; ++p)
        path += (*p == '/') ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(*p));
    return path;
}

// The three programs the tests run, each at the place the build put it.
std::wstring HalvexExe() { return FromBuildPath(HALVEX_EXE_PATH); }
std::wstring TaskbarStandInExe() { return FromBuildPath(TASKBAR_STANDIN_EXE_PATH); }
std::wstring RecordRunExe() { return FromBuildPath(RECORD_RUN_EXE_PATH); }

// Puts a copy of the run-recording program at path, creating its folder. It first deletes path +
// ".ran", so that runs recorded before this call are not read back by RecordedRuns. An existing
// copy is overwritten, and the result says whether the copy succeeded.
bool PlaceRecordRun(const std::wstring& path)
{
    const std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
    ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    ::DeleteFileW((path + L".ran").c_str());
    return ::CopyFileW(RecordRunExe().c_str(), path.c_str(), FALSE) != FALSE;
}

// The command lines of the runs recorded for a program placed by PlaceRecordRun, in the order
// run_record::Read gives them.
std::vector<std::wstring> RecordedRuns(const std::wstring& path)
{
    std::vector<std::wstring> runs;
    for (auto& run : run_record::Read(path))
        runs.push_back(std::move(run.commandLine));
    return runs;
}

// The factor every scaled wait is stretched by, read once from HALVEX_TIME_SCALE and then kept for
// the life of the process, so a later change to the variable has no effect. A missing, unparsable,
// zero, negative, infinite or NaN value gives 1.0, while "2.5" gives 2.5.
double TimeScale()
{
    static const double scale = [] {
        wchar_t text[32] = {};
        if (!::GetEnvironmentVariableW(L"HALVEX_TIME_SCALE", text, 32))
            return 1.0;
        const double value = std::wcstod(text, nullptr);
        return std::isfinite(value) && value > 0 ? value : 1.0;
    }();
    return scale;
}

// Multiplies by TimeScale and rounds up, so a non-zero duration never scales down to zero: 3 ticks
// at a scale of 1.5 give ceil(4.5) = 5 ticks.
Duration Scaled(Duration duration)
{
    return Duration(static_cast<Duration::rep>(std::ceil(static_cast<double>(duration.count()) * TimeScale())));
}

void PumpMessages()
{
    // What is queued now, within a bounded time: a window that keeps posting (or a stream of input
    // for the test's own hooks) must not keep a wait from ever looking at its condition and deadline.
    const auto end = std::chrono::steady_clock::now() + 200ms;
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
        // The time is checked only after a dispatch, so at least one queued message is handled
        // even when handling it takes longer than the bound. Only this thread's messages are
        // pumped.
        if (std::chrono::steady_clock::now() >= end)
            break;
    }
}

namespace {

// The step noted last and the time by which it should have ended; read by the watchdog's thread.
struct StepRecord {
    std::mutex mutex;
    std::string step = "start";
    std::chrono::steady_clock::time_point due = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // Set once the watchdog has reported the current step, so each step is reported at most once;
    // NoteStep clears it.
    bool reported = false;
};

StepRecord& Steps()
{
    // A function-local static, built on first use from whichever thread comes first; the language
    // makes its initialization thread-safe.
    static StepRecord record;
    return record;
}

std::string CurrentTestName()
{
    // "Suite.Name" of the running test, or "(between tests)" when the watchdog fires outside any
    // test. It is called from the watchdog's thread.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    return test ? std::string(test->test_suite_name()) + "." + test->name() : std::string("(between tests)");
}

// Started with the first step; it lives as long as the process and only ever writes a report.
void StartWatchdog()
{
    static std::once_flag started;
    // call_once means only the first NoteStep starts the thread. The thread is detached, so it
    // never holds up the end of the process.
    std::call_once(started, [] {
        std::thread([] {
            for (;;) {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                StepRecord& record = Steps();
                std::string report;
                {
                    std::lock_guard lock(record.mutex);
                    // Each second the watchdog does nothing while the step is still within its
                    // time or has already been reported. The continue leaves the locked block and
                    // so releases the lock.
                    if (record.reported || std::chrono::steady_clock::now() < record.due)
                        continue;
                    record.reported = true;
                    report = "[watchdog] " + CurrentTestName() + " is stuck: the step \"" + record.step +
                             "\" has run a minute longer than it may\n";
                }
                // Written after the lock is released, so NoteStep on the test thread never waits
                // on this output. It goes to both streams and is flushed at once, so it shows even
                // if the process is ended right after.
                std::fputs(report.c_str(), stdout);
                std::fputs(report.c_str(), stderr);
                std::fflush(stdout);
                std::fflush(stderr);
            }
        }).detach();
    });
}

} // namespace

// Names the step the test is about to take and how long it may take; each call replaces the
// previous step and rearms the report. The due time is now + Scaled(max(mayTake, 10 s)) +
// Scaled(60 s). At scale 1, a 5 s step is therefore reported after 70 s, and a 30 s step after 90
// s.
void NoteStep(std::string step, Duration mayTake)
{
    StartWatchdog();
    StepRecord& record = Steps();
    std::lock_guard lock(record.mutex);
    record.step = std::move(step);
    record.due = std::chrono::steady_clock::now() + Scaled(std::max<Duration>(mayTake, 10s)) + Scaled(60s);
    record.reported = false;
}

namespace {

// Each pass pumps, checks the condition, checks the deadline and then sleeps. So the condition is
// checked at least once even when end has already passed, and once more after the last sleep, and
// the call returns true as soon as it holds.
bool PollUntil(const std::function<bool()>& condition, std::chrono::steady_clock::time_point end,
               Duration interval)
{
    for (;;) {
        // Windows of the test itself keep answering while it waits (activation, cross-process sends).
        PumpMessages();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(interval);
    }
}

} // namespace

bool WaitFor(const std::function<bool()>& condition, Duration deadline, Duration interval,
             std::source_location where)
{
    // The step name carries the caller's file and line through source_location, so a watchdog
    // report points at this wait. The deadline, scaled by TimeScale, also serves as the step's
    // allowance.
    NoteStep(std::string("WaitFor at ") + where.file_name() + ":" + std::to_string(where.line()), deadline);
    return PollUntil(condition, std::chrono::steady_clock::now() + Scaled(deadline), interval);
}

// Unlike WaitFor, the limit is not scaled: it checks that something happens within a fixed time,
// whatever HALVEX_TIME_SCALE says. It polls every 10 ms.
bool HappensWithin(const std::function<bool()>& condition, Duration limit, std::source_location where)
{
    NoteStep(std::string("HappensWithin at ") + where.file_name() + ":" + std::to_string(where.line()), limit);
    return PollUntil(condition, std::chrono::steady_clock::now() + limit, 10ms);
}

// Runs a message loop until a thread timer of its own fires after the given milliseconds. Each
// other message goes to dispatch, or is translated and dispatched when dispatch is empty. The
// timer belongs to no window and is told apart by its id, so other timers pass through, and its
// own WM_TIMER is swallowed. Returns false only when SetTimer fails; a WM_QUIT or a GetMessage
// error also ends the loop early, and true is returned then too.
bool ServeUntilOwnTimer(UINT milliseconds, const std::function<void(MSG&)>& dispatch)
{
    const UINT_PTR own = ::SetTimer(nullptr, 0, milliseconds, nullptr);
    if (own == 0)
        return false;
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == own)
            break;
        if (dispatch) {
            dispatch(msg);
        } else {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    ::KillTimer(nullptr, own);
    return true;
}

// Sleeps for duration while keeping the thread's windows answering: it pumps at least once, even
// for zero, then sleeps in slices of at most 10 ms until duration has passed. The duration is not
// scaled.
void Pause(Duration duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    do {
        PumpMessages();
        std::this_thread::sleep_for(std::min<Duration>(duration, 10ms));
    } while (std::chrono::steady_clock::now() < end);
}

// True when the window's thread handles a WM_NULL within one second, which means the thread has
// come back to its message loop. False when the thread is hung, the send times out or the window
// is gone.
bool Answers(HWND window)
{
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &result) != 0;
}

// True once the window's thread is at rest: the desktop and the window answer, nothing holds the
// mouse capture, and the thread is in no menu, popup-menu, move-size or system-menu loop. The
// window is asked a second time after its state is read, so that the state was seen between two
// round trips to that thread. Returns false at once for a window that is gone, since it has no
// thread, and false when the deadline passes.
bool WaitUntilInputHandled(HWND window, Duration deadline)
{
    const DWORD thread = ::GetWindowThreadProcessId(window, nullptr);
    if (!thread)
        return false;
    return WaitFor(
        [&] {
            GUITHREADINFO info{};
            info.cbSize = sizeof(info);
            constexpr DWORD Loops = GUI_INMENUMODE | GUI_INMOVESIZE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE;
            return Answers(::GetDesktopWindow()) && Answers(window) && ::GetGUIThreadInfo(thread, &info) &&
                   !info.hwndCapture && !(info.flags & Loops) && Answers(window);
        },
        deadline);
}

// ---- Processes ----------------------------------------------------------------------------------

std::wstring QuoteArgument(const std::wstring& argument)
{
    // Quotes an argument by the rules that CommandLineToArgvW and the C runtime use to split a
    // command line. An argument without space, tab, newline, vertical tab or quote goes as it is,
    // and an empty one becomes "".
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    for (auto it = argument.begin();; ++it) {
        size_t backslashes = 0;
        while (it != argument.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        if (it == argument.end()) {
            quoted.append(backslashes * 2, L'\\');
            break;
        }
        if (*it == L'"') {
            quoted.append(backslashes * 2 + 1, L'\\');
            quoted += L'"';
        } else {
            quoted.append(backslashes, L'\\');
            quoted += *it;
        }
    }
    quoted += L'"';
    return quoted;
}

// A move takes the handles and the id and leaves the source empty, so only one Process ever closes
// them.
Process::Process(Process&& other) noexcept
    : process_(std::exchange(other.process_, nullptr)),
      suspendedThread_(std::exchange(other.suspendedThread_, nullptr)),
      id_(std::exchange(other.id_, 0))
{
}

Process& Process::operator=(Process&& other) noexcept
{
    if (this != &other) {
        // The program this object held is ended first, as it would be on destruction.
        Kill();
        process_ = std::exchange(other.process_, nullptr);
        suspendedThread_ = std::exchange(other.suspendedThread_, nullptr);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

// Destroying a Process ends a program that is still running; Stop gives the program a gentler end.
Process::~Process() { Kill(); }

namespace {

// The limited token linked to this process's elevated one, as a primary token; null when this
// process is not elevated or has none. Made once.
HANDLE LimitedToken()
{
    static const HANDLE token = []() -> HANDLE {
        HANDLE own = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &own))
            return nullptr;
        TOKEN_ELEVATION_TYPE type{};
        TOKEN_LINKED_TOKEN linked{};
        DWORD size = 0;
        // The linked token is asked for only when the elevation type is Full, that is, when this
        // process runs elevated. A default or limited token gives null.
        const bool full = ::GetTokenInformation(own, TokenElevationType, &type, sizeof(type), &size) &&
                          type == TokenElevationTypeFull &&
                          ::GetTokenInformation(own, TokenLinkedToken, &linked, sizeof(linked), &size);
        ::CloseHandle(own);
        if (!full)
            return nullptr;
        HANDLE primary = nullptr;
        // The linked token is an impersonation token, but CreateProcessAsUserW needs a primary
        // one, so it is duplicated as such and the linked handle is closed. The duplicate is kept
        // for the life of the process.
        if (!::DuplicateTokenEx(linked.LinkedToken, MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary,
                                &primary))
            primary = nullptr;
        ::CloseHandle(linked.LinkedToken);
        return primary;
    }();
    return token;
}

// True while HALVEX_LOG is set, as ProgramLog keeps it for its lifetime.
bool ProgramLogLives() { return ::GetEnvironmentVariableW(L"HALVEX_LOG", nullptr, 0) > 0; }

} // namespace

Process Process::Start(const std::wstring& program, const std::vector<std::wstring>& arguments, Mode mode)
{
    // Builds the command line from the quoted program and arguments and starts the program with
    // its standard handles on NUL. Returns a Process that owns the process handle, or throws
    // runtime_error with the last error when every attempt fails. In Mode::Suspended the main
    // thread stays suspended until Resume or Close.
    std::wstring commandLine = QuoteArgument(program);
    for (const auto& argument : arguments)
        commandLine += L" " + QuoteArgument(argument);
    NoteStep("start " + Narrow(program));
    // The program and whatever it starts in turn (a folder window, a browser) write to NUL: under Wine
    // they would otherwise share the test's own output pipe, and one that lives on would keep the test
    // runner waiting for the end of that pipe.
    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
    HANDLE nul = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                               OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    if (nul != INVALID_HANDLE_VALUE) {
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = si.hStdOutput = si.hStdError = nul;
    }
    PROCESS_INFORMATION pi{};
    BOOL started = FALSE;
    DWORD error = ERROR_SUCCESS;
    // Wine on a loaded machine now and then fails to get a new process going and reports an internal
    // error (the child died in its start-up, before any of its code ran). A few more tries, not more:
    // any other failure, or one that persists, is the test's to report. The menu itself gets one retry:
    // a program of ours that fails to start twice in a row is a failure, whatever Wine says.
    const int attempts = program == HalvexExe() ? 2 : 3;
    // When HALVEX_LOG is set and the mode is not Elevated, an elevated test process starts the
    // program with its limited linked token. Without such a token, CreateProcessW is used as
    // usual.
    const HANDLE limited = mode != Mode::Elevated && ProgramLogLives() ? LimitedToken() : nullptr;
    const DWORD flags = mode == Mode::Suspended ? CREATE_SUSPENDED : 0;
    int attempt = 1;
    for (;; ++attempt) {
        // Handles are inherited only when NUL could be opened. Otherwise the STARTUPINFO flags
        // stay unset and the child gets its default handles.
        started = limited ? ::CreateProcessAsUserW(limited, program.c_str(), commandLine.data(), nullptr, nullptr,
                                                   nul != INVALID_HANDLE_VALUE, flags, nullptr, nullptr, &si, &pi)
                          : ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr,
                                             nul != INVALID_HANDLE_VALUE, flags, nullptr, nullptr, &si, &pi);
        // Read right after the call, but consulted only when it failed, since the success check
        // comes first.
        error = ::GetLastError();
        if (started || error != ERROR_INTERNAL_ERROR || attempt == attempts)
            break;
        std::fprintf(stderr, "note: starting %ls failed with an internal error (attempt %d of %d), trying again\n",
                     program.c_str(), attempt, attempts);
        ::Sleep(static_cast<DWORD>(Scaled(std::chrono::milliseconds(500)).count()));
    }
    if (attempt > 1)
        std::fprintf(stderr, "note: %ls %s after %d attempts\n", program.c_str(), started ? "started" : "failed",
                     attempt);
    if (nul != INVALID_HANDLE_VALUE)
        ::CloseHandle(nul);
    if (!started)
        throw std::runtime_error("CreateProcessW failed: " + std::to_string(error));
    Process process;
    process.process_ = pi.hProcess;
    process.id_ = pi.dwProcessId;
    // Only a suspended start keeps the thread handle, because Resume needs it; otherwise the
    // handle is closed at once.
    if (mode == Mode::Suspended)
        process.suspendedThread_ = pi.hThread;
    else
        ::CloseHandle(pi.hThread);
    return process;
}

void Process::Resume()
{
    // Does nothing for a program not started suspended or already resumed. Closing and clearing
    // the handle makes a second call a no-op.
    if (!suspendedThread_)
        return;
    ::ResumeThread(suspendedThread_);
    ::CloseHandle(suspendedThread_);
    suspendedThread_ = nullptr;
}

bool Process::running() const
{
    // False for an empty Process as well as for one whose program has ended.
    return process_ && ::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

std::optional<DWORD> Process::WaitForExit(Duration deadline)
{
    // Waits, scaled and polling every 10 ms while pumping messages, for the program to end, and
    // returns its exit code. Returns nullopt for an empty Process, or when the program still runs
    // at the deadline, in which case it is left running.
    if (!process_)
        return std::nullopt;
    // Served messages keep the test's own windows answering the program while it ends.
    if (!WaitFor([&] { return ::WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; }, deadline, 10ms))
        return std::nullopt;
    DWORD code = 0;
    ::GetExitCodeProcess(process_, &code);
    return code;
}

std::optional<DWORD> Process::Close(Duration deadline)
{
    if (!process_)
        return std::nullopt;
    // Asks the program to end as a user would. A suspended program is resumed first so that it can
    // answer, then WM_CLOSE is posted to each of its top-level windows, hidden ones included.
    // Returns the exit code, or nullopt if the program did not end in time; it is never terminated
    // here.
    Resume();
    for (HWND window : FindWindows({id_, L"", false}))
        ::PostMessageW(window, WM_CLOSE, 0, 0);
    return WaitForExit(deadline);
}

void Process::Stop(Duration grace)
{
    // A running program gets grace to close and is terminated only if it has not ended by then. An
    // exit code of 0 counts as ended, since Close then returns an engaged optional. Either way,
    // Kill releases the handles.
    if (running() && !Close(grace))
        ::TerminateProcess(process_, 1);
    Kill();
}

void Process::Kill()
{
    // Ends the program unconditionally and releases the handles, leaving an empty Process; a
    // second call does nothing. A kept suspended thread handle is only closed, not resumed, and
    // the end of the process is awaited for at most 5 s before its handle goes.
    if (suspendedThread_) {
        ::CloseHandle(suspendedThread_);
        suspendedThread_ = nullptr;
    }
    if (!process_)
        return;
    NoteStep("end process " + std::to_string(id_), 5s);
    if (::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(process_, 1);
        ::WaitForSingleObject(process_, 5000);
    }
    ::CloseHandle(process_);
    process_ = nullptr;
}

bool SuspendAndWait(HANDLE thread)
{
    // Returns only once the thread has truly stopped, since SuspendThread returns at once while
    // the thread may run on for a moment. The handle needs the rights to suspend the thread and to
    // read its context, and the result is false when either call fails.
    if (::SuspendThread(thread) == static_cast<DWORD>(-1))
        return false;
    // Reading the thread's registers waits until it has stopped.
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL;
    return ::GetThreadContext(thread, &context) != FALSE;
}

bool ForEachThread(DWORD processId, const std::function<void(HANDLE thread, DWORD id)>& visit)
{
    // Calls visit for each thread of processId that can be opened for limited query, and skips the
    // others silently. The handle is closed as soon as visit returns, so visit must not keep it.
    // Returns false only when no snapshot could be taken.
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != processId)
            continue;
        HANDLE thread = ::OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID);
        if (!thread)
            continue;
        visit(thread, entry.th32ThreadID);
        ::CloseHandle(thread);
    }
    ::CloseHandle(snapshot);
    return true;
}

std::optional<std::vector<DWORD>> ThreadsNamed(DWORD processId, const std::wstring& name)
{
    using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    // GetThreadDescription is looked up at run time, and only once. Returning nullopt where
    // kernel32 lacks it, or when the threads cannot be listed, tells "cannot say" apart from an
    // empty list, which means no thread has that exact description.
    static const auto get = reinterpret_cast<GetDescription>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    if (!get)
        return std::nullopt;
    std::vector<DWORD> ids;
    const bool listed = ForEachThread(processId, [&](HANDLE thread, DWORD id) {
        PWSTR description = nullptr;
        if (SUCCEEDED(get(thread, &description)) && description && name == description)
            ids.push_back(id);
        ::LocalFree(description);
    });
    if (!listed)
        return std::nullopt;
    return ids;
}

bool WaitUntilThreadIdles(DWORD threadId, Duration deadline)
{
    HANDLE thread = ::OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, threadId);
    if (!thread)
        return false;
    // The kernel plus user time of the thread so far, in 100-nanosecond units, as one 64-bit
    // count.
    const auto used = [&] {
        FILETIME created, ended, kernel{}, user{};
        ::GetThreadTimes(thread, &created, &ended, &kernel, &user);
        return (static_cast<ULONGLONG>(kernel.dwHighDateTime) << 32 | kernel.dwLowDateTime) +
               (static_cast<ULONGLONG>(user.dwHighDateTime) << 32 | user.dwLowDateTime);
    };
    // Idle: no time used over three looks in a row, 200 ms apart.
    ULONGLONG last = used();
    int still = 0;
    const bool idle = WaitFor(
        [&] {
            const ULONGLONG now = used();
            // The first reading is taken before the wait and the first look comes right away, so
            // three still looks take about 400 ms. Any change resets the run: from a first reading
            // of 5, looks of 5, 7, 7, 7, 7 give runs of 1, 0, 1, 2, 3.
            still = now == last ? still + 1 : 0;
            last = now;
            return still >= 3;
        },
        deadline, 200ms);
    ::CloseHandle(thread);
    return idle;
}

std::vector<DWORD> ProcessesNamed(const std::wstring& exeName)
{
    // Ids of processes whose executable name matches exeName, compared ordinally and
    // case-insensitively on the part after the last slash or backslash, so "TOOL.EXE" finds
    // tool.exe. The list is empty when the snapshot fails.
    std::vector<DWORD> ids;
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return ids;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        const std::wstring path = entry.szExeFile;
        const std::wstring name = path.substr(path.find_last_of(L"\\/") + 1);
        if (::CompareStringOrdinal(name.c_str(), -1, exeName.c_str(), -1, TRUE) == CSTR_EQUAL)
            ids.push_back(entry.th32ProcessID);
    }
    ::CloseHandle(snapshot);
    return ids;
}

// ---- Windows ------------------------------------------------------------------------------------

std::wstring ClassNameOf(HWND window)
{
    // Empty for a window that is gone; longer names are cut at 255 characters.
    wchar_t name[256] = {};
    ::GetClassNameW(window, name, 256);
    return name;
}

HWND FocusOf(HWND window)
{
    // The focus window of the thread that owns window. It can be another of that thread's windows,
    // or null when the thread holds no focus or the window is gone.
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info))
        return nullptr;
    return info.hwndFocus;
}

std::wstring TextOf(HWND window)
{
    // Works across processes, because the system copies the text of WM_GETTEXT back. At most 1023
    // characters are read, and the result is empty for a hung window or after 2 s.
    wchar_t text[1024] = {};
    ::SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000,
                          nullptr);
    return text;
}

HWND CaptureOf(HWND window)
{
    // The window that holds the mouse capture on window's thread, or null when none does or the
    // thread cannot be found.
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    const DWORD thread = ::GetWindowThreadProcessId(window, nullptr);
    return thread && ::GetGUIThreadInfo(thread, &info) ? info.hwndCapture : nullptr;
}

RECT RectOf(HWND window)
{
    RECT r{};
    ::GetWindowRect(window, &r);
    return r;
}

// Counts as shown when the window and its parents are visible and it is not minimized.
bool IsShown(HWND window) { return ::IsWindowVisible(window) && !::IsIconic(window); }

namespace {

struct WindowSearch {
    // The query and the results, handed to CollectWindow through the LPARAM of EnumWindows.
    const WindowQuery* query;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    // Empty query fields match everything: a process id of 0 and an empty class name filter
    // nothing. Each test rejects the window by returning TRUE, so the enumeration always runs to
    // the end.
    if (search->query->processId && pid != search->query->processId)
        return TRUE;
    if (!search->query->className.empty() && ClassNameOf(window) != search->query->className)
        return TRUE;
    if (search->query->visibleOnly && !::IsWindowVisible(window))
        return TRUE;
    search->found.push_back(window);
    return TRUE;
}

} // namespace

std::vector<HWND> FindWindows(const WindowQuery& query)
{
    // Only top-level windows are listed; their children are not visited.
    WindowSearch search{&query, {}};
    ::EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND StartResident(Process& process, const std::vector<std::wstring>& arguments, MenuWindowIs wait,
                   Duration deadline)
{
    // Starts the menu program into process; the move assignment first ends whatever process held.
    // It then waits for the menu's window class, which must also be visible when wait says Shown.
    // Returns null when no such window appears in time, and the program then keeps running.
    process = Process::Start(HalvexExe(), arguments);
    return WaitForWindow({process.id(), L"THalvexForm", wait == MenuWindowIs::Shown}, deadline);
}

HWND WaitForWindow(const WindowQuery& query, Duration deadline)
{
    // Returns the first matching window, polled with the scaled deadline, or null if none appears
    // by then.
    HWND found = nullptr;
    WaitFor(
        [&] {
            auto windows = FindWindows(query);
            found = windows.empty() ? nullptr : windows.front();
            return found != nullptr;
        },
        deadline);
    return found;
}

namespace {

// The watches alive on the test thread, for the hook procedure to find its own.
std::vector<std::pair<HWINEVENTHOOK, std::vector<HWND>*>> showWatches;

} // namespace

ShowWatch::ShowWatch(DWORD processId)
{
    // Asks for out-of-context EVENT_OBJECT_SHOW events of one process only. They are delivered
    // through this thread's message queue, so they arrive only while the thread pumps messages;
    // Shown pumps before it reads.
    hook_ = ::SetWinEventHook(EVENT_OBJECT_SHOW, EVENT_OBJECT_SHOW, nullptr, &ShowWatch::OnEvent, processId, 0,
                              WINEVENT_OUTOFCONTEXT);
    if (!hook_)
        throw std::runtime_error("SetWinEventHook failed");
    // OnEvent is a static callback, so it finds this watch's list through the hook handle it is
    // called with.
    showWatches.emplace_back(hook_, &shown_);
}

ShowWatch::~ShowWatch()
{
    ::UnhookWinEvent(hook_);
    // Removing the entry keeps OnEvent from writing into the list of a watch that no longer
    // exists.
    std::erase_if(showWatches, [&](const auto& watch) { return watch.first == hook_; });
}

std::vector<HWND> ShowWatch::Shown()
{
    // A copy of the windows recorded so far, each recorded once and in the order they first
    // showed.
    PumpMessages();
    return shown_;
}

void CALLBACK ShowWatch::OnEvent(HWINEVENTHOOK hook, DWORD, HWND window, LONG object, LONG, DWORD, DWORD) noexcept
{
    // Only events about a window itself count, not those about objects inside it.
    if (object != OBJID_WINDOW || !window)
        return;
    // Controls that show inside their (perhaps hidden) parent do not count; a window that is gone
    // already had shown for a moment only, and does.
    if (::IsWindow(window) && ::GetAncestor(window, GA_PARENT) != ::GetDesktopWindow())
        return;
    try {
        for (auto& [watchHook, shown] : showWatches)
            if (watchHook == hook && std::find(shown->begin(), shown->end(), window) == shown->end())
                shown->push_back(window);
    } catch (...) {
        // Out of memory: the window goes unrecorded, and the test that needs it fails.
    }
}

TestWindow::TestWindow(int x, int y, int width, int height)
{
    // Every TestWindow registers the same class. Registrations after the first fail and are
    // ignored, and the class from the first one stays in use. The window stays hidden until
    // Activate.
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = L"HalvexTestWindow";
    ::RegisterClassW(&wc);
    window_ = ::CreateWindowExW(0, wc.lpszClassName, L"Test window", WS_OVERLAPPEDWINDOW, x, y, width, height,
                                nullptr, nullptr, wc.hInstance, nullptr);
    if (!window_)
        throw std::runtime_error("cannot create a test window");
}

TestWindow::~TestWindow()
{
    ::DestroyWindow(window_);
    // Handles what the destruction left queued for this thread.
    PumpMessages();
}

void TestWindow::Activate()
{
    ::ShowWindow(window_, SW_SHOW);
    ::SetForegroundWindow(window_);
    // The result of SetForegroundWindow is not checked here.
    PumpMessages();
}

// ---- Input --------------------------------------------------------------------------------------

namespace {

void SendKey(WORD virtualKey, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    // Keys on the extended part of the keyboard (both Windows keys, right Ctrl and Alt, the
    // navigation block and the arrows) carry KEYEVENTF_EXTENDEDKEY, so they arrive as those keys
    // and not as their numeric-pad twins.
    switch (virtualKey) {
    case VK_LWIN: case VK_RWIN: case VK_RCONTROL: case VK_RMENU: case VK_INSERT: case VK_DELETE:
    case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT: case VK_LEFT: case VK_RIGHT: case VK_UP:
    case VK_DOWN:
        input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
        break;
    default:
        break;
    }
    NoteStep("SendInput: key " + std::to_string(virtualKey) + (up ? " up" : " down"));
    ::SendInput(1, &input, sizeof(INPUT));
}

// The absolute coordinates that land exactly on the pixel (x, y): SendInput maps them back by
// truncating x * 65536 / width.
INPUT MouseInput(DWORD flags, int x, int y, DWORD time = 0)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    const LONGLONG width = ::GetSystemMetrics(SM_CXSCREEN);
    const LONGLONG height = ::GetSystemMetrics(SM_CYSCREEN);
    // Rounding up makes the truncation land back on x. On a 1920-pixel screen, x = 100 gives
    // ceil(6553600 / 1920) = 3414, and 3414 * 1920 / 65536 = 100.02, which truncates to 100.
    input.mi.dx = static_cast<LONG>((x * 65536LL + width - 1) / width);
    input.mi.dy = static_cast<LONG>((y * 65536LL + height - 1) / height);
    // A button event names its point too, so that it lands where it is meant even if a stale move
    // has just put the pointer elsewhere.
    input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    // A time of 0 lets the system stamp the event; DoubleClick and ClickStamped pass their own.
    input.mi.time = time;
    return input;
}

void SendMouse(DWORD flags, int x, int y, DWORD time = 0)
{
    INPUT input = MouseInput(flags, x, y, time);
    NoteStep("SendInput: mouse " + std::to_string(flags) + " at " + std::to_string(x) + "," + std::to_string(y));
    ::SendInput(1, &input, sizeof(INPUT));
}

bool PointerAt(int x, int y)
{
    POINT at{};
    // True only when the cursor is exactly at (x, y).
    return ::GetCursorPos(&at) && at.x == x && at.y == y;
}

// Under Wine the desktop process reads each move of the X pointer and reports it once more; when it is
// slow to do so, its stale reports move the pointer back along the way it came. The pointer rests once
// the desktop has answered a message sent after the move and the pointer is still at its point.
void SettlePointer(int x, int y)
{
    // The scaled wait gives up after 5 s and its result is ignored, so a pointer that does not
    // settle leaves the move as it is.
    WaitFor([&] { return PointerAt(x, y) && Answers(::GetDesktopWindow()) && PointerAt(x, y); }, 5s);
}

// The last single press, so that a double-click never pairs with it.
DWORD lastPressTime = 0;
// Far off the screen, so before any press no point is near enough to pair with it.
POINT lastPressPoint{-100, -100};

void NotePress(DWORD flags, int x, int y)
{
    // Only presses of a button update the record; releases and moves leave it as it is.
    if (flags & (MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_RIGHTDOWN | MOUSEEVENTF_MIDDLEDOWN)) {
        lastPressTime = ::GetTickCount();
        lastPressPoint = POINT{x, y};
    }
}

} // namespace

// Each sends a single event, with no wait after it.
void KeyDown(WORD virtualKey) { SendKey(virtualKey, false); }
void KeyUp(WORD virtualKey) { SendKey(virtualKey, true); }

void PressKey(WORD virtualKey)
{
    KeyDown(virtualKey);
    KeyUp(virtualKey);
}

// Presses the chord in order and releases it in reverse: {VK_CONTROL, VK_SHIFT, VK_ESCAPE} goes
// down Ctrl, Shift, Esc and up Esc, Shift, Ctrl.
void PressKeys(const std::vector<WORD>& chord)
{
    for (WORD key : chord)
        KeyDown(key);
    for (auto it = chord.rbegin(); it != chord.rend(); ++it)
        KeyUp(*it);
}

void MoveMouse(int x, int y)
{
    // Moves the pointer, then waits until it rests at the point.
    SendMouse(0, x, y);
    SettlePointer(x, y);
}

// 30 pixels in from the top-right corner of the primary screen.
POINT AwayFromTheMenu() { return {::GetSystemMetrics(SM_CXSCREEN) - 30, 30}; }

void MoveMouseAway()
{
    const POINT away = AwayFromTheMenu();
    MoveMouse(away.x, away.y);
}

bool HoverUntil(HWND window, POINT at, const std::function<bool()>& shown, Duration deadline)
{
    // Moves to at and waits, scaled, for shown to hold. If it does not, once the window's thread
    // has handled its input and shown still fails, the pointer is moved one pixel right, and only
    // once for the whole wait.
    MoveMouse(at.x, at.y);
    // A late report of the pointer's previous place can put the light back on the old row: the pointer
    // is moved a pixel, once. A second nudge would hide a control that misses moves.
    bool nudged = false;
    return WaitFor(
        [&] {
            if (shown())
                return true;
            if (!nudged && WaitUntilInputHandled(window) && !shown()) {
                nudged = true;
                std::fprintf(stderr, "note: hovering at %ld,%ld nudged the pointer\n", at.x, at.y);
                MoveMouse(at.x + 1, at.y);
            }
            return false;
        },
        deadline);
}

void Click(int x, int y, bool right)
{
    // A hand takes a moment between arriving, pressing and releasing; controls that watch for a drag
    // between press and release (tree views do) see the same sequence as from a real mouse.
    MoveMouse(x, y);
    Pause(50ms);
    const DWORD down = right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
    SendMouse(down, x, y);
    // Noted so that a later double-click near this point first waits out the double-click time.
    NotePress(down, x, y);
    Pause(50ms);
    SendMouse(right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP, x, y);
}

void DoubleClick(int x, int y)
{
    // Sends a double-click as four stamped events in one SendInput call, after the pointer has
    // settled.
    MoveMouse(x, y);
    // The first press must not pair with an earlier single press at the same place.
    const auto nearLastPress = [&] {
        return std::abs(x - lastPressPoint.x) <= ::GetSystemMetrics(SM_CXDOUBLECLK) &&
               std::abs(y - lastPressPoint.y) <= ::GetSystemMetrics(SM_CYDOUBLECLK);
    };
    // Waits while a press near this point is still within the double-click time: with a 500 ms
    // double-click time and a click here 200 ms ago, it waits about 300 ms more, in 20 ms pauses.
    // The unsigned tick difference stays right across a wrap of the counter.
    while (nearLastPress() && ::GetTickCount() - lastPressTime <= ::GetDoubleClickTime())
        Pause(20ms);
    // The double-click is decided on the events' time stamps: given here, they stay within the
    // double-click time however late the events are delivered.
    const DWORD now = ::GetTickCount();
    // Down at now, up at now + 10, down at now + 20 and up at now + 30 fall within any
    // double-click time over 20 ms, however late the events arrive.
    INPUT clicks[] = {MouseInput(MOUSEEVENTF_LEFTDOWN, x, y, now), MouseInput(MOUSEEVENTF_LEFTUP, x, y, now + 10),
                      MouseInput(MOUSEEVENTF_LEFTDOWN, x, y, now + 20), MouseInput(MOUSEEVENTF_LEFTUP, x, y, now + 30)};
    NoteStep("SendInput: double-click at " + std::to_string(x) + "," + std::to_string(y));
    ::SendInput(4, clicks, sizeof(INPUT));
    // After a double-click, the next press starts a new pair, so no press is kept for the next
    // wait.
    lastPressPoint = POINT{-100, -100};
}

void ClickStamped(int x, int y, DWORD time)
{
    // One click with both events stamped, at time and time + 10, for tests that control how far
    // apart presses are. It is noted as the last press with that stamp, so DoubleClick compares
    // against it.
    MoveMouse(x, y);
    INPUT click[] = {MouseInput(MOUSEEVENTF_LEFTDOWN, x, y, time), MouseInput(MOUSEEVENTF_LEFTUP, x, y, time + 10)};
    NoteStep("SendInput: click stamped " + std::to_string(time) + " at " + std::to_string(x) + "," + std::to_string(y));
    ::SendInput(2, click, sizeof(INPUT));
    lastPressPoint = POINT{x, y};
    lastPressTime = time;
}

namespace {

DWORD ButtonFlag(MouseButton button, bool down)
{
    // Middle, and any value outside the enum, map to the middle button's flags.
    switch (button) {
    case MouseButton::Left:
        return down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    case MouseButton::Right:
        return down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP;
    case MouseButton::Middle:
        break;
    }
    return down ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_MIDDLEUP;
}

} // namespace

void ButtonDown(MouseButton button, int x, int y, DWORD time)
{
    // A time of 0 lets the system stamp the press, which is noted like a click's.
    SendMouse(ButtonFlag(button, true), x, y, time);
    NotePress(ButtonFlag(button, true), x, y);
}
// The release is sent at its point without settling the pointer first.
void ButtonUp(MouseButton button, int x, int y) { SendMouse(ButtonFlag(button, false), x, y); }

COLORREF ScreenPixel(int x, int y)
{
    // The colour of one pixel read from the screen DC, or CLR_INVALID for a point outside the
    // screen.
    HDC screen = ::GetDC(nullptr);
    const COLORREF colour = ::GetPixel(screen, x, y);
    ::ReleaseDC(nullptr, screen);
    return colour;
}

void Drag(POINT from, POINT to)
{
    // Presses at from, moves in 8 settled steps of integer fractions of the way, and releases at
    // to. From (0, 0) to (100, 50), the pointer visits (12, 6), (25, 12) and so on up to (100,
    // 50).
    MoveMouse(from.x, from.y);
    Pause(50ms);
    SendMouse(MOUSEEVENTF_LEFTDOWN, from.x, from.y);
    NotePress(MOUSEEVENTF_LEFTDOWN, from.x, from.y);
    Pause(50ms);
    constexpr int Steps = 8;
    for (int i = 1; i <= Steps; ++i) {
        MoveMouse(from.x + (to.x - from.x) * i / Steps, from.y + (to.y - from.y) * i / Steps);
        Pause(30ms);
    }
    SendMouse(MOUSEEVENTF_LEFTUP, to.x, to.y);
    Pause(50ms);
}

// ---- Controls of another process ----------------------------------------------------------------

namespace {

// A block of memory inside another process, for messages whose parameters are pointers.
class RemoteBuffer {
public:
    // Opens the window's process for memory access and commits size bytes of read-write memory in
    // it. Throws if either step fails, first closing what it had opened. The destructor frees the
    // memory and closes the handle, and the buffer cannot be copied.
    RemoteBuffer(HWND window, size_t size) : size_(size)
    {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(window, &pid);
        process_ = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (!process_)
            throw std::runtime_error("OpenProcess failed");
        address_ = ::VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (!address_) {
            ::CloseHandle(process_);
            throw std::runtime_error("VirtualAllocEx failed");
        }
    }
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;
    ~RemoteBuffer()
    {
        ::VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
        ::CloseHandle(process_);
    }

    // An address in the other process, valid only there, so it is passed in messages and never
    // dereferenced here.
    BYTE* address() const { return static_cast<BYTE*>(address_); }
    // Copies bytes to or from the block at offset; the caller keeps offset + size within the
    // block.
    void Write(size_t offset, const void* data, size_t size) const
    {
        ::WriteProcessMemory(process_, address() + offset, data, size, nullptr);
    }
    void Read(size_t offset, void* data, size_t size) const
    {
        ::ReadProcessMemory(process_, address() + offset, data, size, nullptr);
    }

private:
    HANDLE process_ = nullptr;
    void* address_ = nullptr;
    size_t size_;
};

// Room for text in the remote buffers, in characters, terminator included.
constexpr int TextCapacity = 520;

LRESULT SendTo(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Sends with a 5 s limit and gives up on a hung window. The result stays 0 when the send fails
    // or times out, so callers then see 0.
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 5000, &result);
    return static_cast<LRESULT>(result);
}

} // namespace

// ---- The keyboard as a low-level hook of the test sees it ---------------------------------------

namespace {

// The recorder whose thread this is: a hook is called on the thread that set it.
thread_local KeyRecorder* currentRecorder = nullptr;

} // namespace

// The constructor returns only once the thread has tried to set its hook, so installed() answers
// right away and the destructor knows the thread's id.
KeyRecorder::KeyRecorder(Filter which, Then then) : which_(std::move(which)), then_(then)
{
    thread_ = std::thread([this] { Run(); });
    // A condition over state kept under the mutex, not std::atomic<bool>::wait: this standard
    // library's atomic wait (on a target without a native wait) can block after the notification has
    // already passed.
    NoteStep("the test's key recorder starts");
    std::unique_lock lock(mutex_);
    started_.wait(lock, [this] { return ready_; });
}

KeyRecorder::~KeyRecorder()
{
    NoteStep("the test's key recorder ends");
    ::PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    thread_.join();
}

bool KeyRecorder::installed() const
{
    std::lock_guard lock(mutex_);
    return installed_;
}

std::vector<KeyRecorder::Key> KeyRecorder::Keys() const
{
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so the hook can go on recording meanwhile.
    return keys_;
}

int KeyRecorder::Count(const Key& key) const
{
    std::lock_guard lock(mutex_);
    // The number of recorded events equal to key.
    return static_cast<int>(std::count(keys_.begin(), keys_.end(), key));
}

void KeyRecorder::Run()
{
    // The thread does nothing but answer the hook: it answers it first on a busy machine.
    ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the queue, before anyone posts WM_QUIT to it
    // Set before the hook is installed, so the first call of Hook on this thread finds the
    // recorder.
    currentRecorder = this;
    HHOOK hook = ::SetWindowsHookExW(WH_KEYBOARD_LL, &KeyRecorder::Hook, ::GetModuleHandleW(nullptr), 0);
    {
        std::lock_guard lock(mutex_);
        // The id, the hook's result and ready_ are published together under the mutex, before the
        // notification, so the constructor's wait sees them all.
        threadId_ = ::GetCurrentThreadId();
        installed_ = hook != nullptr;
        ready_ = true;
    }
    started_.notify_all();
    // A low-level hook is called only while its thread pumps messages, so this loop keeps the
    // recorder working. It ends on WM_QUIT or on an error.
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&msg);
    if (hook)
        ::UnhookWindowsHookEx(hook);
    currentRecorder = nullptr;
}

LRESULT CALLBACK KeyRecorder::Hook(int code, WPARAM message, LPARAM data) noexcept
{
    // Runs on the recorder thread for every key event on the desktop. An empty filter records
    // every key; otherwise only the keys it accepts are recorded. A recorded key under
    // Then::Swallow returns 1, which keeps it from any window; every other key goes on through
    // CallNextHookEx. Exceptions, such as running out of memory, are dropped and let the key pass.
    KeyRecorder* self = currentRecorder;
    if (code == HC_ACTION && self) {
        try {
            const auto& key = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
            if (!self->which_ || self->which_(key)) {
                {
                    std::lock_guard lock(self->mutex_);
                    // Down for WM_KEYDOWN and WM_SYSKEYDOWN (keys pressed with Alt), up for every
                    // other message.
                    self->keys_.emplace_back(key.vkCode, message == WM_KEYDOWN || message == WM_SYSKEYDOWN);
                }
                if (self->then_ == Then::Swallow)
                    return 1;
            }
        } catch (...) {
        }
    }
    return ::CallNextHookEx(nullptr, code, message, data);
}

std::vector<TreeItem> ReadTreeView(HWND tree, bool includeCollapsed, bool withImages)
{
    // Reads a tree view of another process depth first, in display order: each root, then its
    // children when expanded, or always with includeCollapsed, with depth 0 at the roots. One
    // remote buffer holds a TVITEMW at offset 0 and room for the text right after it. Each item is
    // asked for by handle, then the answer and the text are read back. A tree without items gives
    // an empty list.
    std::vector<TreeItem> items;
    RemoteBuffer remote(tree, sizeof(TVITEMW) + TextCapacity * sizeof(wchar_t));
    const size_t textOffset = sizeof(TVITEMW);

    std::function<void(HTREEITEM, int)> walk = [&](HTREEITEM item, int depth) {
        for (; item; item = reinterpret_cast<HTREEITEM>(
                         SendTo(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
            TVITEMW query{};
            query.mask = TVIF_TEXT | TVIF_STATE | TVIF_HANDLE | (withImages ? TVIF_IMAGE : 0u);
            query.hItem = item;
            query.stateMask = TVIS_EXPANDED | TVIS_SELECTED;
            // pszText points into the other process, at the text area of the same block, so the
            // control writes the text where Read then finds it.
            query.pszText = reinterpret_cast<wchar_t*>(remote.address() + textOffset);
            query.cchTextMax = TextCapacity;
            remote.Write(0, &query, sizeof(query));
            SendTo(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote.address()));
            TVITEMW answer{};
            remote.Read(0, &answer, sizeof(answer));
            wchar_t text[TextCapacity] = {};
            // One character short of the buffer, so the local copy stays terminated even when the
            // text fills the room.
            remote.Read(textOffset, text, sizeof(text) - sizeof(wchar_t));
            TreeItem row;
            row.text = text;
            row.depth = depth;
            row.expanded = (answer.state & TVIS_EXPANDED) != 0;
            row.selected = (answer.state & TVIS_SELECTED) != 0;
            if (withImages)
                row.image = answer.iImage;
            items.push_back(row);
            if (row.expanded || includeCollapsed) {
                auto child = reinterpret_cast<HTREEITEM>(
                    SendTo(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
                // Recurses one level deeper; a null child ends the inner loop at once.
                walk(child, depth + 1);
            }
        }
    };
    walk(reinterpret_cast<HTREEITEM>(SendTo(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)), 0);
    return items;
}

int FirstVisibleRowIndex(HWND tree)
{
    // The number of rows above the first visible one, counting visible rows down from the root, so
    // 0 when the tree is scrolled to the top.
    const LRESULT first = SendTo(tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0);
    int index = 0;
    for (LRESULT row = SendTo(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0); row && row != first;
         row = SendTo(tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, row))
        ++index;
    return index;
}

std::vector<std::wstring> ReadListView(HWND list, int column)
{
    // The text in column of each list-view row, where 0 is the item's own label. Rows are read one
    // at a time through a remote buffer, as in ReadTreeView.
    std::vector<std::wstring> rows;
    RemoteBuffer remote(list, sizeof(LVITEMW) + TextCapacity * sizeof(wchar_t));
    const size_t textOffset = sizeof(LVITEMW);
    const int count = static_cast<int>(SendTo(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        LVITEMW query{};
        query.iSubItem = column;
        query.pszText = reinterpret_cast<wchar_t*>(remote.address() + textOffset);
        query.cchTextMax = TextCapacity;
        remote.Write(0, &query, sizeof(query));
        SendTo(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(remote.address()));
        wchar_t text[TextCapacity] = {};
        remote.Read(textOffset, text, sizeof(text) - sizeof(wchar_t));
        rows.emplace_back(text);
    }
    return rows;
}

// ---- Registry -----------------------------------------------------------------------------------

namespace {

class Key {
public:
    // Owns a registry key for one scope, and get() is null when opening or creating failed. A
    // created key is opened for full access, an opened one for reading only.
    Key(HKEY root, const std::wstring& path, bool create)
    {
        LSTATUS status = create ? ::RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                                    &key_, nullptr)
                                : ::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key_);
        if (status != ERROR_SUCCESS)
            key_ = nullptr;
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key()
    {
        if (key_)
            ::RegCloseKey(key_);
    }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

std::optional<std::vector<BYTE>> QueryValue(HKEY root, const std::wstring& path, const std::wstring& name,
                                            DWORD expectedType)
{
    // Reads a value in two calls, size first. Returns nullopt when the key or the value is missing
    // or its type differs from expectedType. The size from the second call is kept in case the
    // value shrank in between.
    Key key(root, path, false);
    if (!key.get())
        return std::nullopt;
    DWORD type = 0, size = 0;
    if (::RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != expectedType)
        return std::nullopt;
    std::vector<BYTE> data(size);
    if (::RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    data.resize(size);
    return data;
}

void SetValue(HKEY root, const std::wstring& path, const std::wstring& name, DWORD type, const void* data,
              size_t size)
{
    // Creates the key and any missing parents when needed, and throws if the value cannot be
    // written.
    Key key(root, path, true);
    if (!key.get() || ::RegSetValueExW(key.get(), name.c_str(), 0, type, static_cast<const BYTE*>(data),
                                       static_cast<DWORD>(size)) != ERROR_SUCCESS)
        throw std::runtime_error("cannot write a registry value");
}

} // namespace

// Opening for reading is enough to tell whether the key exists.
bool RegistryKey::Exists() const { return Key(root_, path_, false).get() != nullptr; }

void RegistryKey::Delete() const
{
    // RegDeleteTreeW empties the key; RegDeleteKeyW then removes the key itself.
    ::RegDeleteTreeW(root_, path_.c_str());
    ::RegDeleteKeyW(root_, path_.c_str());
}

void RegistryKey::SetString(const std::wstring& name, const std::wstring& value) const
{
    // The size counts the terminator, as REG_SZ data is stored with it: "ab" takes 6 bytes.
    SetValue(root_, path_, name, REG_SZ, value.c_str(), (value.size() + 1) * sizeof(wchar_t));
}

void RegistryKey::SetDword(const std::wstring& name, DWORD value) const
{
    SetValue(root_, path_, name, REG_DWORD, &value, sizeof(value));
}

void RegistryKey::SetBinary(const std::wstring& name, const std::vector<BYTE>& value) const
{
    SetValue(root_, path_, name, REG_BINARY, value.data(), value.size());
}

std::optional<std::wstring> RegistryKey::GetString(const std::wstring& name) const
{
    auto data = QueryValue(root_, path_, name, REG_SZ);
    if (!data)
        return std::nullopt;
    // Built from whole characters, then the trailing terminators are dropped: 6 bytes holding
    // "ab\0" give "ab", and 2 bytes holding only a terminator give "".
    std::wstring text(reinterpret_cast<const wchar_t*>(data->data()), data->size() / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return text;
}

std::optional<DWORD> RegistryKey::GetDword(const std::wstring& name) const
{
    auto data = QueryValue(root_, path_, name, REG_DWORD);
    // Exactly four bytes are needed, or the result is nullopt.
    if (!data || data->size() != sizeof(DWORD))
        return std::nullopt;
    DWORD value = 0;
    std::copy(data->begin(), data->end(), reinterpret_cast<BYTE*>(&value));
    return value;
}

std::optional<std::vector<BYTE>> RegistryKey::GetBinary(const std::wstring& name) const
{
    return QueryValue(root_, path_, name, REG_BINARY);
}

std::vector<std::wstring> RegistryKey::SubKeys() const
{
    // Names of the direct subkeys, in enumeration order, or empty when the key is missing. Any
    // error stops the enumeration, including the end of the list.
    std::vector<std::wstring> names;
    Key key(root_, path_, false);
    if (!key.get())
        return names;
    wchar_t name[512];
    for (DWORD i = 0;; ++i) {
        DWORD length = 512;
        if (::RegEnumKeyExW(key.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    return names;
}

std::wstring Lower(std::wstring text)
{
    ::CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

std::wstring KeyName(std::wstring path)
{
    // Makes a file path usable as the name of one registry key. Backslashes become slashes, since
    // a backslash would split the name into subkeys. The hash runs over the path as given, before
    // that replacement: each UTF-16 code unit is xored in, then the value is multiplied.
    uint64_t hash = 14695981039346656037ULL;
    for (const wchar_t c : path) {
        hash ^= static_cast<uint16_t>(c);
        hash *= 1099511628211ULL;
    }
    std::replace(path.begin(), path.end(), L'\\', L'/');
    // A path of up to 255 characters stays whole. A longer one keeps its first 238 characters and
    // gains "#" and 16 hex digits of the hash, which makes exactly 255, so long paths that share a
    // start stay apart.
    if (path.size() <= 255)
        return path;
    std::wstring suffix(17, L'#');
    // Digits are written from the right, lowest 4 bits first, so suffix[16] holds the hash's last
    // hex digit and suffix[1] its first, while suffix[0] stays "#".
    for (size_t i = 16; i >= 1; --i, hash >>= 4)
        suffix[i] = L"0123456789abcdef"[hash & 0xF];
    return path.substr(0, 255 - suffix.size()) + suffix;
}

// The key under HKEY_CURRENT_USER that holds the menu's settings.
RegistryKey HalvexSettingsKey() { return {HKEY_CURRENT_USER, L"SOFTWARE\\Tervane\\Halvex Start Menu"}; }

// ---- Files and folders --------------------------------------------------------------------------

namespace {

std::wstring FolderPath(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    // CSIDL_FLAG_CREATE makes the folder when it is missing; throws when the path cannot be had.
    if (FAILED(::SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path)))
        throw std::runtime_error("SHGetFolderPathW failed");
    return path;
}

} // namespace

std::wstring UserProgramsFolder() { return FolderPath(CSIDL_PROGRAMS); }
std::wstring CommonProgramsFolder() { return FolderPath(CSIDL_COMMON_PROGRAMS); }

namespace {

using UnixFileName = char*(CDECL*)(LPCWSTR);

// The Unix path of a Windows path under Wine; empty elsewhere.
std::string UnixPath(const std::wstring& path)
{
    // Through void*: a FARPROC does not convert to another function type without a warning.
    static const auto convert = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    // The function is absent outside Wine, so the empty result there means "not under Wine".
    if (!convert)
        return {};
    char* unix = convert(path.c_str());
    if (!unix)
        return {};
    // The name comes on the process heap and is freed with HeapFree once copied.
    std::string result = unix;
    ::HeapFree(::GetProcessHeap(), 0, unix);
    return result;
}

std::wstring FromUtf8(const std::string& text)
{
    // Converts UTF-8 to UTF-16 in two passes, size first; empty text gives an empty string.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

// Runs a Unix program under Wine, which starts programs given by their path on drive Z:, and waits
// for it.
bool RunUnixProgram(const std::wstring& program, const std::vector<std::string>& arguments)
{
    std::wstring commandLine = program;
    for (const std::string& argument : arguments)
        commandLine += L" \"" + FromUtf8(argument) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // No handles are inherited. The wait lasts at most 10 s, and true means only that the program
    // started.
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process))
        return false;
    ::WaitForSingleObject(process.hProcess, 10000);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

// Removes a link (to a folder or a file), never what it leads to. Under Wine (where the link is a
// Unix symbolic link that neither RemoveDirectoryW nor DeleteFileW takes away) it goes on the Unix
// side.
void RemoveLink(const std::wstring& link)
{
    const std::string unixLink = UnixPath(link);
    if (unixLink.empty()) {
        if (!::RemoveDirectoryW(link.c_str()))
            ::DeleteFileW(link.c_str());
        return;
    }
    // The link counts as gone only once drive Z: shows it gone, awaited for up to 5 s, scaled.
    if (RunUnixProgram(L"Z:\\bin\\rm", {"-f", unixLink}))
        WaitFor([&] { return ::GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES; }, 5s);
}

bool LeadsTo(const std::wstring& link, const std::wstring& target)
{
    // Opening without FILE_FLAG_OPEN_REPARSE_POINT follows the link, so a link reads as its
    // target, and FILE_FLAG_BACKUP_SEMANTICS lets folders be opened. Link and target match when
    // both open and share volume serial number and file index. False when either cannot be opened.
    auto id = [](const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
        HANDLE h = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        const bool ok = ::GetFileInformationByHandle(h, &info) != FALSE;
        ::CloseHandle(h);
        return ok;
    };
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    return id(link, a) && id(target, b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

} // namespace

void EmptyFolder(const std::wstring& folder)
{
    // Removes everything inside folder but leaves folder itself, and a missing folder does
    // nothing. Links are tested before folders and removed as links, so their targets are never
    // emptied. Subfolders go through RemoveTree, and files lose read-only and other attributes
    // first. Failures are ignored.
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const std::wstring path = folder + L"\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            RemoveLink(path);
        } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            RemoveTree(path);
        } else {
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(path.c_str());
        }
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
}

void RemoveTree(const std::wstring& folder)
{
    // Empties the folder, clears its attributes, then removes the folder itself.
    EmptyFolder(folder);
    ::SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::RemoveDirectoryW(folder.c_str());
}

ScratchFolder::ScratchFolder(const std::wstring& label)
{
    // The process, a count and the time: unique beside other test programs on the bench and after a
    // leftover of an earlier run.
    static std::atomic<int> counter{0};
    wchar_t temp[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, temp);
    path_ = std::wstring(temp) + L"halvex-" + label + L"-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
            std::to_wstring(++counter) + L"-" + std::to_wstring(::GetTickCount64());
    // A folder of that name may be left from an earlier run, so it is removed first.
    RemoveTree(path_);
    // SHCreateDirectoryExW makes every missing folder on the way, and an existing folder counts as
    // made.
    const int made = ::SHCreateDirectoryExW(nullptr, path_.c_str(), nullptr);
    if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS)
        throw std::runtime_error("cannot create a scratch folder");
}

// The folder goes with the object, together with everything in it.
ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

std::wstring ScratchFolder::PathWithFolders(const std::wstring& relative) const
{
    // The joined path, with the folders leading to it made but not the file itself: "a\b.txt"
    // makes folder a.
    const std::wstring full = *this / relative;
    const std::wstring folder = full.substr(0, full.find_last_of(L'\\'));
    ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    return full;
}

bool MakeFolderLink(const std::wstring& link, const std::wstring& target)
{
    // First tries a Windows folder symbolic link and checks that it leads to target. Failing that,
    // it removes what may have been made and, under Wine, makes a Unix link with ln -s. Returns
    // false when that way is not open or also fails.
    if (::CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) && LeadsTo(link, target))
        return true;
    ::RemoveDirectoryW(link.c_str());
    const std::string unixLink = UnixPath(link);
    const std::string unixTarget = UnixPath(target);
    if (unixLink.empty() || unixTarget.empty() || !RunUnixProgram(L"Z:\\bin\\ln", {"-s", unixTarget, unixLink}))
        return false;
    // The handle of a Unix process can be signalled before the program has done its work.
    return WaitFor([&] { return LeadsTo(link, target); }, 5s);
}

bool WriteIconFile(const std::wstring& path, COLORREF colour)
{
    // An icon file: its directory, then per image a 32-bit bitmap (twice the height, for the mask
    // that follows the colours) with every pixel opaque, and an all-zero mask.
    std::string bytes;
    // Appends value as size bytes, lowest first.
    auto put = [&](uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    const int sizes[] = {16, 32};
    // A 40-byte header, 4 bytes per colour pixel, and a mask of one bit per pixel in rows padded
    // to 4 bytes: 16 gives 40 + 1024 + 64 = 1128, and 32 gives 40 + 4096 + 128 = 4264.
    auto imageBytes = [](int size) { return 40 + size * size * 4 + size * 4; };  // mask rows are 4 bytes
    // The directory header: reserved 0, type 1 for an icon, and two images.
    put(0, 2);
    put(1, 2);
    put(2, 2);
    // Images start after the 6-byte header and one 16-byte entry per image, so at 38; the second
    // starts at 38 + 1128 = 1166.
    uint32_t offset = 6 + 16 * 2;
    for (int size : sizes) {
        // Each entry: width, height, no palette, reserved, one plane, 32 bits, image size, then
        // offset.
        put(static_cast<uint32_t>(size), 1);
        put(static_cast<uint32_t>(size), 1);
        put(0, 1);
        put(0, 1);
        put(1, 2);
        put(32, 2);
        put(static_cast<uint32_t>(imageBytes(size)), 4);
        put(offset, 4);
        offset += static_cast<uint32_t>(imageBytes(size));
    }
    // Alpha 255 with red, green and blue. Written lowest byte first, this gives the blue, green,
    // red, alpha order of a 32-bit bitmap.
    const uint32_t pixel = 0xFF000000u | (static_cast<uint32_t>(GetRValue(colour)) << 16) |
                           (static_cast<uint32_t>(GetGValue(colour)) << 8) | GetBValue(colour);
    for (int size : sizes) {
        // The bitmap header: 40 bytes, width, twice the height, one plane, 32 bits, no
        // compression, image size, then resolution and palette fields at 0.
        put(40, 4);
        put(static_cast<uint32_t>(size), 4);
        put(static_cast<uint32_t>(size * 2), 4);
        put(1, 2);
        put(32, 2);
        put(0, 4);
        put(static_cast<uint32_t>(size * size * 4 + size * 4), 4);
        put(0, 4);
        put(0, 4);
        put(0, 4);
        put(0, 4);
        // The colour rows come first, then all-zero mask rows, so every pixel shows its colour.
        for (int i = 0; i < size * size; ++i)
            put(pixel, 4);
        for (int i = 0; i < size; ++i)
            put(0, 4);
    }
    // False when the file cannot be created.
    try {
        WriteTextFile(path, bytes);
        return true;
    } catch (...) {
        return false;
    }
}

std::string Narrow(const std::wstring& text)
{
    // Converts UTF-16 to UTF-8. The size counts the terminator, so the string is one byte shorter,
    // and empty input or a failure gives "".
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(size > 0 ? size - 1 : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, narrow.data(), size, nullptr, nullptr);
    return narrow;
}

std::vector<std::string> ReadTextLines(const std::wstring& path)
{
    std::vector<std::string> lines;
    // Shared for writing: the program may be appending to the file right now.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return lines;
    std::string content;
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
        content.append(buffer, read);
    ::CloseHandle(file);
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            break;  // a line still being written counts once it is whole
        // "a\r\nb\n" gives "a" and "b", while "a\nb" gives only "a" until the newline after b is
        // written.
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

ProgramLog::ProgramLog(std::wstring path) : path_(std::move(path))
{
    ::DeleteFileW(path_.c_str());
    ::SetEnvironmentVariableW(L"HALVEX_LOG", path_.c_str());
}

// Programs started after this are started without HALVEX_LOG.
ProgramLog::~ProgramLog() { ::SetEnvironmentVariableW(L"HALVEX_LOG", nullptr); }

int ProgramLog::Count(const std::string& line) const
{
    // The number of whole lines equal to line, read afresh from the file on each call.
    const auto lines = Lines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

std::string ProgramLog::Text() const
{
    // Every line indented by two spaces, one per line, for failure messages.
    std::string text;
    for (const auto& line : Lines())
        text += "  " + line + "\n";
    return text;
}

void WriteTextFile(const std::wstring& path, const std::string& content)
{
    // Makes the folders on the way and replaces any file already at path. Throws only when the
    // file cannot be created.
    const std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
    ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot create a file");
    DWORD written = 0;
    ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    ::CloseHandle(file);
}

// ---- Taskbar stand-in ---------------------------------------------------------------------------

TaskbarStandIn::TaskbarStandIn(const std::wstring& edge, int thickness, int switchListSize)
{
    std::vector<std::wstring> arguments{L"--edge", edge, L"--thickness", std::to_wstring(thickness)};
    if (switchListSize > 0)
        arguments.push_back(L"--switch-list=" + std::to_wstring(switchListSize));
    process_ = Process::Start(TaskbarStandInExe(), arguments);
    tray_ = WaitForWindow({process_.id(), L"Shell_TrayWnd", true});
    if (!tray_)
        throw std::runtime_error("the taskbar stand-in did not show its window");
    // The window shows before its band container has been laid out in it.
    const bool laidOut = WaitFor([&] {
        RECT r{};
        HWND container = bands();
        return container && ::GetWindowRect(container, &r) && r.right > r.left && r.bottom > r.top;
    });
    if (!laidOut)
        throw std::runtime_error("the taskbar stand-in did not lay out its bands");
}

// Looked up on each call as the first ReBarWindow32 child of the tray handle kept at construction,
// so it is null once that tray is gone.
HWND TaskbarStandIn::bands() const { return ::FindWindowExW(tray_, nullptr, L"ReBarWindow32", nullptr); }

long TaskbarStandIn::TaskListRequests() const
{
    return static_cast<long>(SendTo(tray_, standin::WM_STANDIN_TASKLIST_COUNT, 0, 0));
}

// ---- The taskbar's restart and the windows inside it -------------------------------------------

HWND CurrentTray(TaskbarStandIn& taskbar)
{
    const auto trays = FindWindows({taskbar.process().id(), L"Shell_TrayWnd", true});
    return trays.empty() ? nullptr : trays.front();
}

HWND RestartTaskbar(TaskbarStandIn& taskbar, Duration gap, Duration deadline)
{
    // Posts the restart request to the current tray, with gap's tick count in WPARAM, then waits,
    // scaled, for a visible tray other than the old one whose band container has a size. Returns
    // that tray, or null when there was no tray, the post failed, or no new tray was ready by the
    // deadline.
    HWND old = CurrentTray(taskbar);
    if (!old || !::PostMessageW(old, standin::WM_STANDIN_RESTART, static_cast<WPARAM>(gap.count()), 0))
        return nullptr;
    HWND renewed = nullptr;
    WaitFor(
        [&] {
            HWND now = CurrentTray(taskbar);
            HWND container = now && now != old ? ::FindWindowExW(now, nullptr, L"ReBarWindow32", nullptr) : nullptr;
            RECT r{};
            if (!container || !::GetWindowRect(container, &r) || r.right <= r.left || r.bottom <= r.top)
                return false;
            renewed = now;
            return true;
        },
        deadline);
    return renewed;
}

RECT RectInParent(HWND child)
{
    // The window's rectangle in its parent's client coordinates; with a null source,
    // MapWindowPoints takes screen coordinates and maps both corners in one call.
    RECT r = RectOf(child);
    ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

DWORD ProcessOf(HWND window)
{
    // The id of the process that owns window, or 0 for a window that is gone.
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    return pid;
}

} // namespace e2e
