// The search corpus built from the prefix's real Start Menu folders and from PATH directories the
// test makes, and a result opened through the shell. The Start Menu is the whole bench's, so these
// tests never run beside another desktop test; what the prefix's task, Control Panel and
// administrative folders hold is left alone (it differs from system to system).

#include "CatalogTesting.h"
#include "E2E.h"

#include "catalog/RecentItems.h"
#include "catalog/Search.h"
#include "platform/Handles.h"
#include "platform/Utils.h"

#include <gtest/gtest.h>

#include <shellapi.h>

#include <atomic>
#include <utility>
#include <vector>

using namespace halvex;
using namespace catalog_testing;
using e2e::RegistryKey;
using namespace std::chrono_literals;

namespace {


std::wstring ParentOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

std::wstring PathOf(const SharedIdList& list)
{
    wchar_t path[MAX_PATH + 1] = {};
    if (!list || !::SHGetPathFromIDListW(list.get(), path))
        return {};
    return path;
}

// Sets this process's PATH for as long as it lives.
class ScopedSearchPath {
public:
    explicit ScopedSearchPath(const std::wstring& value)
    {
        wchar_t old[32768] = {};
        had_ = ::GetEnvironmentVariableW(L"PATH", old, 32768) != 0;
        old_ = old;
        ::SetEnvironmentVariableW(L"PATH", value.c_str());
    }
    ~ScopedSearchPath() { ::SetEnvironmentVariableW(L"PATH", had_ ? old_.c_str() : nullptr); }
    ScopedSearchPath(const ScopedSearchPath&) = delete;
    ScopedSearchPath& operator=(const ScopedSearchPath&) = delete;

private:
    bool had_ = false;
    std::wstring old_;
};

std::wstring SystemFolder()
{
    wchar_t folder[MAX_PATH + 1] = {};
    ::GetSystemDirectoryW(folder, MAX_PATH + 1);
    return folder;
}

// Shortcuts in a folder of their own in both Programs folders (and one directly in the user's Start
// Menu), and PATH directories with programs; all of it goes again afterwards. Every name begins
// with "Zqx", which nothing else in a prefix does.
struct Scene {
    ScratchFolder targets{L"search-targets"};
    ScratchFolder pathA{L"search-path-a"};
    ScratchFolder pathB{L"search-path-b"};
    std::wstring userFolder = e2e::UserProgramsFolder() + L"\\Halvex Search Test";
    std::wstring commonFolder = e2e::CommonProgramsFolder() + L"\\Halvex Search Test";
    std::wstring userStartMenuItem = ParentOf(e2e::UserProgramsFolder()) + L"\\Zqx Word.lnk";
    std::wstring target = targets / L"target.exe";

    Scene()
    {
        RemoveTree(userFolder);
        RemoveTree(commonFolder);
        TouchFile(target);
    }
    ~Scene()
    {
        RemoveTree(userFolder);
        RemoveTree(commonFolder);
        ::DeleteFileW(userStartMenuItem.c_str());
    }
    void Shortcut(const std::wstring& link, const std::wstring& to = {})
    {
        ASSERT_TRUE(e2e::CreateShortcut(link, to.empty() ? target : to)) << "shortcut " << std::string(link.begin(), link.end());
    }
};

std::vector<std::pair<int, std::wstring>> ProgramsAndFiles(const std::vector<TSearchItem>& results)
{
    std::vector<std::pair<int, std::wstring>> found;
    for (const TSearchItem& item : results)
        if (item.Source == Programs || item.Source == Files)
            found.emplace_back(item.Source, item.Name);
    return found;
}

TEST(SearchCorpus, FindsStartMenuShortcutsAndProgramsOnThePath)
{
    ComInit com;
    Scene scene;
    // Same name in both Programs folders: the user's entry is found.
    scene.Shortcut(scene.commonFolder + L"\\Zqx Shared.lnk");
    scene.Shortcut(scene.userFolder + L"\\Zqx Shared.lnk");
    // "Programs" is listed before "Zqx Word.lnk" in the Start Menu: the one inside the subfolder is
    // met first and stays.
    scene.Shortcut(scene.userStartMenuItem);
    scene.Shortcut(scene.userFolder + L"\\Deeper\\Zqx Word.lnk");
    for (const wchar_t* name : {L"Zqx Six 6", L"Zqx Six 2", L"Zqx Six 4", L"Zqx Six 1", L"Zqx Six 5", L"Zqx Six 3"})
        scene.Shortcut(scene.commonFolder + L"\\" + name + L".lnk");
    for (const wchar_t* name : {L"Zqxtool.exe", L"ZQXUPPER.EXE", L"zqxbatch.bat", L"zqx six tool.exe", L"zqxnote.txt"})
        TouchFile(scene.pathA / name);
    TouchFile(scene.pathB / L"zqxquoted.exe");
    TouchFile(scene.pathB / L"zqxtool.cmd");
    // An empty piece, a quoted piece (no directory of that name), a directory named twice and a
    // trailing ";".
    ScopedSearchPath path(scene.pathA.path() + L";;\"" + scene.pathB.path() + L"\";" + scene.pathA.path() + L";" +
                          SystemFolder() + L";");

    TSearchCorpus corpus;
    corpus.BuildSearchCorpus(true);  // before the first build: a full one all the same
    ASSERT_TRUE(corpus.Built());

    using Found = std::vector<std::pair<int, std::wstring>>;
    struct Case {
        const wchar_t* query;
        Found found;
    };
    const Case cases[] = {
        {L"zqx shared", {{Programs, L"Zqx Shared"}}},
        {L"zqx word", {{Programs, L"Zqx Word"}}},
        {L"six",
         {{Programs, L"Zqx Six 1"}, {Programs, L"Zqx Six 2"}, {Programs, L"Zqx Six 3"}, {Programs, L"Zqx Six 4"},
          {Programs, L"Zqx Six 5"}, {Files, L"zqx six tool"}}},
        {L"ZQXTOOL", {{Files, L"Zqxtool"}}},
        {L"zqxtool.exe", {}},
        {L"zqxupper", {}},
        {L"zqxbatch", {{Files, L"zqxbatch"}}},
        {L"zqxquoted", {}},
        {L"zqxnote", {}},
        {L"notepad.exe", {}},
    };
    for (const Case& c : cases) {
        const auto results = corpus.RunSearch(c.query);
        ASSERT_TRUE(results);
        EXPECT_EQ(ProgramsAndFiles(*results), c.found) << std::string(c.query, c.query + wcslen(c.query));
    }

    const TShellItemTable programs = corpus.Table(Programs);
    EXPECT_EQ(LowerCase(PathOf(programs.at(L"zqx shared").FullIdList)), LowerCase(scene.userFolder + L"\\Zqx Shared.lnk"));
    EXPECT_EQ(LowerCase(PathOf(programs.at(L"zqx word").FullIdList)),
              LowerCase(scene.userFolder + L"\\Deeper\\Zqx Word.lnk"));
    const TShellItemTable files = corpus.Table(Files);
    EXPECT_EQ(LowerCase(PathOf(files.at(L"zqxtool").FullIdList)), LowerCase(scene.pathA / L"Zqxtool.exe"));
    // The system's own programs are found by their names without extension.
    ASSERT_EQ(files.count(L"notepad"), 1u);
    EXPECT_EQ(LowerCase(PathOf(files.at(L"notepad").FullIdList)), LowerCase(SystemFolder() + L"\\notepad.exe"));
}

TEST(SearchCorpus, FindsProgramsOnThePathWhereKnownExtensionsAreHidden)
{
    // Windows' default: the shell's names in a folder leave known extensions out.
    ComInit com;
    RedirectedHkcu hkcu;
    RegistryKey(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced")
        .SetDword(L"HideFileExt", 1);
    ScratchFolder folder{L"search-hidden-extensions"};
    for (const wchar_t* name : {L"Zqxhidden.exe", L"zqxscript.bat", L"zqxnote.txt"})
        TouchFile(folder / name);
    ScopedSearchPath path(folder.path());

    // The condition under test: the shell shows the program without ".exe".
    SHFILEINFOW shown{};
    ASSERT_TRUE(::SHGetFileInfoW((folder / L"Zqxhidden.exe").c_str(), 0, &shown, sizeof(shown), SHGFI_DISPLAYNAME));
    ASSERT_STREQ(shown.szDisplayName, L"Zqxhidden");

    TSearchCorpus corpus;
    corpus.BuildSearchCorpus(false);
    ASSERT_TRUE(corpus.Built());
    using Found = std::vector<std::pair<int, std::wstring>>;
    const std::pair<const wchar_t*, Found> cases[] = {
        {L"zqxhidden", {{Files, L"Zqxhidden"}}},
        {L"zqxscript", {{Files, L"zqxscript"}}},
        {L"zqxnote", {}},
    };
    for (const auto& [query, found] : cases) {
        const auto results = corpus.RunSearch(query);
        ASSERT_TRUE(results);
        EXPECT_EQ(ProgramsAndFiles(*results), found) << testing::PrintToString(std::wstring(query));
    }
}

TEST(SearchCorpus, AStartMenuRefreshReplacesOnlyTheProgramsTable)
{
    ComInit com;
    Scene scene;
    scene.Shortcut(scene.userFolder + L"\\Zqx Kept.lnk");
    scene.Shortcut(scene.userFolder + L"\\Zqx Deleted.lnk");
    scene.Shortcut(scene.commonFolder + L"\\Zqx Renamed.lnk");
    TouchFile(scene.pathA / L"zqxpathtool.exe");
    ScopedSearchPath path(scene.pathA.path());
    TSearchCorpus corpus;
    corpus.BuildSearchCorpus(false);
    ASSERT_TRUE(corpus.Built());
    std::vector<TShellItemTable> others;
    for (int source = Settings; source <= Files; ++source)
        others.push_back(corpus.Table(source));
    ASSERT_EQ(others.back().count(L"zqxpathtool"), 1u);

    scene.Shortcut(scene.commonFolder + L"\\Zqx Added.lnk");
    ASSERT_TRUE(::DeleteFileW((scene.userFolder + L"\\Zqx Deleted.lnk").c_str()));
    ASSERT_TRUE(::MoveFileW((scene.commonFolder + L"\\Zqx Renamed.lnk").c_str(),
                            (scene.commonFolder + L"\\Zqx Named Anew.lnk").c_str()));
    ASSERT_TRUE(::DeleteFileW((scene.pathA / L"zqxpathtool.exe").c_str()));
    TouchFile(scene.pathA / L"zqxnewtool.exe");

    struct Step {
        const char* name;
        bool startMenuOnly;
        std::vector<std::wstring> present;
        std::vector<std::wstring> absent;
    };
    const Step steps[] = {
        {"a second full build does nothing",
         false,
         {L"zqx kept", L"zqx deleted", L"zqx renamed"},
         {L"zqx added", L"zqx named anew"}},
        {"a Start Menu refresh walks both folders anew",
         true,
         {L"zqx kept", L"zqx added", L"zqx named anew"},
         {L"zqx deleted", L"zqx renamed"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        corpus.BuildSearchCorpus(step.startMenuOnly);
        const TShellItemTable programs = corpus.Table(Programs);
        for (const std::wstring& key : step.present)
            EXPECT_EQ(programs.count(key), 1u) << std::string(key.begin(), key.end());
        for (const std::wstring& key : step.absent)
            EXPECT_EQ(programs.count(key), 0u) << std::string(key.begin(), key.end());
        // The other tables are the very entries of the first build.
        for (int source = Settings; source <= Files; ++source) {
            const TShellItemTable now = corpus.Table(source);
            const TShellItemTable& before = others[static_cast<size_t>(source - Settings)];
            ASSERT_EQ(now.size(), before.size()) << "source " << source;
            for (auto a = now.begin(), b = before.begin(); a != now.end(); ++a, ++b) {
                EXPECT_EQ(a->first, b->first);
                EXPECT_EQ(a->second.FullIdList.get(), b->second.FullIdList.get());
            }
        }
    }
    EXPECT_EQ(corpus.Table(Files).count(L"zqxnewtool"), 0u);
}

RegistryKey RecentRecordOf(const std::wstring& path)
{
    return RegistryKey(HKEY_CURRENT_USER, std::wstring(RecentKeyPath) + L"\\" + PathToKeyName(LowerCase(path)));
}

TEST(ActivateSearchItem, OpensTheResultAndCountsOnlyAnExistingFileUnderTheResultsName)
{
    ComInit com;
    Scene scene;
    const std::wstring program = scene.targets / L"Recorder.exe";
    ASSERT_TRUE(e2e::PlaceRecordRun(program));
    const std::wstring link = scene.userFolder + L"\\Zqx Recorder.lnk";
    scene.Shortcut(link, program);
    const std::wstring gone = scene.targets / L"Gone.exe";
    TouchFile(gone);
    UniquePidl goneList;
    ASSERT_HRESULT_SUCCEEDED(::SHParseDisplayName(gone.c_str(), nullptr, goneList.put(), 0, nullptr));
    ASSERT_TRUE(::DeleteFileW(gone.c_str()));

    TSearchCorpus corpus;
    corpus.BuildSearchCorpus(false);
    const auto found = corpus.RunSearch(L"zqx recorder");
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 1u);

    TSearchItem goneItem;
    goneItem.Name = L"Zqx Gone";
    goneItem.Key = L"zqx gone";
    goneItem.FullIdList = ShareIdList(IdListClone(goneList.get()));
    TSearchItem noList;
    noList.Name = L"Zqx Nothing";
    TSearchItem header;  // a group header carries no result
    header.FullIdList = found->front().FullIdList;

    struct Case {
        const char* name;
        TSearchItem item;
        std::vector<std::string> views;
        std::optional<std::wstring> recorded;  // the path counted
        size_t runs;
    };
    const Case cases[] = {
        {"a Start Menu shortcut", found->front(), {"HideMenu", "Launch", "FillRecent"}, link, 1},
        {"a file that is gone", goneItem, {"HideMenu", "Launch"}, std::nullopt, 0},
        {"an item without a list", noList, {"HideMenu"}, std::nullopt, 0},
        {"a row without a result", header, {}, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RedirectedHkcu hkcu;
        GetRecentItems(true);
        RecordedViews views;
        const size_t runsBefore = e2e::RecordedRuns(program).size();

        ActivateSearchItem(c.item);

        EXPECT_EQ(views.calls, c.views) << "the hide comes before the launch is asked for";
        const TRecentList& recent = GetRecentItems(true);
        if (c.recorded) {
            ASSERT_EQ(recent.size(), 1u);
            EXPECT_EQ(RecentRecordOf(*c.recorded).GetString(L"Caption"), L"Zqx Recorder");
            EXPECT_EQ(RecentRecordOf(*c.recorded).GetDword(L"StartCount"), 1u);
            EXPECT_TRUE(e2e::WaitFor([&] { return e2e::RecordedRuns(program).size() == runsBefore + c.runs; }))
                << "the program did not run";
        } else {
            EXPECT_TRUE(recent.empty());
        }
    }
    // Only the shortcut launched the program (the others had nothing to open, or were no results).
    EXPECT_EQ(e2e::RecordedRuns(program).size(), 1u);
}

} // namespace
