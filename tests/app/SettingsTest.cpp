// The settings store against a scratch HKEY_CURRENT_USER: what loads, what falls back, what is written,
// and the Run entry.

#include "app/Settings.h"
#include "app/ExecutablePath.h"
#include "platform/Registry.h"

#include "CatalogTesting.h"
#include "E2E.h"

#include <gtest/gtest.h>

using namespace halvex;

namespace {

// The key the settings are stored under, seeded and read here directly to check LoadSettings and
// SaveSettings against it.
constexpr wchar_t SettingsKey[] = L"Software\\Tervane\\Halvex Start Menu";

// Each test starts and ends with the four globals at their defaults (AutoStart on, the three
// overrides off), so no test's settings reach the next one.
class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override { ResetToDefaults(); }
    void TearDown() override { ResetToDefaults(); }
    static void ResetToDefaults()
    {
        AutoStart = true;
        OverrideMouseClick = false;
        OverrideLeftWinClick = false;
        OverrideRightWinClick = false;
    }
    static std::vector<bool> Current()
    {
        // Same order as each case's expected vector.
        return {AutoStart, OverrideMouseClick, OverrideLeftWinClick, OverrideRightWinClick};
    }

    // Declared first, so it is constructed before the two keys and destroyed after them.
    catalog_testing::RedirectedHkcu hkcu_;
    e2e::RegistryKey settings_{HKEY_CURRENT_USER, SettingsKey};
    e2e::RegistryKey run_{HKEY_CURRENT_USER, RunKeyPath};
};

} // namespace

TEST_F(SettingsStore, LoadsWhatIsStoredAndKeepsTheDefaultsForTheRest)
{
    struct Case {
        const char* name;
        std::function<void(const e2e::RegistryKey&)> seed;
        std::vector<bool> expected;  // AutoStart, OverrideMouseClick, OverrideLeftWinClick, OverrideRightWinClick
    };
    const Case cases[] = {
        {"no key", [](const e2e::RegistryKey&) {}, {true, false, false, false}},
        {"an empty key", [](const e2e::RegistryKey& k) { k.SetDword(L"Other", 1); }, {true, false, false, false}},
        {"all four",
         [](const e2e::RegistryKey& k) {
             k.SetDword(L"AutoStart", 0);
             k.SetDword(L"OverrideMouseClick", 1);
             k.SetDword(L"OverrideLeftWinClick", 1);
             k.SetDword(L"OverrideRightWinClick", 1);
         },
         {false, true, true, true}},
        {"any non-zero number is on", [](const e2e::RegistryKey& k) { k.SetDword(L"OverrideLeftWinClick", 7); },
         {true, false, true, false}},
        {"a string and a short binary fall back, the others load",
         [](const e2e::RegistryKey& k) {
             // Neither a string nor a two-byte binary is a DWORD: those two keep their defaults
             // (false), while the two DWORDs load, giving {false, false, false, true}.
             k.SetString(L"OverrideLeftWinClick", L"1");
             k.SetBinary(L"OverrideMouseClick", {1, 0});
             k.SetDword(L"AutoStart", 0);
             k.SetDword(L"OverrideRightWinClick", 1);
         },
         {false, false, false, true}},
        {"a four-byte binary is no number either", [](const e2e::RegistryKey& k) { k.SetBinary(L"AutoStart", {0, 0, 0, 0}); },
         {true, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a deleted key and seeds it. The raw values are recorded before
        // loading, so the comparison after shows what loading wrote.
        settings_.Delete();
        c.seed(settings_);
        const catalog_testing::RawValues before = catalog_testing::RawRecord(SettingsKey);
        // Without this reset, the previous case's loaded values would still be in memory, and a
        // value this case leaves unread would be judged against them.
        ResetToDefaults();
        LoadSettings();
        EXPECT_EQ(Current(), c.expected);
        // Loading writes nothing: a value it could not read stays as the user left it.
        EXPECT_EQ(catalog_testing::RawRecord(SettingsKey), before);
    }
}

TEST_F(SettingsStore, AnUnreadableValueFallsBackToItsDefaultNotToWhatWasInMemory)
{
    // Memory is set to the opposite of each default, so only falling back to the defaults gives
    // AutoStart true and OverrideRightWinClick false.
    settings_.SetString(L"AutoStart", L"0");
    settings_.SetString(L"OverrideRightWinClick", L"1");
    AutoStart = false;
    OverrideRightWinClick = true;
    LoadSettings();
    EXPECT_TRUE(AutoStart);
    EXPECT_FALSE(OverrideRightWinClick);
}

TEST_F(SettingsStore, SaveWritesAllFourAsDwordsAndReplacesWrongTypes)
{
    // The string under this name must be replaced by a DWORD 1, and OverrideRightWinClick,
    // untouched in memory, is still written as 0.
    settings_.SetString(L"OverrideLeftWinClick", L"yes");
    AutoStart = false;
    OverrideMouseClick = true;
    OverrideLeftWinClick = true;
    SaveSettings();
    EXPECT_EQ(settings_.GetDword(L"AutoStart"), 0u);
    EXPECT_EQ(settings_.GetDword(L"OverrideMouseClick"), 1u);
    EXPECT_EQ(settings_.GetDword(L"OverrideLeftWinClick"), 1u);
    EXPECT_EQ(settings_.GetDword(L"OverrideRightWinClick"), 0u);
    // Loading what was saved into reset globals must give back the saved values.
    ResetToDefaults();
    LoadSettings();
    EXPECT_EQ(Current(), (std::vector<bool>{false, true, true, false}));
}

TEST_F(SettingsStore, TheRunEntryHoldsTheQuotedPathAndOnlyItsExistenceCounts)
{
    EXPECT_FALSE(IsAutoStartRegistered());
    ApplyAutoStart(true);
    EXPECT_EQ(run_.GetString(RunValueName), L"\"" + ExecutablePath() + L"\"");
    EXPECT_TRUE(IsAutoStartRegistered());
    // Whatever it holds: a value of another program's making still counts as registered.
    run_.SetDword(RunValueName, 0);
    EXPECT_TRUE(IsAutoStartRegistered());
    ApplyAutoStart(false);
    EXPECT_FALSE(IsAutoStartRegistered());
    EXPECT_FALSE(run_.GetString(RunValueName).has_value());
    // Off twice is harmless.
    ApplyAutoStart(false);
    EXPECT_FALSE(IsAutoStartRegistered());
}
