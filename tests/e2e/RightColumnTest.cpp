// The right column, driven as a user drives it: its places read back as a screen reader reads them,
// its width, the entries that hide the menu and those that leave it open, the hot row's outline, the
// shutdown button's "Close program", and the About window.

#include "LeftColumnFixture.h"

#include <shellapi.h>
#include <shlobj.h>

#include <memory>
#include <string>

namespace {

constexpr wchar_t SiblingProductKey[] = L"SOFTWARE\\Tervane\\Drovana";

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class RightColumn : public LoggedLeftColumn {
protected:
    void TearDown() override
    {
        LoggedLeftColumn::TearDown();
        RegistryKey(HKEY_CURRENT_USER, SiblingProductKey).Delete();
    }

    HWND Column() const { return ::FindWindowExW(window_, nullptr, L"THalvexRightMenu", nullptr); }
    HWND Places() const { return ::FindWindowExW(Column(), nullptr, WC_LISTVIEWW, L"Places"); }
    HWND ShutdownButton() const { return ::FindWindowExW(Column(), nullptr, WC_BUTTONW, nullptr); }
    HWND UserPicture() const { return ::FindWindowExW(Column(), nullptr, WC_STATICW, nullptr); }

    int RowHeight() const
    {
        const auto one = static_cast<DWORD>(::SendMessageW(Places(), LVM_APPROXIMATEVIEWRECT, 1, MAKELPARAM(-1, -1)));
        const auto two = static_cast<DWORD>(::SendMessageW(Places(), LVM_APPROXIMATEVIEWRECT, 2, MAKELPARAM(-1, -1)));
        return HIWORD(two) - HIWORD(one);
    }

    POINT PlacePoint(int row) const
    {
        const RECT r = RectOf(Places());
        return POINT{r.left + 20, r.top + row * RowHeight() + RowHeight() / 2};
    }

    // "Close program" from the shutdown button's power menu, by its arrow.
    void ChooseCloseProgram()
    {
        ::SetForegroundWindow(window_);
        ASSERT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == window_; }));
        const RECT button = RectOf(ShutdownButton());
        ClickOn(ShutdownButton(), POINT{button.right - 29, Centre(button).y});
        ASSERT_NE(WaitForWindow({menu_.id(), L"#32768", true}), nullptr);
        // Up from no selection goes to the last item, "Close program".
        PressKey(VK_UP);
        PressKey(VK_RETURN);
    }

    void ClickPlace(const std::wstring& caption)
    {
        const auto places = ReadListView(Places());
        const auto it = std::find(places.begin(), places.end(), caption);
        ASSERT_NE(it, places.end()) << "no place " << testing::PrintToString(caption);
        ::SetForegroundWindow(window_);
        ClickOn(Places(), PlacePoint(static_cast<int>(it - places.begin())));
    }
};

} // namespace

TEST_F(RightColumn, ListsTheUsersPlacesAndTheCommandsWithTheSiblingsPageOnlyWhenItIsMissing)
{
    // Screen readers read the rows' own texts, although the rows are drawn by hand.
    wchar_t profile[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, 0, profile)));
    SHFILEINFOW info{};
    ASSERT_TRUE(::SHGetFileInfoW(profile, 0, &info, sizeof(info), SHGFI_DISPLAYNAME));
    const std::wstring you = info.szDisplayName;

    struct Case {
        bool siblingInstalled;
        std::vector<std::wstring> afterFolders;
    };
    const Case cases[] = {
        {false, {L"Games", L"Computer", L"Control Panel", L"Devices and Printers", L"Speed up your pc",
                 L"Help and Support", L"Options", L"About the program"}},
        {true, {L"Games", L"Computer", L"Control Panel", L"Devices and Printers", L"Help and Support", L"Options",
                L"About the program"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.siblingInstalled ? "sibling installed" : "sibling missing");
        if (c.siblingInstalled)
            RegistryKey(HKEY_CURRENT_USER, SiblingProductKey).SetDword(L"Installed", 1);
        StartMenu();
        const auto places = ReadListView(Places());
        ASSERT_EQ(places.size(), 4 + c.afterFolders.size());
        EXPECT_EQ(places.front(), you);
        EXPECT_EQ(std::vector<std::wstring>(places.begin() + 4, places.end()), c.afterFolders);
        menu_.Stop();
    }
}

TEST_F(RightColumn, IsAsWideAsItsLongestCaptionAndTheLeftPartKeepsItsWidth)
{
    StartMenu();
    // The captions measured in the places list's own font: two points larger than the window's 9.
    HDC screen = ::GetDC(nullptr);
    HFONT font = ::CreateFontW(-::MulDiv(11, ::GetDeviceCaps(screen, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE,
                               FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                               CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Segoe UI");
    HGDIOBJ old = ::SelectObject(screen, font);
    int widest = 0;
    for (const auto& caption : ReadListView(Places())) {
        SIZE size{};
        ::GetTextExtentPoint32W(screen, caption.c_str(), static_cast<int>(caption.size()), &size);
        widest = std::max(widest, static_cast<int>(size.cx));
    }
    ::SelectObject(screen, old);
    ::DeleteObject(font);
    ::ReleaseDC(nullptr, screen);

    const RECT window = RectOf(window_), column = RectOf(Column());
    EXPECT_EQ(column.right - column.left, widest + 45);
    EXPECT_EQ((window.right - window.left) - (column.right - column.left), 250);
    EXPECT_EQ(column.right, window.right);
}

TEST_F(RightColumn, OptionsAndAboutLeaveTheMenuOpenAndAPageHidesIt)
{
    const std::wstring browser = App(L"browser");
    const WebPagesOpenWith pages(browser);
    StartMenu();

    // "Options" opens the dialog, which may take the foreground while the menu stays open behind it.
    ClickPlace(L"Options");
    HWND options = WaitForWindow({menu_.id(), L"TOptionsForm", true});
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(TextOf(options), L"Halvex Start Menu Options");
    EXPECT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == options; }));
    ExpectTheWatchToKeepTheMenuOpen(window_, *log_);
    ::SendMessageW(options, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !::IsWindowVisible(options); }));
    EXPECT_TRUE(IsShown(window_));
    ClickTheViewButtonAndBack();

    ClickPlace(L"About the program");
    EXPECT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == WaitForWindow({menu_.id(), L"TForm3", true}); }));
    ExpectTheWatchToKeepTheMenuOpen(window_, *log_);
    ClickTheViewButtonAndBack();

    ClickPlace(L"Speed up your pc");
    EXPECT_TRUE(WaitFor([&] { return !IsShown(window_); }));
    ASSERT_TRUE(WaitFor([&] { return !RecordedRuns(browser).empty(); }, 30s));
    EXPECT_NE(RecordedRuns(browser).front().find(L"https://www.tervane.com/drovana/"), std::wstring::npos);
}

// A row pressed again within the double-click time reaches the list as the second half of a
// double-click; it is carried out again all the same.
TEST_F(RightColumn, ARowPressedAgainSoonAfterIsCarriedOutAgain)
{
    StartMenu();
    const auto places = ReadListView(Places());
    const auto row = std::find(places.begin(), places.end(), L"Options");
    ASSERT_NE(row, places.end());
    const POINT at = PlacePoint(static_cast<int>(row - places.begin()));
    ASSERT_EQ(::WindowFromPoint(at), Places());
    // The two presses carry time stamps 200 ms apart, however late they are delivered.
    const DWORD stamp = ::GetTickCount();
    ClickStamped(at.x, at.y, stamp);
    HWND options = WaitForWindow({menu_.id(), L"TOptionsForm", true});
    ASSERT_NE(options, nullptr);
    ::SendMessageW(options, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return !::IsWindowVisible(options); }));
    ASSERT_TRUE(IsShown(window_));
    ClickStamped(at.x, at.y, stamp + 200);
    EXPECT_TRUE(WaitFor([&] { return ::IsWindowVisible(options) != FALSE; })) << "the second press was not taken";
}

TEST_F(RightColumn, HelpAndSupportPressesTheWindowsKeyWithF1)
{
    StartMenu();
    const KeyRecorder keys;
    ASSERT_TRUE(keys.installed());
    ClickPlace(L"Help and Support");
    EXPECT_TRUE(WaitFor([&] {
        return keys.Keys() == std::vector<KeyRecorder::Key>{
                                  {VK_RWIN, true}, {VK_F1, true}, {VK_F1, false}, {VK_RWIN, false}};
    }));
    EXPECT_TRUE(WaitFor([&] { return !IsShown(window_); }));
}

TEST_F(RightColumn, TheRowUnderThePointerHasAWhiteOutline)
{
    StartMenu();
    ::SetForegroundWindow(window_);
    const RECT places = RectOf(Places());
    const POINT computer = PlacePoint(5);
    const int top = places.top + 5 * RowHeight();
    // Away from the rows, the row's top edge shows the column's colour; under the pointer, white.
    const POINT edge{places.left + 3, top};
    ASSERT_TRUE(WaitFor([&] { return ::WindowFromPoint(computer) == Places(); }));
    MoveMouseAway();
    EXPECT_TRUE(WaitFor([&] { return ScreenPixel(edge.x, edge.y) == RGB(77, 141, 198); }));
    EXPECT_TRUE(HoverUntil(window_, computer, [&] { return ScreenPixel(edge.x, edge.y) == RGB(255, 255, 255); }))
        << "pixel " << std::hex << ScreenPixel(edge.x, edge.y) << std::dec << ", menu shown " << IsShown(window_)
        << ", list under the pointer " << (::WindowFromPoint(computer) == Places()) << ", pointer at "
        << [] { POINT p{}; ::GetCursorPos(&p); return std::to_string(p.x) + "," + std::to_string(p.y); }();
}

namespace {

// The texts of a window's child windows, in their order.
std::vector<std::wstring> ChildTexts(HWND parent)
{
    std::vector<std::wstring> texts;
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        texts.push_back(TextOf(child));
    return texts;
}

} // namespace

TEST_F(RightColumn, TheShutdownButtonAndTheUserPictureHaveNamesForScreenReaders)
{
    // The system's accessibility proxies name a button and a static control by their window text,
    // read here from another process as they read it. (Wine's oleacc makes no proxy for them.)
    StartMenu();
    wchar_t user[256] = {};
    DWORD length = 256;
    ASSERT_TRUE(::GetUserNameW(user, &length));
    ASSERT_NE(ShutdownButton(), nullptr);
    EXPECT_EQ(TextOf(ShutdownButton()), L"Shutdown");
    ASSERT_NE(UserPicture(), nullptr);
    EXPECT_EQ(TextOf(UserPicture()), user);
}

TEST_F(RightColumn, CloseProgramEndsTheProgramAndGivesTheTaskbarItsBandsBack)
{
    StartMenu();
    // The start button has moved the bands aside.
    ASSERT_TRUE(WaitFor([&] { return RectOf(taskbar_.bands()).left != RectOf(taskbar_.tray()).left + 11; }));
    ChooseCloseProgram();
    const auto code = menu_.WaitForExit();
    ASSERT_TRUE(code.has_value()) << "the program did not end";
    EXPECT_EQ(*code, 0u);
    EXPECT_EQ(RectOf(taskbar_.bands()).left, RectOf(taskbar_.tray()).left + 11);
}

// A worker thread stuck in a call (a folder on a share that stopped answering never returns) must
// not keep the program alive once the user has closed it. The test stops the thread from outside,
// while it waits for work, as a call that never returns would hold it.
TEST_F(RightColumn, CloseProgramEndsTheProgramWhateverAWorkerThreadIsStuckIn)
{
    const std::string endedWithout =
        "Program.RunResidentMenu: a worker thread is still running; the program ends without it";
    for (const wchar_t* worker : {L"TFolderMonitoringThread", L"TIconCache worker"}) {
        SCOPED_TRACE(Narrow(worker));
        StartMenu();
        std::vector<DWORD> threads;
        ASSERT_TRUE(WaitFor(
            [&] {
                threads = ThreadsNamed(menu_.id(), worker).value_or(std::vector<DWORD>{});
                return !threads.empty();
            },
            30s))
            << "the program has no such thread";
        ASSERT_TRUE(WaitUntilThreadIdles(threads.front(), 30s));
        const std::unique_ptr<void, decltype(&::CloseHandle)> stuck(
            ::OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, threads.front()), &::CloseHandle);
        ASSERT_TRUE(stuck && SuspendAndWait(stuck.get()));
        const int ends = log_->Count(endedWithout);

        ChooseCloseProgram();
        const auto code = menu_.WaitForExit();
        ASSERT_TRUE(code.has_value()) << "the program did not end";
        EXPECT_EQ(*code, 0u);
        EXPECT_EQ(log_->Count(endedWithout), ends + 1) << log_->Text();
        EXPECT_EQ(RectOf(taskbar_.bands()).left, RectOf(taskbar_.tray()).left + 11);
    }
}

TEST_F(RightColumn, AboutIsOneWindowInFrontOfTheOpenMenuThatEscapeHides)
{
    const std::wstring browser = App(L"browser");
    const WebPagesOpenWith pages(browser);
    StartMenu();
    ClickPlace(L"About the program");
    HWND about = WaitForWindow({menu_.id(), L"TForm3", true});
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(TextOf(about), L"About");
    RECT client{};
    ::GetClientRect(about, &client);
    EXPECT_EQ(client.right, 404);
    EXPECT_EQ(client.bottom, 206);
    EXPECT_EQ(ChildTexts(about),
              (std::vector<std::wstring>{L"Halvex Start Menu", L"Version 2.0",
                                         L"Freeware. \u00A9 Tervane, all rights reserved.", L"Internet:",
                                         L"www.tervane.com", L"E-mail:", L"support@tervane.com", L"Close"}));
    // Centred over the menu, as far as the screen allows.
    const RECT frame = RectOf(about), menu = RectOf(window_);
    EXPECT_NEAR(Centre(frame).y, Centre(menu).y, 1);
    EXPECT_EQ(frame.left, std::max<LONG>(0, (menu.left + menu.right - (frame.right - frame.left)) / 2));
    EXPECT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == about; }));
    ExpectTheWatchToKeepTheMenuOpen(window_, *log_);

    // Its addresses open the vendor's pages; the e-mail address opens the support page.
    for (const wchar_t* link : {L"www.tervane.com", L"support@tervane.com"})
        ClickOn(::FindWindowExW(about, nullptr, WC_STATICW, link),
                Centre(RectOf(::FindWindowExW(about, nullptr, WC_STATICW, link))));
    ASSERT_TRUE(WaitFor([&] { return RecordedRuns(browser).size() == 2; }, 30s));
    const auto runs = RecordedRuns(browser);
    const bool home = runs[0].find(L"https://www.tervane.com/\"") != std::wstring::npos ||
                      runs[1].find(L"https://www.tervane.com/\"") != std::wstring::npos;
    const bool support = runs[0].find(L"https://www.tervane.com/support/") != std::wstring::npos ||
                         runs[1].find(L"https://www.tervane.com/support/") != std::wstring::npos;
    EXPECT_TRUE(home && support) << testing::PrintToString(runs);

    // Opened again, it is the same window; Escape hides it and the menu stays open meanwhile.
    ClickPlace(L"About the program");
    EXPECT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == about; }));
    EXPECT_EQ(FindWindows({menu_.id(), L"TForm3", false}), std::vector<HWND>{about});
    ExpectTheWatchToKeepTheMenuOpen(window_, *log_);
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(WaitFor([&] { return !::IsWindowVisible(about); }));
}

TEST_F(RightColumn, AboutOpensNothingInAProgramStartedAtLogon)
{
    window_ = StartResident(menu_, {L"/startup"});
    ASSERT_NE(window_, nullptr);
    ASSERT_TRUE(ShowThroughTheToggle());
    ClickPlace(L"About the program");
    // Everything before a later click has been handled.
    ClickTheViewButtonAndBack();
    EXPECT_TRUE(FindWindows({menu_.id(), L"TForm3", false}).empty());
}

TEST_F(RightColumn, ArrowKeysMoveThroughThePlacesAndOnlyEnterCarriesOneOut)
{
    StartMenu();
    ::SetForegroundWindow(window_);
    const auto places = ReadListView(Places());
    const auto options = std::find(places.begin(), places.end(), L"Options");
    ASSERT_NE(options, places.end());
    // A click on the list below its last row gives it the keyboard and selects nothing.
    const RECT list = RectOf(Places());
    const auto rows = static_cast<DWORD>(
        ::SendMessageW(Places(), LVM_APPROXIMATEVIEWRECT, places.size(), MAKELPARAM(-1, -1)));
    const POINT below{list.left + 20, list.top + HIWORD(rows) + 4};
    ASSERT_LT(below.y, list.bottom) << "the list has no room below its rows";
    ClickOn(Places(), below);
    const auto selected = [&] { return static_cast<int>(::SendMessageW(Places(), LVM_GETNEXTITEM, -1, LVNI_SELECTED)); };
    ASSERT_TRUE(WaitFor([&] { return FocusOf(window_) == Places(); })) << "the click did not focus the list";
    ASSERT_EQ(selected(), -1);

    // Down walks the rows: each is selected, and none is carried out.
    const int target = static_cast<int>(options - places.begin());
    for (int row = 0; row <= target; ++row) {
        PressKey(VK_DOWN);
        ASSERT_TRUE(WaitFor([&] { return selected() == row; })) << "Down did not reach row " << row;
        ASSERT_TRUE(Answers(window_));
        EXPECT_TRUE(IsShown(window_)) << "row " << row << " (" << Narrow(places[static_cast<size_t>(row)])
                                      << ") was carried out";
        EXPECT_EQ(selected(), row);
    }
    EXPECT_TRUE(FindWindows({menu_.id(), L"TOptionsForm", true}).empty());

    // Enter carries the selected row out: Options opens.
    PressKey(VK_RETURN);
    EXPECT_NE(WaitForWindow({menu_.id(), L"TOptionsForm", true}), nullptr) << "Enter did not open Options";
}

TEST_F(RightColumn, AboutStopsStandingAboveOtherProgramsOnceTheMenuHasClosed)
{
    StartMenu();
    const DWORD first = ::GetTickCount();
    ClickPlace(L"About the program");
    HWND about = WaitForWindow({menu_.id(), L"TForm3", true});
    ASSERT_NE(about, nullptr);
    const auto topmost = [](HWND window) { return (::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
    // In front of the open menu, which stands above every window.
    EXPECT_TRUE(topmost(about));
    // Another program takes the foreground: the menu closes, and About is a window like any other.
    MoveMouseAway();
    TestWindow other(700, 60, 400, 300);
    other.Activate();
    ASSERT_TRUE(WaitFor([&] { return !IsShown(window_); })) << "the menu did not close";
    ASSERT_TRUE(Answers(window_));
    EXPECT_FALSE(topmost(about));
    // Opened again over the menu, it is in front once more.
    ASSERT_TRUE(ShowThroughTheToggle());
    const DWORD second = ::GetTickCount();
    ClickPlace(L"About the program");
    EXPECT_TRUE(WaitFor([&] { return topmost(about) && ::GetForegroundWindow() == about; }))
        << "clicks " << (second - first) << " ms apart, selected "
        << ::SendMessageW(Places(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) << ". About topmost " << topmost(about) << ", visible " << (::IsWindowVisible(about) != FALSE)
        << ", the menu shown " << IsShown(window_) << ", in front: "
        << Narrow(ClassNameOf(::GetForegroundWindow()));
}

TEST_F(RightColumn, ControlPanelPagesStartTheSystemsControlProgramWhateverLiesBesideTheMenu)
{
    // The program in a folder of its own with a "control.exe" beside it, and the system's own
    // control program replaced by a recorder for the test.
    const std::wstring beside = App(L"control");
    const std::wstring program = apps_ + L"Halvex.exe";
    ASSERT_TRUE(::CopyFileW(HalvexExe().c_str(), program.c_str(), FALSE));
    wchar_t system[MAX_PATH];
    ASSERT_GT(::GetSystemDirectoryW(system, MAX_PATH), 0u);
    const std::wstring control = std::wstring(system) + L"\\control.exe";
    const std::wstring kept = control + L".kept";
    ASSERT_TRUE(::MoveFileExW(control.c_str(), kept.c_str(), MOVEFILE_REPLACE_EXISTING));
    // Wine runs its own control program in place of a file of that name in the system folder, unless
    // told to load the file.
    const RegistryKey overrides{HKEY_CURRENT_USER, L"Software\\Wine\\DllOverrides"};
    overrides.SetString(L"control.exe", L"native");
    struct Restore {
        std::wstring path, kept;
        ~Restore()
        {
            ::DeleteFileW((path + L".ran").c_str());
            ::MoveFileExW(kept.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
            ::RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\DllOverrides", L"control.exe");
        }
    } restore{control, kept};
    ASSERT_TRUE(PlaceRecordRun(control));

    // Started in its own folder, as a shortcut to it starts it: a program started by its bare name
    // would be looked for in that folder first.
    wchar_t testFolder[MAX_PATH];
    ASSERT_GT(::GetCurrentDirectoryW(MAX_PATH, testFolder), 0u);
    ASSERT_TRUE(::SetCurrentDirectoryW(apps_.c_str()));
    menu_ = Process::Start(program);
    ::SetCurrentDirectoryW(testFolder);
    window_ = WaitForWindow({menu_.id(), L"THalvexForm", true});
    ASSERT_NE(window_, nullptr);
    ASSERT_TRUE(WaitFor([&] { return IsShown(window_); }));

    const struct {
        const wchar_t* place;  // none: the user picture
        const wchar_t* page;
    } cases[] = {
        {L"Control Panel", L""},
        {L"Devices and Printers", L"/name Microsoft.DevicesAndPrinters"},
        {nullptr, L"/name Microsoft.UserAccounts"},
    };
    size_t runs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.page)));
        if (runs > 0) {
            ASSERT_TRUE(ShowThroughTheToggle());
        }
        if (c.place) {
            ClickPlace(c.place);
        } else {
            const RECT picture = RectOf(UserPicture());
            ::SetForegroundWindow(window_);
            ClickOn(UserPicture(), POINT{(picture.left + picture.right) / 2, (picture.top + picture.bottom) / 2});
        }
        ASSERT_TRUE(WaitFor([&] { return RecordedRuns(control).size() == runs + 1; }, 30s));
        EXPECT_NE(RecordedRuns(control).back().find(c.page), std::wstring::npos)
            << testing::PrintToString(RecordedRuns(control).back());
        ++runs;
        EXPECT_TRUE(WaitFor([&] { return !IsShown(window_); }));
    }
    EXPECT_TRUE(RecordedRuns(beside).empty());
}
