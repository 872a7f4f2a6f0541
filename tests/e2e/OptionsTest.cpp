// The Options dialog of the running program, opened from the menu's right column and driven as a
// user drives it, and what its OK does to the registry, the Run entry and the hook thread.

#include "EndToEndFixture.h"
#include "HookWatch.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace e2e;

namespace {

// The per-user Run key; its value named RunValue is what the autostart box reflects and what OK
// writes or removes.
constexpr wchar_t RunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t RunValue[] = L"Halvex Start Menu";
constexpr wchar_t OptionsCaption[] = L"Halvex Start Menu Options";

RegistryKey RunEntryKey() { return {HKEY_CURRENT_USER, RunKey}; }
// Removes only that one value and ignores the result, so it serves both before a test and after
// one, whether or not the value exists.
void DeleteRunEntry() { ::RegDeleteKeyValueW(HKEY_CURRENT_USER, RunKey, RunValue); }

// Follows GW_CHILD and then GW_HWNDNEXT, so the order is the window manager's sibling order; with
// no children the vector is empty.
std::vector<HWND> Children(HWND parent)
{
    std::vector<HWND> children;
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

// Through the program's own thread, with a deadline: a program that stops answering fails the test
// instead of holding it up.
bool IsChecked(HWND box)
{
    // Stays 0 (BST_UNCHECKED) when the send times out, so an unanswered query reads as unchecked
    // once the failure is recorded; an indeterminate box also counts as unchecked.
    DWORD_PTR state = 0;
    const bool answered =
        ::SendMessageTimeoutW(box, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &state) != 0;
    EXPECT_TRUE(answered) << "the program does not answer";
    return state == BST_CHECKED;
}
void Press(HWND button)
{
    EXPECT_TRUE(::SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr) != 0)
        << "the program does not answer";
}

// Saves the whole screen as a 24-bit BMP beside the test executable, for a person to look at.
void SaveScreenshot(const std::wstring& name)
{
    // A positive biHeight makes the DIB bottom-up, the row order a BMP file stores, so the pixel
    // bits can be written out unchanged.
    const int width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    // The DIB section exposes its pixels through bits; BitBlt copies the screen into it, and
    // GdiFlush makes sure that drawing has reached bits before they are written.
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    ::GdiFlush();
    // Each row is padded to a multiple of 4 bytes: a width of 1366 gives 4098 bytes, rounded to
    // 4100, while 1920 gives 5760, already a multiple; this is then multiplied by the height.
    const DWORD imageSize = static_cast<DWORD>(((width * 3 + 3) & ~3) * height);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    // The pixels follow the file header and the bare BITMAPINFOHEADER directly, because a 24-bit
    // image has no colour table.
    file.bfOffBits = sizeof(file) + sizeof(info.bmiHeader);
    file.bfSize = file.bfOffBits + imageSize;
    wchar_t exe[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring path = exe;
    // Keeps the executable's folder with its trailing backslash; without a backslash, npos + 1
    // wraps to 0 and only the name remains.
    path = path.substr(0, path.find_last_of(L'\\') + 1) + name;
    HANDLE out = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // If the file cannot be created, nothing is written, but the GDI objects below are still
    // released.
    if (out != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        ::WriteFile(out, &file, sizeof(file), &written, nullptr);
        ::WriteFile(out, &info.bmiHeader, sizeof(info.bmiHeader), &written, nullptr);
        ::WriteFile(out, bits, imageSize, &written, nullptr);
        ::CloseHandle(out);
    }
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
}

// Each test starts the program with StartProgram, then opens the dialog with OpenOptions, which
// also fills the control handles; TearDown undoes the Run entry and the copies made by
// CopyProgram.
class Options : public EndToEnd {
protected:
    void SetUp() override
    {
        EndToEnd::SetUp();
        // Cleared so the autostart box starts from a missing Run entry.
        DeleteRunEntry();
        // Later tests read key events from older_ with TakeUntilMarker, so a test does not run
        // without it.
        ASSERT_TRUE(older_.installed());
    }
    void TearDown() override
    {
        if (HasFailure())
            std::fprintf(stderr, "the program's log:\n%s", log_.Text().c_str());
        // The program is stopped first, because a running executable could not be deleted when its
        // copy folder is emptied below.
        program_.Stop();
        EndToEnd::TearDown();
        DeleteRunEntry();
        for (const std::wstring& folder : copies_) {
            EmptyFolder(folder);
            ::RemoveDirectoryW(folder.c_str());
        }
    }

    // Replaces any program already running and returns once its menu exists and the hook-thread
    // count equals expectedThreads, 1 when OverrideLeftWinClick is set in these tests and 0
    // otherwise. A failed ASSERT here leaves only this helper; the calling test carries on.
    void StartProgram(const std::wstring& exe, int expectedThreads)
    {
        program_.Stop();
        program_ = Process::Start(exe);
        menu_ = WaitForWindow({program_.id(), L"THalvexForm", true});
        ASSERT_NE(menu_, nullptr);
        ASSERT_TRUE(WaitFor([&] { return HookThreads(program_.id()) == expectedThreads; }))
            << HookThreads(program_.id()) << " hook threads";
    }

    // Opens the dialog with a click on the right column's "Options" (the menu shown first, when a
    // toggle has hidden it) and waits for it on screen; its controls in creation (tab) order.
    HWND OpenOptions()
    {
        // Returns nullptr when the menu cannot be shown, the Places list has no Options row, or no
        // dialog appears.
        if (!IsShown(menu_)) {
            ::PostMessageW(menu_, WM_TOGGLE_MENU, 0, Marker);
            if (!WaitFor([&] { return IsShown(menu_); }))
                return nullptr;
        }
        HWND places = ::FindWindowExW(::FindWindowExW(menu_, nullptr, L"THalvexRightMenu", nullptr), nullptr,
                                      WC_LISTVIEWW, L"Places");
        const auto rows = ReadListView(places);
        const auto options = std::find(rows.begin(), rows.end(), L"Options");
        if (options == rows.end())
            return nullptr;
        // The rows' height, from the list's own measure of one row and of two.
        const auto one = static_cast<DWORD>(::SendMessageW(places, LVM_APPROXIMATEVIEWRECT, 1, MAKELPARAM(-1, -1)));
        const auto two = static_cast<DWORD>(::SendMessageW(places, LVM_APPROXIMATEVIEWRECT, 2, MAKELPARAM(-1, -1)));
        const int rowHeight = HIWORD(two) - HIWORD(one);
        const RECT list = RectOf(places);
        ::SetForegroundWindow(menu_);
        // A click soon after the last one at the same point would pair with it as a double-click, which
        // the list takes as no new press (as for a person's double-click, which opens the dialog once):
        // each click lands a double-click's width away from the one before.
        const int x = list.left + 20 + (++clicks_ % 2) * 2 * ::GetSystemMetrics(SM_CXDOUBLECLK);
        // Aims at the middle of the Options row: at index 3 with 22-pixel rows, that is top+77.
        // This assumes the list is not scrolled.
        ClickOn(places, POINT{x, list.top + static_cast<int>(options - rows.begin()) * rowHeight + rowHeight / 2});
        HWND dialog = nullptr;
        // The result of WaitFor is not checked; on a timeout the dialog stays null and is returned
        // as such.
        WaitFor([&] {
            for (HWND w : FindWindows({program_.id(), L"", true}))
                if (TextOf(w) == OptionsCaption)
                    dialog = w;
            return dialog != nullptr;
        });
        if (dialog) {
            const auto controls = Children(dialog);
            // Handles are taken only when there are exactly seven children; otherwise they keep
            // their earlier values. controls[1] is the group box, which has no handle of its own.
            if (controls.size() == 7) {
                chkAutostart = controls[0];
                chkClick = controls[2];
                chkWinButton = controls[3];
                chkWinKeyRight = controls[4];
                btnOK = controls[5];
                btnCancel = controls[6];
            }
        }
        return dialog;
    }

    // Copies the program into a folder (with blanks in its path) of the prefix's Program Files.
    std::wstring CopyProgram(const std::wstring& folderName)
    {
        // CreateDirectoryW fails harmlessly when the folder already exists; the folder is recorded
        // for TearDown even if the copy then fails.
        wchar_t programFiles[MAX_PATH] = {};
        ::GetEnvironmentVariableW(L"ProgramFiles", programFiles, MAX_PATH);
        const std::wstring folder = std::wstring(programFiles) + L"\\" + folderName;
        ::CreateDirectoryW(folder.c_str(), nullptr);
        copies_.push_back(folder);
        const std::wstring exe = folder + L"\\Halvex.exe";
        EXPECT_TRUE(::CopyFileW(HalvexExe().c_str(), exe.c_str(), FALSE));
        return exe;
    }

    static std::wstring LogPath()
    {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        return std::wstring(temp) + L"halvex-options.log";
    }

    // Members are built in declaration order, so the log exists before any program is started from
    // program_, and it is destroyed after it.
    ProgramLog log_{LogPath()};  // the programs started inherit it
    OlderHook older_;
    TaskbarStandIn taskbar_;
    FrontWindow front_;
    Process program_;
    HWND menu_ = nullptr;
    HWND chkAutostart = nullptr, chkClick = nullptr, chkWinButton = nullptr, chkWinKeyRight = nullptr;
    HWND btnOK = nullptr, btnCancel = nullptr;
    std::vector<std::wstring> copies_;
    // Counts the clicks OpenOptions makes, for its alternating x.
    int clicks_ = 0;
};

} // namespace

TEST_F(Options, TheDialogShowsItsControlsCentredOverTheMenuAndIsTheSameWindowEachTime)
{
    StartProgram(HalvexExe(), 0);
    HWND dialog = OpenOptions();
    ASSERT_NE(dialog, nullptr);

    RECT client{};
    ::GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, 290);
    EXPECT_EQ(client.bottom, 157);
    std::vector<std::wstring> captions;
    for (HWND control : Children(dialog))
        captions.push_back(TextOf(control));
    EXPECT_EQ(captions, (std::vector<std::wstring>{L"Automatically start at Windows startup",
                                                   L" Show Halvex Start Menu ",
                                                   L"On mouse click in bottom-left corner",
                                                   L"On selecting left Windows button ",
                                                   L"On selecting right Windows button ", L"OK", L"Cancel"}));
    const RECT d = RectOf(dialog), m = RectOf(menu_);
    // Halving in integers can put two rectangles with the same centre one pixel apart, hence the
    // tolerance of 1.
    EXPECT_NEAR((d.left + d.right) / 2, (m.left + m.right) / 2, 1);
    EXPECT_NEAR((d.top + d.bottom) / 2, (m.top + m.bottom) / 2, 1);
    EXPECT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == dialog; }));
    ExpectTheWatchToKeepTheMenuOpen(menu_, log_);
    // For a person to look at: build/x86_64/tests/options-dialog.bmp.
    SaveScreenshot(L"options-dialog.bmp");

    // Hidden on close, and the same window shown again.
    Press(btnCancel);
    EXPECT_TRUE(WaitFor([&] { return !::IsWindowVisible(dialog); }));
    EXPECT_EQ(OpenOptions(), dialog);
    // The second call clicks Options while the dialog is already open; the program must bring back
    // the same window, not create another.
    EXPECT_EQ(OpenOptions(), dialog);
    EXPECT_TRUE(::IsWindowVisible(dialog));
}

TEST_F(Options, TheAutostartBoxShowsTheRunEntryNotTheStoredSetting)
{
    // The stored AutoStart stays 1 throughout, yet the box follows only whether the Run value
    // exists, even one that names another path. Each round ends with Cancel, so nothing is written
    // back, which the last check confirms.
    HalvexSettingsKey().SetDword(L"AutoStart", 1);
    StartProgram(HalvexExe(), 0);
    struct Case {
        const char* name;
        bool runEntry;
    };
    for (const Case c : {Case{"deleted by hand", false}, Case{"there", true}, Case{"deleted again", false}}) {
        SCOPED_TRACE(c.name);
        if (c.runEntry)
            RunEntryKey().SetString(RunValue, L"C:\\elsewhere\\Halvex.exe");
        else
            DeleteRunEntry();
        HWND dialog = OpenOptions();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(IsChecked(chkAutostart), c.runEntry);
        Press(btnCancel);
        ASSERT_TRUE(WaitFor([&] { return !::IsWindowVisible(dialog); }));
    }
    EXPECT_EQ(HalvexSettingsKey().GetDword(L"AutoStart"), 1u) << "the stored setting was written over";
}

TEST_F(Options, OkWithEveryActivationBoxClearedStopsTheHookThreadAndTickingOneStartsANewOne)
{
    HalvexSettingsKey().SetDword(L"OverrideLeftWinClick", 1);
    StartProgram(HalvexExe(), 1);

    HWND dialog = OpenOptions();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(IsChecked(chkWinButton));
    const RECT box = RectOf(chkWinButton);
    // A real click on the check square, eight pixels in from the box's left edge, rather than a
    // sent BM_CLICK.
    Click(box.left + 8, (box.top + box.bottom) / 2);
    ASSERT_TRUE(WaitFor([&] { return !IsChecked(chkWinButton); }));
    const RECT ok = RectOf(btnOK);
    Click((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
    EXPECT_TRUE(WaitFor([&] { return !::IsWindowVisible(dialog); }));
    EXPECT_TRUE(WaitFor([&] { return HookThreads(program_.id()) == 0; })) << "the hook thread still runs";
    EXPECT_EQ(HalvexSettingsKey().GetDword(L"OverrideLeftWinClick"), 0u);
    // AutoStart becomes 0 although it was never set, because OK writes every box.
    EXPECT_EQ(HalvexSettingsKey().GetDword(L"AutoStart"), 0u);
    SettleHidden(menu_, front_);
    ASSERT_TRUE(older_.TakeUntilMarker());  // the clicks on the menu and the dialog
    PressKey(VK_LWIN);
    auto seen = older_.TakeUntilMarker();
    ASSERT_TRUE(seen);
    // With no hook running, both the down and the up of the Win key reach older_.
    EXPECT_EQ(*seen, (std::vector<SeenEvent>{Down(VK_LWIN), Up(VK_LWIN)})) << Describe(*seen);

    ASSERT_EQ(OpenOptions(), dialog);
    EXPECT_FALSE(IsChecked(chkWinButton));
    Press(chkWinButton);
    Press(btnOK);
    EXPECT_TRUE(WaitFor([&] { return HookThreads(program_.id()) == 1; })) << "no new hook thread";
    EXPECT_EQ(HalvexSettingsKey().GetDword(L"OverrideLeftWinClick"), 1u);
    SettleHidden(menu_, front_);
    ASSERT_TRUE(older_.TakeUntilMarker());  // the click that opened the dialog
    PressKey(VK_LWIN);
    EXPECT_TRUE(WaitFor([&] { return IsShown(menu_); })) << "the new thread's hook did not open the menu";
    seen = older_.TakeUntilMarker();
    ASSERT_TRUE(seen);
    // The new thread's hook takes the key itself, so older_ sees none of it.
    EXPECT_TRUE(seen->empty()) << Describe(*seen);
}

TEST_F(Options, StoppingAndStartingTheHooksQuicklyTwiceLeavesOneWorkingSet)
{
    HalvexSettingsKey().SetDword(L"OverrideLeftWinClick", 1);
    StartProgram(HalvexExe(), 1);
    // Four OKs in quick succession, off and on twice; only one hook thread may remain.
    for (int round = 0; round < 2; ++round) {
        for (bool on : {false, true}) {
            ASSERT_NE(OpenOptions(), nullptr);
            // The box is pressed only when its state differs, so each pass ends in the wanted
            // state whatever the dialog opened with.
            if (IsChecked(chkWinButton) != on)
                Press(chkWinButton);
            Press(btnOK);
        }
    }
    EXPECT_TRUE(WaitFor([&] { return HookThreads(program_.id()) == 1; }))
        << HookThreads(program_.id()) << " hook threads";
    SettleHidden(menu_, front_);
    ASSERT_TRUE(older_.TakeUntilMarker());  // the clicks that opened the dialog
    PressKey(VK_LWIN);
    EXPECT_TRUE(WaitFor([&] { return IsShown(menu_); })) << "the tap did not open the menu";
    const auto seen = older_.TakeUntilMarker();
    ASSERT_TRUE(seen);
    EXPECT_TRUE(seen->empty()) << Describe(*seen);
    EXPECT_EQ(HookThreads(program_.id()), 1);
}

TEST_F(Options, CancelEscapeAndTheCloseBoxChangeNothing)
{
    HalvexSettingsKey().SetDword(L"OverrideLeftWinClick", 1);
    StartProgram(HalvexExe(), 1);
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*close)(HWND dialog, HWND cancel);
    };
    const Case cases[] = {
        {"Cancel", [](HWND, HWND cancel) { Press(cancel); }},
        {"Escape", [](HWND, HWND) { PressKey(VK_ESCAPE); }},
        {"the close box", [](HWND dialog, HWND) { ::PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND dialog = OpenOptions();
        ASSERT_NE(dialog, nullptr);
        Press(chkAutostart);
        Press(chkClick);
        Press(chkWinButton);
        ASSERT_TRUE(IsChecked(chkClick));
        // Escape is pressed as real keyboard input, which goes to the foreground window, so the
        // dialog must be in front.
        ASSERT_EQ(::GetForegroundWindow(), dialog);
        c.close(dialog, btnCancel);
        EXPECT_TRUE(WaitFor([&] { return !::IsWindowVisible(dialog); }));
        // Checked as absent, not as 0: a discarded dialog must write no value at all.
        EXPECT_FALSE(HalvexSettingsKey().GetDword(L"AutoStart").has_value());
        EXPECT_FALSE(HalvexSettingsKey().GetDword(L"OverrideMouseClick").has_value());
        EXPECT_EQ(HalvexSettingsKey().GetDword(L"OverrideLeftWinClick"), 1u);
        EXPECT_FALSE(RunEntryKey().GetString(RunValue).has_value());
        EXPECT_EQ(HookThreads(program_.id()), 1);
        // Shown again, the boxes show the settings as they were.
        ASSERT_EQ(OpenOptions(), dialog);
        EXPECT_FALSE(IsChecked(chkAutostart));
        EXPECT_FALSE(IsChecked(chkClick));
        EXPECT_TRUE(IsChecked(chkWinButton));
        Press(btnCancel);
        ASSERT_TRUE(WaitFor([&] { return !::IsWindowVisible(dialog); }));
    }
}

TEST_F(Options, TabAndTheArrowKeysMoveBetweenTheControls)
{
    StartProgram(HalvexExe(), 0);
    HWND dialog = OpenOptions();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitFor([&] { return FocusOf(dialog) == chkAutostart; })) << "the first box has no focus";
    struct Step {
        std::vector<WORD> keys;
        HWND* focus;
    };
    // Tab goes through every box and button; the arrow keys go round within the three boxes of the
    // group and between the two buttons.
    const Step steps[] = {
        {{VK_TAB}, &chkClick},          {{VK_DOWN}, &chkWinButton},       {{VK_DOWN}, &chkWinKeyRight},
        {{VK_DOWN}, &chkClick},         {{VK_UP}, &chkWinKeyRight},       {{VK_TAB}, &btnOK},
        {{VK_RIGHT}, &btnCancel},       {{VK_TAB}, &chkAutostart},        {{VK_SHIFT, VK_TAB}, &btnCancel},
        {{VK_LEFT}, &btnOK},            {{VK_SHIFT, VK_TAB}, &chkWinKeyRight},
    };
    // Each step waits for the focus to arrive; on failure, the message names the caption of the
    // control that holds the focus instead.
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        PressKeys(steps[i].keys);
        EXPECT_TRUE(WaitFor([&] { return FocusOf(dialog) == *steps[i].focus; }))
            << "the focus is on \"" << Narrow(TextOf(FocusOf(dialog))) << "\"";
    }
    // Space ticks the focused box; Enter is OK.
    ASSERT_EQ(FocusOf(dialog), chkWinKeyRight);
    PressKey(VK_SPACE);
    EXPECT_TRUE(WaitFor([&] { return IsChecked(chkWinKeyRight); }));
    PressKey(VK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return !::IsWindowVisible(dialog); }));
    // Enter acted as OK, so the ticked right-button box was saved.
    EXPECT_TRUE(WaitFor([&] { return HalvexSettingsKey().GetDword(L"OverrideRightWinClick") == 1u; }));
}

TEST_F(Options, OkWritesTheQuotedPathAndRepairsItAfterTheProgramMoved)
{
    struct Case {
        const wchar_t* folder;
    };
    // The second folder stands for a moved program: the Run entry still names the first copy, and
    // OK must write the new path over it. The quotes are needed because both paths contain blanks.
    for (const Case c : {Case{L"Halvex Test"}, Case{L"Halvex Moved"}}) {
        SCOPED_TRACE(std::string(c.folder, c.folder + wcslen(c.folder)));
        const std::wstring exe = CopyProgram(c.folder);
        StartProgram(exe, 0);
        HWND dialog = OpenOptions();
        ASSERT_NE(dialog, nullptr);
        // In the second round the box is already ticked, because the first round's Run entry
        // exists.
        if (!IsChecked(chkAutostart))
            Press(chkAutostart);
        Press(btnOK);
        EXPECT_TRUE(WaitFor([&] { return RunEntryKey().GetString(RunValue) == L"\"" + exe + L"\""; }))
            << "the Run entry holds " << Narrow(RunEntryKey().GetString(RunValue).value_or(L"nothing"));
        EXPECT_EQ(HalvexSettingsKey().GetDword(L"AutoStart"), 1u);
        program_.Stop();
    }
    // And cleared, OK removes it.
    StartProgram(HalvexExe(), 0);
    ASSERT_NE(OpenOptions(), nullptr);
    ASSERT_TRUE(IsChecked(chkAutostart));
    Press(chkAutostart);
    Press(btnOK);
    EXPECT_TRUE(WaitFor([&] { return !RunEntryKey().GetString(RunValue).has_value(); }));
    EXPECT_EQ(HalvexSettingsKey().GetDword(L"AutoStart"), 0u);
}
