// The shell's context menu, shown for real: paths resolved through the shell namespace, the popup
// menu found on the desktop as a user sees it ("#32768"), driven with real keys and clicks, and the
// chosen command carried out by the shell. The popup menu's loop is modal, so each menu runs on a
// worker thread of its own that stands in for the menu window's UI thread, while the test thread
// looks at the menu and gives the input.

#include "platform/ContextMenu.h"

#include "E2E.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

using namespace halvex;
using namespace std::chrono_literals;
using Microsoft::WRL::ComPtr;
using platform_test::ScratchFolder;

namespace {

std::wstring ParsingName(IShellFolder* folder, PCUITEMID_CHILD item)
{
    STRRET name = {};
    if (FAILED(folder->GetDisplayNameOf(item, SHGDN_FORPARSING, &name)))
        return {};
    wchar_t* text = nullptr;
    if (FAILED(::StrRetToStrW(&name, item, &text)) || !text)
        return {};
    std::wstring result(text);
    ::CoTaskMemFree(text);
    return result;
}

// Exactly one identifier: what GetUIObjectOf accepts as a child of its folder.
bool IsSingleLevel(PCUIDLIST_RELATIVE list)
{
    return list && list->mkid.cb != 0 && ILNext(list)->mkid.cb == 0;
}

} // namespace

TEST(ResolvePathToItem, FindsTheItemAndItsFolderOrNothing)
{
    const ComInit com;
    ASSERT_TRUE(com.ok());
    ScratchFolder scratch(L"resolve");
    platform_test::WriteBytes(scratch / L"Notes.txt", "notes");
    ASSERT_TRUE(::CreateDirectoryW((scratch / L"Sub Folder").c_str(), nullptr));

    struct Case {
        const wchar_t* label;
        std::wstring path;
        bool resolves;
    };
    const Case cases[] = {
        {L"a file", scratch / L"Notes.txt", true},
        {L"a folder", scratch / L"Sub Folder", true},
        {L"a drive root", L"C:\\", true},
        {L"a missing file", scratch / L"Gone.txt", false},
        {L"a file in a missing folder", scratch.PathWithFolders(L"No Such Folder\\Gone.txt"), false},
        {L"an empty path", L"", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(test.label) + L": " + test.path));
        ComPtr<IShellFolder> folder;
        const UniquePidl item = ResolvePathToItem(test.path, folder);
        if (!test.resolves) {
            EXPECT_FALSE(item);
            EXPECT_FALSE(folder);
            continue;
        }
        ASSERT_TRUE(item);
        ASSERT_TRUE(folder);
        EXPECT_TRUE(IsSingleLevel(item.get()));
        // The folder and the item together name the path again.
        EXPECT_EQ(::lstrcmpiW(ParsingName(folder.Get(), item.get()).c_str(), test.path.c_str()), 0)
            << testing::PrintToString(ParsingName(folder.Get(), item.get()));
    }
}

namespace {

// ---- The callback window, with a context menu that only records what it is handed --------------

// COM interfaces have no virtual destructor by design: the object is released through Release().
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class RecordingContextMenu final : public IContextMenu3 {
public:
    struct Call {
        int version;  // 2: HandleMenuMsg, 3: HandleMenuMsg2
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    explicit RecordingContextMenu(bool offersMenu3) : offersMenu3_(offersMenu3) {}

    std::vector<Call> calls;
    LONG references = 1;
    static constexpr LRESULT MenuCharAnswer = MAKELRESULT(3, MNC_EXECUTE);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IContextMenu || iid == IID_IContextMenu2 ||
            (offersMenu3_ && iid == IID_IContextMenu3)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references); }

    HRESULT STDMETHODCALLTYPE QueryContextMenu(HMENU, UINT, UINT, UINT, UINT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InvokeCommand(CMINVOKECOMMANDINFO*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCommandString(UINT_PTR, UINT, UINT*, CHAR*, UINT) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE HandleMenuMsg(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        calls.push_back({2, message, wParam, lParam});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE HandleMenuMsg2(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        calls.push_back({3, message, wParam, lParam});
        if (result)
            *result = MenuCharAnswer;
        return S_OK;
    }

private:
    bool offersMenu3_;
};
#pragma GCC diagnostic pop

} // namespace

TEST(MenuCallbackWindow, HandsMenuMessagesToTheContextMenu)
{
    UniqueMenu menu(::CreatePopupMenu());
    DRAWITEMSTRUCT draw = {};
    draw.CtlType = ODT_MENU;
    MEASUREITEMSTRUCT measure = {};
    measure.CtlType = ODT_MENU;

    struct Case {
        const char* label;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool withMenu3;
        int expectedVersion;  // 0: not handed on
        bool expectDefault;   // the result is the default handling's
        LRESULT expected;
    };
    const auto popup = reinterpret_cast<WPARAM>(menu.get());
    const Case cases[] = {
        {"draw item", WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw), true, 2, false, 1},
        {"measure item", WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure), true, 2, false, 1},
        {"init popup", WM_INITMENUPOPUP, popup, MAKELPARAM(0, FALSE), true, 2, false, 0},
        {"menu key", WM_MENUCHAR, MAKEWPARAM(L'x', MF_POPUP), static_cast<LPARAM>(popup), true, 3, false,
         RecordingContextMenu::MenuCharAnswer},
        {"menu key without IContextMenu3", WM_MENUCHAR, MAKEWPARAM(L'x', MF_POPUP), static_cast<LPARAM>(popup), false,
         0, true, 0},
        {"another message", WM_GETTEXTLENGTH, 0, 0, true, 0, true, 0},
        {"draw item without IContextMenu3", WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw), false, 2, false, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        RecordingContextMenu contextMenu(test.withMenu3);
        {
            const UniqueWindow window = CreateMenuCallbackWindow(&contextMenu);
            ASSERT_TRUE(window);
            EXPECT_EQ(e2e::ClassNameOf(window.get()), L"ICMCALLBACKWND");
            EXPECT_FALSE(::IsWindowVisible(window.get()));

            const LRESULT result = ::SendMessageW(window.get(), test.message, test.wParam, test.lParam);

            if (test.expectDefault)
                EXPECT_EQ(result, ::DefWindowProcW(window.get(), test.message, test.wParam, test.lParam));
            else
                EXPECT_EQ(result, test.expected);
            if (test.expectedVersion == 0) {
                EXPECT_TRUE(contextMenu.calls.empty()) << contextMenu.calls.size() << " calls";
            } else {
                ASSERT_EQ(contextMenu.calls.size(), 1u);
                EXPECT_EQ(contextMenu.calls[0].version, test.expectedVersion);
                EXPECT_EQ(contextMenu.calls[0].message, test.message);
                EXPECT_EQ(contextMenu.calls[0].wParam, test.wParam);
                EXPECT_EQ(contextMenu.calls[0].lParam, test.lParam);
            }
        }
        // The window holds no reference of its own: the caller's outlives it.
        EXPECT_EQ(contextMenu.references, 1);
    }
}

TEST(MenuCallbackWindow, WithoutAContextMenuOnlyDefaultHandling)
{
    const UniqueWindow window = CreateMenuCallbackWindow(nullptr);
    ASSERT_TRUE(window);
    MEASUREITEMSTRUCT measure = {};
    measure.CtlType = ODT_MENU;
    EXPECT_EQ(::SendMessageW(window.get(), WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure)),
              ::DefWindowProcW(window.get(), WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure)));
}

namespace {

// ---- Menus shown for real ------------------------------------------------------------------------

// Runs ShowPathContextMenu on a thread of its own, as the menu window's UI thread would: with COM,
// and with a window of that thread in front, so that the keyboard goes to that thread's menu.
class MenuOnWorker {
public:
    MenuOnWorker(std::wstring path, POINT at)
    {
        thread_ = std::thread([this, path = std::move(path), at] {
            const ComInit com;
            HWND front = ::CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"context menu host", WS_POPUP | WS_VISIBLE, 900,
                                           40, 120, 40, nullptr, nullptr, nullptr, nullptr);
            ::SetForegroundWindow(front);
            result_ = ShowPathContextMenu(nullptr, path, at);
            // Looked at before the thread ends, which would destroy whatever the call left behind.
            leftBehind_ = MenuWindowsOfThisThread();
            ::DestroyWindow(front);
            done_ = true;
        });
    }
    MenuOnWorker(const MenuOnWorker&) = delete;
    MenuOnWorker& operator=(const MenuOnWorker&) = delete;
    ~MenuOnWorker()
    {
        // A test that failed half-way leaves its menu open: close it so the thread can end.
        while (!done_) {
            for (HWND menu : e2e::FindWindows({::GetCurrentProcessId(), L"#32768", false}))
                ::PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
            e2e::WaitFor([&] { return done_.load(); }, 2s);
        }
        thread_.join();
    }

    // The popup menus and callback windows the call left on its thread when it returned.
    [[nodiscard]] int LeftBehind() const { return leftBehind_.load(); }

    // The call's result once it has returned, or nothing when it is still showing its menu.
    std::optional<bool> Result(e2e::Duration deadline = e2e::DefaultDeadline)
    {
        if (!e2e::WaitFor([&] { return done_.load(); }, deadline))
            return std::nullopt;
        return result_.load();
    }

private:
    static BOOL CALLBACK CountMenuWindow(HWND window, LPARAM counter)
    {
        const std::wstring className = e2e::ClassNameOf(window);
        if (className == L"ICMCALLBACKWND" || (className == L"#32768" && ::IsWindowVisible(window)))
            ++*reinterpret_cast<int*>(counter);
        return TRUE;
    }

    static int MenuWindowsOfThisThread()
    {
        int count = 0;
        ::EnumThreadWindows(::GetCurrentThreadId(), CountMenuWindow, reinterpret_cast<LPARAM>(&count));
        return count;
    }

    std::atomic<int> leftBehind_{-1};
    std::atomic<bool> result_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

struct ShownMenu {
    HWND window = nullptr;
    HMENU menu = nullptr;
};

ShownMenu WaitForMenu()
{
    ShownMenu shown;
    shown.window = e2e::WaitForWindow({::GetCurrentProcessId(), L"#32768", true});
    if (shown.window)
        shown.menu = reinterpret_cast<HMENU>(::SendMessageW(shown.window, MN_GETHMENU, 0, 0));
    return shown;
}

std::vector<std::wstring> ItemTexts(HMENU menu)
{
    std::vector<std::wstring> texts;
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        ::GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
        texts.emplace_back(text);
    }
    return texts;
}

std::wstring Joined(const std::vector<std::wstring>& texts)
{
    std::wstring joined;
    for (const std::wstring& text : texts)
        joined += L"[" + text + L"]";
    return joined;
}

class ShellContextMenu : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(com.ok());
        recorder = scratch.PathWithFolders(L"Programs\\Recorder.exe");
        ASSERT_TRUE(e2e::PlaceRecordRun(recorder));
        link = scratch / L"Recorder.lnk";
        ASSERT_TRUE(platform_test::CreateShortcut(link, recorder, L"from-link"));
    }

    ComInit com;
    ScratchFolder scratch{L"context-menu"};
    std::wstring recorder;
    std::wstring link;
};

} // namespace

TEST_F(ShellContextMenu, OpensAtThePointAndEscapeInvokesNothing)
{
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    struct Case {
        const wchar_t* label;
        std::wstring path;
        POINT at;
        bool atCorner;  // false: the screen's edge moves the menu
    };
    const Case cases[] = {
        {L"a shortcut", link, {300, 200}, true},
        {L"a folder", scratch.path() + L"\\Programs", {420, 260}, true},
        {L"a drive root", L"C:\\", {180, 120}, true},
        {L"a shortcut by the bottom-right corner", link, {screenWidth - 4, screenHeight - 4}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(test.label) + L": " + test.path));
        MenuOnWorker worker(test.path, test.at);
        const ShownMenu shown = WaitForMenu();
        ASSERT_TRUE(shown.window) << "no menu";
        ASSERT_TRUE(shown.menu);
        EXPECT_GT(::GetMenuItemCount(shown.menu), 0);

        const RECT rect = e2e::RectOf(shown.window);
        if (test.atCorner) {
            EXPECT_LE(std::abs(rect.left - test.at.x), 3) << rect.left;
            EXPECT_LE(std::abs(rect.top - test.at.y), 3) << rect.top;
        } else {
            EXPECT_GE(rect.left, 0);
            EXPECT_GE(rect.top, 0);
            EXPECT_LE(rect.right, screenWidth);
            EXPECT_LE(rect.bottom, screenHeight);
        }
        // The callback window lives while the menu is shown, hidden.
        const auto callbackWindows = e2e::FindWindows({::GetCurrentProcessId(), L"ICMCALLBACKWND", false});
        ASSERT_EQ(callbackWindows.size(), 1u);
        EXPECT_FALSE(::IsWindowVisible(callbackWindows[0]));

        e2e::PressKey(VK_ESCAPE);

        EXPECT_EQ(worker.Result(), std::optional<bool>(false));
        EXPECT_EQ(worker.LeftBehind(), 0);
    }
}

TEST_F(ShellContextMenu, APathThatNoLongerExistsShowsNoMenu)
{
    const std::wstring gone = scratch / L"Gone.lnk";
    ASSERT_TRUE(platform_test::CreateShortcut(gone, recorder));
    ASSERT_TRUE(::DeleteFileW(gone.c_str()));

    MenuOnWorker worker(gone, {300, 200});
    EXPECT_EQ(worker.Result(), std::optional<bool>(false)) << "a menu was shown";
    EXPECT_EQ(worker.LeftBehind(), 0);
}

// The shell carries out the chosen command by itself. Under Wine its menu for a file offers only its
// built-in commands ("Open" does nothing for a file there), so the test deletes the shortcut, which
// the shell first confirms.
TEST_F(ShellContextMenu, ChoosingAVerbCarriesItOut)
{
    MenuOnWorker worker(link, {300, 200});
    const ShownMenu shown = WaitForMenu();
    ASSERT_TRUE(shown.menu) << "no menu";
    const std::vector<std::wstring> texts = ItemTexts(shown.menu);
    const auto remove = std::find(texts.begin(), texts.end(), L"&Delete");
    ASSERT_NE(remove, texts.end()) << testing::PrintToString(Joined(texts));
    RECT item = {};
    ASSERT_TRUE(::GetMenuItemRect(nullptr, shown.menu, static_cast<UINT>(remove - texts.begin()), &item));

    e2e::Click((item.left + item.right) / 2, (item.top + item.bottom) / 2);

    const HWND confirm = e2e::WaitForWindow({::GetCurrentProcessId(), L"#32770", true});
    ASSERT_TRUE(confirm) << "the shell did not ask to confirm the deletion";
    EXPECT_TRUE(e2e::WaitFor([&] { return ::GetForegroundWindow() == confirm; }));
    e2e::PressKey(VK_RETURN);

    EXPECT_EQ(worker.Result(), std::optional<bool>(true));
    EXPECT_EQ(worker.LeftBehind(), 0);
    EXPECT_EQ(::GetFileAttributesW(link.c_str()), INVALID_FILE_ATTRIBUTES) << "the shortcut is still there";
    EXPECT_NE(::GetFileAttributesW(recorder.c_str()), INVALID_FILE_ATTRIBUTES) << "its program went too";
}
