/*
 * Writes shell shortcut files for the tests: each CreateShortcut overload gives SaveShortcut a
 * callback that fills in a new shell link, from a target path with arguments and an optional icon
 * or from an item id list. SaveShortcut makes the folders, initialises COM for the call and saves
 * the link.
 */
#include "Shortcut.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <wrl/client.h>

#include <functional>

namespace e2e {

namespace {

using Microsoft::WRL::ComPtr;

// Makes the link's folders, lets describe fill in a new shell link and saves it at linkPath.
bool SaveShortcut(const std::wstring& linkPath, const std::function<bool(IShellLinkW&)>& describe)
{
    // With no backslash in linkPath, no folders are made. The result of SHCreateDirectoryExW is
    // ignored, so a folder that already exists does no harm.
    const size_t slash = linkPath.find_last_of(L'\\');
    if (slash != std::wstring::npos)
        ::SHCreateDirectoryExW(nullptr, linkPath.substr(0, slash).c_str(), nullptr);
    // S_FALSE (already initialised) counts as success and still needs its own CoUninitialize.
    // RPC_E_CHANGED_MODE fails and gets none.
    const HRESULT init = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool ok = false;
    {
        // This inner scope releases both COM pointers before CoUninitialize runs.
        ComPtr<IShellLinkW> link;
        ComPtr<IPersistFile> file;
        if (SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link))) &&
            describe(*link.Get()) && SUCCEEDED(link.As(&file)))
            ok = SUCCEEDED(file->Save(linkPath.c_str(), TRUE));
    }
    if (SUCCEEDED(init))
        ::CoUninitialize();
    return ok;
}

} // namespace

bool CreateShortcut(const std::wstring& linkPath, const std::wstring& target, const std::wstring& arguments,
                    const std::wstring& iconFile)
{
    return SaveShortcut(linkPath, [&](IShellLinkW& link) {
        // An empty iconFile sets no icon location.
        return SUCCEEDED(link.SetPath(target.c_str())) && SUCCEEDED(link.SetArguments(arguments.c_str())) &&
               (iconFile.empty() || SUCCEEDED(link.SetIconLocation(iconFile.c_str(), 0)));
    });
}

bool CreateShortcut(const std::wstring& linkPath, PCIDLIST_ABSOLUTE target)
{
    return SaveShortcut(linkPath, [&](IShellLinkW& link) { return SUCCEEDED(link.SetIDList(target)); });
}

} // namespace e2e
