// The string helpers for paths and registry key names.

#include "platform/Utils.h"

#include <cstdint>

namespace halvex {

void AddTrailingBackslash(std::wstring& path)
{
    if (!path.empty() && path.back() != L'\\')
        path += L'\\';
}

std::wstring DropLastChars(std::wstring_view text, int count)
{
    if (count <= 0 || text.empty())
        return std::wstring(text);
    if (text.size() < static_cast<size_t>(count))
        return {};
    return std::wstring(text.substr(0, text.size() - static_cast<size_t>(count)));
}

std::wstring SystemProgramPath(std::wstring_view fileName)
{
    wchar_t folder[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    std::wstring path(folder, length < MAX_PATH ? length : 0);
    AddTrailingBackslash(path);
    return path + std::wstring(fileName);
}

std::wstring PathToKeyName(std::wstring_view path)
{
    std::wstring name(path);
    for (wchar_t& c : name)
        if (c == L'\\')
            c = L'/';
    if (name.size() <= MaxKeyNameLength)
        return name;
    // Windows refuses longer key names. The name keeps the path's beginning, for whoever reads the
    // registry, and ends in a hash of the whole path (64-bit FNV-1a over its UTF-16 units), which
    // must never change: it is how the record of such a path is found again.
    uint64_t hash = 14695981039346656037ULL;
    for (const wchar_t c : path) {
        hash ^= static_cast<uint16_t>(c);
        hash *= 1099511628211ULL;
    }
    static constexpr wchar_t Digits[] = L"0123456789abcdef";
    std::wstring suffix(17, L'#');
    for (int i = 16; i >= 1; --i, hash >>= 4)
        suffix[static_cast<size_t>(i)] = Digits[hash & 0xF];
    name.resize(MaxKeyNameLength - suffix.size());
    return name + suffix;
}

std::wstring LowerCase(std::wstring_view text)
{
    std::wstring lower(text);
    if (!lower.empty())
        ::CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
    return lower;
}

} // namespace halvex
