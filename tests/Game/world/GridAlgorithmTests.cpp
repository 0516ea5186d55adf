// Circles, discs, breadth-first searches and the line walk over small
// ASCII-map worlds.
#include <gtest/gtest.h>

#include <algorithm>

#include "WorldFixtures.h"
#include "world/GridAlgorithms.h"

namespace {

using worldtest::WorldTest;
using Cells = std::vector<vec2<int>>;

class GridAlgorithmTest : public WorldTest {
protected:
    GridAlgorithmTest() { LoadFixtureBlocks(); }
};

TEST(GridShapes, CirclesAndDiscsInTheirOrder) {
    const vec2<int> c(10, 10);
    Cells circle;
    GetCircleCells(c, 1, circle);
    EXPECT_EQ(circle, Cells{c});
    Cells disc;
    GetDiscCells(c, 1, disc);
    EXPECT_EQ(disc, Cells{c});

    circle.clear();
    GetCircleCells(c, 2, circle);
    const Cells offsets = {{0, 2},  {0, -2}, {0, 2},   {0, -2},  {1, 2},  {1, -2}, {-1, 2},  {-1, -2},
                           {2, 1},  {2, -1}, {-2, 1},  {-2, -1}, {2, 0},  {2, 0},  {-2, 0},  {-2, 0}};
    ASSERT_EQ(circle.size(), offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i)
        EXPECT_EQ(circle[i], vec2<int>(c.x + offsets[i].x, c.y + offsets[i].y)) << i;

    circle.clear();
    GetCircleCells(c, 0, circle);
    EXPECT_EQ(circle, (Cells{c, c, c, c}));
    circle.clear();
    GetCircleCells(c, -1, circle);
    EXPECT_TRUE(circle.empty());

    disc.clear();
    GetDiscCells(c, 2, disc);
    ASSERT_GE(disc.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(disc[static_cast<size_t>(i)], vec2<int>(10, 8 + i));
    // Every cell of the disc lies within the radius.
    for (const vec2<int>& p : disc) EXPECT_LE((p.x - 10) * (p.x - 10) + (p.y - 10) * (p.y - 10), 5);
}

TEST(GridShapes, NeighbourIndicesSkipVisitedOnes) {
    GridVisitedSet visited(100);
    visited.Insert(11);
    visited.Insert(-5);
    std::vector<int> out;
    GridUnvisitedNeighbourIndices(22, 10, visited, out);
    EXPECT_EQ(out, (std::vector<int>{12, 13, 21, 23, 31, 32, 33}));
    out.clear();
    GridUnvisitedNeighbourIndices(-4, 1, visited, out);
    EXPECT_EQ(std::count(out.begin(), out.end(), -5), 0);
}

TEST_F(GridAlgorithmTest, LineWalks) {
    Map({".....",
         ".#...",
         "#....",
         "....."});
    const struct {
        vec2<int> from, to;
        bool clear;
    } cases[] = {
        {{1, 1}, {1, 1}, true},    // the same cell, though blocked
        {{-1, 0}, {3, 3}, false},  // a negative co-ordinate
        {{0, 0}, {4, 0}, true},
        {{0, 1}, {1, 2}, false},   // a diagonal between two blocked cells
        {{0, 0}, {4, 3}, false},   // through the block at (1, 1)
        {{2, 0}, {4, 3}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GridLineWalk(world.Get(), c.from, c.to), c.clear)
            << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
    EXPECT_FALSE(GridLineWalk(nullptr, {0, 0}, {0, 0}));
}

TEST_F(GridAlgorithmTest, FloodFillFindsTheNearestStandingCell) {
    legend['w'] = worldtest::MapSymbol{"", "", 0, 0x1f};
    Map({"#####",
         "#www#",
         "#www#",
         "#####"});
    // Enclosed, and every floor under water: the start.
    EXPECT_EQ(GridFloodFill(*world, vec2<int>(2, 1)), vec2<int>(2, 1));
    Map({"..........",
         "..........",
         "##########"});
    EXPECT_EQ(GridFloodFill(*world, vec2<int>(7, 0)), vec2<int>(6, 1));
    for (int x = 6; x <= 8; ++x) world->CellAt(x, 1)->water = 0x1f;
    EXPECT_EQ(GridFloodFill(*world, vec2<int>(7, 0)), vec2<int>(5, 1));
    // A search from the left edge never wraps into the row above.
    Map({".........#",
         "..........",
         "##########"});
    EXPECT_EQ(GridFloodFill(*world, vec2<int>(0, 0)), vec2<int>(0, 1));
}

TEST_F(GridAlgorithmTest, FloodCellsBreadthFirstWithinTheGrid) {
    Map({"....#",
         ".#..#",
         "....#"});
    Cells out;
    GridFloodCells(*world, vec2<int>(0, 0), 3, -1, out);
    EXPECT_EQ(out, (Cells{{0, 0}, {0, 1}, {1, 0}}));
    out.clear();
    GridFloodCells(*world, vec2<int>(0, 0), -1, -1, out);
    EXPECT_EQ(out.size(), 11u);
    // Never past the right edge into the next row.
    for (const vec2<int>& p : out) EXPECT_TRUE(world->IsInGrid(p.x, p.y));
    out.clear();
    GridFloodCells(*world, vec2<int>(4, 0), -1, TypeIndex("stone"), out);
    EXPECT_EQ(out, (Cells{{4, 0}, {4, 1}, {4, 2}}));
    out.clear();
    GridFloodCells(*world, vec2<int>(1, 1), -1, -1, out);
    EXPECT_TRUE(out.empty());
}

TEST_F(GridAlgorithmTest, SurfaceScansKeepClearOfTheHomeAndTheShop) {
    // A flat surface on row 3 but for a mound over columns 12..13; home at
    // column 1 and the shop at column 8 each keep three columns clear.
    Map({"..............",
         "..............",
         "............##",
         "##############"});
    world->ComputeUsedBounds();
    world->trackedCell = vec2<int>(1, 2);
    world->shopCell = vec2<int>(8, 2);
    world->horizonRow = 5;
    std::vector<Cells> runs;
    world->FindFlatSurfaceRuns(-1, 3, runs);
    // 3..5 make a run and 6 is skipped after it; 7..9 break the next; 10
    // and 11 are too short before the mound.
    EXPECT_EQ(runs, (std::vector<Cells>{{{3, 2}, {4, 2}, {5, 2}}}));
    runs.clear();
    world->FindFlatSurfaceRuns(TypeIndex("dirt"), 2, runs);
    EXPECT_TRUE(runs.empty());

    Cells spawns;
    world->PickSurfaceSpawnCells(100, SurfaceSpawnRule(), spawns);
    std::sort(spawns.begin(), spawns.end(), [](const vec2<int>& a, const vec2<int>& b) { return a.x < b.x; });
    EXPECT_EQ(spawns, (Cells{{3, 2}, {4, 2}, {5, 2}, {6, 2}, {10, 2}, {11, 2}, {12, 1}, {13, 1}}));
}

TEST_F(GridAlgorithmTest, FilteredFloodFillLooksSidewaysAndDown) {
    Map({"......",
         "......",
         "..#...",
         "######"});
    Cells out;
    GridFloodFillFiltered(*world, vec2<int>(2, 0), 2, out);
    EXPECT_EQ(out, (Cells{{2, 1}, {0, 2}}));
}

}  // namespace
