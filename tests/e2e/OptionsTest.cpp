// The Options dialog inside the running program (the options host: the real program with a way in
// to the dialog until the menu's right column has its Options entry), driven as a user drives it,
// and what its OK does to the registry, the Run entry and the hook thread.

#include "HookWatch.h"

#include <gtest/gtest.h>

using namespace e2e;

namespace {

constexpr wchar_t RunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t RunValue[] = L"Halvex Start Menu";
constexpr wchar_t OptionsCaption[] = L"Halvex Start Menu Options";

std::wstring OptionsHostExe() { return FromBuildPath(OPTIONS_HOST_EXE_PATH); }

RegistryKey RunEntryKey() { return {HKEY_CURRENT_USER, RunKey}; }
void DeleteRunEntry() { ::RegDeleteKeyValueW(HKEY_CURRENT_USER, RunKey, RunValue); }

std::vector<HWND> Children(HWND parent)
{
    std::vector<HWND> children;
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

// Through the host's own thread, with a deadline: a host that stops answering fails the test instead
// of holding it up.
bool IsChecked(HWND box)
{
    DWORD_PTR state = 0;
    const bool answered =
        ::SendMessageTimeoutW(box, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &state) != 0;
    EXPECT_TRUE(answered) << "the options host does not answer";
    return state == BST_CHECKED;
}
void Press(HWND button)
{
    EXPECT_TRUE(::SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr) != 0)
        << "the options host does not answer";
}

// Saves the whole screen as a 24-bit BMP beside the test executable, for a person to look at.
void SaveScreenshot(const std::wstring& name)
{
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
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    ::GdiFlush();
    const DWORD imageSize = static_cast<DWORD>(((width * 3 + 3) & ~3) * height);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info.bmiHeader);
    file.bfSize = file.bfOffBits + imageSize;
    wchar_t exe[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring path = exe;
    path = path.substr(0, path.find_last_of(L'\\') + 1) + name;
    HANDLE out = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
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

class Options : public ::testing::Test {
protected:
    void SetUp() override
    {
        HalvexSettingsKey().Delete();
        DeleteRunEntry();
        ASSERT_TRUE(older_.installed());
    }
    void TearDown() override
    {
        host_.Stop();
        HalvexSettingsKey().Delete();
        DeleteRunEntry();
        for (const std::wstring& folder : copies_) {
            EmptyFolder(folder);
            ::RemoveDirectoryW(folder.c_str());
        }
    }

    void StartHost(const std::wstring& exe, int expectedThreads)
    {
        host_.Stop();
        host_ = Process::Start(exe);
        menu_ = WaitForWindow({host_.id(), L"THalvexForm", true});
        ASSERT_NE(menu_, nullptr);
        ASSERT_TRUE(WaitFor([&] { return HookThreads(host_.id()) == expectedThreads; }))
            << HookThreads(host_.id()) << " hook threads";
    }

    // Opens the dialog as the right column's entry does and waits for it on screen; its controls in
    // creation (tab) order.
    HWND OpenOptions()
    {
        HWND opener = nullptr;
        WaitFor([&] {
            for (HWND w = ::FindWindowExW(HWND_MESSAGE, nullptr, L"HalvexOptionsOpener", nullptr); w;
                 w = ::FindWindowExW(HWND_MESSAGE, w, L"HalvexOptionsOpener", nullptr)) {
                DWORD process = 0;
                ::GetWindowThreadProcessId(w, &process);
                if (process == host_.id())
                    opener = w;
            }
            return opener != nullptr;
        });
        if (!opener || !::PostMessageW(opener, WM_APP, 0, 0))
            return nullptr;
        HWND dialog = nullptr;
        WaitFor([&] {
            for (HWND w : FindWindows({host_.id(), L"", true}))
                if (TextOf(w) == OptionsCaption)
                    dialog = w;
            return dialog != nullptr;
        });
        if (dialog) {
            const auto controls = Children(dialog);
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

    // Copies the host into a folder (with blanks in its path) of the prefix's Program Files.
    std::wstring CopyHost(const std::wstring& folderName)
    {
        wchar_t programFiles[MAX_PATH] = {};
        ::GetEnvironmentVariableW(L"ProgramFiles", programFiles, MAX_PATH);
        const std::wstring folder = std::wstring(programFiles) + L"\\" + folderName;
        ::CreateDirectoryW(folder.c_str(), nullptr);
        copies_.push_back(folder);
        const std::wstring exe = folder + L"\\OptionsHost.exe";
        EXPECT_TRUE(::CopyFileW(OptionsHostExe().c_str(), exe.c_str(), FALSE));
        return exe;
    }

    OlderHook older_;
    TaskbarStandIn taskbar_;
    FrontWindow front_;
    Process host_;
    HWND menu_ = nullptr;
    HWND chkAutostart = nullptr, chkClick = nullptr, chkWinButton = nullptr, chkWinKeyRight = nullptr;
    HWND btnOK = nullptr, btnCancel = nullptr;
    std::vector<std::wstring> copies_;
};

} // namespace

TEST_F(Options, TheDialogShowsItsControlsCentredOverTheMenuAndIsTheSameWindowEachTime)
{
    StartHost(OptionsHostExe(), 0);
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
    EXPECT_NEAR((d.left + d.right) / 2, (m.left + m.right) / 2, 1);
    EXPECT_NEAR((d.top + d.bottom) / 2, (m.top + m.bottom) / 2, 1);
    EXPECT_EQ(::GetForegroundWindow(), dialog);
    EXPECT_TRUE(IsShown(menu_)) << "the menu closed behind its dialog";
    // For a person to look at: build/x86_64/tests/options-dialog.bmp.
    SaveScreenshot(L"options-dialog.bmp");

    // Hidden on close, and the same window shown again.
    Press(btnCancel);
    EXPECT_TRUE(WaitFor([&] { return !::IsWindowVisible(dialog); }));
    EXPECT_EQ(OpenOptions(), dialog);
    EXPECT_EQ(OpenOptions(), dialog);
    EXPECT_TRUE(::IsWindowVisible(dialog));
}

TEST_F(Options, TheAutostartBoxShowsTheRunEntryNotTheStoredSetting)
{
    HalvexSettingsKey().SetDword(L"AutoStart", 1);
    StartHost(OptionsHostExe(), 0);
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
    StartHost(OptionsHostExe(), 1);

    HWND dialog = OpenOptions();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(IsChecked(chkWinButton));
    const RECT box = RectOf(chkWinButton);
    Click(box.left + 8, (box.top + box.bottom) / 2);
    ASSERT_TRUE(WaitFor([&] { return !IsChecked(chkWinButton); }));
    const RECT ok = RectOf(btnOK);
    Click((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
    EXPECT_TRUE(WaitFor([&] { return !::IsWindowVisible(dialog); }));
    EXPECT_TRUE(WaitFor([&] { return HookThreads(host_.id()) == 0; })) << "the hook thread still runs";
    EXPECT_EQ(HalvexSettingsKey().GetDword(L"OverrideLeftWinClick"), 0u);
    EXPECT_EQ(HalvexSettingsKey().GetDword(L"AutoStart"), 0u);
    SettleHidden(menu_, front_);
    ASSERT_TRUE(older_.TakeUntilMarker());  // the clicks on the dialog
    PressKey(VK_LWIN);
    auto seen = older_.TakeUntilMarker();
    ASSERT_TRUE(seen);
    EXPECT_EQ(*seen, (std::vector<SeenEvent>{Down(VK_LWIN), Up(VK_LWIN)})) << Describe(*seen);

    ASSERT_EQ(OpenOptions(), dialog);
    EXPECT_FALSE(IsChecked(chkWinButton));
    Press(chkWinButton);
    Press(btnOK);
    EXPECT_TRUE(WaitFor([&] { return HookThreads(host_.id()) == 1; })) << "no new hook thread";
    EXPECT_EQ(HalvexSettingsKey().GetDword(L"OverrideLeftWinClick"), 1u);
    SettleHidden(menu_, front_);
    PressKey(VK_LWIN);
    EXPECT_TRUE(WaitFor([&] { return IsShown(menu_); })) << "the new thread's hook did not open the menu";
    seen = older_.TakeUntilMarker();
    ASSERT_TRUE(seen);
    EXPECT_TRUE(seen->empty()) << Describe(*seen);
}

TEST_F(Options, StoppingAndStartingTheHooksQuicklyTwiceLeavesOneWorkingSet)
{
    HalvexSettingsKey().SetDword(L"OverrideLeftWinClick", 1);
    StartHost(OptionsHostExe(), 1);
    for (int round = 0; round < 2; ++round) {
        for (bool on : {false, true}) {
            ASSERT_NE(OpenOptions(), nullptr);
            if (IsChecked(chkWinButton) != on)
                Press(chkWinButton);
            Press(btnOK);
        }
    }
    EXPECT_TRUE(WaitFor([&] { return HookThreads(host_.id()) == 1; }))
        << HookThreads(host_.id()) << " hook threads";
    SettleHidden(menu_, front_);
    PressKey(VK_LWIN);
    EXPECT_TRUE(WaitFor([&] { return IsShown(menu_); })) << "the tap did not open the menu";
    const auto seen = older_.TakeUntilMarker();
    ASSERT_TRUE(seen);
    EXPECT_TRUE(seen->empty()) << Describe(*seen);
    EXPECT_EQ(HookThreads(host_.id()), 1);
}

TEST_F(Options, CancelEscapeAndTheCloseBoxChangeNothing)
{
    HalvexSettingsKey().SetDword(L"OverrideLeftWinClick", 1);
    StartHost(OptionsHostExe(), 1);
    struct Case {
        const char* name;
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
        ASSERT_EQ(::GetForegroundWindow(), dialog);
        c.close(dialog, btnCancel);
        EXPECT_TRUE(WaitFor([&] { return !::IsWindowVisible(dialog); }));
        EXPECT_FALSE(HalvexSettingsKey().GetDword(L"AutoStart").has_value());
        EXPECT_FALSE(HalvexSettingsKey().GetDword(L"OverrideMouseClick").has_value());
        EXPECT_EQ(HalvexSettingsKey().GetDword(L"OverrideLeftWinClick"), 1u);
        EXPECT_FALSE(RunEntryKey().GetString(RunValue).has_value());
        EXPECT_EQ(HookThreads(host_.id()), 1);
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
    StartHost(OptionsHostExe(), 0);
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
    EXPECT_TRUE(WaitFor([&] { return HalvexSettingsKey().GetDword(L"OverrideRightWinClick") == 1u; }));
}

TEST_F(Options, OkWritesTheQuotedPathAndRepairsItAfterTheProgramMoved)
{
    struct Case {
        const wchar_t* folder;
    };
    for (const Case c : {Case{L"Halvex Test"}, Case{L"Halvex Moved"}}) {
        SCOPED_TRACE(std::string(c.folder, c.folder + wcslen(c.folder)));
        const std::wstring exe = CopyHost(c.folder);
        StartHost(exe, 0);
        HWND dialog = OpenOptions();
        ASSERT_NE(dialog, nullptr);
        if (!IsChecked(chkAutostart))
            Press(chkAutostart);
        Press(btnOK);
        EXPECT_TRUE(WaitFor([&] { return RunEntryKey().GetString(RunValue) == L"\"" + exe + L"\""; }))
            << "the Run entry holds " << Narrow(RunEntryKey().GetString(RunValue).value_or(L"nothing"));
        EXPECT_EQ(HalvexSettingsKey().GetDword(L"AutoStart"), 1u);
        host_.Stop();
    }
    // And cleared, OK removes it.
    StartHost(OptionsHostExe(), 0);
    ASSERT_NE(OpenOptions(), nullptr);
    ASSERT_TRUE(IsChecked(chkAutostart));
    Press(chkAutostart);
    Press(btnOK);
    EXPECT_TRUE(WaitFor([&] { return !RunEntryKey().GetString(RunValue).has_value(); }));
    EXPECT_EQ(HalvexSettingsKey().GetDword(L"AutoStart"), 0u);
}
