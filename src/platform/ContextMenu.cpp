// The shell's context menu for a path or a shell item.
//
// Everything a menu needs (the context menu's interfaces, the popup menu, the callback window) lives
// for one call and is released by its owner object on every way out, in reverse order: the callback
// window goes before the interface it points to.

#include "platform/ContextMenu.h"

#include "platform/Logger.h"

#include <shlobj.h>

namespace halvex {

using Microsoft::WRL::ComPtr;

namespace {

constexpr wchar_t CallbackClassName[] = L"ICMCALLBACKWND";

// The shell fills the menu with identifiers from this range; the command it is asked to carry out
// is the chosen identifier's offset from the first.
constexpr UINT FirstCommand = 1;
constexpr UINT LastCommand = 0x7FFF;

HINSTANCE ThisModule() noexcept
{
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

LRESULT CALLBACK MenuCallbackProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    try {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
            return ::DefWindowProcW(window, message, wParam, lParam);
        }
        auto* contextMenu = reinterpret_cast<IContextMenu2*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (contextMenu) {
            switch (message) {
            case WM_DRAWITEM:
            case WM_MEASUREITEM:
                contextMenu->HandleMenuMsg(message, wParam, lParam);
                return TRUE;
            case WM_INITMENUPOPUP:
                contextMenu->HandleMenuMsg(message, wParam, lParam);
                return 0;
            case WM_MENUCHAR: {
                // The menu key of an item an extension draws itself: only the extension knows it.
                ComPtr<IContextMenu3> contextMenu3;
                LRESULT result = 0;
                if (SUCCEEDED(contextMenu->QueryInterface(IID_PPV_ARGS(&contextMenu3))) && contextMenu3 &&
                    SUCCEEDED(contextMenu3->HandleMenuMsg2(message, wParam, lParam, &result)))
                    return result;
                break;
            }
            default:
                break;
            }
        }
    } catch (...) {
        Log(L"ContextMenu.MenuCallbackProc: unexpected error");
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// The first ParseDisplayName argument is not const; the shell does not write to it.
HRESULT ParseName(IShellFolder* folder, std::wstring name, PIDLIST_RELATIVE* result) noexcept
{
    return folder->ParseDisplayName(nullptr, nullptr, name.data(), nullptr, result, nullptr);
}

// Drive roots and other paths the desktop cannot split into folder and name: the whole path parsed
// by the Computer folder.
UniquePidl ResolveThroughComputer(IShellFolder* desktop, std::wstring path, ComPtr<IShellFolder>& folder)
{
    UniquePidl computer;
    if (FAILED(::SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, computer.put())) || !computer)
        return {};
    if (FAILED(desktop->BindToObject(computer.get(), nullptr, IID_PPV_ARGS(&folder))) || !folder) {
        folder.Reset();
        return {};
    }
    if (path.empty() || path.back() != L'\\')
        path += L'\\';
    UniquePidl item;
    if (FAILED(ParseName(folder.Get(), std::move(path), item.put())) || !item) {
        folder.Reset();
        return {};
    }
    return item;
}

} // namespace

UniquePidl ResolvePathToItem(const std::wstring& path, ComPtr<IShellFolder>& folder) noexcept
{
    folder.Reset();
    try {
        if (path.empty())
            return {};
        const size_t delimiter = path.find_last_of(L"\\/");
        const std::wstring directory = delimiter == std::wstring::npos ? std::wstring() : path.substr(0, delimiter + 1);
        const std::wstring name = delimiter == std::wstring::npos ? path : path.substr(delimiter + 1);

        ComPtr<IShellFolder> desktop;
        if (FAILED(::SHGetDesktopFolder(&desktop)) || !desktop)
            return {};

        UniquePidl directoryList;
        if (FAILED(ParseName(desktop.Get(), directory, directoryList.put())) || !directoryList)
            return ResolveThroughComputer(desktop.Get(), path, folder);

        if (FAILED(desktop->BindToObject(directoryList.get(), nullptr, IID_PPV_ARGS(&folder))) || !folder) {
            folder.Reset();
            return {};
        }
        UniquePidl item;
        if (SUCCEEDED(ParseName(folder.Get(), name, item.put())) && item)
            return item;
        folder.Reset();
        return ResolveThroughComputer(desktop.Get(), path, folder);
    } catch (...) {
        Log(L"ContextMenu.ResolvePathToItem: unexpected error");
        folder.Reset();
        return {};
    }
}

UniqueWindow CreateMenuCallbackWindow(IContextMenu2* contextMenu) noexcept
{
    const HINSTANCE instance = ThisModule();
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &MenuCallbackProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = CallbackClassName;
    // Registered for every menu; when the class is there already, that one serves.
    ::RegisterClassExW(&windowClass);
    return UniqueWindow(::CreateWindowExW(0, CallbackClassName, CallbackClassName, WS_POPUPWINDOW, 0, 0, 0, 0,
                                          nullptr, nullptr, instance, contextMenu));
}

bool ShowItemContextMenu(HWND owner, IShellFolder* folder, PCUITEMID_CHILD item, POINT screen) noexcept
{
    try {
        if (!folder || !item)
            return false;
        ComPtr<IContextMenu> contextMenu;
        PCUITEMID_CHILD items[] = {item};
        if (FAILED(folder->GetUIObjectOf(owner, 1, items, IID_IContextMenu, nullptr, &contextMenu)) || !contextMenu)
            return false;

        UniqueMenu popup(::CreatePopupMenu());
        if (!popup)
            return false;
        if (FAILED(contextMenu->QueryContextMenu(popup.get(), 0, FirstCommand, LastCommand, CMF_EXPLORE)))
            return false;

        // TrackPopupMenu needs a window to own the menu, and the callers have none to give: the
        // callback window owns it, also when the context menu has no owner-drawn items to forward.
        ComPtr<IContextMenu2> contextMenu2;
        (void)contextMenu.As(&contextMenu2);
        const UniqueWindow callbackWindow = CreateMenuCallbackWindow(contextMenu2.Get());
        const HWND menuOwner = callbackWindow ? callbackWindow.get() : owner;

        Log(L"ContextMenu.ShowItemContextMenu: the popup asked for at " + std::to_wstring(screen.x) + L"," +
            std::to_wstring(screen.y));
        const UINT chosen = static_cast<UINT>(
            ::TrackPopupMenu(popup.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, screen.x,
                             screen.y, 0, menuOwner, nullptr));
        if (chosen < FirstCommand)
            return false;

        CMINVOKECOMMANDINFO invoke = {};
        invoke.cbSize = sizeof invoke;
        invoke.fMask = 0;
        invoke.hwnd = owner;
        invoke.lpVerb = MAKEINTRESOURCEA(chosen - FirstCommand);
        invoke.nShow = SW_SHOWNORMAL;
        return SUCCEEDED(contextMenu->InvokeCommand(&invoke));
    } catch (...) {
        Log(L"ContextMenu.ShowItemContextMenu: unexpected error");
        return false;
    }
}

bool ShowPathContextMenu(HWND owner, const std::wstring& path, POINT screen) noexcept
{
    ComPtr<IShellFolder> folder;
    const UniquePidl item = ResolvePathToItem(path, folder);
    if (!item)
        return false;
    return ShowItemContextMenu(owner, folder.Get(), item.get(), screen);
}

} // namespace halvex
