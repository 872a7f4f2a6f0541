#pragma once

// Registry access for the whole program: the recent-programs and favorites stores (one subkey per
// record under the program's key in HKEY_CURRENT_USER) and the shell integration (its verb under
// HKEY_CLASSES_ROOT). Values are read one by one so that a caller can tell a value that is missing
// from one that is there but cannot be read (wrong type or size). The stores never write over a value
// of the second kind: it is the user's data, even if this version cannot make sense of it.

#include "platform/Handles.h"

#include <string>
#include <vector>

namespace halvex {

// The program's key under HKEY_CURRENT_USER: its settings, and the stores' subkeys below it. A user
// who has it has used the program before.
inline constexpr wchar_t ProgramKeyPath[] = L"Software\\Tervane\\Halvex Start Menu";

enum class ValueState {
    Missing,     // no such value
    Read,        // read and of the expected type
    Unreadable,  // there, but of another type or size
};

template <typename T>
struct StoredValue {
    ValueState state = ValueState::Missing;
    T value{};

    [[nodiscard]] bool read() const noexcept { return state == ValueState::Read; }
    [[nodiscard]] bool unreadable() const noexcept { return state == ValueState::Unreadable; }
};

enum class KeyAccess {
    Read,    // open an existing key for reading: a key the user may not change still loads
    Write,   // open an existing key for reading and writing (and deleting its subkeys); never creates
    Create,  // open for reading and writing, creating the key and its parents when missing
    Notify,  // open an existing key to be told of changes below it (RegNotifyChangeKeyValue)
};

// Opens root\path (an empty path opens root itself); an invalid key when that fails.
[[nodiscard]] UniqueHKey OpenKey(HKEY root, const std::wstring& path, KeyAccess access);

// True when root\path exists and can be opened for reading.
[[nodiscard]] bool KeyExists(HKEY root, const std::wstring& path);

// Deletes root\path, which must have no subkeys; true when it was deleted.
[[nodiscard]] bool DeleteKey(HKEY root, const std::wstring& path);

// Deletes the subkey name of key with everything below it; true when it is gone, also when there was
// none.
[[nodiscard]] bool DeleteKeyTree(HKEY key, const std::wstring& name);

// The names of the key's subkeys, in the order the registry gives them. Stops at the first answer
// that is neither a name nor "no more": a key deleted while it is open answers ERROR_KEY_DELETED to
// every further call.
[[nodiscard]] std::vector<std::wstring> SubKeyNames(HKEY key);

// REG_SZ or REG_EXPAND_SZ (taken as stored, not expanded).
[[nodiscard]] StoredValue<std::wstring> ReadStringValue(HKEY key, const wchar_t* name);
// REG_DWORD.
[[nodiscard]] StoredValue<DWORD> ReadDwordValue(HKEY key, const wchar_t* name);
// REG_BINARY of exactly 8 bytes: a little-endian IEEE 754 double.
[[nodiscard]] StoredValue<double> ReadDoubleValue(HKEY key, const wchar_t* name);

// Each true when the value was written. A null name is the key's default value.
[[nodiscard]] bool WriteStringValue(HKEY key, const wchar_t* name, const std::wstring& value);
[[nodiscard]] bool WriteDwordValue(HKEY key, const wchar_t* name, DWORD value);
[[nodiscard]] bool WriteDoubleValue(HKEY key, const wchar_t* name, double value);

// True when the key has a value of that name, of whatever type.
[[nodiscard]] bool ValueExists(HKEY key, const wchar_t* name);
// Deletes the value; true when it is gone, also when there was none.
[[nodiscard]] bool DeleteValue(HKEY key, const wchar_t* name);

} // namespace halvex
