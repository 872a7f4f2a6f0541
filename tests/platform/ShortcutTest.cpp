// XFile::GetShortcutPath against real shortcut files made through IShellLinkW.

#include "platform/Utils.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <thread>

using namespace halvex;
using namespace platform_test;

namespace {

// The fixture only holds state; each test builds its own shortcuts in the scratch folder. Members
// are destroyed in reverse order, so the folder goes before COM.
class ShortcutPath : public testing::Test {
protected:
    ComInit com;
    ScratchFolder folder{L"shortcuts"};
};

} // namespace

TEST_F(ShortcutPath, ResolvesOrFallsBackToTheInputPath)
{
    ASSERT_TRUE(com.ok());
    const std::wstring target = folder.PathWithFolders(L"Target Folder\\My Program.exe");
    const std::wstring foreignTarget = folder.PathWithFolders(L"Программы\\Ärger.txt");
    WriteBytes(target, "MZ");
    WriteBytes(foreignTarget, "text");
    ASSERT_TRUE(CreateShortcut(folder / L"valid.lnk", target));
    ASSERT_TRUE(CreateShortcut(folder / L"foreign.lnk", foreignTarget));
    ASSERT_TRUE(CreateShortcut(folder / L"to folder.lnk", folder.path() + L"\\Target Folder"));

    // A shortcut file cut short and one that is no shortcut at all, both named like shortcuts.
    WriteBytes(folder / L"corrupt.lnk", std::string("\x4C\0\0\0\x01\x14\x02\0", 8) + "broken");
    WriteBytes(folder / L"text.lnk", "just some text, not a shell link");
    WriteBytes(folder / L"notes.txt", "notes");

    // A marker for cases whose expected result is the path itself; the loop below swaps in that
    // case's own path. For example, "missing file" expects folder\missing.lnk back unchanged. No
    // real path equals this marker.
    const std::wstring input = L"<input>";  // stands for "the path passed in"
    const struct {
        const char* what;
        std::wstring path, expected;
    } cases[] = {
        {"target with spaces", folder / L"valid.lnk", target},
        {"target outside ASCII", folder / L"foreign.lnk", foreignTarget},
        {"target is a folder", folder / L"to folder.lnk", folder.path() + L"\\Target Folder"},
        {"corrupt shortcut", folder / L"corrupt.lnk", input},
        {"text named .lnk", folder / L"text.lnk", input},
        {"not a shortcut", folder / L"notes.txt", input},
        {"missing file", folder / L"missing.lnk", input},
        {"a folder", folder.path(), input},
        {"empty path", L"", L""},
    };
    // The empty path expects empty, which is also its own input. It cannot tell a fallback from a
    // resolved result.
    for (const auto& c : cases)
        EXPECT_EQ(XFile::GetShortcutPath(c.path), c.expected == input ? c.path : c.expected) << c.what;
}

TEST_F(ShortcutPath, ShortcutToAnItemOutsideTheFileSystemGivesEmpty)
{
    UniquePidl controlPanel;
    ASSERT_EQ(::SHGetSpecialFolderLocation(nullptr, CSIDL_CONTROLS, controlPanel.put()), S_OK);
    const std::wstring link = folder / L"control panel.lnk";
    ASSERT_TRUE(CreateShortcut(link, controlPanel.get()));

    // Empty, not the link's own path: this separates a shortcut that resolves to no file-system
    // path from one that cannot be read at all.
    EXPECT_EQ(XFile::GetShortcutPath(link), L"");
}

TEST_F(ShortcutPath, WithoutComTheInputPathComesBack)
{
    const std::wstring link = folder / L"valid.lnk";
    ASSERT_TRUE(CreateShortcut(link, folder / L"target.exe"));

    // A thread that never initialised COM cannot create the shell link object.
    std::wstring resolved;
    // The thread is joined at once, so resolved is fully written before it is read on the next
    // line.
    std::thread([&] { resolved = XFile::GetShortcutPath(link); }).join();
    EXPECT_EQ(resolved, link);
}
