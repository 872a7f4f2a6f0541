// What RecordRun.exe writes, and its reader. Each run of a copy of the program appends one line to
// "<the copy's own path>.ran": its process id, a tab and its command line, in UTF-8, ended by CR LF.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <vector>

namespace run_record {

struct Run {
    DWORD processId = 0;
    std::wstring commandLine;
};

// The runs recorded by the copy of the program at programPath, in order; none when it never ran.
inline std::vector<Run> Read(const std::wstring& programPath)
{
    std::vector<Run> runs;
    HANDLE file = ::CreateFileW((programPath + L".ran").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return runs;
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    ::CloseHandle(file);
    // Only whole lines count: a run still writing its line is not yet recorded.
    size_t start = 0;
    for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const int length = static_cast<int>(end - start);
        std::wstring line(static_cast<size_t>(length), L'\0');
        line.resize(static_cast<size_t>(
            ::MultiByteToWideChar(CP_UTF8, 0, bytes.data() + start, length, line.data(), length)));
        const size_t tab = line.find(L'\t');
        if (tab == std::wstring::npos || tab == 0)
            continue;
        runs.push_back({static_cast<DWORD>(std::wcstoul(line.c_str(), nullptr, 10)), line.substr(tab + 1)});
    }
    return runs;
}

} // namespace run_record
