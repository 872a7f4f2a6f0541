#pragma once

// Follows the Programs folders while the menu runs, so that a program installed or removed meanwhile
// shows up in All Programs, the recent and favorites lists and the search. One watcher thread per
// folder waits for the file system to report a change below it. The first change pauses every
// watcher and arms a one-shot timer on the UI thread; when it fires, OnChange rebuilds everything
// once and the watchers resume. An installer writing many shortcuts therefore costs one refresh.
//
// Threads: TChangeMonitoring lives on the UI thread, which must keep serving its messages (the timer
// arrives as a message of the monitor's own message-only window). A watcher reaches the monitor only
// through NotifyChange, work handed to the UI thread and waited for (WindowThread.h).

#include "platform/Handles.h"
#include "platform/WindowThread.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace halvex {

class TChangeMonitoring;
class TChangeMonitoringWindow;

// A watcher thread; its body is abstract. The thread is made by Start. Destroying the object
// asks the thread to end and waits for it, delivering meanwhile the calls other threads send to the
// destroying thread (a watcher may be in the middle of its hand-over to the UI thread).
class TMonitoringThread {
public:
    TMonitoringThread(TChangeMonitoring* monitor, std::wstring watchedPath);
    TMonitoringThread(const TMonitoringThread&) = delete;
    TMonitoringThread& operator=(const TMonitoringThread&) = delete;
    virtual ~TMonitoringThread();

    TChangeMonitoring* Monitor;
    // Written by the UI thread (through SetPaused), read by the thread without a lock.
    std::atomic<bool> Paused{false};
    // Set before the thread starts; the thread clears it when it ends. Read it from another thread
    // only once Finished() is true.
    std::wstring WatchedPath;

    // False when the watcher cannot run (its wake event could not be made); such a watcher does
    // nothing.
    [[nodiscard]] bool Created() const noexcept { return wake_.valid(); }
    void Start() noexcept;
    // Asks the thread to end; it does within a moment (it is woken, not polled).
    void Terminate() noexcept;
    // Pauses or resumes the thread and wakes it, so that it drops or reopens its watch at once.
    void SetPaused(bool paused) noexcept;
    [[nodiscard]] bool Finished() const noexcept;
    [[nodiscard]] HANDLE ThreadHandle() const noexcept { return thread_.get(); }

    // How many times the thread has had a watch outstanding, and whether it has one now. A change
    // made while no watch is outstanding is not seen, so whoever makes a change on purpose waits for
    // the count to move first.
    std::atomic<unsigned> WatchesArmed{0};
    std::atomic<bool> Armed{false};

protected:
    virtual void Execute() = 0;

    // Runs Monitor->FolderChanged on the UI thread and waits until it has run, unless paused.
    void NotifyChange();

    [[nodiscard]] bool Terminated() const noexcept { return terminated_.load(); }
    // Termination asked or the program closing.
    [[nodiscard]] bool Stopping() const noexcept;
    // Signalled (auto-reset) by Terminate and SetPaused.
    [[nodiscard]] HANDLE WakeEvent() const noexcept { return wake_.get(); }
    // Waits for the wake event for at most the given time; true when it was signalled.
    bool WaitForWake(DWORD milliseconds) noexcept;
    // Asks the thread to end and waits for it (starting it first if it never ran). The most derived
    // class calls this in its destructor: the thread runs that class's Execute.
    void EndAndWait() noexcept;

private:
    static DWORD WINAPI ThreadProc(void* parameter) noexcept;

    TWindowThread* windowThread_;  // the monitor's hand-over to the UI thread
    UniqueHandle wake_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> started_{false};
    UniqueHandle thread_;
};

// Watches one folder and its subfolders.
class TFolderMonitoringThread final : public TMonitoringThread {
public:
    using TMonitoringThread::TMonitoringThread;
    ~TFolderMonitoringThread() override;

protected:
    void Execute() override;

private:
    // One pass: opens the folder, waits for one change (or a pause, termination, the program closing)
    // and closes it again. False when the watcher must end for good.
    bool WatchOnce();
};

class TChangeMonitoring {
public:
    static constexpr UINT RefreshDelayMs = 5000;
    // The only kind of watch: a folder with its subtree.
    static constexpr BYTE FolderWatch = 1;

    // On the UI thread. The delay counts from the first change of a burst to the refresh.
    explicit TChangeMonitoring(UINT refreshDelayMs = RefreshDelayMs);
    TChangeMonitoring(const TChangeMonitoring&) = delete;
    TChangeMonitoring& operator=(const TChangeMonitoring&) = delete;
    ~TChangeMonitoring();

    void AddWatch(BYTE kind, const std::wstring& path);
    [[nodiscard]] bool IsWatching() const noexcept { return Started && !Paused; }
    void StartWatching();
    void PauseWatching();
    // On the UI thread, on behalf of a watcher that saw a change.
    void FolderChanged();
    void RefreshTimerFired();
    // Tells every watcher to end and waits for them, serving their hand-overs meanwhile, at most the
    // time given in all; true when all have ended.
    bool TerminateWatchers(DWORD limitMs) noexcept;
    // Whether the refresh timer is counting down.
    [[nodiscard]] bool RefreshArmed() const noexcept { return refreshTimerEnabled_; }

    // The refresh; none is allowed.
    std::function<void()> OnChange;

    // The state, all on the UI thread and written by the monitor alone.
    std::vector<std::unique_ptr<TMonitoringThread>> Watchers;
    bool Paused = false;              // every watcher has been told to pause
    bool Started = false;             // the watcher threads have been started
    bool Destroying = false;          // set first in the destructor: notifications are ignored
    bool ChangePending = false;       // a refresh is armed; notifications are ignored until it ran
    bool ResumeAfterRefresh = false;  // the watchers resume after the refresh

private:
    friend class TMonitoringThread;
    friend class TChangeMonitoringWindow;

    void EnableRefreshTimer();
    void DisableRefreshTimer() noexcept;

    UINT refreshDelayMs_;
    bool refreshTimerEnabled_ = false;
    std::unique_ptr<TChangeMonitoringWindow> window_;
    TWindowThread windowThread_;
};

// The program's monitor of the user's and the all-users' Programs folders. UI thread only.
// Starting when a monitor exists does nothing; OnChange is the refresh.
void StartChangeMonitoring(std::function<void()> onChange);
// Stopping waits for the watchers at most the time given; false when one did not end by then, and
// the monitor is then left alive, for the thread still uses it.
bool StopChangeMonitoring(DWORD limitMs = INFINITE);

} // namespace halvex
