#pragma once

// Fixtures of the platform tests: scratch folders, real shortcuts made through IShellLinkW, icon
// inspection, the helper programs built beside the test executable, and polling with a deadline.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shlobj.h>

#include "E2E.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform_test {

using namespace std::chrono_literals;

// The end-to-end support's scratch folder. Its paths for files about to be written are taken with
// PathWithFolders, which makes the folders on the way.
using e2e::ScratchFolder;

void WriteBytes(const std::wstring& path, const std::string& bytes);
bool CopyTo(const std::wstring& from, const std::wstring& to);

// A shortcut made as Explorer makes one, to a path or to a shell item.
using e2e::CreateShortcut;

// A helper program or DLL built into the folder of the running test executable.
std::wstring BesideTestExecutable(const std::wstring& fileName);

// RecordRun.exe, the program that records each of its runs (tools/RunRecord.h reads the records).
using e2e::RecordRunExe;

// True when the handle is a live icon (not destroyed).
bool IsLiveIcon(HICON icon);
// The pixel size of a live icon.
std::optional<SIZE> IconSize(HICON icon);
// A new icon owned by the caller, distinct from any other.
HICON NewIcon();

// The end-to-end tests' wait: one deadline scaled by HALVEX_TIME_SCALE for every test.
using e2e::WaitFor;

// Replaces this executable's import of function from dll (its import table entry, through which the
// statically linked code under test calls it) for the object's lifetime.
class ImportPatch {
public:
    ImportPatch(const char* dll, const char* function, void* replacement);
    ImportPatch(const ImportPatch&) = delete;
    ImportPatch& operator=(const ImportPatch&) = delete;
    ~ImportPatch();

    [[nodiscard]] bool installed() const noexcept { return slot_ != nullptr; }
    [[nodiscard]] void* original() const noexcept { return original_; }

private:
    void** slot_ = nullptr;
    void* original_ = nullptr;
};

} // namespace platform_test
