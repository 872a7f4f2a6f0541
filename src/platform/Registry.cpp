/*
 * Thin wrappers over the registry API: opening a key with one of four access modes, listing its
 * subkeys, and reading, writing and deleting string, DWORD and double values. Each reader returns
 * a StoredValue whose state separates a value that was read, one that is missing and one of the
 * wrong type or size. Failures come back as an empty key, a false result or that state. Deleting
 * something that is already absent counts as success.
 */
#include "platform/Registry.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace halvex {

namespace {

// More than any key name can hold; a buffer this large is never outgrown.
constexpr size_t MaxNameBuffer = 32768;

} // namespace

// Write adds DELETE so the key can later be removed through this handle; Create opens the key when
// it exists and makes it otherwise.
UniqueHKey OpenKey(HKEY root, const std::wstring& path, KeyAccess access)
{
    UniqueHKey key;
    LSTATUS status = ERROR_SUCCESS;
    switch (access) {
    case KeyAccess::Read:
        status = ::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.put());
        break;
    case KeyAccess::Write:
        status = ::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | KEY_WRITE | DELETE, key.put());
        break;
    case KeyAccess::Create:
        status = ::RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, key.put(),
                                   nullptr);
        break;
    case KeyAccess::Notify:
        status = ::RegOpenKeyExW(root, path.c_str(), 0, KEY_NOTIFY, key.put());
        break;
    }
    // Any failure leaves the caller with an empty key, whatever the call wrote into the handle.
    if (status != ERROR_SUCCESS)
        key.reset();
    return key;
}

bool KeyExists(HKEY root, const std::wstring& path) { return OpenKey(root, path, KeyAccess::Read).valid(); }

bool DeleteKey(HKEY root, const std::wstring& path) { return ::RegDeleteKeyW(root, path.c_str()) == ERROR_SUCCESS; }

// Removes the key and everything below it; unlike DeleteKey, a name that is not there already
// counts as success.
bool DeleteKeyTree(HKEY key, const std::wstring& name)
{
    const LSTATUS status = ::RegDeleteTreeW(key, name.c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

std::vector<std::wstring> SubKeyNames(HKEY key)
{
    std::vector<std::wstring> names;
    DWORD count = 0;
    DWORD longest = 0;
    if (::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &count, &longest, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr) != ERROR_SUCCESS)
        return names;
    names.reserve(count);
    // Key names are at most 255 characters; the buffer also covers a name added since the query.
    std::wstring name(std::max<DWORD>(longest, 255) + 1, L'\0');
    // The index advances only after a name is stored, so the ERROR_MORE_DATA retry reads the same
    // subkey again. The buffer doubles, for example 256 to 512, up to MaxNameBuffer; at that cap
    // the error ends the list.
    for (DWORD i = 0;;) {
        DWORD length = static_cast<DWORD>(name.size());
        const LSTATUS status = ::RegEnumKeyExW(key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_MORE_DATA && name.size() < MaxNameBuffer) {
            // A longer name than any at the query: the same index again with room for it.
            name.resize(std::min<size_t>(name.size() * 2, MaxNameBuffer));
            continue;
        }
        // Anything else ends the list: "no more items", but also a key deleted while it is open,
        // which answers ERROR_KEY_DELETED to every index.
        if (status != ERROR_SUCCESS)
            break;
        // The returned length counts characters without the terminator.
        names.emplace_back(name.data(), length);
        ++i;
    }
    return names;
}

StoredValue<std::wstring> ReadStringValue(HKEY key, const wchar_t* name)
{
    StoredValue<std::wstring> result;
    DWORD type = 0;
    DWORD size = 0;
    // Asks only for the type and byte size; a missing value, or a failed query, returns the
    // default result.
    if (::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return result;
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        result.state = ValueState::Unreadable;
        return result;
    }
    // The stored text need not end in a terminator, and another writer may change it in between.
    std::wstring text;
    LSTATUS status = ERROR_MORE_DATA;
    while (status == ERROR_MORE_DATA) {
        // The extra unit leaves room for a terminator. For example, 10 bytes become 6 characters,
        // a 12-byte buffer. If the value has grown since the size was read, the call fails with
        // ERROR_MORE_DATA and the loop sizes up again.
        text.assign(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        status = ::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size);
    }
    if (status != ERROR_SUCCESS) {
        result.state = status == ERROR_FILE_NOT_FOUND ? ValueState::Missing : ValueState::Unreadable;
        return result;
    }
    // The type is checked again because the value may have been rewritten between the two queries.
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        result.state = ValueState::Unreadable;
        return result;
    }
    // The size is in bytes and may include a stored terminator; cutting at the first null drops it
    // and anything after it.
    text.resize(size / sizeof(wchar_t));
    if (const size_t end = text.find(L'\0'); end != std::wstring::npos)
        text.resize(end);
    result.state = ValueState::Read;
    result.value = std::move(text);
    return result;
}

StoredValue<DWORD> ReadDwordValue(HKEY key, const wchar_t* name)
{
    StoredValue<DWORD> result;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof(value);
    // A value larger than four bytes fails with ERROR_MORE_DATA and is reported as unreadable, not
    // missing.
    const LSTATUS status = ::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    if (status == ERROR_FILE_NOT_FOUND)
        return result;
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value)) {
        result.state = ValueState::Unreadable;
        return result;
    }
    result.state = ValueState::Read;
    result.value = value;
    return result;
}

StoredValue<double> ReadDoubleValue(HKEY key, const wchar_t* name)
{
    // The eight bytes are the double's own memory image, the same one WriteDoubleValue stores.
    static_assert(std::endian::native == std::endian::little, "the stored double is little-endian");
    StoredValue<double> result;
    DWORD type = 0;
    BYTE bytes[sizeof(double)] = {};
    DWORD size = sizeof(bytes);
    const LSTATUS status = ::RegQueryValueExW(key, name, nullptr, &type, bytes, &size);
    if (status == ERROR_FILE_NOT_FOUND)
        return result;
    if (status != ERROR_SUCCESS || type != REG_BINARY || size != sizeof(bytes)) {
        result.state = ValueState::Unreadable;
        return result;
    }
    result.state = ValueState::Read;
    std::memcpy(&result.value, bytes, sizeof(bytes));
    return result;
}

bool WriteStringValue(HKEY key, const wchar_t* name, const std::wstring& value)
{
    // The byte count includes the terminating null.
    return ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool WriteDwordValue(HKEY key, const wchar_t* name, DWORD value)
{
    return ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) ==
           ERROR_SUCCESS;
}

bool WriteDoubleValue(HKEY key, const wchar_t* name, double value)
{
    BYTE bytes[sizeof(double)];
    std::memcpy(bytes, &value, sizeof(bytes));
    return ::RegSetValueExW(key, name, 0, REG_BINARY, bytes, sizeof(bytes)) == ERROR_SUCCESS;
}

// A value of any type counts.
bool ValueExists(HKEY key, const wchar_t* name)
{
    return ::RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool DeleteValue(HKEY key, const wchar_t* name)
{
    const LSTATUS status = ::RegDeleteValueW(key, name);
    // A value that was never there counts as deleted.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

} // namespace halvex
