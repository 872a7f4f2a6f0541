// The menu window inside the test process, with seams that record what the window asks of them:
// the order in which it starts and stops the program's pieces, and what it still does once the
// program is ending.

#include "menu/MainForm.h"

#include "E2E.h"
#include "platform/Closing.h"
#include "platform/Messages.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace halvex;

namespace {

std::vector<std::string> steps;

bool HasList(HWND window, const wchar_t* name) { return ::FindWindowExW(window, nullptr, WC_TREEVIEWW, name); }

struct RecordingSeams final : IMenuSettings, ISecondaryWindows, IStartButton, IInputHooks {
    void LoadSettings() override { steps.push_back("LoadSettings"); }
    bool KeepsMenuOpen(HWND) const override { return false; }
    void CreateStartButton(HWND window) override
    {
        // Last: the lists exist and the favorites have been filled.
        steps.push_back(HasList(window, L"Favorites") ? "CreateStartButton" : "CreateStartButton too early");
    }
    void RemoveStartButton() override
    {
        steps.push_back(Closing ? "RemoveStartButton after Closing" : "RemoveStartButton");
    }
    void StartHooks(HWND) override { steps.push_back("StartHooks"); }
    void StopHooks() override { steps.push_back(Closing ? "StopHooks" : "StopHooks before Closing"); }

    TMenuSeams seams() { return TMenuSeams{this, this, this, this}; }
};

// Counts the rows added to a tree view from the moment it is watched.
LRESULT CALLBACK CountInserts(HWND tree, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR count)
{
    if (message == TVM_INSERTITEMW)
        ++*reinterpret_cast<int*>(count);
    return ::DefSubclassProc(tree, message, wParam, lParam);
}

class MenuWindowLife : public ::testing::Test {
protected:
    void SetUp() override
    {
        steps.clear();
        Closing = false;
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    }
    void TearDown() override
    {
        // The window's end posts the quit message to this thread; it must not reach the next test.
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        Closing = false;
        e2e::EmptyFolder(e2e::UserProgramsFolder());
        ::CoUninitialize();
    }

    // A Start Menu of one shortcut, and the window's All Programs tree, still empty until the delayed
    // start fills it.
    HWND CreateWindowWithOneShortcut(TMainForm& form)
    {
        EXPECT_TRUE(e2e::CreateShortcut(e2e::UserProgramsFolder() + L"\\Notes.lnk", L"C:\\windows\\notepad.exe"));
        EXPECT_TRUE(form.CreateMenuWindow());
        HWND tree = ::FindWindowExW(form.handle(), nullptr, WC_TREEVIEWW, L"All Programs");
        EXPECT_NE(tree, nullptr);
        return tree;
    }
};

} // namespace

TEST_F(MenuWindowLife, StartsItsPiecesInOrderAndStopsThemInReverse)
{
    RecordingSeams recorder;
    TMainForm form(recorder.seams());
    ASSERT_TRUE(form.CreateMenuWindow());
    EXPECT_EQ(steps, (std::vector<std::string>{"LoadSettings", "StartHooks", "CreateStartButton"}));

    // A WM_CLOSE ends the program through the whole teardown.
    steps.clear();
    ::SendMessageW(form.handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(form.handle()));
    EXPECT_EQ(steps, (std::vector<std::string>{"RemoveStartButton", "StopHooks"}));
    EXPECT_TRUE(Closing);
}

TEST_F(MenuWindowLife, ADelayedStartTickQueuedAsTheProgramEndsScansNothing)
{
    TMainForm form;
    HWND tree = CreateWindowWithOneShortcut(form);
    ASSERT_NE(tree, nullptr);
    int inserts = 0;
    ASSERT_TRUE(::SetWindowSubclass(tree, CountInserts, 1, reinterpret_cast<DWORD_PTR>(&inserts)));

    // The delayed start's tick is in the queue when "Close program" comes; the window's end serves
    // the queue while the worker threads stop.
    ::PostMessageW(form.handle(), WM_TIMER, 1, 0);
    ::SendMessageW(form.handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(form.handle()));
    EXPECT_EQ(inserts, 0);
}

TEST_F(MenuWindowLife, TheDelayedStartFillsAllProgramsWhileTheProgramRuns)
{
    // The same tick without the program ending does fill the tree: the test above can fail.
    TMainForm form;
    HWND tree = CreateWindowWithOneShortcut(form);
    ASSERT_NE(tree, nullptr);
    ::PostMessageW(form.handle(), WM_TIMER, 1, 0);
    // The scan runs on a thread of its own and the window fills the tree when it ends; closing the
    // window during the walk over the rows that follows ends the walk, which serves the queue.
    EXPECT_TRUE(e2e::WaitFor([&] { return ::SendMessageW(tree, TVM_GETCOUNT, 0, 0) == 1; }));
    ::SendMessageW(form.handle(), WM_CLOSE, 0, 0);
}

namespace {

// Serves the window's messages, each through the window's own look at keys, until a timer of the
// test's own fires.
void ServeUntilOwnTimer(TMainForm& form, UINT milliseconds)
{
    ASSERT_TRUE(e2e::ServeUntilOwnTimer(milliseconds, [&](MSG& msg) { form.DispatchWithPreview(msg); }));
}

bool StyleVisible(HWND window) { return (::GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

} // namespace

TEST_F(MenuWindowLife, AHideStopsTheSearchTypedAMomentBefore)
{
    struct Case {
        const char* name;
        bool hide;  // the click on a recent row launches it, and the launch hides the menu first
    };
    // Without the hide the same typing does open the search view: the check below can fail.
    for (const Case c : {Case{"typed, then hidden", true}, Case{"typed, the menu left open", false}}) {
        SCOPED_TRACE(c.name);
        TMainForm form;
        ASSERT_TRUE(form.CreateMenuWindow());
        form.ShowMenu();
        HWND box = ::FindWindowExW(form.handle(), nullptr, WC_EDITW, nullptr);
        HWND results = ::FindWindowExW(form.handle(), nullptr, WC_TREEVIEWW, L"Search results");
        ASSERT_NE(box, nullptr);
        ASSERT_NE(results, nullptr);
        ASSERT_FALSE(StyleVisible(results));

        // "n" typed into the box: the box has the text, and the key's release arms the search's delay.
        ::SetFocus(box);
        ::SetWindowTextW(box, L"n");
        MSG release{box, WM_KEYUP, 'N', static_cast<LPARAM>(0xC0000001), 0, {}};
        form.DispatchWithPreview(release);
        if (c.hide)
            form.HideMenu();
        ServeUntilOwnTimer(form, 1200);
        form.ShowMenu();
        EXPECT_EQ(StyleVisible(results), !c.hide);
        ::SendMessageW(form.handle(), WM_CLOSE, 0, 0);
        // The window's end leaves the quit message and the ending flag behind; the next case starts anew.
        MSG quit;
        while (::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        Closing = false;
    }
}
