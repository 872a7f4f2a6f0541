// "/pin" handing its path over to a menu window of this test, with the favorites in a scratch
// HKEY_CURRENT_USER: the path goes to the menu when the menu takes it, and is toggled here otherwise,
// with no atom left behind either way.

#include "main/PinHandOver.h"

#include "CatalogTesting.h"
#include "E2E.h"

#include "catalog/FavoriteItems.h"
#include "platform/Handles.h"
#include "platform/Messages.h"
#include "platform/Utils.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

using namespace halvex;
using namespace catalog_testing;

namespace {

// What the stand-in menu does with WM_PIN_PATH; set per case.
std::function<void(ATOM)> onPinPath;

LRESULT CALLBACK StandInMenuProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PIN_PATH && lParam == MessageMarker && onPinPath) {
        onPinPath(static_cast<ATOM>(wParam));
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// A window of this thread that answers WM_PIN_PATH through onPinPath.
UniqueWindow StandInMenu()
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &StandInMenuProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"HalvexPinHandOverTestMenu";
    ::RegisterClassExW(&wc);
    return UniqueWindow(::CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                          wc.hInstance, nullptr));
}

std::wstring AtomName(ATOM atom)
{
    wchar_t name[256] = {};
    const UINT length = ::GlobalGetAtomNameW(atom, name, 256);
    return std::wstring(name, length);
}

bool IsPinnedHere(const std::wstring& path)
{
    return e2e::RegistryKey(HKEY_CURRENT_USER, std::wstring(FavoriteKeyPath) + L"\\" + PathToKeyName(LowerCase(path)))
        .Exists();
}

enum class Menu { Reads, Ignores, Gone, None };

struct HandOverCase {
    const char* name;
    Menu menu;
    std::wstring path;
    bool reachesMenu;    // the menu read the path from the atom
    bool toggledHere;    // the pin was toggled in this process
};

TEST(HandOverPin, GoesToTheMenuOrIsToggledHereAndLeavesNoAtom)
{
    const std::wstring path = L"C:\\Users\\Ann\\Start Menu\\My Tool.lnk";
    const std::wstring longest = L"c:\\" + std::wstring(255 - 7, L'x') + L".lnk";
    const std::wstring tooLong = L"c:\\" + std::wstring(256 - 7, L'x') + L".lnk";
    ASSERT_EQ(longest.size(), 255u);
    ASSERT_EQ(tooLong.size(), 256u);
    const HandOverCase cases[] = {
        {"a menu that reads and deletes the atom", Menu::Reads, path, true, false},
        {"the longest path an atom holds", Menu::Reads, longest, true, false},
        {"a path no atom can hold", Menu::Reads, tooLong, false, true},
        // The window went away between FindWindowW and SendMessageW.
        {"a menu gone before the send", Menu::Gone, path, false, true},
        {"a window that leaves the atom alone", Menu::Ignores, path, false, true},
        {"no menu running", Menu::None, path, false, true},
    };
    for (const HandOverCase& c : cases) {
        SCOPED_TRACE(c.name);
        RedirectedHkcu hkcu;
        GetFavoriteItems(true);
        UniqueWindow menu = StandInMenu();
        ASSERT_TRUE(menu);
        HWND target = menu.get();
        if (c.menu == Menu::Gone)
            menu.reset();
        else if (c.menu == Menu::None)
            target = nullptr;
        std::optional<std::wstring> received;
        onPinPath = [&](ATOM atom) {
            if (c.menu == Menu::Ignores)
                return;
            received = AtomName(atom);
            ::GlobalDeleteAtom(atom);
        };

        HandOverPin(c.path, target);

        onPinPath = nullptr;
        EXPECT_EQ(received.has_value(), c.reachesMenu);
        EXPECT_EQ(received.value_or(c.path), c.path);
        EXPECT_EQ(IsPinnedHere(c.path), c.toggledHere);
        if (c.path.size() <= 255) {
            EXPECT_EQ(::GlobalFindAtomW(c.path.c_str()), 0) << "the atom was left behind";
        }
    }
}

// The menu deletes the atom, and its number is handed out at once to another name. The sender must
// see that its own atom is gone and leave the other one alone.
TEST(HandOverPin, AnAtomNumberReusedForAnotherNameIsNotTheSendersAtom)
{
    RedirectedHkcu hkcu;
    GetFavoriteItems(true);
    UniqueWindow menu = StandInMenu();
    ASSERT_TRUE(menu);
    const std::wstring path = L"c:\\tools\\reused.lnk";
    ATOM reused = 0;
    std::vector<UniqueAtom> others;
    onPinPath = [&](ATOM atom) {
        ::GlobalDeleteAtom(atom);
        for (int i = 0; i < 1000 && !reused; ++i) {
            const ATOM other = ::GlobalAddAtomW((L"halvex-pin-test-" + std::to_wstring(i)).c_str());
            if (other == atom)
                reused = other;
            else
                others.emplace_back(other);
        }
    };

    HandOverPin(path, menu.get());

    onPinPath = nullptr;
    others.clear();
    ASSERT_NE(reused, 0) << "no new atom took the deleted atom's number";
    const UniqueAtom other(reused);
    EXPECT_EQ(AtomName(reused).substr(0, 16), L"halvex-pin-test-") << "the sender deleted another name's atom";
    EXPECT_FALSE(IsPinnedHere(path)) << "the menu took the path, yet it was toggled here as well";
}

} // namespace
