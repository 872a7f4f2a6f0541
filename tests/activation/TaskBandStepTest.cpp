// The start button's placement step as a pure function of (restore, horizontal, band rectangle): the
// table of its four cases and their thresholds, and the panel's layout.

#include "activation/StartButton.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace halvex;

namespace {

constexpr SIZE Logo{32, 32};

bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Show(const RECT& r)
{
    char text[64];
    std::snprintf(text, sizeof(text), "{%ld,%ld,%ld,%ld}", static_cast<long>(r.left), static_cast<long>(r.top),
                  static_cast<long>(r.right), static_cast<long>(r.bottom));
    return text;
}

} // namespace

TEST(TaskBandStep, MovesOnlyTheNearEdgeAndOnlyPastTheThreshold)
{
    struct Case {
        const char* name;
        bool restore;
        bool horizontal;
        RECT band;
        bool moves;
        RECT expected;  // the band's new rectangle when it moves
    };
    const Case cases[] = {
        // Placing: a band at the edge (20 or nearer) goes 45 px aside; one further away stays.
        {"place, bottom, at the edge", false, true, {0, 0, 1080, 40}, true, {45, 0, 1080, 40}},
        {"place, bottom, exactly 20", false, true, {20, 0, 1080, 40}, true, {45, 0, 1080, 40}},
        {"place, bottom, 21", false, true, {21, 0, 1080, 40}, false, {}},
        {"place, bottom, already aside", false, true, {45, 0, 1080, 40}, false, {}},
        {"place, bottom, keeps top, right, bottom", false, true, {3, 2, 900, 38}, true, {45, 2, 900, 38}},
        {"place, bottom, left edge ignored when vertical", false, false, {0, 45, 62, 600}, false, {}},
        {"place, left, at the edge", false, false, {0, 0, 62, 600}, true, {0, 45, 62, 600}},
        {"place, left, exactly 20", false, false, {0, 20, 62, 600}, true, {0, 45, 62, 600}},
        {"place, left, 21", false, false, {0, 21, 62, 600}, false, {}},
        {"place, left, keeps left, right, bottom", false, false, {4, 7, 60, 580}, true, {4, 45, 60, 580}},
        // Restoring: a band moved aside (20 or further) comes back to 11; one nearer stays.
        {"restore, bottom, aside", true, true, {45, 0, 1080, 40}, true, {11, 0, 1080, 40}},
        {"restore, bottom, exactly 20", true, true, {20, 0, 1080, 40}, true, {11, 0, 1080, 40}},
        {"restore, bottom, 19", true, true, {19, 0, 1080, 40}, false, {}},
        {"restore, bottom, at the edge", true, true, {0, 0, 1080, 40}, false, {}},
        {"restore, left, aside", true, false, {0, 45, 62, 600}, true, {0, 11, 62, 600}},
        {"restore, left, exactly 20", true, false, {0, 20, 62, 600}, true, {0, 11, 62, 600}},
        {"restore, left, 19", true, false, {0, 19, 62, 600}, false, {}},
        {"restore, left, top ignored when horizontal", true, true, {0, 45, 1080, 40}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TTaskBandStep step = DecideTaskBandStep(c.restore, c.horizontal, c.band, Logo);
        EXPECT_EQ(step.moveBand, c.moves);
        if (c.moves) {
            EXPECT_TRUE(Same(step.band, c.expected)) << Show(step.band) << " instead of " << Show(c.expected);
        }
        // Only placing sizes the panel; restoring leaves it as it is.
        EXPECT_EQ(step.sizePanel, c.moves && !c.restore);
    }
}

TEST(TaskBandStep, SizesThePanelAcrossTheTaskbarWithThePictureSixFromItsEdge)
{
    struct Case {
        const char* name;
        bool horizontal;
        RECT band;
        SIZE panel;
        POINT picture;
    };
    const Case cases[] = {
        {"bottom, 40 high", true, {0, 0, 1080, 40}, {45, 40}, {6, 4}},
        {"bottom, 61 high", true, {0, 0, 1080, 61}, {45, 61}, {6, 14}},
        // A taskbar thinner than the picture: the half is truncated toward zero, not rounded down.
        {"top, 31 high", true, {0, 0, 1080, 31}, {45, 31}, {6, 0}},
        {"top, 28 high", true, {0, 0, 1080, 28}, {45, 28}, {6, -2}},
        {"left, 62 wide", false, {0, 0, 62, 600}, {62, 45}, {15, 6}},
        {"right, 61 wide", false, {0, 0, 61, 600}, {61, 45}, {14, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TTaskBandStep step = DecideTaskBandStep(false, c.horizontal, c.band, Logo);
        ASSERT_TRUE(step.sizePanel);
        EXPECT_EQ(step.layout.panel.cx, c.panel.cx);
        EXPECT_EQ(step.layout.panel.cy, c.panel.cy);
        EXPECT_EQ(step.layout.picture.x, c.picture.x);
        EXPECT_EQ(step.layout.picture.y, c.picture.y);
        // The layout of a button made in a taskbar whose bands are already aside is the same.
        const TStartButtonLayout direct = LayOutStartButton(c.horizontal, c.band, Logo);
        EXPECT_EQ(direct.panel.cx, c.panel.cx);
        EXPECT_EQ(direct.picture.y, c.picture.y);
    }
}
