// MakeShortcut.exe LINK TARGET: saves a shell shortcut at LINK (its folders made first) that points to
// TARGET; environment variables in LINK (%APPDATA%) are expanded. Exit code 0 on success. Used by
// scripts that seed a Start Menu in the bench.

#include "Shortcut.h"

#include <string>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3)
        return 2;
    wchar_t expanded[MAX_PATH];
    const DWORD length = ::ExpandEnvironmentStringsW(argv[1], expanded, MAX_PATH);
    if (length == 0 || length > MAX_PATH)
        return 2;
    return e2e::CreateShortcut(expanded, argv[2]) ? 0 : 1;
}
