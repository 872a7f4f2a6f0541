#pragma once

// Support for end-to-end tests: they start the real executable inside the bench's Wine desktop and
// observe it only from outside, as a user or a screen reader would: its windows, their rectangles and
// visibility, the items of its tree and list views, the registry and the files.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/Messages.h"
#include "Shortcut.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <source_location>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;
using Duration = std::chrono::milliseconds;

inline constexpr Duration DefaultDeadline = 10s;

// The program's private messages, which another program (the hook thread, "/pin") sends it, and the
// marker they carry: the numbers are the program's own.
using halvex::WM_OPEN_START_SCREEN;
using halvex::WM_PIN_PATH;
using halvex::WM_TOGGLE_MENU;
inline constexpr LPARAM Marker = halvex::MessageMarker;

// Every wait of the tests for something bound to happen is multiplied by one factor, HALVEX_TIME_SCALE
// (a number; 1 when it is unset), so that a slow machine can give them all more time without any test
// changing. An upper limit on the program's own behaviour ("ends at once", "answers while it works")
// is never scaled, or a slow machine would switch the guard off: see HappensWithin.
double TimeScale();
Duration Scaled(Duration duration);

// Windows paths of the executables under test (built into the test executables by CMake).
std::wstring HalvexExe();
std::wstring TaskbarStandInExe();
// A program that appends its command line to "<its own path>.ran" each time it runs.
std::wstring RecordRunExe();
// Copies RecordRun.exe to path (creating its folders) and removes an old record; true on success.
bool PlaceRecordRun(const std::wstring& path);
// The command lines recorded by the copy at path, one per run, in order.
std::vector<std::wstring> RecordedRuns(const std::wstring& path);
// A Windows path for a path of the Linux build tree ("/a/b" becomes "Z:\a\b").
std::wstring FromBuildPath(const char* linuxPath);

// Polls the condition until it holds or the deadline (scaled) passes; true when it held. Serves the
// test thread's own window messages while it waits.
bool WaitFor(const std::function<bool()>& condition, Duration deadline = DefaultDeadline,
             Duration interval = 20ms, std::source_location where = std::source_location::current());
// The same for an upper limit on the program's own behaviour: the limit is not scaled.
bool HappensWithin(const std::function<bool()>& condition, Duration limit,
                   std::source_location where = std::source_location::current());

// The watchdog of a test process: each step of a test (a wait, an input, a process started or
// stopped) is noted with how long it may take. When a step outlasts its time by a minute, the
// watchdog writes the test's name and that step to the output, so that a test that hangs (in a call
// that never returns) says where, long before the test runner's own time limit ends it silently.
void NoteStep(std::string step, Duration mayTake = 0ms);
// Waits (serving messages) for a fixed time. Only for pacing input as a hand gives it: no result is
// ever decided after a pause, only on a condition (WaitFor, WaitUntilInputHandled).
void Pause(Duration duration);
void PumpMessages();
// Serves the thread's messages, each handed to dispatch (translated and dispatched when none is
// given), until a timer of the test's own, set now for the given time, fires: whatever timer of the
// thread's windows was due before it has had its tick by then. False when the timer could not be set.
bool ServeUntilOwnTimer(UINT milliseconds, const std::function<void(MSG&)>& dispatch = nullptr);

// A positive sign that the input given so far has been handled by the thread of a window, for a test
// that is about to conclude that the input did *not* do something: Wine's desktop process has passed
// on its pointer events (it reports every move of the pointer again), and the window's thread answers a
// message sent after the input, holds no mouse capture (a press being tracked, a drag, a pan) and is in
// no menu or move loop. False when that did not come about within the deadline.
[[nodiscard]] bool WaitUntilInputHandled(HWND window, Duration deadline = DefaultDeadline);
// The window's thread answers a message sent now (a WM_NULL round trip of at most a second).
[[nodiscard]] bool Answers(HWND window);

// A plain top-level window of the test process, for taking the foreground away from the program.
class TestWindow {
public:
    TestWindow(int x, int y, int width, int height);
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    ~TestWindow();
    HWND handle() const noexcept { return window_; }
    // Shows the window and makes it the foreground window.
    void Activate();

private:
    HWND window_ = nullptr;
};

// A process started by a test. Stopped by its own handle, never by name; the destructor stops a
// process that is still running, so a failing test leaves nothing behind for the next one.
class Process {
public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    ~Process();

    // Starts the program with the given command-line arguments (each quoted as needed). A suspended
    // process runs no code of its own until Resume(), so that a watch on it can be set up first.
    // While a ProgramLog lives, a program starts with the session's limited token, as Explorer starts
    // a user's programs on Windows (under Wine every process is elevated otherwise, and an elevated
    // program writes no log); Elevated starts it with this process's own full token all the same.
    enum class Mode { Running, Suspended, Elevated };
    static Process Start(const std::wstring& program, const std::vector<std::wstring>& arguments = {},
                         Mode mode = Mode::Running);
    void Resume();

    [[nodiscard]] bool started() const noexcept { return process_ != nullptr; }
    [[nodiscard]] DWORD id() const noexcept { return id_; }
    [[nodiscard]] HANDLE handle() const noexcept { return process_; }
    [[nodiscard]] bool running() const;

    // Waits (serving messages) for the process to end by itself; the exit code, or nothing when it
    // still runs after the deadline (scaled).
    std::optional<DWORD> WaitForExit(Duration deadline = DefaultDeadline);

    // Asks the process's windows to close (WM_CLOSE) and waits for it to end by itself; the exit code,
    // or nothing when it still runs. Never ends it by force: a test can tell a clean end from a kill.
    std::optional<DWORD> Close(Duration deadline = DefaultDeadline);
    // Close, then ends the process by force after the grace time: for clearing up after a test.
    void Stop(Duration grace = 3s);
    void Kill();

private:
    HANDLE process_ = nullptr;
    HANDLE suspendedThread_ = nullptr;
    DWORD id_ = 0;
};

// Starts the program as a resident menu in process (with the arguments; "/startup" as at logon) and
// waits for its menu window: any, or with MenuWindowIs::Shown a visible one. The window, or nullptr
// when none came by the deadline (scaled).
enum class MenuWindowIs { Created, Shown };
HWND StartResident(Process& process, const std::vector<std::wstring>& arguments = {},
                   MenuWindowIs wait = MenuWindowIs::Created, Duration deadline = DefaultDeadline);

// Suspends a thread of another process and returns once it has really stopped (a suspension takes
// effect some time after SuspendThread returns); the handle needs THREAD_SUSPEND_RESUME and
// THREAD_GET_CONTEXT access.
[[nodiscard]] bool SuspendAndWait(HANDLE thread);

// Calls visit for each thread of the process, with a handle to it (THREAD_QUERY_LIMITED_INFORMATION,
// closed after the call) and its id. False when the threads cannot be listed.
bool ForEachThread(DWORD processId, const std::function<void(HANDLE thread, DWORD id)>& visit);

// The ids of the process's threads that carry this name (SetThreadDescription); nothing at all when
// the threads cannot be listed or the system cannot tell a thread's name.
std::optional<std::vector<DWORD>> ThreadsNamed(DWORD processId, const std::wstring& name);

// Waits until a thread of another process has used no processor time for a while: it waits on
// something, and holds none of the locks a running thread briefly takes. False by the deadline.
[[nodiscard]] bool WaitUntilThreadIdles(DWORD threadId, Duration deadline = DefaultDeadline);

// The ids of the running processes whose executable has this file name ("zeta.exe"), in any folder.
std::vector<DWORD> ProcessesNamed(const std::wstring& exeName);

// Quotes one argument the way CommandLineToArgvW reads it back.
std::wstring QuoteArgument(const std::wstring& argument);

// Windows.
struct WindowQuery {
    DWORD processId = 0;          // 0: any process
    std::wstring className;       // empty: any class
    bool visibleOnly = false;
};
std::vector<HWND> FindWindows(const WindowQuery& query);
HWND WaitForWindow(const WindowQuery& query, Duration deadline = DefaultDeadline);

// Every top-level window of one process that is shown while the watch lives, however briefly: a poll for visible
// windows can miss one that shows and hides again between two looks, an event hook
// (EVENT_OBJECT_SHOW) cannot. The events arrive while the test thread serves its messages (WaitFor,
// PumpMessages); start the process suspended to watch it from its first instruction.
class ShowWatch {
public:
    explicit ShowWatch(DWORD processId);
    ShowWatch(const ShowWatch&) = delete;
    ShowWatch& operator=(const ShowWatch&) = delete;
    ~ShowWatch();
    // The windows shown so far (each once), after serving the messages that are waiting.
    std::vector<HWND> Shown();

private:
    static void CALLBACK OnEvent(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object, LONG child,
                                 DWORD thread, DWORD time) noexcept;
    HWINEVENTHOOK hook_ = nullptr;
    std::vector<HWND> shown_;
};
std::wstring ClassNameOf(HWND window);
// The window that holds the mouse capture in the window's thread, or nullptr.
HWND CaptureOf(HWND window);
std::wstring TextOf(HWND window);
// The control that has the keyboard focus in the window's thread, or nullptr.
HWND FocusOf(HWND window);
RECT RectOf(HWND window);
// "Shown" for a user: visible and not minimised (Wine parks minimised windows on screen).
bool IsShown(HWND window);

// Input through SendInput, as a user's keyboard and mouse would give it. Every mouse event names its
// point, and a move returns once the pointer rests there: under Wine the desktop process reports each
// move of the pointer once more, late when the machine is busy, and a stale report would otherwise put
// the pointer back where it was just before a press.
void PressKey(WORD virtualKey);
void KeyDown(WORD virtualKey);
void KeyUp(WORD virtualKey);
void PressKeys(const std::vector<WORD>& chord);  // all down in order, then all up in reverse
void MoveMouse(int x, int y);
// A point off the menu, the taskbar and the corner (top right, 30 pixels in), and a move there.
POINT AwayFromTheMenu();
void MoveMouseAway();
// Rests the pointer on a point of the window and waits for what hovering there shows (a lit row).
// Under Wine a late report of the pointer's previous place can reach a control between the move and
// its end, and the control takes that as the pointer leaving. A hand resting on a row moves a little;
// so does this one, whenever the window has handled what it was given and the sight is not there.
bool HoverUntil(HWND window, POINT at, const std::function<bool()>& shown, Duration deadline = DefaultDeadline);
void Click(int x, int y, bool right = false);
// Two clicks whose time stamps lie within the double-click time however slowly they are delivered.
void DoubleClick(int x, int y);
// A left click whose press and release carry the given time stamp (and 10 ms later): two such clicks
// at one place within the double-click time pair as a double-click however late they are delivered.
void ClickStamped(int x, int y, DWORD time);
enum class MouseButton { Left, Right, Middle };
// A press; a time stamp given (rather than the moment it is sent) decides with the one of the press
// before whether the two pair as a double-click.
void ButtonDown(MouseButton button, int x, int y, DWORD time = 0);
void ButtonUp(MouseButton button, int x, int y);
// The colour of a pixel of the screen as it is shown now.
COLORREF ScreenPixel(int x, int y);
// Presses the left button at one point, moves the pointer to another in small steps and releases it.
void Drag(POINT from, POINT to);

// The keys that reach the desktop while the recorder lives, in order, as a low-level keyboard hook of
// the test sees them: the virtual key, and true for a press, false for a release. The hook answers on
// a thread of its own that does nothing else, so the test thread may wait in any way (Wine drops an
// input event that a hook's thread has not taken within two seconds). Made after the program under
// test has set its own hooks, the recorder is called before them. Only the keys that `which` accepts
// (all, when it is empty) are recorded; with Then::Swallow those keys end at the recorder, and nothing
// else on the desktop sees them.
class KeyRecorder {
public:
    using Key = std::pair<DWORD, bool>;
    using Filter = std::function<bool(const KBDLLHOOKSTRUCT&)>;
    enum class Then { Pass, Swallow };

    explicit KeyRecorder(Filter which = {}, Then then = Then::Pass);
    KeyRecorder(const KeyRecorder&) = delete;
    KeyRecorder& operator=(const KeyRecorder&) = delete;
    ~KeyRecorder();

    [[nodiscard]] bool installed() const;
    std::vector<Key> Keys() const;
    // How many times this key event was recorded.
    int Count(const Key& key) const;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM message, LPARAM data) noexcept;
    void Run();

    const Filter which_;
    const Then then_;
    std::thread thread_;
    DWORD threadId_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable started_;
    bool ready_ = false;
    bool installed_ = false;
    std::vector<Key> keys_;
};

// The items of another process's controls, read through their standard messages with a buffer in
// that process's memory.
struct TreeItem {
    std::wstring text;
    int depth = 0;
    bool expanded = false;
    bool selected = false;
    int image = -1;  // the row's image index, when it was asked for
};
// Visible and collapsed items alike, in tree order (children after their parent); collapsed
// branches are included only when includeCollapsed is set.
// With images, each row's image index is asked for too, as painting would ask for it (a list whose
// icons come from a cache requests the row's icon then).
std::vector<TreeItem> ReadTreeView(HWND tree, bool includeCollapsed = false, bool withImages = false);
std::vector<std::wstring> ReadListView(HWND list, int column = 0);
// How many visible rows (expanded branches included) lie above the tree's first row on screen: 0
// until the tree is scrolled.
int FirstVisibleRowIndex(HWND tree);

// Registry of the bench's prefix (the same for the test and the program under test).
class RegistryKey {
public:
    RegistryKey(HKEY root, std::wstring path) : root_(root), path_(std::move(path)) {}

    bool Exists() const;
    void Delete() const;  // the key and everything below it; no error when it is missing
    void SetString(const std::wstring& name, const std::wstring& value) const;
    void SetDword(const std::wstring& name, DWORD value) const;
    void SetBinary(const std::wstring& name, const std::vector<BYTE>& value) const;
    std::optional<std::wstring> GetString(const std::wstring& name) const;
    std::optional<DWORD> GetDword(const std::wstring& name) const;
    std::optional<std::vector<BYTE>> GetBinary(const std::wstring& name) const;
    std::vector<std::wstring> SubKeys() const;
    RegistryKey SubKey(const std::wstring& name) const { return {root_, path_ + L"\\" + name}; }

private:
    HKEY root_;
    std::wstring path_;
};

// A path as the program's stores know it: lower-cased with the system's own rules.
std::wstring Lower(std::wstring text);
// The registry subkey name the stores give a lower-cased path: every "\" becomes "/", and a name over
// 255 characters is cut to 238 and ends in "#" and the path's 64-bit FNV-1a hash in 16 hex digits.
std::wstring KeyName(std::wstring path);

// The program's own settings key.
RegistryKey HalvexSettingsKey();

// Start Menu "Programs" folders of the prefix.
std::wstring UserProgramsFolder();
std::wstring CommonProgramsFolder();
// Removes everything inside the folder (the folder itself stays); a link is removed, never entered.
void EmptyFolder(const std::wstring& folder);
// Removes the folder and everything in it, in the same way.
void RemoveTree(const std::wstring& folder);
// A new, empty folder under the temporary folder ("halvex-<label>-..."), removed with everything in it
// at the end (links are removed, not followed). path() has no trailing backslash.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::wstring& label);
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();

    [[nodiscard]] const std::wstring& path() const noexcept { return path_; }
    // path() + "\" + relative; nothing is made.
    [[nodiscard]] std::wstring operator/(const std::wstring& relative) const { return path_ + L"\\" + relative; }
    // The same, with the folders on the way to it made, for an entry about to be written there.
    [[nodiscard]] std::wstring PathWithFolders(const std::wstring& relative) const;

private:
    std::wstring path_;
};
// Makes a symbolic link to a folder. Wine's CreateSymbolicLinkW reports success without making
// anything, so under Wine the link is made on the Unix side with ln -s. True when the link now leads
// to the target.
bool MakeFolderLink(const std::wstring& link, const std::wstring& target);
// Shortcuts: CreateShortcut (Shortcut.h).
// Writes an icon file (with its folders) of one opaque colour, in the sizes 16 and 32; true on success.
bool WriteIconFile(const std::wstring& path, COLORREF colour);
void WriteTextFile(const std::wstring& path, const std::string& content);
// The lines of a text file (UTF-8, line ends removed); none when it cannot be read.
std::vector<std::string> ReadTextLines(const std::wstring& path);
// UTF-8 of a wide string.
std::string Narrow(const std::wstring& text);

// The program's log (HALVEX_LOG) written to a file while this lives: every program started meanwhile
// inherits the variable. For what a user cannot see, such as how often the program did a piece of
// work, or what showed the menu when a failure must say so.
class ProgramLog {
public:
    explicit ProgramLog(std::wstring path);  // an earlier file of that name is deleted
    ~ProgramLog();
    ProgramLog(const ProgramLog&) = delete;
    ProgramLog& operator=(const ProgramLog&) = delete;
    std::vector<std::string> Lines() const { return ReadTextLines(path_); }
    int Count(const std::string& line) const;
    // Every line indented, for a failure's message.
    std::string Text() const;

private:
    std::wstring path_;
};

// The taskbar stand-in, started for one test and stopped after it.
class TaskbarStandIn {
public:
    explicit TaskbarStandIn(const std::wstring& edge = L"bottom", int thickness = 40, int switchListSize = 0);
    HWND tray() const noexcept { return tray_; }
    HWND bands() const;
    long TaskListRequests() const;
    Process& process() noexcept { return process_; }

private:
    Process process_;
    HWND tray_ = nullptr;
};

// ---- The taskbar's restart and the windows inside it -------------------------------------------

// The stand-in's taskbar window as it is now (a restart replaces it), or nullptr.
HWND CurrentTray(TaskbarStandIn& taskbar);
// Restarts the stand-in's taskbar as Explorer does: the window goes, a new one comes after the gap
// and "TaskbarCreated" is broadcast. The new taskbar window once its bands are laid out, or nullptr.
HWND RestartTaskbar(TaskbarStandIn& taskbar, Duration gap = 0ms, Duration deadline = DefaultDeadline);
// A child window's rectangle in its parent's client coordinates.
RECT RectInParent(HWND child);
// The process that owns a window.
DWORD ProcessOf(HWND window);

} // namespace e2e
