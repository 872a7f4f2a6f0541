#include "platform/Logger.h"

#include "platform/Handles.h"

#include <string>

namespace halvex {

namespace {

// True when the process runs with an administrator's full rights ("/install" from an installer).
bool IsElevated() noexcept
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool elevated = ::GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size) &&
                          elevation.TokenIsElevated != 0;
    ::CloseHandle(token);
    return elevated;
}

// The file named by HALVEX_LOG, when the variable is set: every line is appended to it as well, so that
// a test or a user chasing a problem can read what the running menu did. Read once per process. An
// elevated process ignores it: the user's own programs can set the variable for the user's elevated
// ones, and make them append to a file that only an administrator may change.
const std::wstring& LogFilePath()
{
    static const std::wstring path = [] {
        if (IsElevated())
            return std::wstring();
        wchar_t buffer[MAX_PATH];
        const DWORD length = ::GetEnvironmentVariableW(L"HALVEX_LOG", buffer, MAX_PATH);
        return length > 0 && length < MAX_PATH ? std::wstring(buffer, length) : std::wstring();
    }();
    return path;
}

void AppendToLogFile(const std::wstring& path, const std::wstring& line)
{
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0,
                                            nullptr, nullptr);
    if (bytes <= 0)
        return;
    std::string text(static_cast<size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), text.data(), bytes, nullptr,
                          nullptr);
    // Opened for appending only, so that lines written by two threads (or two processes) never
    // overwrite each other.
    const UniqueFile file(::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return;
    DWORD written = 0;
    ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

} // namespace

void Log(std::wstring_view message) noexcept
{
    try {
        std::wstring line(message);
        line += L"\r\n";
        ::OutputDebugStringW(line.c_str());
        if (const std::wstring& path = LogFilePath(); !path.empty())
            AppendToLogFile(path, line);
    } catch (...) {
        // Out of memory while logging: nothing sensible is left to report it to.
    }
}

} // namespace halvex
