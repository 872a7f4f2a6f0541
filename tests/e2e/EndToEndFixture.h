#pragma once

// The base of every end-to-end test. Each test starts with none of the program's settings and with
// empty Programs folders, and leaves them so; the pointer starts away from where the menu shows (one
// resting on the menu keeps it open, and it is not to rest wherever the previous test left it).
// A fixture that runs programs stops them in its own TearDown before it calls this one's, so that
// nothing writes settings after they were cleared.

#include "E2E.h"

#include <gtest/gtest.h>

namespace e2e {

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clean();
        MoveMouseAway();
    }
    void TearDown() override { Clean(); }

    // Clicks a point once the window meant to get the click is the one there: a window just shown
    // again may take a moment to be back in its place on a loaded machine.
    static void ClickOn(HWND window, POINT at)
    {
        EXPECT_TRUE(WaitFor([&] { return ::WindowFromPoint(at) == window; })) << "another window is at the point";
        Click(at.x, at.y);
    }

    // Options or About in front keeps the menu open. The pointer leaves the menu first (resting on
    // it would keep the menu open by itself), and the watch's next look, which it logs, decides.
    static void ExpectTheWatchToKeepTheMenuOpen(HWND menu, const ProgramLog& log)
    {
        MoveMouseAway();
        const std::string keptOpen = "Menu.ForegroundWatch: kept open behind Options or About";
        const int looks = log.Count(keptOpen);
        EXPECT_TRUE(WaitFor([&] { return log.Count(keptOpen) > looks; }))
            << "the watch did not keep the menu open; the log:\n" << log.Text();
        EXPECT_TRUE(IsShown(menu));
    }

private:
    static void Clean()
    {
        HalvexSettingsKey().Delete();
        EmptyFolder(UserProgramsFolder());
        EmptyFolder(CommonProgramsFolder());
    }
};

} // namespace e2e
