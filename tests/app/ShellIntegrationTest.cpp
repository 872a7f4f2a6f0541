// The Explorer verb's registration, in this process, with HKEY_CLASSES_ROOT redirected to a scratch key.
// On Windows that key is a merged view in which the user's own classes win: the scratch key stands for
// a user who has classes of the verb's path, which a write through it would reach.

#include "app/ExecutablePath.h"
#include "app/ShellIntegration.h"

#include "E2E.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace halvex;
using e2e::RegistryKey;

namespace {

constexpr wchar_t ScratchPath[] = L"Software\\HalvexTests\\UserClasses";

class RedirectedClassesRoot {
public:
    RedirectedClassesRoot()
    {
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, ScratchPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &scratch_,
                              nullptr) != ERROR_SUCCESS ||
            ::RegOverridePredefKey(HKEY_CLASSES_ROOT, scratch_) != ERROR_SUCCESS)
            throw std::runtime_error("cannot redirect HKEY_CLASSES_ROOT");
    }
    RedirectedClassesRoot(const RedirectedClassesRoot&) = delete;
    RedirectedClassesRoot& operator=(const RedirectedClassesRoot&) = delete;
    ~RedirectedClassesRoot()
    {
        ::RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
        ::RegCloseKey(scratch_);
        RegistryKey(HKEY_CURRENT_USER, ScratchPath).Delete();
    }

private:
    HKEY scratch_ = nullptr;
};

} // namespace

TEST(ShellIntegration, TheVerbGoesIntoTheMachinesClassesNeverThroughTheMergedView)
{
    const RegistryKey machineVerb{HKEY_LOCAL_MACHINE, L"Software\\Classes\\lnkfile\\shell\\StartMenuHalvex"};
    machineVerb.Delete();
    const RegistryKey userClasses{HKEY_CURRENT_USER, ScratchPath};
    {
        RedirectedClassesRoot redirected;
        InstallShellVerb();
        EXPECT_EQ(machineVerb.GetString(L""), L"Pin/unpin from Start Menu");
        EXPECT_EQ(machineVerb.SubKey(L"command").GetString(L""), L"\"" + ExecutablePath() + L"\" /pin %L");
        EXPECT_TRUE(userClasses.SubKeys().empty()) << "written through HKEY_CLASSES_ROOT";

        UninstallShellVerb();
        EXPECT_FALSE(machineVerb.Exists());
        EXPECT_TRUE(RegistryKey(HKEY_LOCAL_MACHINE, L"Software\\Classes\\lnkfile\\shell").Exists());
    }
    machineVerb.Delete();
}
