// The installer package, installed, upgraded and removed by Wine's own msiexec, and looked at from
// outside: the files and shortcuts, the Explorer verb, the entry in Programs and Features, the
// installing user's default favorite, and what stays of the user's data.
//
// The packages here are built from the package source we ship, with the 64-bit program inside (the
// 32-bit one runs here only under emulation); the package itself is the x86 one, so it installs
// under "Program Files (x86)" as on 64-bit Windows. Wine's msiexec has no Restart Manager: where an
// update meets a running menu, the test sends the menu what the Restart Manager sends it on Windows,
// and starts it again with the command line it registered for that.

#include "E2E.h"
#include "EndToEndFixture.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <cstdio>
#include <cstring>
#include <set>

using namespace e2e;

namespace {

constexpr wchar_t ProductName[] = L"Halvex Start Menu";
constexpr wchar_t UninstallRoot[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr wchar_t VerbKey[] = L"Software\\Classes\\lnkfile\\shell\\StartMenuHalvex";
constexpr DWORD InstallRefused = 1603;  // ERROR_INSTALL_FAILURE: a launch condition said no

std::wstring PackageNowPath() { return FromBuildPath(PACKAGE_NOW_PATH); }
std::wstring PackageNextPath() { return FromBuildPath(PACKAGE_NEXT_PATH); }
constexpr wchar_t VersionNow[] = L"" PACKAGE_NOW_VERSION;
constexpr wchar_t VersionNext[] = L"" PACKAGE_NEXT_VERSION;

// The two views of the machine's registry: the 64-bit one, where a 64-bit Explorer looks, and the
// 32-bit one, where Wine writes the rows of an x86 package.
constexpr REGSAM Views[] = {KEY_WOW64_64KEY, KEY_WOW64_32KEY};

std::wstring KnownFolder(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}
std::wstring InstallFolder() { return KnownFolder(CSIDL_PROGRAM_FILESX86) + L"\\Halvex Start Menu\\"; }
std::wstring InstalledExe() { return InstallFolder() + L"Halvex.exe"; }

bool FileExists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// True when the file could be replaced now: no running program holds it.
bool FileIsFree(const std::wstring& path)
{
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(file);
    return true;
}

// msiexec with the arguments, to its end; its exit code. When it is not 0, the lines of its log that
// say what went wrong go to the test's output.
DWORD Msiexec(std::vector<std::wstring> arguments)
{
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring logFile = std::wstring(temp) + L"halvex-msiexec.log";
    ::DeleteFileW(logFile.c_str());
    arguments.insert(arguments.end(), {L"/l*v", logFile});
    // The installer runs with the full rights of an administrator, as it does on Windows.
    Process msiexec = Process::Start(KnownFolder(CSIDL_SYSTEM) + L"\\msiexec.exe", arguments, Process::Mode::Elevated);
    const auto code = msiexec.WaitForExit(120s);
    EXPECT_TRUE(code.has_value()) << "msiexec did not end";
    if (code != std::optional<DWORD>(0u)) {
        std::fprintf(stderr, "msiexec %ls ended with %lu; from its log:\n", arguments.front().c_str(),
                     static_cast<unsigned long>(code.value_or(~0u)));
        for (const std::string& line : ReadTextLines(logFile)) {
            if (line.find("Return value 3") != std::string::npos || line.find("rror") != std::string::npos ||
                line.find("eboot") != std::string::npos || line.find("ondition") != std::string::npos)
                std::fprintf(stderr, "    %s\n", line.c_str());
        }
    }
    return code.value_or(~0u);
}
DWORD Install(const std::wstring& package) { return Msiexec({L"/i", package, L"/qn"}); }
DWORD Uninstall(const std::wstring& package) { return Msiexec({L"/x", package, L"/qn"}); }

std::optional<std::wstring> MachineString(REGSAM view, const std::wstring& path, const wchar_t* name)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
        return std::nullopt;
    wchar_t data[1024] = {};
    DWORD size = sizeof(data) - sizeof(wchar_t);
    DWORD type = 0;
    const LSTATUS status = ::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    if (type == REG_DWORD) {
        DWORD number = 0;
        std::memcpy(&number, data, sizeof(number));
        return std::to_wstring(number);
    }
    return std::wstring(data);
}

bool MachineKeyExists(REGSAM view, const std::wstring& path)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

// The entries of Programs and Features for this product, in either view (a key seen in both is one).
std::vector<std::wstring> UninstallEntries()
{
    std::set<std::wstring> found;
    for (REGSAM view : Views) {
        HKEY root = nullptr;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, UninstallRoot, 0, KEY_READ | view, &root) != ERROR_SUCCESS)
            continue;
        wchar_t name[256];
        for (DWORD i = 0;; ++i) {
            DWORD length = 256;
            if (::RegEnumKeyExW(root, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            const std::wstring path = std::wstring(UninstallRoot) + L"\\" + name;
            if (MachineString(view, path, L"DisplayName") == std::optional<std::wstring>(ProductName))
                found.insert(path);
        }
        ::RegCloseKey(root);
    }
    return {found.begin(), found.end()};
}

// A value of the product's one entry, in whichever view holds it.
std::optional<std::wstring> EntryValue(const std::wstring& entry, const wchar_t* name)
{
    for (REGSAM view : Views) {
        if (auto value = MachineString(view, entry, name))
            return value;
    }
    return std::nullopt;
}

struct ShortcutTarget {
    std::wstring path;
    std::wstring arguments;
};
std::optional<ShortcutTarget> ReadShortcut(const std::wstring& link)
{
    Microsoft::WRL::ComPtr<IShellLinkW> shellLink;
    Microsoft::WRL::ComPtr<IPersistFile> file;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&shellLink))) ||
        FAILED(shellLink.As(&file)) || FAILED(file->Load(link.c_str(), STGM_READ)))
        return std::nullopt;
    wchar_t path[MAX_PATH] = {};
    wchar_t arguments[MAX_PATH] = {};
    shellLink->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH);
    shellLink->GetArguments(arguments, MAX_PATH);
    return ShortcutTarget{path, arguments};
}

// Wine's msiexec puts the per-machine Start Menu shortcut in the user's Start Menu; Windows puts it in
// the common one. Either is a place the user finds it.
std::wstring ProgramMenuShortcut()
{
    for (const std::wstring& folder : {CommonProgramsFolder(), UserProgramsFolder()}) {
        const std::wstring link = folder + L"\\Halvex Start Menu.lnk";
        if (FileExists(link))
            return link;
    }
    return {};
}

// A launch count of the user's, as the recent programs' store keeps it.
void SeedRecentProgram()
{
    const RegistryKey record = HalvexSettingsKey().SubKey(L"Recent\\c:/tools/app.exe");
    record.SetString(L"Path", L"c:\\tools\\app.exe");
    record.SetDword(L"StartCount", 7);
}

std::wstring DefaultFavoriteKeyName() { return KeyName(Lower(InstallFolder() + L"Veradav 8 Eved.lnk")); }

class Package : public EndToEnd {
protected:
    void SetUp() override
    {
        EndToEnd::SetUp();
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ASSERT_TRUE(FileExists(PackageNowPath())) << "no package: " << Narrow(PackageNowPath());
        ASSERT_TRUE(FileExists(PackageNextPath())) << "no package: " << Narrow(PackageNextPath());
        ASSERT_TRUE(UninstallEntries().empty()) << "installed before the test";
    }
    void TearDown() override
    {
        menu_.Stop();
        // Whatever a failed test left installed goes, so that the next test starts with none.
        for (int i = 0; i < 3 && !UninstallEntries().empty(); ++i)
            Msiexec({L"/x", UninstallEntries().front().substr(std::wstring(UninstallRoot).size() + 1), L"/qn"});
        ::CoUninitialize();
        EndToEnd::TearDown();
    }

    // The menu as a user runs it, from the installed program.
    HWND StartInstalledMenu(const std::vector<std::wstring>& arguments = {})
    {
        menu_ = Process::Start(InstalledExe(), arguments);
        return WaitForWindow({menu_.id(), L"THalvexForm"});
    }

    Process menu_;
};

} // namespace

TEST_F(Package, InstallPutsEverythingInPlaceAndUninstallTakesItAwayButTheUsersData)
{
    ASSERT_EQ(Install(PackageNowPath()), 0u);

    // The program and the shortcut beside it, which opens the Start screen.
    EXPECT_TRUE(FileExists(InstalledExe()));
    const auto startScreen = ReadShortcut(InstallFolder() + L"Veradav 8 Eved.lnk");
    ASSERT_TRUE(startScreen.has_value()) << "no \"Veradav 8 Eved\" shortcut beside the program";
    EXPECT_EQ(Lower(startScreen->path), Lower(InstalledExe()));
    EXPECT_EQ(startScreen->arguments, L"/metro");
    // The Start Menu shortcut starts the menu itself.
    const std::wstring programLink = ProgramMenuShortcut();
    ASSERT_FALSE(programLink.empty()) << "no Start Menu shortcut";
    const auto program = ReadShortcut(programLink);
    ASSERT_TRUE(program.has_value());
    EXPECT_EQ(Lower(program->path), Lower(InstalledExe()));
    EXPECT_EQ(program->arguments, L"");

    // The verb where a 64-bit Explorer looks ("/install" wrote it) and, under Wine, where the x86
    // package's own rows went: the same command in both.
    const std::wstring command = L"\"" + InstalledExe() + L"\" /pin %L";
    for (REGSAM view : Views) {
        SCOPED_TRACE(view == KEY_WOW64_64KEY ? "64-bit view" : "32-bit view");
        EXPECT_EQ(MachineString(view, VerbKey, L""), std::optional<std::wstring>(L"Pin/unpin from Start Menu"));
        EXPECT_EQ(MachineString(view, std::wstring(VerbKey) + L"\\command", L""), std::optional<std::wstring>(command));
    }

    // One entry in Programs and Features: the product, its version and vendor, its links, no Modify.
    const auto entries = UninstallEntries();
    ASSERT_EQ(entries.size(), 1u);
    const std::wstring& entry = entries.front();
    EXPECT_EQ(EntryValue(entry, L"DisplayVersion"), std::optional<std::wstring>(VersionNow));
    EXPECT_EQ(EntryValue(entry, L"Publisher"), std::optional<std::wstring>(L"Tervane"));
    EXPECT_EQ(EntryValue(entry, L"URLInfoAbout"), std::optional<std::wstring>(L"https://www.tervane.com/"));
    EXPECT_EQ(EntryValue(entry, L"HelpLink"), std::optional<std::wstring>(L"https://www.tervane.com/support/"));
    EXPECT_EQ(EntryValue(entry, L"NoModify"), std::optional<std::wstring>(L"1"));
    // (Wine's msiexec writes no DisplayIcon for the package's ARPPRODUCTICON; Windows does. The
    // package's tables are checked for it in package_tables.)

    // The installing user has the default favorite, in their own hive.
    const RegistryKey favorites = HalvexSettingsKey().SubKey(L"Favorite");
    EXPECT_EQ(favorites.SubKeys(), std::vector<std::wstring>{DefaultFavoriteKeyName()});
    EXPECT_EQ(favorites.SubKey(DefaultFavoriteKeyName()).GetString(L"Caption"),
              std::optional<std::wstring>(L"Veradav 8 Eved"));

    // What the user stores meanwhile.
    HalvexSettingsKey().SetDword(L"OverrideMouseClick", 1);
    SeedRecentProgram();

    ASSERT_EQ(Uninstall(PackageNowPath()), 0u);
    EXPECT_FALSE(FileExists(InstalledExe()));
    EXPECT_FALSE(FileExists(InstallFolder() + L"Veradav 8 Eved.lnk"));
    EXPECT_FALSE(FileExists(InstallFolder())) << "the program's folder stays";
    EXPECT_EQ(ProgramMenuShortcut(), L"");
    for (REGSAM view : Views) {
        SCOPED_TRACE(view == KEY_WOW64_64KEY ? "64-bit view" : "32-bit view");
        EXPECT_FALSE(MachineKeyExists(view, VerbKey)) << "the verb stays";
    }
    // (Only the 64-bit view has a "lnkfile" of its own under Wine; in the 32-bit one the package made
    // the keys on the verb's way, and takes them away again once empty, as Windows Installer does.)
    EXPECT_TRUE(MachineKeyExists(KEY_WOW64_64KEY, L"Software\\Classes\\lnkfile\\shell")) << "removed more than the verb";
    EXPECT_TRUE(UninstallEntries().empty());
    EXPECT_EQ(favorites.SubKeys(), std::vector<std::wstring>{DefaultFavoriteKeyName()});
    EXPECT_EQ(HalvexSettingsKey().GetDword(L"OverrideMouseClick"), std::optional<DWORD>(1u));
    EXPECT_EQ(HalvexSettingsKey().SubKey(L"Recent\\c:/tools/app.exe").GetDword(L"StartCount"),
              std::optional<DWORD>(7u));
}

TEST_F(Package, ANewerVersionReplacesTheRunningMenuOnceAndAnOlderOneIsRefused)
{
    TaskbarStandIn taskbar;
    ProgramLog log(KnownFolder(CSIDL_PROFILE) + L"\\package-test.log");
    ASSERT_EQ(Install(PackageNowPath()), 0u);
    const RegistryKey favorites = HalvexSettingsKey().SubKey(L"Favorite");
    ASSERT_EQ(favorites.SubKeys(), std::vector<std::wstring>{DefaultFavoriteKeyName()});
    SeedRecentProgram();

    HWND window = StartInstalledMenu();
    ASSERT_NE(window, nullptr) << "the installed menu did not start";
    const auto bandsHome = [&] { return RectOf(taskbar.bands()).left == RectOf(taskbar.tray()).left + 11; };
    ASSERT_TRUE(WaitFor([&] { return !bandsHome(); })) << "the start button did not move the bands aside";
    // It registered for a restart after an update, with the command line it wants then.
    const std::string registered = "SessionEnd.RegisterForRestartAfterUpdate: restart command line \"/startup\"";
    ASSERT_TRUE(WaitFor([&] { return log.Count(registered) == 1; })) << log.Text();
    // The running program holds its file: an update could not replace it now.
    EXPECT_FALSE(FileIsFree(InstalledExe()));

    // What the Restart Manager sends before an update replaces the program's file. A query alone, or
    // an end that some other program called off, leaves the menu running.
    struct Step {
        UINT message;
        WPARAM wParam;
        LRESULT answer;
        bool ends;
    };
    const Step steps[] = {
        {WM_QUERYENDSESSION, 0, TRUE, false},
        {WM_ENDSESSION, FALSE, 0, false},
        {WM_QUERYENDSESSION, 0, TRUE, false},
        {WM_ENDSESSION, TRUE, 0, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.message == WM_QUERYENDSESSION ? "WM_QUERYENDSESSION" : "WM_ENDSESSION");
        DWORD_PTR answer = ~DWORD_PTR{0};
        ASSERT_TRUE(::SendMessageTimeoutW(window, step.message, step.wParam, ENDSESSION_CLOSEAPP, SMTO_NORMAL,
                                          static_cast<UINT>(Scaled(30s).count()), &answer));
        EXPECT_EQ(answer, static_cast<DWORD_PTR>(step.answer));
        if (!step.ends) {
            EXPECT_TRUE(menu_.running() && Answers(window)) << "the menu ended";
            continue;
        }
        const auto code = menu_.WaitForExit();
        ASSERT_TRUE(code.has_value()) << "the menu did not close for the Restart Manager";
        EXPECT_EQ(*code, 0u);
        EXPECT_TRUE(bandsHome()) << "the taskbar did not get its bands back";
    }
    // As the Restart Manager does, the update waits until the program's file is free. (Under Wine the
    // file can stay held for a moment after the process has ended.)
    ASSERT_TRUE(WaitFor([&] { return FileIsFree(InstalledExe()); })) << "the program's file stays in use";

    // The newer version replaces the older: one entry, the new version, the user's data as it was.
    ASSERT_EQ(Install(PackageNextPath()), 0u);
    auto entries = UninstallEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(EntryValue(entries.front(), L"DisplayVersion"), std::optional<std::wstring>(VersionNext));
    EXPECT_TRUE(FileExists(InstalledExe()));
    EXPECT_EQ(favorites.SubKeys(), std::vector<std::wstring>{DefaultFavoriteKeyName()});
    EXPECT_EQ(HalvexSettingsKey().SubKey(L"Recent\\c:/tools/app.exe").GetDword(L"StartCount"),
              std::optional<DWORD>(7u));
    // The old version's removal took nothing of the new one's: the verb is there.
    EXPECT_EQ(MachineString(KEY_WOW64_64KEY, std::wstring(VerbKey) + L"\\command", L""),
              std::optional<std::wstring>(L"\"" + InstalledExe() + L"\" /pin %L"));

    // The menu comes back as the Restart Manager brings it back: with the command line it registered.
    window = StartInstalledMenu({L"/startup"});
    ASSERT_NE(window, nullptr) << "the new version's menu did not start";
    EXPECT_TRUE(WaitFor([&] { return !bandsHome(); })) << "no start button in the taskbar";
    EXPECT_EQ(menu_.Close(), std::optional<DWORD>(0u));

    // An older version refuses to go over the newer one, and changes nothing.
    EXPECT_EQ(Install(PackageNowPath()), InstallRefused);
    entries = UninstallEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(EntryValue(entries.front(), L"DisplayVersion"), std::optional<std::wstring>(VersionNext));
    EXPECT_TRUE(FileExists(InstalledExe()));

    ASSERT_EQ(Uninstall(PackageNextPath()), 0u);
    EXPECT_TRUE(UninstallEntries().empty());
    EXPECT_FALSE(FileExists(InstalledExe()));
}

// The portable zip has no fixed folder: its shortcut leads to the program beside it, wherever the
// folder was unpacked.
TEST(PortableZip, ItsShortcutStartsTheProgramBesideIt)
{
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const std::wstring folder = FromBuildPath(PORTABLE_NOW_PATH);
    ASSERT_TRUE(FileExists(folder + L"\\Halvex.exe"));
    ASSERT_TRUE(FileExists(folder + L"\\Read me.txt"));
    const auto startScreen = ReadShortcut(folder + L"\\Veradav 8 Eved.lnk");
    ASSERT_TRUE(startScreen.has_value()) << "the shortcut does not load";
    EXPECT_EQ(Lower(startScreen->path), Lower(folder + L"\\Halvex.exe"));
    EXPECT_EQ(startScreen->arguments, L"/metro");
    ::CoUninitialize();
}
