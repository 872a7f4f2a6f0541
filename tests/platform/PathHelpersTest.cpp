// The string helpers for paths and registry key names, at their edges.

#include "platform/Utils.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <string>

using namespace halvex;

TEST(PathHelpers, AddTrailingBackslash)
{
    const struct {
        std::wstring path, expected;
    } cases[] = {
        {L"", L""},                          // an empty path stays empty: no root "\" invented
        {L"C:\\Users", L"C:\\Users\\"},
        {L"C:\\Users\\", L"C:\\Users\\"},    // never doubled
        {L"\\", L"\\"},
        {L"C:\\Users/", L"C:\\Users/\\"},    // only a backslash counts as one
    };
    for (const auto& c : cases) {
        std::wstring path = c.path;
        AddTrailingBackslash(path);
        EXPECT_EQ(path, c.expected) << "path: " << testing::PrintToString(c.path);
    }
}

TEST(PathHelpers, DropLastChars)
{
    const struct {
        std::wstring text;
        int count;
        std::wstring expected;
    } cases[] = {
        {L"abc", 4, L""},                  // shorter than the count
        {L"abc", 3, L""},
        {L"abc", 0, L"abc"},
        {L"abc", -2, L"abc"},
        {L"", 4, L""},
        {L"Notepad.lnk", 4, L"Notepad"},   // the use: a caption without ".lnk"
        {L"Ünïcödé.url", 4, L"Ünïcödé"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DropLastChars(c.text, c.count), c.expected)
            << testing::PrintToString(c.text) << " minus " << c.count;
}

TEST(PathHelpers, PathToKeyName)
{
    const struct {
        std::wstring path, expected;
    } cases[] = {
        {L"c:\\users\\a\\start menu\\x.lnk", L"c:/users/a/start menu/x.lnk"},
        {L"\\\\server\\share\\x.exe", L"//server/share/x.exe"},
        {L"already/slashed", L"already/slashed"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathToKeyName(c.path), c.expected);
}

TEST(PathHelpers, PathToKeyNameFitsALongPathIntoAKeyName)
{
    const std::wstring longest = L"c:\\" + std::wstring(252, L'a');  // 255 characters: the name as it was
    EXPECT_EQ(PathToKeyName(longest), L"c:/" + std::wstring(252, L'a'));

    const std::wstring path = longest + L"\\x.lnk";
    const std::wstring name = PathToKeyName(path);
    ASSERT_EQ(name.size(), MaxKeyNameLength);
    EXPECT_EQ(name.substr(0, 238), PathToKeyName(path.substr(0, 238)));
    // The hash of the whole path, fixed for good: the names of stored records must not change.
    EXPECT_EQ(name.substr(238), L"#3e44977135e5fee9");
    EXPECT_NE(PathToKeyName(longest + L"\\y.lnk"), name);
    EXPECT_EQ(PathToKeyName(std::wstring(1000, L'b')).size(), MaxKeyNameLength);
}

TEST(PathHelpers, LowerCaseIsThePlatformsLowerCasing)
{
    const struct {
        std::wstring text, expected;
    } cases[] = {
        {L"C:\\Program Files\\App\\APP.EXE", L"c:\\program files\\app\\app.exe"},
        {L"C:\\ÄÖÜ\\ПРОГРАММА.LNK", L"c:\\äöü\\программа.lnk"},  // beyond ASCII, as CharLowerBuffW does
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LowerCase(c.text), c.expected);
}

TEST(PathHelpers, IsExistingLocalPathTakesOnlyAbsolutePathsOfThisMachine)
{
    platform_test::ScratchFolder folder(L"LocalPath");
    const std::wstring file = folder / L"Tool.lnk";
    platform_test::WriteBytes(file, "x");
    std::wstring absentDrive;
    const DWORD drives = ::GetLogicalDrives();
    for (int letter = 25; letter >= 2 && absentDrive.empty(); --letter)
        if (!(drives & (1u << letter)))
            absentDrive = std::wstring(1, static_cast<wchar_t>(L'A' + letter)) + L":\\Tool.lnk";
    ASSERT_FALSE(absentDrive.empty());

    const struct {
        std::wstring path;
        bool expected;
    } cases[] = {
        {file, true},
        {folder.path(), true},
        {LowerCase(file), true},
        {folder / L"Missing.lnk", false},
        {file.substr(2), false},                        // "\...": from the root of the current drive
        {file.substr(0, 2) + file.substr(3), false},   // "C:...": relative to the drive's current folder
        {L"Tool.lnk", false},
        {L"\\\\server\\share\\Tool.lnk", false},
        {L"//server/share/Tool.lnk", false},
        {L"\\\\?\\" + file, false},
        {L"\\\\.\\" + file, false},
        {L"\\\\?\\UNC\\server\\share\\Tool.lnk", false},
        {absentDrive, false},
        {L"1:\\Tool.lnk", false},
        {L"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XFile::IsExistingLocalPath(c.path), c.expected) << testing::PrintToString(c.path);
}

TEST(PathHelpers, APathOnTheNetworkIsTakenAsPresentWithoutAskingTheHost)
{
    platform_test::ScratchFolder folder(L"NetworkPath");
    const std::wstring file = folder / L"Tool.lnk";
    platform_test::WriteBytes(file, "x");
    const std::wstring missing = folder / L"Missing.lnk";
    const struct {
        std::wstring path;
        bool network, mayExist;
    } cases[] = {
        {file, false, true},
        {missing, false, false},
        {L"\\\\offline-host\\share\\Tool.lnk", true, true},
        {L"//offline-host/share/Tool.lnk", true, true},
        {L"\\\\?\\UNC\\offline-host\\share\\Tool.lnk", true, true},
        {L"\\\\?\\" + missing, false, false},
        {L"\\\\.\\" + file, false, true},
        {L"Tool.lnk", false, false},
        {L"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XFile::IsNetworkPath(c.path), c.network) << testing::PrintToString(c.path);
        EXPECT_EQ(XFile::FileMayExist(c.path), c.mayExist) << testing::PrintToString(c.path);
    }
}

namespace {

// A drive letter defined for the test's length, as "net use" or "subst" would define it, and taken
// away at the end. Nothing is read through it: only what it stands for matters.
class DefinedDrive {
public:
    DefinedDrive(wchar_t letter, const std::wstring& target, DWORD flags) : name_{letter, L':'}, target_(target)
    {
        defined_ = ::DefineDosDeviceW(flags, name_.c_str(), target_.c_str()) != FALSE;
        flags_ = flags;
    }
    ~DefinedDrive()
    {
        if (defined_)
            ::DefineDosDeviceW(flags_ | DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, name_.c_str(),
                               target_.c_str());
    }
    DefinedDrive(const DefinedDrive&) = delete;
    DefinedDrive& operator=(const DefinedDrive&) = delete;

    bool defined() const { return defined_; }
    std::wstring path(const wchar_t* rest) const { return name_ + L"\\" + rest; }

private:
    std::wstring name_;
    std::wstring target_;
    DWORD flags_ = 0;
    bool defined_ = false;
};

// The free drive letters, from Y down.
std::wstring FreeDriveLetters()
{
    std::wstring letters;
    const DWORD drives = ::GetLogicalDrives();
    for (int letter = 24; letter >= 3; --letter)
        if (!(drives & (1u << letter)))
            letters += static_cast<wchar_t>(L'A' + letter);
    return letters;
}

} // namespace

TEST(PathHelpers, ADriveIsOnTheNetworkWhenItStandsForAShare)
{
    platform_test::ScratchFolder folder(L"DrivePath");
    platform_test::WriteBytes(folder / L"Tool.lnk", "x");
    const std::wstring free = FreeDriveLetters();
    ASSERT_GE(free.size(), 5u);
    // A drive mapped to a share (by the SMB redirector, or through the multiple-provider router), a
    // drive substituted for a share, one substituted for that drive, and one for a local folder.
    const DefinedDrive mapped(free[0], L"\\Device\\LanmanRedirector\\;" + free.substr(0, 1) +
                                           L":0000000000012345\\offline-host\\share",
                              DDD_RAW_TARGET_PATH);
    const DefinedDrive routed(free[1], L"\\Device\\Mup\\;" + free.substr(1, 1) + L":0000000000012345\\offline-host\\share",
                              DDD_RAW_TARGET_PATH);
    const DefinedDrive substitutedShare(free[2], L"\\\\offline-host\\share", 0);
    const DefinedDrive chained(free[3], free.substr(2, 1) + L":\\", 0);
    const DefinedDrive substitutedLocal(free[4], folder.path(), 0);
    for (const DefinedDrive* drive : {&mapped, &routed, &substitutedShare, &chained, &substitutedLocal})
        ASSERT_TRUE(drive->defined());

    const struct {
        std::wstring path;
        bool network;
    } cases[] = {
        {mapped.path(L"Tool.lnk"), true},
        {L"\\\\?\\" + mapped.path(L"Tool.lnk"), true},
        {routed.path(L"Tool.lnk"), true},
        {substitutedShare.path(L"Tool.lnk"), true},
        {chained.path(L"Tool.lnk"), true},
        {substitutedLocal.path(L"Tool.lnk"), false},
        {folder / L"Tool.lnk", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XFile::IsNetworkPath(c.path), c.network) << testing::PrintToString(c.path);
        // A share's file is taken as present without asking; a pin request for it is refused.
        if (c.network) {
            EXPECT_TRUE(XFile::FileMayExist(c.path)) << testing::PrintToString(c.path);
            EXPECT_FALSE(XFile::IsExistingLocalPath(c.path)) << testing::PrintToString(c.path);
        }
    }
}
