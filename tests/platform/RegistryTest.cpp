// The registry helpers against scratch keys of the real registry, and XFile::FileExists against real
// files and folders.

#include "platform/Registry.h"
#include "platform/Utils.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace halvex;
using namespace platform_test;

namespace {

// A new key under HKEY_CURRENT_USER\Software\HalvexTests, deleted with everything below it at the end.
class ScratchKey {
public:
    ScratchKey()
        : path_(L"Software\\HalvexTests\\registry-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                std::to_wstring(::GetTickCount64()))
    {
        key_ = OpenKey(HKEY_CURRENT_USER, path_, KeyAccess::Create);
    }
    ScratchKey(const ScratchKey&) = delete;
    ScratchKey& operator=(const ScratchKey&) = delete;
    ~ScratchKey()
    {
        key_.reset();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
        ::RegDeleteKeyW(HKEY_CURRENT_USER, path_.c_str());
    }

    [[nodiscard]] const std::wstring& path() const noexcept { return path_; }
    [[nodiscard]] HKEY get() const noexcept { return key_.get(); }

private:
    std::wstring path_;
    UniqueHKey key_;
};

// RegEnumKeyExW as the helpers call it, with a hook after each call. Past a hundred calls it answers
// "no more items", so that a loop that would never end shows up as a count instead of a hung test.
using RegEnumKeyExWFunction = LSTATUS(WINAPI*)(HKEY, DWORD, LPWSTR, LPDWORD, LPDWORD, LPWSTR, LPDWORD, PFILETIME);
RegEnumKeyExWFunction realRegEnumKeyExW = nullptr;
int enumCalls = 0;
std::function<void(LSTATUS)> afterEnum;

LSTATUS WINAPI WatchedRegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved,
                                    LPWSTR className, LPDWORD classLength, PFILETIME written)
{
    if (++enumCalls > 100)
        return ERROR_NO_MORE_ITEMS;
    const LSTATUS status = realRegEnumKeyExW(key, index, name, nameLength, reserved, className, classLength, written);
    if (afterEnum)
        afterEnum(status);
    return status;
}

class SubKeyNamesOf : public testing::Test {
protected:
    void SetUp() override
    {
        realRegEnumKeyExW = reinterpret_cast<RegEnumKeyExWFunction>(
            reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"advapi32.dll"), "RegEnumKeyExW")));
        ASSERT_NE(realRegEnumKeyExW, nullptr);
        ASSERT_TRUE(watch.installed());
        ASSERT_TRUE(scratch.get());
        enumCalls = 0;
        afterEnum = nullptr;
    }
    void TearDown() override { afterEnum = nullptr; }

    void MakeSubKey(const std::wstring& relative)
    {
        ASSERT_TRUE(OpenKey(HKEY_CURRENT_USER, scratch.path() + L"\\" + relative, KeyAccess::Create));
    }

    ImportPatch watch{"advapi32.dll", "RegEnumKeyExW", reinterpret_cast<void*>(&WatchedRegEnumKeyExW)};
    ScratchKey scratch;
};

} // namespace

TEST_F(SubKeyNamesOf, AKeyListsEverySubkeyOnce)
{
    const std::wstring longest(255, L'n');  // the longest name a key can have
    for (const std::wstring& name : {std::wstring(L"c:/a/b.lnk"), std::wstring(L"Second"), longest})
        MakeSubKey(name);
    MakeSubKey(L"Second\\below");  // not a subkey of the scratch key itself

    std::vector<std::wstring> names = SubKeyNames(scratch.get());

    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Second", L"c:/a/b.lnk", longest}));
    EXPECT_EQ(enumCalls, 4) << "three names and the end";
}

TEST_F(SubKeyNamesOf, AKeyDeletedWhileItIsListedEndsTheList)
{
    MakeSubKey(L"Doomed\\first");
    MakeSubKey(L"Doomed\\second");
    MakeSubKey(L"Doomed\\third");
    UniqueHKey doomed = OpenKey(HKEY_CURRENT_USER, scratch.path() + L"\\Doomed", KeyAccess::Read);
    ASSERT_TRUE(doomed);
    // Another writer deletes the key once its first subkey has been listed; every later call on the
    // open key then answers ERROR_KEY_DELETED.
    std::vector<LSTATUS> answers;
    afterEnum = [&](LSTATUS status) {
        answers.push_back(status);
        if (answers.size() == 1) {
            ::RegDeleteTreeW(scratch.get(), L"Doomed");
            ::RegDeleteKeyW(scratch.get(), L"Doomed");
        }
    };

    const std::vector<std::wstring> names = SubKeyNames(doomed.get());

    EXPECT_EQ(names.size(), 1u);
    ASSERT_GE(answers.size(), 2u);
    EXPECT_EQ(answers[0], ERROR_SUCCESS);
    EXPECT_EQ(answers[1], ERROR_KEY_DELETED) << "the registry answers a deleted key otherwise";
    EXPECT_EQ(enumCalls, 2) << "the list went on asking a deleted key";
}

TEST(FileExists, OnlyForAnExistingFile)
{
    ScratchFolder folder{L"file-exists"};
    WriteBytes(folder / L"file.txt", "x");
    WriteBytes(folder.PathWithFolders(L"Sub Folder\\inner.lnk"), "x");
    const struct {
        std::wstring path;
        bool exists;
    } cases[] = {
        {folder / L"file.txt", true},
        {folder / L"FILE.TXT", true},
        {folder / L"Sub Folder\\inner.lnk", true},
        {folder / L"Sub Folder", false},  // a folder is no file
        {folder.path(), false},
        {folder / L"missing.txt", false},
        {folder.PathWithFolders(L"missing\\file.txt"), false},
        {L"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XFile::FileExists(c.path), c.exists) << testing::PrintToString(c.path);
}
