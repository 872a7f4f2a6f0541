#pragma once

#include <string_view>

namespace halvex {

// Diagnostic text of the form "Unit.Routine: what happened". The text goes to the debugger
// (OutputDebugStringW), so a running menu can be watched without a log file; when the environment
// variable HALVEX_LOG names a file, each line is appended to that file too (UTF-8).
void Log(std::wstring_view message) noexcept;

} // namespace halvex
