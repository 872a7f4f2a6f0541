#include "menu/ForegroundWatch.h"
#include "menu/Layout.h"
#include "menu/RightMenu.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace halvex;

// RECT lives in the global namespace, so its operators must too, for the checks to find them.
static std::ostream& operator<<(std::ostream& out, const RECT& r)
{
    return out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

static bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace {

const char* Name(TViewMode view)
{
    switch (view) {
    case TViewMode::Default:
        return "Default";
    case TViewMode::AllPrograms:
        return "AllPrograms";
    case TViewMode::Search:
        return "Search";
    }
    return "?";
}

} // namespace

// The design size: 401 x 523, side strip 22, right column 151, margins of 6 around the left column.
TEST(LayOutMenu, PlacesTheColumnsForEachViewAndTaskbarEdge)
{
    struct Case {
        TViewMode view;
        TaskbarEdge edge;
        int favoritesRows;
        RECT leftColumn;
        bool rightColumnVisible;
        RECT rightColumn;
        RECT favorites;
        RECT recent;
        RECT startMenu;
    };
    const Case cases[] = {
        // The right column at the right edge; three favorites (98 high) above the recent list.
        {TViewMode::Default, TaskbarEdge::Bottom, 3, {22, 6, 244, 517}, true, {250, 0, 401, 523}, {22, 6, 244, 104},
         {22, 104, 244, 457}, {25, 9, 241, 454}},
        // No favorites: the recent list starts at the top of the column.
        {TViewMode::Default, TaskbarEdge::Top, 0, {22, 6, 244, 517}, true, {250, 0, 401, 523}, {22, 6, 244, 8},
         {22, 6, 244, 457}, {25, 9, 241, 454}},
        // A right taskbar: the right column stands at the left, 7 pixels from the side strip.
        {TViewMode::Default, TaskbarEdge::Right, 3, {180, 6, 395, 517}, true, {29, 0, 180, 523}, {180, 6, 395, 104},
         {180, 104, 395, 457}, {183, 9, 392, 454}},
        // All Programs: no right column, the tree fills the whole column with margins of 3; the
        // favorites keep their height while hidden and take no room from the recent list.
        {TViewMode::AllPrograms, TaskbarEdge::Bottom, 3, {22, 6, 395, 517}, false, {0, 0, 0, 0}, {22, 6, 395, 104},
         {22, 6, 395, 457}, {25, 9, 392, 454}},
        {TViewMode::AllPrograms, TaskbarEdge::Right, 0, {22, 6, 395, 517}, false, {0, 0, 0, 0}, {22, 6, 395, 8},
         {22, 6, 395, 457}, {25, 9, 392, 454}},
        // Search: the results reach down to the search row, where the button was.
        {TViewMode::Search, TaskbarEdge::Left, 3, {22, 6, 395, 517}, false, {0, 0, 0, 0}, {22, 6, 395, 104},
         {22, 6, 395, 488}, {25, 9, 392, 485}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << Name(c.view) << ", edge " << static_cast<int>(c.edge) << ", "
                                        << c.favoritesRows << " favorites");
        const TMenuLayout layout = LayOutMenu({401, 523, c.view, c.edge, c.favoritesRows, 151});
        EXPECT_EQ(layout.leftColumn, c.leftColumn);
        EXPECT_EQ(layout.rightColumnVisible, c.rightColumnVisible);
        EXPECT_EQ(layout.rightColumn, c.rightColumn);
        EXPECT_EQ(layout.favorites, c.favorites);
        EXPECT_EQ(layout.recent, c.recent);
        EXPECT_EQ(layout.startMenu, c.startMenu);
        EXPECT_EQ(layout.search, c.startMenu);
        // The side strip's captions: at the top, and down to the bottom edge.
        EXPECT_EQ(layout.imgWin8Menu, (RECT{5, 6, 19, 148}));
        EXPECT_EQ(layout.imgLabel, (RECT{5, 363, 19, 523}));
    }
}

TEST(LayOutMenu, StacksTheSearchRowAndTheButtonAtTheBottomOfTheColumn)
{
    struct Case {
        TViewMode view;
        RECT button;
        RECT searchBox;
        RECT cancel;
    };
    const Case cases[] = {
        {TViewMode::Default, {27, 460, 239, 485}, {26, 489, 240, 514}, {215, 489, 240, 514}},
        // The cancel button takes its room from the search box only while searching.
        {TViewMode::Search, {27, 460, 390, 485}, {26, 489, 366, 514}, {366, 489, 391, 514}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c.view));
        const TMenuLayout layout = LayOutMenu({401, 523, c.view, TaskbarEdge::Bottom, 0, 151});
        EXPECT_EQ(layout.allProgramsButton, c.button);
        EXPECT_EQ(layout.searchBox, c.searchBox);
        EXPECT_EQ(layout.cancelSearch, c.cancel);
    }
}

TEST(LayOutMenu, AWiderRightColumnNarrowsTheLeftColumn)
{
    const TMenuLayout layout = LayOutMenu({451, 523, TViewMode::Default, TaskbarEdge::Bottom, 0, 201});
    EXPECT_EQ(layout.rightColumn, (RECT{250, 0, 451, 523}));
    EXPECT_EQ(layout.leftColumn, (RECT{22, 6, 244, 517}));
}

TEST(DefaultViewRecentHeight, IsTheRecentListsHeightInTheDefaultViewWhicheverViewShows)
{
    struct Case {
        TViewMode view;
        int favoritesRows;
        int height;  // the window's client height
        int expected;
    };
    const Case cases[] = {
        // 451 for the column less the favorites: with 3 of them 353 (10 rows), with none 451 (14 rows).
        {TViewMode::Default, 3, 523, 353},
        {TViewMode::Default, 0, 523, 451},
        {TViewMode::AllPrograms, 3, 523, 353},
        {TViewMode::Search, 3, 523, 353},
        {TViewMode::AllPrograms, 0, 523, 451},
        // Eleven favorites make the window 526 high.
        {TViewMode::AllPrograms, 11, 526, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << Name(c.view) << ", " << c.favoritesRows << " favorites");
        EXPECT_EQ(DefaultViewRecentHeight({401, c.height, c.view, TaskbarEdge::Bottom, c.favoritesRows, 151}),
                  c.expected);
    }
}

TEST(KeepOpenArea, IsTheWholeMenuAndWithABottomTaskbarTheStripBelowIt)
{
    const RECT fullHd{0, 0, 1920, 1080};
    struct Case {
        TaskbarEdge edge;
        int left, top;
        RECT expected;
    };
    const Case cases[] = {
        {TaskbarEdge::Bottom, 0, 517, {0, 517, 401, 1080}},
        {TaskbarEdge::Top, 0, 40, {0, 40, 401, 563}},
        {TaskbarEdge::Left, 62, 0, {62, 0, 463, 523}},
        {TaskbarEdge::Right, 1457, 0, {1457, 0, 1858, 523}},
        {TaskbarEdge::None, 300, 200, {300, 200, 701, 723}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.edge));
        EXPECT_EQ(KeepOpenArea(c.left, c.top, 401, 523, fullHd, c.edge).area, c.expected);
    }
}

TEST(KeepOpenArea, HoldsItsFourEdges)
{
    const TKeepOpenArea area = KeepOpenArea(0, 517, 401, 523, RECT{0, 0, 1920, 1080}, TaskbarEdge::Bottom);
    struct Case {
        POINT point;
        bool inside;
    };
    const Case cases[] = {
        {{0, 517}, true},   {{401, 517}, true},  {{0, 1080}, true},  {{401, 1080}, true},  {{200, 800}, true},
        {{-1, 600}, false}, {{402, 600}, false}, {{200, 516}, false}, {{200, 1081}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(area.Contains(c.point), c.inside) << c.point.x << "," << c.point.y;
}

TEST(RightMenuParts, StackThePictureTheListAndTheShutdownButton)
{
    const TRightMenu::Parts parts = TRightMenu::LayOutParts(151, 523);
    EXPECT_EQ(parts.pnlRightIcon, (RECT{0, 0, 151, 72}));
    // The 58 x 58 picture 6 from the top, centred.
    EXPECT_EQ(parts.imgAvatar, (RECT{46, 6, 104, 64}));
    // The button: 25 high, 6 from the bottom and the right.
    EXPECT_EQ(parts.pbShutdown, (RECT{0, 492, 145, 517}));
    // The list between them, 3 above the button, 6 from the right.
    EXPECT_EQ(parts.lvRightMenu, (RECT{0, 72, 145, 489}));
}

TEST(FavoritesRowsCounted, CountsEveryRowUntilTheWindowWouldPassTheTaskbar)
{
    struct Case {
        int rows;
        int available;  // pixels between the screen's edge and the taskbar
        int counted;
    };
    const Case cases[] = {
        {0, 1040, 0},
        {11, 1040, 11},
        // 1080 pixels less a 40-pixel taskbar: 27 rows make a 1040-pixel window.
        {27, 1040, 27},
        {28, 1040, 27},
        {40, 1040, 27},
        {40, 760, 18},
        // A screen lower than the standard window still shows the rows the standard height holds.
        {40, 400, 10},
        {40, 0, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FavoritesRowsCounted(c.rows, c.available), c.counted) << c.rows << " rows in " << c.available;
        if (c.available >= StandardMenuHeight) {
            EXPECT_LE(MenuHeightFor(FavoritesHeightFor(FavoritesRowsCounted(c.rows, c.available))), c.available);
        }
    }
}

TEST(ForegroundWatch, JudgesWhatItFindsInFront)
{
    struct Case {
        const char* name;
        TWatchSituation situation;
        TWatchVerdict verdict;
    };
    // Fields: the menu in front, Options or About in front, shown, the pointer in the area, on the menu.
    const Case cases[] = {
        {"the menu in front", {true, false, true, false, false}, TWatchVerdict::Nothing},
        {"the menu in front, hidden by the toggle", {true, false, false, false, false}, TWatchVerdict::Nothing},
        {"Options in front", {false, true, true, false, false}, TWatchVerdict::KeptForOwnWindow},
        {"Options in front after the toggle's hide", {false, true, false, true, true}, TWatchVerdict::KeptForOwnWindow},
        {"the toggle hid it, the pointer away", {false, false, false, false, false}, TWatchVerdict::CompleteToggleHide},
        {"the toggle hid it, the pointer on it", {false, false, false, true, true}, TWatchVerdict::CompleteToggleHide},
        {"another window, the pointer on the menu", {false, false, true, true, true}, TWatchVerdict::KeptUnderPointer},
        {"another window, the pointer below the menu", {false, false, true, true, false}, TWatchVerdict::BringBack},
        {"another window, the pointer away", {false, false, true, false, false}, TWatchVerdict::Hide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JudgeForeground(c.situation), c.verdict);
    }
}
