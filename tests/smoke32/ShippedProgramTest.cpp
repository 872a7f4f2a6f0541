// The program we ship is the 32-bit build, and some faults exist only there: a callback without its
// calling convention works on x86-64 and breaks the stack on x86, and structure sizes and pointer-sized
// slots differ. This test runs that very executable under the stand-in taskbar, in a bench whose Wine
// runs 32-bit programs (emulated here, so every 32-bit process takes about a minute to start), and
// looks at it from outside as the end-to-end tests look at the 64-bit build.
//
// Another process cannot read the emulated program's memory (a tree view's row text read into a buffer
// in the program comes back empty), so every check observes what carries no pointers: row counts,
// window rectangles and visibility, the registry, files and exit codes.
//
// All checks share one running program, as each start is so slow. A feature adds its check as one line
// of the table at the end; keep each check cheap, since every step the program takes is emulated.

#include "E2E.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

using namespace e2e;

namespace {

// The window is its right column, as wide as the column's longest caption asks, and 250 pixels more.
constexpr int LeftPartWidth = 250;
constexpr int MenuHeight = 523;
constexpr int TaskbarThickness = 40;

// The 32-bit program runs many times slower than the 64-bit one does here: a deadline is what the
// 64-bit program needs, times this.
constexpr int EmulationFactor = 30;
// A 32-bit process takes about a minute to start here, twice that beside a busy suite. On a machine
// so loaded that the first start takes longer, every later deadline grows in the same proportion:
// the emulation's speed is measured, not assumed.
constexpr double UsualStartSeconds = 60;
double slowness = 1.0;
Duration Emulated(Duration native)
{
    return Duration(static_cast<Duration::rep>(static_cast<double>(native.count()) * EmulationFactor * slowness));
}
Duration ProcessDeadline() { return Emulated(8s); }
// Polling the emulated program by message costs it time too.
constexpr Duration PollInterval = 250ms;

std::wstring ShippedExe() { return FromBuildPath(HALVEX_I686_EXE_PATH); }

int ScreenWidth() { return ::GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return ::GetSystemMetrics(SM_CYSCREEN); }

// Sends a message that carries no pointer and waits for the answer, however slow the program is.
LRESULT Ask(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    DWORD_PTR result = 0;
    // Not SMTO_ABORTIFHUNG: a program starved of time by the emulation is slow, not hung.
    ::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, static_cast<UINT>(Emulated(2s).count()),
                          &result);
    return static_cast<LRESULT>(result);
}

// A favorite seeded before the start, whose shortcut has an icon of this colour.
constexpr COLORREF SeededIconColour = RGB(220, 20, 60);

std::wstring TempFolder()
{
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    return temp;
}

bool Near(COLORREF a, COLORREF b)
{
    auto close = [](int x, int y) { return std::abs(x - y) <= 24; };
    return close(GetRValue(a), GetRValue(b)) && close(GetGValue(a), GetGValue(b)) && close(GetBValue(a), GetBValue(b));
}

// A favorite whose shortcut shows an icon of one colour, in the store as the menu keeps it.
bool SeedFavoriteWithIcon(const std::wstring& caption, COLORREF colour)
{
    const std::wstring folder = TempFolder() + L"Smoke Test\\";
    const std::wstring shortcut = folder + caption + L".lnk";
    if (!WriteIconFile(folder + caption + L".ico", colour) ||
        !CreateShortcut(shortcut, L"C:\\windows\\system32\\notepad.exe", L"", folder + caption + L".ico"))
        return false;
    const RegistryKey key = HalvexSettingsKey().SubKey(L"Favorite\\" + KeyName(Lower(shortcut)));
    key.SetString(L"Path", Lower(shortcut));
    key.SetString(L"Caption", caption);
    key.SetDword(L"Index", 0);
    return true;
}

struct ShippedMenu {
    TaskbarStandIn taskbar{L"bottom", TaskbarThickness};
    Process process;
    HWND window = nullptr;

    HWND Favorites() const { return ::FindWindowExW(window, nullptr, WC_TREEVIEWW, L"Favorites"); }
    int FavoriteRows() const { return static_cast<int>(Ask(Favorites(), TVM_GETCOUNT)); }
};

// ---- Checks, in the order they run -----------------------------------------------------------------

void ShowsTheMenuBesideTheTaskbar(ShippedMenu& menu)
{
    const RECT r = RectOf(menu.window);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, ScreenHeight() - TaskbarThickness - MenuHeight);
    const RECT column = RectOf(::FindWindowExW(menu.window, nullptr, L"THalvexRightMenu", nullptr));
    EXPECT_GT(column.right - column.left, 45) << "no right column";
    EXPECT_EQ(r.right - r.left, (column.right - column.left) + LeftPartWidth);
    EXPECT_EQ(r.bottom - r.top, MenuHeight);
    EXPECT_EQ(::GetWindowLongPtrW(menu.window, GWL_EXSTYLE) & WS_EX_TOPMOST, WS_EX_TOPMOST);
    EXPECT_NE(menu.Favorites(), nullptr) << "no favorites list in the menu";
}

// The seeded favorite's icon, extracted from its file by the 32-bit program, in the row's icon place.
void TheSeededFavoriteShowsItsIcon(ShippedMenu& menu)
{
    ASSERT_GE(menu.FavoriteRows(), 1) << "the seeded favorite is not listed";
    auto pixel = [&] {
        const RECT r = RectOf(menu.Favorites());
        return ScreenPixel(r.left + 4 + 16, r.top + 16);
    };
    EXPECT_TRUE(WaitFor([&] { return Near(pixel(), SeededIconColour); }, Emulated(1s), PollInterval))
        << "the first favorite's icon place shows " << std::hex << pixel() << std::dec;
}

void TheToggleMessageHidesAndShowsTheMenu(ShippedMenu& menu)
{
    MoveMouse(ScreenWidth() - 50, 50);
    Ask(menu.window, WM_TOGGLE_MENU, 0, Marker);
    ASSERT_TRUE(WaitFor([&] { return !IsShown(menu.window); }, Emulated(2s), PollInterval)) << "still shown";
    Ask(menu.window, WM_TOGGLE_MENU, 0, Marker);
    ASSERT_TRUE(WaitFor([&] { return IsShown(menu.window); }, Emulated(2s), PollInterval)) << "not shown again";
    const RECT r = RectOf(menu.window);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, ScreenHeight() - TaskbarThickness - MenuHeight);
}

void PinFromASecondProcessAddsTheFavorite(ShippedMenu& menu)
{
    const std::wstring shortcut = TempFolder() + L"Smoke Test\\Smoke Tool.lnk";
    ASSERT_TRUE(CreateShortcut(shortcut, L"C:\\windows\\system32\\notepad.exe"));
    const int rowsBefore = menu.FavoriteRows();

    Process pin = Process::Start(ShippedExe(), {L"/pin", shortcut});
    EXPECT_EQ(pin.WaitForExit(ProcessDeadline()), std::optional<DWORD>(0)) << "the /pin process did not end well";

    const RegistryKey favorite =
        HalvexSettingsKey().SubKey(L"Favorite").SubKey(KeyName(Lower(shortcut)));
    EXPECT_TRUE(WaitFor([&] { return favorite.Exists(); }, Emulated(1s), PollInterval)) << "not in the registry";
    EXPECT_EQ(favorite.GetString(L"Caption"), L"Smoke Tool");
    EXPECT_TRUE(WaitFor([&] { return menu.FavoriteRows() == rowsBefore + 1; }, Emulated(1s), PollInterval))
        << "the running menu's favorites list has " << menu.FavoriteRows() << " rows, expected "
        << rowsBefore + 1;
}

void ASecondResidentStartEndsAtOnce(ShippedMenu& menu)
{
    Process second = Process::Start(ShippedExe());
    EXPECT_EQ(second.WaitForExit(ProcessDeadline()), std::optional<DWORD>(0)) << "the second start kept running";
    EXPECT_EQ(FindWindows({second.id(), L"THalvexForm", false}).size(), 0u);
    EXPECT_TRUE(menu.process.running());
}

struct Check {
    const char* what;
    void (*run)(ShippedMenu&);
};

const Check Checks[] = {
    {"the resident start shows the menu beside the taskbar", ShowsTheMenuBesideTheTaskbar},
    {"WM_TOGGLE_MENU hides and shows the menu", TheToggleMessageHidesAndShowsTheMenu},
    // After the toggle: a menu shown again is in front of every window.
    {"the seeded favorite's row shows its shortcut's icon", TheSeededFavoriteShowsItsIcon},
    {"\"/pin\" from a second process adds the favorite to the running menu", PinFromASecondProcessAddsTheFavorite},
    {"a second resident start ends at once", ASecondResidentStartEndsAtOnce},
};

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

TEST(ShippedProgram, RunsUnderTheTaskbarAndEndsOnClose)
{
    HalvexSettingsKey().Delete();
    ASSERT_TRUE(SeedFavoriteWithIcon(L"Smoke Painter", SeededIconColour));
    // Without the long-lived background threads (the folder watchers, the icon worker): the emulator
    // shares one GDT among a 32-bit process's threads, and the process dies when a thread other than
    // the newest one takes an exception (docs/wine-notes.md, tools/emulation). The 64-bit suite tests
    // them.
    ::SetEnvironmentVariableW(L"HALVEX_BACKGROUND_THREADS", L"0");
    ShippedMenu menu;
    auto start = std::chrono::steady_clock::now();
    menu.process = Process::Start(ShippedExe());
    menu.window = WaitForWindow({menu.process.id(), L"THalvexForm", true}, ProcessDeadline());
    ASSERT_NE(menu.window, nullptr) << "no visible THalvexForm window";
    const double startSeconds = SecondsSince(start);
    std::printf("[smoke32] the menu shown after %.1f s\n", startSeconds);
    slowness = std::clamp(startSeconds / UsualStartSeconds, 1.0, 10.0);

    for (const Check& check : Checks) {
        ASSERT_TRUE(menu.process.running()) << "the program ended before: " << check.what;
        SCOPED_TRACE(check.what);
        start = std::chrono::steady_clock::now();
        check.run(menu);
        std::printf("[smoke32] %s: %.1f s\n", check.what, SecondsSince(start));
    }

    // WM_CLOSE ends the program, with exit code 0.
    start = std::chrono::steady_clock::now();
    ASSERT_TRUE(menu.process.running());
    ::PostMessageW(menu.window, WM_CLOSE, 0, 0);
    EXPECT_EQ(menu.process.WaitForExit(Emulated(2s)), std::optional<DWORD>(0)) << "WM_CLOSE did not end it well";
    std::printf("[smoke32] WM_CLOSE ended it: %.1f s\n", SecondsSince(start));
}
