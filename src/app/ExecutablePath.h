#pragma once

#include <string>

namespace halvex {

// The full path of the running executable; empty when it cannot be had.
[[nodiscard]] std::wstring ExecutablePath();

} // namespace halvex
