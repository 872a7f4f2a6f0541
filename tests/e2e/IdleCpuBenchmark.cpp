// What the resident program costs while nobody uses it. Prints figures; it is not a test and passes
// or fails nothing.
//
//   tools/winbench exec build/x86_64/tests/idle_cpu_benchmark.exe [seconds]
//
// One run of the real program, started hidden as at logon, under the stand-in taskbar that stays
// still. Observable: the CPU time (kernel and user) of the program's process, from GetProcessTimes,
// over a window of 60 s (or the seconds given):
//   1. with the start button in the taskbar, its 10-ms tick running;
//   2. the same process after its button's window was told to close, which takes the button out of
//      the taskbar and stops the tick (the menu goes on running);
// and their difference, the tick's own cost, as a share of one core. In the second window the CPU time
// of each of the program's threads is read too (GetThreadTimes): the folder watchers and the icon
// worker wait on events while idle, and their threads' share is what the process would save with both
// of them switched off.
//
// Under Wine part of every call's cost lands in the wineserver, which serves all the bench's
// processes; so the same figures are also read from Linux (/proc, through the Z: drive) for the
// program's own Linux process and for the bench's wineserver. The other processes are quiet and the
// same in both windows, so the difference of the server's figures is the tick's share of it.

#include "E2E.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <map>
#include <string>

using namespace e2e;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(const FILETIME& t)
{
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
}

// The process's CPU time so far, in seconds.
double CpuSeconds(HANDLE process)
{
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!::GetProcessTimes(process, &created, &exited, &kernel, &user))
        return -1;
    return Seconds(kernel) + Seconds(user);
}

std::string ReadLinuxFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The Linux process of this bench (its environment names the same WINEPREFIX) whose command line
// holds `name`; 0 when there is none.
unsigned FindLinuxProcess(const std::string& name)
{
    char prefix[1024] = {};
    if (!::GetEnvironmentVariableA("WINEPREFIX", prefix, sizeof(prefix)))
        return 0;
    const std::string ownPrefix = std::string("WINEPREFIX=") + prefix + '\0';
    WIN32_FIND_DATAA entry{};
    HANDLE find = ::FindFirstFileA("Z:\\proc\\*", &entry);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    unsigned found = 0;
    do {
        const unsigned pid = static_cast<unsigned>(std::strtoul(entry.cFileName, nullptr, 10));
        if (pid == 0)
            continue;
        const std::string dir = std::string("Z:\\proc\\") + entry.cFileName + "\\";
        if (ReadLinuxFile(dir + "cmdline").find(name) == std::string::npos)
            continue;
        if (ReadLinuxFile(dir + "environ").find(ownPrefix) == std::string::npos)
            continue;
        found = pid;
    } while (!found && ::FindNextFileA(find, &entry));
    ::FindClose(find);
    return found;
}

// Seconds of CPU (user and system) of a Linux process, from /proc/<pid>/stat at 100 ticks a second;
// -1 when it cannot be read.
double LinuxCpuSeconds(unsigned pid)
{
    if (!pid)
        return -1;
    const std::string stat = ReadLinuxFile("Z:\\proc\\" + std::to_string(pid) + "\\stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / 100.0;
}

// The CPU seconds of every thread of a process so far, by thread id.
std::map<DWORD, double> ThreadCpuSeconds(DWORD processId)
{
    std::map<DWORD, double> times;
    ForEachThread(processId, [&](HANDLE thread, DWORD id) {
        FILETIME created{}, exited{}, kernel{}, user{};
        if (::GetThreadTimes(thread, &created, &exited, &kernel, &user))
            times[id] = Seconds(kernel) + Seconds(user);
    });
    return times;
}

struct Sample {
    double cpu = 0;     // seconds of CPU, GetProcessTimes
    double linux = -1;  // seconds of CPU of the program's Linux process
    double server = -1; // seconds of CPU of the bench's wineserver
    double wall = 0;    // seconds of wall time
    static double Percent(double cpu, double wall) { return wall > 0 && cpu >= 0 ? 100.0 * cpu / wall : -1; }
};

Sample Measure(HANDLE process, unsigned linuxPid, unsigned serverPid, int seconds)
{
    const double before = CpuSeconds(process);
    const double linuxBefore = LinuxCpuSeconds(linuxPid);
    const double serverBefore = LinuxCpuSeconds(serverPid);
    const auto start = Clock::now();
    // A plain sleep: this process must not add work of its own to the server meanwhile.
    ::Sleep(static_cast<DWORD>(seconds) * 1000);
    Sample s;
    s.cpu = CpuSeconds(process) - before;
    if (linuxBefore >= 0)
        s.linux = LinuxCpuSeconds(linuxPid) - linuxBefore;
    if (serverBefore >= 0)
        s.server = LinuxCpuSeconds(serverPid) - serverBefore;
    s.wall = std::chrono::duration<double>(Clock::now() - start).count();
    return s;
}

void PrintSample(const char* name, const Sample& s)
{
    std::printf("%s\n", name);
    std::printf("  process, GetProcessTimes:       %.3f s CPU in %.1f s = %.3f %% of one core\n", s.cpu, s.wall,
                Sample::Percent(s.cpu, s.wall));
    std::printf("  process, Linux /proc:           %.3f s CPU = %.3f %% of one core\n", s.linux,
                Sample::Percent(s.linux, s.wall));
    std::printf("  bench's wineserver, Linux /proc: %.3f s CPU = %.3f %% of one core\n", s.server,
                Sample::Percent(s.server, s.wall));
}

RECT BandsInTaskbar(const TaskbarStandIn& taskbar)
{
    return RectInParent(taskbar.bands());
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    TaskbarStandIn taskbar;
    Process menu = Process::Start(HalvexExe(), {L"/startup"});
    HWND panel = nullptr;
    const bool placed = WaitFor(
        [&] {
            panel = ::FindWindowExW(taskbar.tray(), nullptr, L"THalvexStartButton", nullptr);
            return panel && BandsInTaskbar(taskbar).left == 45;
        },
        30s);
    if (!placed) {
        std::printf("the start button did not appear in the taskbar\n");
        return 1;
    }
    if (CpuSeconds(menu.handle()) < 0) {
        std::printf("the process's CPU time cannot be read\n");
        return 1;
    }
    // The delayed start (2 s) scans the Start Menu and loads icons; the figures are for the quiet
    // process after it.
    Pause(5s);

    const unsigned linuxPid = FindLinuxProcess("Halvex.exe");
    const unsigned serverPid = FindLinuxProcess("wineserver");
    if (!linuxPid || !serverPid)
        std::printf("note: Linux process of the program %u, of the wineserver %u (0: not found)\n", linuxPid,
                    serverPid);
    const Sample withTick = Measure(menu.handle(), linuxPid, serverPid, seconds);

    HWND host = WaitForWindow({menu.id(), L"THalvexStartButtonHost", false});
    ::PostMessageW(host, WM_CLOSE, 0, 0);
    if (!WaitFor([&] { return !::IsWindow(panel) && BandsInTaskbar(taskbar).left == 11; })) {
        std::printf("the button's window did not take the button out of the taskbar\n");
        return 1;
    }
    Pause(1s);
    const auto threadsBefore = ThreadCpuSeconds(menu.id());
    const Sample withoutTick = Measure(menu.handle(), linuxPid, serverPid, seconds);
    const auto threadsAfter = ThreadCpuSeconds(menu.id());
    const bool stillRunning = menu.running();
    menu.Stop();

    std::printf("observable: CPU time (kernel + user) of the resident process; menu hidden, taskbar still, "
                "%d s each\n", seconds);
    PrintSample("with the start button's 10-ms tick:", withTick);
    PrintSample("same process, the button's timer off:", withoutTick);
    const double on = Sample::Percent(withTick.linux >= 0 ? withTick.linux : withTick.cpu, withTick.wall);
    const double off = Sample::Percent(withoutTick.linux >= 0 ? withoutTick.linux : withoutTick.cpu, withoutTick.wall);
    std::printf("the tick's own cost in the process: %.3f %% of one core\n", on - off);
    if (withTick.server >= 0 && withoutTick.server >= 0)
        std::printf("the tick's cost in the wineserver:  %.3f %% of one core\n",
                    Sample::Percent(withTick.server, withTick.wall) - Sample::Percent(withoutTick.server, withoutTick.wall));
    std::printf("goal: the whole resident process under 0.2 %% of a core when idle: %s\n", on < 0.2 ? "met" : "not met");
    // The first thread listed is the program's main (window) thread; the others are its workers:
    // the hook thread, the folder watchers, the icon worker, and Wine's own.
    std::printf("CPU of each thread in the second window (%zu threads):\n", threadsAfter.size());
    double others = 0;
    bool first = true;
    for (const auto& [id, after] : threadsAfter) {
        const auto before = threadsBefore.find(id);
        const double spent = after - (before == threadsBefore.end() ? 0 : before->second);
        std::printf("  thread %5lu: %.3f s = %.4f %% of one core\n", static_cast<unsigned long>(id), spent,
                    Sample::Percent(spent, withoutTick.wall));
        if (!first)
            others += spent;
        first = false;
    }
    std::printf("all threads but the lowest-numbered: %.4f %% of one core\n", Sample::Percent(others, withoutTick.wall));
    if (!stillRunning)
        std::printf("note: the process ended during the second window\n");
    return 0;
}
