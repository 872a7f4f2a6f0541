#include "catalog/ChangeMonitoring.h"

#include "platform/Closing.h"
#include "platform/Logger.h"
#include "platform/Messages.h"
#include "platform/Threads.h"
#include "platform/Utils.h"
#include "platform/Window.h"

#include <utility>

namespace halvex {

namespace {

constexpr wchar_t MonitorWindowClass[] = L"THalvexChangeMonitoring";

constexpr UINT_PTR RefreshTimerId = 1;

// An installer puts its shortcuts into a folder of its own ("Programs\Vendor\App.lnk"), new or
// existing, so the whole subtree is watched and new folders count as well as new files.
constexpr DWORD WatchedChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                 FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION;

// The watchers do not poll. An armed watcher blocks on two events at once: the completion of its
// directory read and its own wake event, which Terminate and SetPaused signal. So a pause or a
// termination takes effect at once, and an idle watcher costs nothing but one wake-up per
// ClosingLookMs, which is there only to notice the program's Closing flag (nobody signals that; the
// menu stops the monitoring right after setting it anyway).
constexpr DWORD ClosingLookMs = 500;
// After a directory read that could not be issued or failed, before the next attempt.
constexpr DWORD RetryDelayMs = 100;
// How long destruction waits for the watchers before it waits for each without a limit.
constexpr DWORD TerminateWaitMs = 150;
// How long a cancelled directory read may take to report that it has ended.
constexpr DWORD CancelWaitMs = 1000;

// The contents are never read: that a read completed is all that counts. A buffer too small for the
// changes still completes the read (the system then reports an overflow), which counts the same.
struct DirectoryRead {
    OVERLAPPED overlapped{};
    DWORD buffer[25]{};  // 100 bytes, DWORD-aligned as the call requires
};

// Existing folders, links to folders included.
bool IsExistingFolder(const std::wstring& path) noexcept
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The program's monitor. UI thread only.
std::unique_ptr<TChangeMonitoring> Monitoring;

} // namespace

// The monitor's message-only window: the refresh timer's ticks arrive here.
class TChangeMonitoringWindow final : public Window {
public:
    explicit TChangeMonitoringWindow(TChangeMonitoring& monitor) : monitor_(monitor)
    {
        if (!RegisterClassOnce(MonitorWindowClass, nullptr, nullptr) ||
            !Create(0, MonitorWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE))
            Log(L"ChangeMonitoring: no window, changes in the Programs folders are not followed");
    }

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_TIMER && wParam == RefreshTimerId) {
            monitor_.RefreshTimerFired();
            return 0;
        }
        return DefaultHandling(message, wParam, lParam);
    }

    TChangeMonitoring& monitor_;
};

// ---- TMonitoringThread ----

TMonitoringThread::TMonitoringThread(TChangeMonitoring* monitor, std::wstring watchedPath)
    : Monitor(monitor), WatchedPath(std::move(watchedPath)),
      windowThread_(monitor ? &monitor->windowThread_ : nullptr),
      wake_(::CreateEventW(nullptr, FALSE, FALSE, nullptr))
{
}

TMonitoringThread::~TMonitoringThread() { EndAndWait(); }

void TMonitoringThread::Start() noexcept
{
    // The thread is made running when it is to start, rather than made suspended beforehand and
    // resumed: suspending a thread is a signal under Wine, and the emulator that runs the 32-bit
    // program on the test machines does not always get such a thread going again.
    if (!wake_ || started_.exchange(true))
        return;
    thread_.reset(::CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr));
    if (!thread_)
        Log(L"ChangeMonitoring: no thread, not watched: " + WatchedPath);
}

void TMonitoringThread::Terminate() noexcept
{
    terminated_ = true;
    ::SetEvent(wake_.get());
}

void TMonitoringThread::SetPaused(bool paused) noexcept
{
    Paused = paused;
    ::SetEvent(wake_.get());
}

bool TMonitoringThread::Finished() const noexcept
{
    // A watcher not started yet has not finished; one whose thread could not be made has.
    return started_ && (!thread_ || ::WaitForSingleObject(thread_.get(), 0) == WAIT_OBJECT_0);
}

void TMonitoringThread::EndAndWait() noexcept
{
    Terminate();
    if (!thread_)
        return;  // never started
    WaitServingSentMessages(thread_.get(), INFINITE);
    thread_.reset();
}

bool TMonitoringThread::Stopping() const noexcept { return Terminated() || Closing.load(); }

bool TMonitoringThread::WaitForWake(DWORD milliseconds) noexcept
{
    return ::WaitForSingleObject(wake_.get(), milliseconds) == WAIT_OBJECT_0;
}

void TMonitoringThread::NotifyChange()
{
    // Blocks until the UI thread has run FolderChanged, which pauses this watcher before it returns.
    if (!Paused && windowThread_)
        (void)windowThread_->Run([monitor = Monitor] { monitor->FolderChanged(); });
}

DWORD WINAPI TMonitoringThread::ThreadProc(void* parameter) noexcept
{
    auto* self = static_cast<TMonitoringThread*>(parameter);
    try {
        if (!self->Terminated())
            self->Execute();
    } catch (...) {
        Log(L"ChangeMonitoring.TMonitoringThread: unexpected failure");
    }
    return 0;
}

// ---- TFolderMonitoringThread ----

// The thread runs this object's Execute: it has to end before the object stops being one.
TFolderMonitoringThread::~TFolderMonitoringThread() { EndAndWait(); }

void TFolderMonitoringThread::Execute()
{
    NameThisThread(L"TFolderMonitoringThread");
    if (WatchedPath.empty() || !IsExistingFolder(WatchedPath)) {
        Log(L"ChangeMonitoring: not watched: " + WatchedPath);
        WatchedPath.clear();
        return;
    }
    while (!Stopping()) {
        try {
            if (Paused) {
                WaitForWake(ClosingLookMs);
                continue;
            }
            if (!WatchOnce())
                break;
        } catch (...) {
            Log(L"ChangeMonitoring.TFolderMonitoringThread: a pass failed");
            WaitForWake(RetryDelayMs);
        }
    }
    WatchedPath.clear();
}

bool TFolderMonitoringThread::WatchOnce()
{
    UniqueHandle completed(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!completed) {
        Log(L"ChangeMonitoring: no event, not watched any more: " + WatchedPath);
        return false;
    }
    UniqueFile folder(::CreateFileW(WatchedPath.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED,
                                    nullptr));
    if (!folder) {
        Log(L"ChangeMonitoring: cannot be opened, not watched any more: " + WatchedPath);
        return false;
    }
    // A fresh handle per pass: a handle kept open would go on collecting changes while the watcher
    // is paused and report them when it reads again.
    auto read = std::make_unique<DirectoryRead>();
    read->overlapped.hEvent = completed.get();
    if (!::ReadDirectoryChangesW(folder.get(), read->buffer, sizeof(read->buffer), TRUE, WatchedChanges,
                                 nullptr, &read->overlapped, nullptr)) {
        WaitForWake(RetryDelayMs);
        return true;
    }
    ++WatchesArmed;
    Armed = true;

    // The wake event first: when a pause and a change come together, the pause wins.
    const HANDLE events[] = {WakeEvent(), completed.get()};
    bool done = false;
    for (;;) {
        const DWORD result = ::WaitForMultipleObjects(2, events, FALSE, ClosingLookMs);
        if (result == WAIT_OBJECT_0 + 1) {
            done = true;
            break;
        }
        // Woken (paused, resumed or asked to end): the next pass looks at the flags with a fresh
        // handle, so nothing seen before the wake is reported after it.
        if (result != WAIT_TIMEOUT || Stopping())
            break;
    }
    Armed = false;

    if (!done) {
        // The read has to end before its buffer goes; a read that will not end keeps the buffer.
        ::CancelIoEx(folder.get(), &read->overlapped);
        if (::WaitForSingleObject(completed.get(), CancelWaitMs) != WAIT_OBJECT_0) {
            Log(L"ChangeMonitoring: a cancelled directory read did not end: " + WatchedPath);
            (void)read.release();
        }
        return true;
    }

    DWORD bytes = 0;
    if (!::GetOverlappedResult(folder.get(), &read->overlapped, &bytes, FALSE) &&
        ::GetLastError() != ERROR_NOTIFY_ENUM_DIR) {
        WaitForWake(RetryDelayMs);
        return true;
    }
    if (!Paused && !Stopping())
        NotifyChange();
    return true;
}

// ---- TChangeMonitoring ----

TChangeMonitoring::TChangeMonitoring(UINT refreshDelayMs)
    : refreshDelayMs_(refreshDelayMs), window_(std::make_unique<TChangeMonitoringWindow>(*this))
{
    if (!windowThread_.Open())
        Log(L"ChangeMonitoring: changes in the Programs folders cannot be handed over, and are not followed");
}

TChangeMonitoring::~TChangeMonitoring()
{
    Destroying = true;
    PauseWatching();
    (void)TerminateWatchers(TerminateWaitMs);
    DisableRefreshTimer();
    // Each waits for its thread to end; a watcher still handing a change over is served meanwhile,
    // and FolderChanged does nothing now.
    Watchers.clear();
    window_.reset();
}

void TChangeMonitoring::AddWatch(BYTE kind, const std::wstring& path)
{
    if (kind != FolderWatch)
        return;
    auto watcher = std::make_unique<TFolderMonitoringThread>(this, path);
    if (!watcher->Created()) {
        Log(L"ChangeMonitoring.AddWatch: no thread, not watched: " + path);
        return;
    }
    Watchers.push_back(std::move(watcher));
}

void TChangeMonitoring::StartWatching()
{
    if (IsWatching())
        return;
    ChangePending = false;
    if (!Started) {
        for (auto& watcher : Watchers)
            watcher->Start();
        Started = true;
    } else if (Paused) {
        for (auto& watcher : Watchers)
            watcher->SetPaused(false);
        Paused = false;
    }
}

void TChangeMonitoring::PauseWatching()
{
    DisableRefreshTimer();
    ResumeAfterRefresh = false;
    if (Paused || !IsWatching())
        return;
    for (auto& watcher : Watchers)
        watcher->SetPaused(true);
    Paused = true;
}

void TChangeMonitoring::FolderChanged()
{
    if (Destroying || ChangePending)
        return;
    ChangePending = true;
    PauseWatching();
    ResumeAfterRefresh = true;
    // Counted from the first change: later ones find ChangePending set and do not move it.
    EnableRefreshTimer();
    Log(L"ChangeMonitoring.FolderChanged: a refresh follows in " + std::to_wstring(refreshDelayMs_ / 1000) + L" s");
}

void TChangeMonitoring::RefreshTimerFired()
{
    DisableRefreshTimer();
    // The program is closing: no refresh, and the watchers stay paused until they are ended.
    if (Closing)
        return;
    if (OnChange) {
        Log(L"ChangeMonitoring.RefreshTimerFired: refreshing");
        try {
            OnChange();
        } catch (...) {
            Log(L"ChangeMonitoring.RefreshTimerFired: the refresh failed");
        }
    }
    if (ResumeAfterRefresh)
        StartWatching();
}

bool TChangeMonitoring::TerminateWatchers(DWORD limitMs) noexcept
{
    for (auto& watcher : Watchers)
        watcher->Terminate();
    if (!Started)
        return true;
    const TDeadline deadline(limitMs);
    bool ended = true;
    for (auto& watcher : Watchers) {
        if (watcher->ThreadHandle() && !WaitServingSentMessages(watcher->ThreadHandle(), deadline.Left()))
            ended = false;
    }
    return ended;
}

void TChangeMonitoring::EnableRefreshTimer()
{
    const HWND window = window_ ? window_->handle() : nullptr;
    // Setting the timer again restarts its count.
    refreshTimerEnabled_ = window && ::SetTimer(window, RefreshTimerId, refreshDelayMs_, nullptr) != 0;
    if (!refreshTimerEnabled_)
        Log(L"ChangeMonitoring: no refresh timer, the change is not followed");
}

void TChangeMonitoring::DisableRefreshTimer() noexcept
{
    if (refreshTimerEnabled_ && window_ && window_->handle())
        ::KillTimer(window_->handle(), RefreshTimerId);
    refreshTimerEnabled_ = false;
}

// ---- module level ----

void StartChangeMonitoring(std::function<void()> onChange)
{
    if (Monitoring)
        return;
    auto monitor = std::make_unique<TChangeMonitoring>();
    monitor->OnChange = std::move(onChange);
    // The same two roots that the All Programs scan reads.
    std::wstring user = GetSpecialFolderPath(CSIDL_PROGRAMS);
    std::wstring common = GetSpecialFolderPath(CSIDL_COMMON_PROGRAMS);
    AddTrailingBackslash(user);
    AddTrailingBackslash(common);
    monitor->AddWatch(TChangeMonitoring::FolderWatch, user);
    monitor->AddWatch(TChangeMonitoring::FolderWatch, common);
    monitor->StartWatching();
    Monitoring = std::move(monitor);
}

bool StopChangeMonitoring(DWORD limitMs)
{
    // Forgotten before it is destroyed: nothing reaches a monitor on its way out through here.
    std::unique_ptr<TChangeMonitoring> monitor = std::move(Monitoring);
    if (!monitor)
        return true;
    monitor->Destroying = true;
    monitor->PauseWatching();
    if (!monitor->TerminateWatchers(limitMs)) {
        // A watcher stuck in a call (a folder on a share that stopped answering) still uses the
        // monitor: it is left alive for the rest of the process rather than destroyed under it.
        Log(L"ChangeMonitoring: a watcher did not end in time; it is left to the program's end");
        (void)monitor.release();
        return false;
    }
    monitor.reset();
    return true;
}

} // namespace halvex
