// Where a hostile camp may stand: flat dry runs of surface beside the start
// cell, the ground row a falling body comes to, and the levelled site when
// no run is found.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CollisionFixtures.h"
#include "WorldFixtures.h"
#include "monsters/CampSites.h"
#include "session/Game.h"
#include "world/houses/Houses.h"

namespace {

class CampSitesTest : public worldtest::WorldTest {
protected:
    CampSitesTest() {
        LoadFixtureBlocks(
            "<block name='ledge' file='gfx/ledge' through='true' properties='collide=down'/>"
            "<block name='lid' file='gfx/lid' through='true' properties='collide=up'/>");
        legend['_'] = worldtest::MapSymbol{"ledge", "", 0, 0};
        legend['^'] = worldtest::MapSymbol{"lid", "", 0, 0};
        legend['3'] = worldtest::MapSymbol{"", "", 0, 0x07};
        legend['2'] = worldtest::MapSymbol{"", "", 0, 0x03};
    }

    // Forty columns of open ground: the surface row 5 over stone from row 6,
    // the start cell in the middle, the shop far to the left.
    void Ground() {
        std::vector<std::string> rows(10, std::string(40, '.'));
        for (int y = 6; y < 10; ++y) rows[static_cast<size_t>(y)] = std::string(40, '#');
        Map(rows);
        world->horizonRow = 5;
        world->trackedCell = vec2<int>(20, 5);
        world->shopCell = vec2<int>(1, 5);
        LevelPrism* prism = LevelPrism::Instance();
        prism->firstColumn.assign(10, 0);
        prism->lastColumn.assign(10, 39);
    }

public:
    void Put(int x, int y, const std::string& type, uint8_t water = 0) {
        WorldCell* cell = world->CellAt(x, y);
        cell->fg = static_cast<int16_t>(TypeIndex(type));
        cell->water = water;
    }

    static CampRun Run(int y, std::initializer_list<int> columns) {
        CampRun run;
        for (int x : columns) run.emplace_back(x, y);
        return run;
    }
};

// Three columns from the distance on, each side, in the order met; what
// breaks a run makes the next column start a new one.
TEST_F(CampSitesTest, FlatRunsFormOnEachSideAndBreakWhereACampCannotStand) {
    const struct Case {
        const char* name;
        std::function<void(CampSitesTest&, World&)> change;
        std::vector<CampRun> runs;
    } cases[] = {
        {"open ground", [](CampSitesTest&, World&) {}, {Run(5, {24, 25, 26}), Run(5, {16, 15, 14})}},
        {"the shop three columns from 25 breaks at 25",
         [](CampSitesTest&, World& w) { w.shopCell = vec2<int>(28, 5); },
         {Run(5, {32, 33, 34}), Run(5, {16, 15, 14})}},
        {"three water sub-levels on 25",
         [](CampSitesTest& t, World&) { t.Put(25, 5, "", 0x07); },
         {Run(5, {26, 27, 28}), Run(5, {16, 15, 14})}},
        {"two water sub-levels do not break it",
         [](CampSitesTest& t, World&) { t.Put(25, 5, "", 0x03); },
         {Run(5, {24, 25, 26}), Run(5, {16, 15, 14})}},
        {"a step on 25 starts over twice",
         [](CampSitesTest& t, World&) { t.Put(25, 5, "stone"); },
         {Run(5, {26, 27, 28}), Run(5, {16, 15, 14})}},
        {"a house ten columns past its radius from 26 leaves 26",
         [](CampSitesTest&, World& w) {
             w.houses = new Houses(&w);
             Ref<House> house(new House());
             house->centre = vec2<int>(38, 5);
             house->radius = 2;
             w.houses->houses.push_back(house);
         },
         {Run(5, {24, 25, 26}), Run(5, {16, 15, 14})}},
        {"one column wider it breaks the right run for good",
         [](CampSitesTest&, World& w) {
             w.houses = new Houses(&w);
             Ref<House> house(new House());
             house->centre = vec2<int>(38, 5);
             house->radius = 3;
             w.houses->houses.push_back(house);
         },
         {Run(5, {16, 15, 14})}},
        {"a dead house is no bar",
         [](CampSitesTest&, World& w) {
             w.houses = new Houses(&w);
             Ref<House> house(new House());
             house->centre = vec2<int>(20, 5);
             house->radius = 3;
             house->dead = 1;
             w.houses->houses.push_back(house);
         },
         {Run(5, {24, 25, 26}), Run(5, {16, 15, 14})}},
        {"no prism band: nothing",
         [](CampSitesTest&, World&) {
             LevelPrism::Instance()->firstColumn.clear();
             LevelPrism::Instance()->lastColumn.clear();
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ground();
        c.change(*this, *world);
        EXPECT_EQ(FindFlatCampRuns(4), c.runs);
        world->houses.Reset();
    }
}

// A band that ends before three columns are met gives that side nothing,
// and a band reaching past the grid stops at its edge.
TEST_F(CampSitesTest, FlatRunsStayInsideTheBandAndTheGrid) {
    Ground();
    LevelPrism* prism = LevelPrism::Instance();
    prism->firstColumn.assign(10, 15);
    prism->lastColumn.assign(10, 500);
    // Left: 16 and 15 are met, then the band ends. Right: up to the grid's edge.
    EXPECT_EQ(FindFlatCampRuns(4), (std::vector<CampRun>{Run(5, {24, 25, 26})}));
    EXPECT_EQ(FindFlatCampRuns(17), (std::vector<CampRun>{Run(5, {37, 38, 39})}));
    EXPECT_TRUE(FindFlatCampRuns(18).empty());
}

// A falling body stands on solid blocks, on a one-way floor and on a solid
// object; it falls through through-blocks, doors and open cells.
TEST_F(CampSitesTest, TheGroundRowIsWhereAFallingBodyStops) {
    const struct Case {
        const char* name;
        std::vector<std::string> column;
        int row;
    } cases[] = {
        {"stone", {".", ".", ".", ".", "#", "#"}, 3},
        {"glass is fallen through", {".", "g", ".", ".", "#", "#"}, 3},
        {"a closed door is fallen through", {".", "D", ".", ".", "#", "#"}, 3},
        {"a floor closed at its bottom holds from the cell below", {".", "_", ".", ".", "#", "#"}, 1},
        {"a lid closed at its top holds from above", {".", "^", ".", ".", "#", "#"}, 0},
        {"nothing: the bottom row", {".", ".", ".", ".", ".", "."}, 5},
        {"stone in the top row", {"#", ".", ".", ".", ".", "."}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> rows;
        for (const std::string& cell : c.column) rows.push_back(".." + cell + "..");
        Map(rows);
        EXPECT_EQ(GroundRowAt(2), c.row);
    }
    Map({".....", ".....", ".....", ".....", "#####"});
    collisiontest::CellObject lift({{2, 2}}, CollisionManager::KIND_BLOCKING);
    collisiontest::CellObject platform({{3, 2}}, CollisionManager::KIND_SOLID);
    EXPECT_EQ(GroundRowAt(2), 1);
    EXPECT_EQ(GroundRowAt(3), 3);
    // Outside the grid nothing holds a body.
    EXPECT_EQ(GroundRowAt(-1), 4);
    EXPECT_EQ(GroundRowAt(5), 4);
}

// The first column from the start with even ground to its right is the
// site; columns by the start, the shop, a home's house or deep water are
// passed over.
TEST_F(CampSitesTest, TheSiteIsTheFirstColumnWithEvenGroundToItsRight) {
    const struct Case {
        const char* name;
        std::function<void(CampSitesTest&, World&)> change;
        int from, to;
        std::vector<vec2<int>> site;
    } cases[] = {
        {"the first column", [](CampSitesTest&, World&) {}, 25, 35, {{25, 5}}},
        {"leftwards", [](CampSitesTest&, World&) {}, 15, 5, {{15, 5}}},
        {"not within two of the start", [](CampSitesTest&, World&) {}, 18, 30, {{23, 5}}},
        {"not within three of the shop",
         [](CampSitesTest&, World& w) { w.shopCell = vec2<int>(27, 5); },
         25,
         35,
         {{31, 5}}},
        {"the column itself is not examined", [](CampSitesTest&, World&) {}, 25, 25, {}},
        {"deep water in the column at a ground row",
         [](CampSitesTest& t, World&) { t.Put(25, 5, "", 0x07); },
         25,
         35,
         {{26, 5}}},
        {"a step to the right: on to the next column",
         [](CampSitesTest& t, World&) {
             t.Put(26, 5, "stone");
             t.Put(26, 4, "stone");
         },
         25,
         35,
         {{27, 4}}},
        {"never even: the last column examined",
         [](CampSitesTest& t, World&) {
             for (int x = 25; x <= 31; x += 2) {
                 t.Put(x, 5, "stone");
                 t.Put(x, 4, "stone");
             }
         },
         25,
         30,
         {{29, 4}}},
        {"the home's house keeps the site ten columns past its edge",
         [](CampSitesTest&, World& w) {
             w.houses = new Houses(&w);
             Ref<House> house(new House());
             house->centre = vec2<int>(20, 5);
             house->radius = 3;
             w.houses->houses.push_back(house);
         },
         25,
         39,
         {{33, 5}}},
        {"a house away from the start is no bar",
         [](CampSitesTest&, World& w) {
             w.houses = new Houses(&w);
             Ref<House> house(new House());
             house->centre = vec2<int>(30, 5);
             house->radius = 3;
             w.houses->houses.push_back(house);
         },
         25,
         39,
         {{25, 5}}},
        {"nothing fits", [](CampSitesTest&, World& w) { w.shopCell = vec2<int>(30, 5); }, 27, 33, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ground();
        c.change(*this, *world);
        EXPECT_EQ(FindCampSite(c.from, c.to), c.site);
        world->houses.Reset();
    }
}

// Around the site (10, 5) three rows of four columns, 8 to 11, are opened;
// the open cells of the row below get block type 0, no water and a change
// time, and the cells under them lose their grass and snow marks.
TEST_F(CampSitesTest, LevellingOpensThreeRowsOfFourColumnsAndFillsTheRowBelow) {
    Ground();
    for (int y = 2; y <= 5; ++y) Put(8, y, "stone");
    Put(7, 5, "stone");
    Put(12, 5, "stone");
    // A pit under columns 8 and 9.
    Put(8, 6, "", 0x07);
    Put(9, 6, "");
    for (int x = 8; x <= 10; ++x) world->SetCellFlags(x, 7, CELL_MARK | CELL_SNOW_SURFACE | CELL_BUILT);
    GameClock = 42.0f;

    ASSERT_EQ(FindCampSite(10, 20), (std::vector<vec2<int>>{{10, 5}}));

    for (int x = 8; x <= 11; ++x)
        for (int y = 3; y <= 5; ++y) EXPECT_EQ(world->CellAt(x, y)->fg, -1) << x << "," << y;
    EXPECT_EQ(world->CellAt(8, 2)->fg, TypeIndex("stone"));
    EXPECT_EQ(world->CellAt(7, 5)->fg, TypeIndex("stone"));
    EXPECT_EQ(world->CellAt(12, 5)->fg, TypeIndex("stone"));
    for (int x = 8; x <= 9; ++x) {
        SCOPED_TRACE(x);
        const int index = world->CellIndex(x, 6);
        EXPECT_EQ(world->CellAt(x, 6)->fg, 0);
        EXPECT_EQ(world->CellAt(x, 6)->water, 0x80);
        EXPECT_FLOAT_EQ(world->timedMarkers[index], 42.0f);
        EXPECT_EQ(world->CellAt(x, 7)->flags & (CELL_MARK | CELL_SNOW_SURFACE), 0);
        EXPECT_TRUE(world->CellAt(x, 7)->flags & CELL_BUILT);
    }
    // Under ground that was already there nothing changes.
    EXPECT_EQ(world->timedMarkers.count(world->CellIndex(10, 6)), 0u);
    EXPECT_EQ(world->CellAt(10, 7)->flags & (CELL_MARK | CELL_SNOW_SURFACE), CELL_MARK | CELL_SNOW_SURFACE);
    // Off line there are no peers to tell.
    EXPECT_TRUE(Water::Instance()->marks.empty());
    GameClock = 0.0f;
}

// A site by the grid's left edge levels only the columns the grid has: the
// cells before column 0 would be those of the row above's end.
TEST_F(CampSitesTest, LevellingAtTheGridsEdgeStaysInsideIt) {
    Ground();
    world->shopCell = vec2<int>(30, 5);
    for (int y = 2; y <= 6; ++y) Put(39, y, "stone");
    Put(0, 6, "");
    ASSERT_EQ(FindCampSite(1, 10), (std::vector<vec2<int>>{{1, 5}}));
    for (int y = 2; y <= 6; ++y) EXPECT_EQ(world->CellAt(39, y)->fg, TypeIndex("stone")) << y;
    EXPECT_EQ(world->CellAt(0, 6)->fg, 0);
}

// The filled cells' water marks go to the peers from the host only.
TEST_F(CampSitesTest, OnlyTheHostMarksTheFilledCellsForThePeers) {
    for (const bool server : {true, false}) {
        SCOPED_TRACE(server ? "host" : "client");
        Ground();
        Put(9, 6, "");
        StartNetworkGame(server);
        Water::Instance()->marks.clear();
        ASSERT_EQ(FindCampSite(10, 20).size(), 1u);
        using Marks = std::vector<std::pair<int32_t, uint8_t>>;
        const Marks expected = server ? Marks{{world->CellIndex(9, 6), 0x80}} : Marks();
        EXPECT_EQ(Water::Instance()->marks, expected);
        Game::ClearInstance();
    }
}

}  // namespace
