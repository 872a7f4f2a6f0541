#pragma once

// Shell shortcuts (.lnk) made as Explorer makes them, through IShellLinkW and IPersistFile. A library
// of its own, so that a helper program can make them without the rest of the test support.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shtypes.h>

#include <string>

namespace e2e {

// Makes a shortcut (with its folders) to target, with the given arguments, and the icon of iconFile
// when one is given; true on success. COM is started on the calling thread for the call when the
// thread has none yet.
bool CreateShortcut(const std::wstring& linkPath, const std::wstring& target,
                    const std::wstring& arguments = L"", const std::wstring& iconFile = L"");
// The same for a shell item that need not be a file (a Control Panel, a virtual folder).
bool CreateShortcut(const std::wstring& linkPath, PCIDLIST_ABSOLUTE target);

} // namespace e2e
