// The shutdown button and the power menu of the real menu window, clicked as a user clicks them,
// with a recorder in place of the system's power functions. The window runs on a thread of its own,
// as in the program, so that this thread can drive the power menu's modal loop from outside.

#include "menu/MainForm.h"

#include "E2E.h"
#include "platform/Closing.h"
#include "platform/Messages.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace halvex;
using namespace e2e;

namespace {

// Records the calls from the window's thread; the test thread reads them.
class RecordingPower final : public IPowerPlatform {
public:
    std::atomic<bool> suspendAllowed{true};
    std::atomic<bool> hibernateAllowed{true};

    std::vector<std::string> Calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    BOOL ExitWindowsEx(UINT flags, DWORD reason) override
    {
        return Record("ExitWindowsEx(" + std::to_string(flags) + ", " + std::to_string(reason) + ")");
    }
    BOOL SetSystemPowerState(BOOL suspend, BOOL force) override
    {
        return Record("SetSystemPowerState(" + std::to_string(suspend) + ", " + std::to_string(force) + ")");
    }
    bool IsSuspendAllowed() override { return suspendAllowed; }
    bool IsHibernateAllowed() override { return hibernateAllowed; }
    BOOL LockWorkStation() override { return Record("LockWorkStation"); }
    BOOL DisconnectSession() override { return Record("WTSDisconnectSession"); }

private:
    BOOL Record(std::string call)
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
        return TRUE;
    }
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

// The menu window, shown, on a thread of its own that serves its messages until the window ends.
class MenuThread {
public:
    explicit MenuThread(IPowerPlatform& power)
    {
        TMenuSeams seams;
        seams.power = &power;
        thread_ = std::thread([this, seams] { Run(seams); });
        EXPECT_TRUE(WaitFor([&] { return window_.load() != nullptr || ended_; }));
    }
    MenuThread(const MenuThread&) = delete;
    MenuThread& operator=(const MenuThread&) = delete;
    ~MenuThread()
    {
        if (HWND window = window_.load(); window && ::IsWindow(window))
            ::PostMessageW(window, WM_CLOSE, 0, 0);
        thread_.join();
    }

    HWND window() const { return window_; }
    bool ended() const { return ended_; }

private:
    void Run(TMenuSeams seams)
    {
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        {
            TMainForm form(seams);
            if (form.CreateMenuWindow()) {
                form.ShowAtStart();
                window_ = form.handle();
                MSG msg;
                while (::GetMessageW(&msg, nullptr, 0, 0) > 0)
                    form.DispatchWithPreview(msg);
            }
        }
        ::CoUninitialize();
        ended_ = true;
    }

    std::atomic<HWND> window_{nullptr};
    std::atomic<bool> ended_{false};
    std::thread thread_;
};

// The visible popup menus of this process.
std::vector<HWND> PowerMenus() { return FindWindows({::GetCurrentProcessId(), L"#32768", true}); }

// The items of a shown popup menu: captions, and "-" for separators.
std::vector<std::wstring> ItemsOf(HMENU menu)
{
    std::vector<std::wstring> items;
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        wchar_t caption[64] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_STRING;
        info.dwTypeData = caption;
        info.cch = 64;
        ::GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        items.push_back((info.fType & MFT_SEPARATOR) ? L"-" : caption);
    }
    return items;
}

class PowerButton : public ::testing::Test {
protected:
    void SetUp() override { Closing = false; }
    void TearDown() override
    {
        // The window's end posts the quit message to its own thread only; nothing of it is left here.
        Closing = false;
    }

    static HWND ShutdownButton(HWND window)
    {
        HWND column = ::FindWindowExW(window, nullptr, L"THalvexRightMenu", nullptr);
        return ::FindWindowExW(column, nullptr, WC_BUTTONW, L"Shutdown");
    }

    // Presses a mouse button at x pixels from the shutdown button's left edge, with the menu in front.
    static void PressShutdownButton(HWND window, int x, MouseButton button = MouseButton::Left)
    {
        HWND shutdown = ShutdownButton(window);
        ASSERT_NE(shutdown, nullptr);
        ::SetForegroundWindow(window);
        ASSERT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == window; }));
        const RECT r = RectOf(shutdown);
        const POINT at{r.left + x, (r.top + r.bottom) / 2};
        ASSERT_TRUE(WaitFor([&] { return ::WindowFromPoint(at) == shutdown; }));
        ButtonDown(button, at.x, at.y);
        ButtonUp(button, at.x, at.y);
    }

    static int ButtonWidth(HWND window)
    {
        const RECT r = RectOf(ShutdownButton(window));
        return r.right - r.left;
    }

    // Opens the power menu with the arrow; its popup window, or null.
    static HWND OpenPowerMenu(HWND window)
    {
        PressShutdownButton(window, ButtonWidth(window) - 29);
        HWND popup = nullptr;
        WaitFor([&] {
            const auto menus = PowerMenus();
            popup = menus.empty() ? nullptr : menus.front();
            return popup != nullptr;
        });
        return popup;
    }

    static HMENU MenuOf(HWND popup) { return reinterpret_cast<HMENU>(::SendMessageW(popup, MN_GETHMENU, 0, 0)); }

    static void ChooseItem(HWND popup, const std::wstring& caption)
    {
        HMENU menu = MenuOf(popup);
        const auto items = ItemsOf(menu);
        const auto it = std::find(items.begin(), items.end(), caption);
        ASSERT_NE(it, items.end()) << testing::PrintToString(items);
        RECT item{};
        ASSERT_TRUE(::GetMenuItemRect(nullptr, menu, static_cast<UINT>(it - items.begin()), &item));
        const int x = (item.left + item.right) / 2, y = (item.top + item.bottom) / 2;
        MoveMouse(x, y);
        Click(x, y);
    }

    // The window's thread has handled everything sent before this.
    static bool Answers(HWND window)
    {
        DWORD_PTR result = 0;
        return ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result) != 0;
    }
};

} // namespace

TEST_F(PowerButton, ItsLeftPartShutsDownAtOnceAndLeavesTheMenuOpen)
{
    struct Case {
        const char* name;
        int fromRight;  // the press's distance from the button's right edge; 0: at x = 3
        MouseButton button;
    };
    const Case cases[] = {
        {"left click on the last pixel of the left part", 30, MouseButton::Left},
        {"right click on the left part", 0, MouseButton::Right},
    };
    RecordingPower power;
    MenuThread menu(power);
    ASSERT_NE(menu.window(), nullptr);
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PressShutdownButton(menu.window(), c.fromRight ? ButtonWidth(menu.window()) - c.fromRight : 3, c.button);
        expected.push_back("ExitWindowsEx(8, 0)");
        EXPECT_TRUE(WaitFor([&] { return power.Calls() == expected; })) << testing::PrintToString(power.Calls());
        // The press has been handled: it opened no power menu and the menu stays.
        ASSERT_TRUE(Answers(menu.window()));
        EXPECT_TRUE(PowerMenus().empty());
        EXPECT_TRUE(IsShown(menu.window()));
    }
}

TEST_F(PowerButton, ADoubleClickOnItsLeftPartShutsDownOnce)
{
    RecordingPower power;
    MenuThread menu(power);
    ASSERT_NE(menu.window(), nullptr);
    HWND shutdown = ShutdownButton(menu.window());
    ::SetForegroundWindow(menu.window());
    ASSERT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == menu.window(); }));
    const RECT r = RectOf(shutdown);
    const POINT at{r.left + 3, (r.top + r.bottom) / 2};
    ASSERT_TRUE(WaitFor([&] { return ::WindowFromPoint(at) == shutdown; }));
    DoubleClick(at.x, at.y);
    // A single press after it, away from the double-click's spot, shows by its own call that the
    // double-click has been handled.
    PressShutdownButton(menu.window(), 40);
    const std::vector<std::string> twice{"ExitWindowsEx(8, 0)", "ExitWindowsEx(8, 0)"};
    EXPECT_TRUE(WaitFor([&] { return power.Calls().size() >= 2; }));
    ASSERT_TRUE(Answers(menu.window()));
    EXPECT_EQ(power.Calls(), twice);
}

TEST_F(PowerButton, ItsArrowOpensThePowerMenuWithSleepAndHibernateOnlyWhereAllowed)
{
    struct Case {
        bool suspend, hibernate;
        std::vector<std::wstring> items;
    };
    const Case cases[] = {
        {true, true, {L"Switch user", L"Sign out", L"Lock", L"-", L"Restart", L"-", L"Sleep", L"Hibernate", L"-",
                      L"Close program"}},
        {true, false, {L"Switch user", L"Sign out", L"Lock", L"-", L"Restart", L"-", L"Sleep", L"-", L"Close program"}},
        {false, false, {L"Switch user", L"Sign out", L"Lock", L"-", L"Restart", L"-", L"-", L"Close program"}},
    };
    RecordingPower power;
    MenuThread menu(power);
    ASSERT_NE(menu.window(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sleep " << c.suspend << ", hibernate " << c.hibernate);
        power.suspendAllowed = c.suspend;
        power.hibernateAllowed = c.hibernate;
        HWND popup = OpenPowerMenu(menu.window());
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(ItemsOf(MenuOf(popup)), c.items);
        // It opens at the middle of the button's bottom edge (Windows may move it up to stay on screen).
        const RECT button = RectOf(ShutdownButton(menu.window()));
        EXPECT_EQ(RectOf(popup).left, (button.left + button.right) / 2);
        PressKey(VK_ESCAPE);
        ASSERT_TRUE(WaitFor([&] { return PowerMenus().empty(); }));
    }
    ASSERT_TRUE(Answers(menu.window()));
    EXPECT_TRUE(power.Calls().empty()) << testing::PrintToString(power.Calls());
    EXPECT_TRUE(IsShown(menu.window()));
}

TEST_F(PowerButton, EachPowerItemRunsItsActionAndHidesTheMenu)
{
    struct Case {
        const wchar_t* item;
        const char* call;
    };
    const Case cases[] = {
        {L"Switch user", "WTSDisconnectSession"},   {L"Sign out", "ExitWindowsEx(0, 0)"},
        {L"Lock", "LockWorkStation"},               {L"Restart", "ExitWindowsEx(2, 0)"},
        {L"Sleep", "SetSystemPowerState(1, 0)"},    {L"Hibernate", "SetSystemPowerState(0, 0)"},
    };
    RecordingPower power;
    MenuThread menu(power);
    ASSERT_NE(menu.window(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.item)));
        if (!IsShown(menu.window()))
            ::PostMessageW(menu.window(), WM_TOGGLE_MENU, 0, MessageMarker);
        ASSERT_TRUE(WaitFor([&] { return IsShown(menu.window()); }));
        const auto before = power.Calls().size();
        HWND popup = OpenPowerMenu(menu.window());
        ASSERT_NE(popup, nullptr);
        ChooseItem(popup, c.item);
        EXPECT_TRUE(WaitFor([&] { return power.Calls().size() > before; }));
        const auto calls = power.Calls();
        EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<std::ptrdiff_t>(before), calls.end()),
                  std::vector<std::string>{c.call});
        EXPECT_TRUE(WaitFor([&] { return !IsShown(menu.window()); }));
    }
}

TEST_F(PowerButton, CloseProgramEndsTheProgramThroughItsTeardown)
{
    RecordingPower power;
    MenuThread menu(power);
    ASSERT_NE(menu.window(), nullptr);
    HWND popup = OpenPowerMenu(menu.window());
    ASSERT_NE(popup, nullptr);
    ChooseItem(popup, L"Close program");
    EXPECT_TRUE(WaitFor([&] { return menu.ended(); }));
    EXPECT_TRUE(Closing);
    EXPECT_FALSE(::IsWindow(menu.window()));
    EXPECT_TRUE(power.Calls().empty()) << testing::PrintToString(power.Calls());
}
