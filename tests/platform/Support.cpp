/*
 * File and icon helpers for the platform tests, plus ImportPatch. ImportPatch swaps one entry of
 * the test executable's own import address table. Calls that the executable's code makes through
 * that import then reach a replacement until the patch is destroyed. Calls made from inside other
 * modules are not affected.
 */
#include "Support.h"

#include <cstdlib>

namespace platform_test {

void WriteBytes(const std::wstring& path, const std::string& bytes)
{
    // CREATE_ALWAYS truncates an existing file. A failure to open or write is silent, and shows up
    // only in later checks on the file.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
}

bool CopyTo(const std::wstring& from, const std::wstring& to)
{
    return ::CopyFileW(from.c_str(), to.c_str(), FALSE) != FALSE;
}

std::wstring BesideTestExecutable(const std::wstring& fileName)
{
    wchar_t self[MAX_PATH * 4] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
    std::wstring folder(self);
    // If there is no backslash, npos + 1 wraps to 0, so the folder is empty and the bare file name
    // is returned.
    folder.resize(folder.find_last_of(L'\\') + 1);
    return folder + fileName;
}

std::optional<SIZE> IconSize(HICON icon)
{
    ICONINFO info = {};
    // GetIconInfo hands back bitmap copies, which are deleted below on every path past this point.
    if (!icon || !::GetIconInfo(icon, &info))
        return std::nullopt;
    BITMAP bitmap = {};
    SIZE size = {};
    if (info.hbmColor && ::GetObjectW(info.hbmColor, sizeof bitmap, &bitmap)) {
        size = {bitmap.bmWidth, bitmap.bmHeight};
    } else if (info.hbmMask && ::GetObjectW(info.hbmMask, sizeof bitmap, &bitmap)) {
        // A 32 by 64 mask gives a 32 by 32 icon.
        size = {bitmap.bmWidth, bitmap.bmHeight / 2};  // a monochrome icon: mask and image stacked
    }
    if (info.hbmColor)
        ::DeleteObject(info.hbmColor);
    if (info.hbmMask)
        ::DeleteObject(info.hbmMask);
    // When neither bitmap can be read, this is still a value of {0, 0}, so IsLiveIcon reports
    // true.
    return size;
}

bool IsLiveIcon(HICON icon)
{
    return IconSize(icon).has_value();
}

HICON NewIcon()
{
    // A copy the caller owns and may destroy, unlike the shared icon LoadIconW returns.
    return ::CopyIcon(::LoadIconW(nullptr, IDI_APPLICATION));
}

ImportPatch::ImportPatch(const char* dll, const char* function, void* replacement)
{
    auto* base = reinterpret_cast<BYTE*>(::GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!directory.VirtualAddress)
        return;
    // The descriptor list ends with an entry whose Name is zero. DLL names match without regard to
    // case.
    for (auto* import = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         import->Name; ++import) {
        if (::lstrcmpiA(reinterpret_cast<const char*>(base + import->Name), dll) != 0)
            continue;
        // OriginalFirstThunk lists the names and FirstThunk the address slots the loader filled
        // in. Without the former, the slots are read for names.
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(
            base + (import->OriginalFirstThunk ? import->OriginalFirstThunk : import->FirstThunk));
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // Imports by ordinal carry no name to match, so they are skipped.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (::lstrcmpA(reinterpret_cast<const char*>(byName->Name), function) != 0)
                continue;
            auto** slot = reinterpret_cast<void**>(&slots->u1.Function);
            DWORD protection = 0;
            // Lifts write protection on this one pointer only and restores the old protection
            // afterwards. If lifting fails, nothing is patched and slot_ stays null.
            if (!::VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection))
                return;
            original_ = *slot;
            *slot = replacement;
            ::VirtualProtect(slot, sizeof *slot, protection, &protection);
            // Only the first matching slot is patched.
            slot_ = slot;
            return;
        }
    }
}

ImportPatch::~ImportPatch()
{
    // A patch that was never made leaves nothing to undo. If unprotecting fails here, the
    // replacement stays in place.
    if (!slot_)
        return;
    DWORD protection = 0;
    if (::VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &protection)) {
        *slot_ = original_;
        ::VirtualProtect(slot_, sizeof *slot_, protection, &protection);
    }
}

} // namespace platform_test
