// The right column, driven as a user drives it: its places read back as a screen reader reads them,
// its width, the entries that hide the menu and those that leave it open, and the hot row's outline.

#include "LeftColumnFixture.h"

#include <shellapi.h>
#include <shlobj.h>

#include <string>

namespace {

constexpr wchar_t SiblingProductKey[] = L"SOFTWARE\\Tervane\\Drovana";

std::vector<std::pair<DWORD, bool>> keysSeen;

LRESULT CALLBACK RecordKeys(int code, WPARAM message, LPARAM data)
{
    if (code == HC_ACTION) {
        const auto& key = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
        keysSeen.emplace_back(key.vkCode, message == WM_KEYDOWN || message == WM_SYSKEYDOWN);
    }
    return ::CallNextHookEx(nullptr, code, message, data);
}

class RightColumn : public LeftColumn {
protected:
    void TearDown() override
    {
        LeftColumn::TearDown();
        RegistryKey(HKEY_CURRENT_USER, SiblingProductKey).Delete();
    }

    HWND Column() const { return ::FindWindowExW(window_, nullptr, L"THalvexRightMenu", nullptr); }
    HWND Places() const { return ::FindWindowExW(Column(), nullptr, WC_LISTVIEWW, L"Places"); }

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
    EXPECT_TRUE(IsShown(window_));
    ::SendMessageW(options, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !::IsWindowVisible(options); }));
    EXPECT_TRUE(IsShown(window_));
    ClickTheViewButtonAndBack();

    ClickPlace(L"About the program");
    ClickTheViewButtonAndBack();

    ClickPlace(L"Speed up your pc");
    EXPECT_TRUE(WaitFor([&] { return !IsShown(window_); }));
    ASSERT_TRUE(WaitFor([&] { return !RecordedRuns(browser).empty(); }, 30s));
    EXPECT_NE(RecordedRuns(browser).front().find(L"https://www.tervane.com/drovana/"), std::wstring::npos);
}

TEST_F(RightColumn, HelpAndSupportPressesTheWindowsKeyWithF1)
{
    StartMenu();
    keysSeen.clear();
    const std::unique_ptr<std::remove_pointer_t<HHOOK>, decltype(&::UnhookWindowsHookEx)> hook(
        ::SetWindowsHookExW(WH_KEYBOARD_LL, RecordKeys, ::GetModuleHandleW(nullptr), 0), &::UnhookWindowsHookEx);
    ASSERT_NE(hook, nullptr);
    ClickPlace(L"Help and Support");
    EXPECT_TRUE(WaitFor([&] {
        PumpMessages();
        return keysSeen == std::vector<std::pair<DWORD, bool>>{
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
    EXPECT_TRUE(WaitFor([&] { return ScreenPixel(edge.x, edge.y) == RGB(77, 141, 198); }));
    MoveMouse(computer.x, computer.y);
    EXPECT_TRUE(WaitFor([&] { return ScreenPixel(edge.x, edge.y) == RGB(255, 255, 255); }));
}
