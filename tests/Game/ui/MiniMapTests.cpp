// The minimap's class grid: its sampling step by the level's width, the
// class of each sampled cell, and its rebuild every 4 s in play.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PlayingGameFixture.h"
#include "WorldFixtures.h"
#include "ui/MiniMap.h"

namespace {

class MiniMapGridTest : public worldtest::WorldTest {
protected:
    MiniMapGridTest() {
        LoadFixtureBlocks(
            "<block name='ice' file='gfx/ice' properties='ice'><childs><block name='slush' file='gfx/s'/></childs>"
            "</block>"
            "<block name='frost' file='gfx/frost' properties='biome_ice'><childs><block name='rime' file='gfx/r'/>"
            "</childs></block>");
        CurrentWorld = world.Get();
    }
    ~MiniMapGridTest() override { MiniMap::ClearInstance(); }

    // An empty, revealed level of that size.
    void Fresh(int width, int height, int horizon) {
        world->InitGrid(width, height);
        for (WorldCell& cell : world->cells) cell.flags = 0;
        world->horizonRow = horizon;
    }

    int32_t ClassAt(const MiniMap& map, int column, int row) const {
        return map.cells[static_cast<size_t>(column + row * map.gridWidth)];
    }
};

TEST_F(MiniMapGridTest, TheStepGrowsWithTheWidthAndTheRemainderIsNotSampled) {
    const struct Case {
        int width;
        int height;
        int gridWidth;
        int gridHeight;
    } cases[] = {
        {75, 50, 75, 50},   {139, 12, 139, 12}, {140, 12, 70, 6}, {209, 12, 104, 6},  {210, 12, 70, 4},
        {151, 101, 75, 50}, {699, 20, 77, 2},   {700, 20, 70, 2}, {1000, 30, 100, 3}, {30, 10, 30, 10},
    };
    MiniMap* map = MiniMap::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Fresh(c.width, c.height, 0);
        map->Rebuild();
        EXPECT_EQ(map->gridWidth, c.gridWidth);
        EXPECT_EQ(map->gridHeight, c.gridHeight);
        EXPECT_EQ(map->cells.size(), static_cast<size_t>(c.gridWidth * c.gridHeight));
    }

    // 151 x 101 at step 2: the grid cell (1, 1) is the world cell (2, 2),
    // nothing else of its square; the last column and row belong to none.
    Fresh(151, 101, 0);
    for (const vec2<int> cell : {vec2<int>(3, 3), vec2<int>(150, 0), vec2<int>(0, 100)})
        world->CellAt(cell.x, cell.y)->fg = static_cast<int16_t>(TypeIndex("stone"));
    map->Rebuild();
    EXPECT_EQ(ClassAt(*map, 1, 1), MiniMap::CLASS_UNDERGROUND);
    world->CellAt(2, 2)->fg = static_cast<int16_t>(TypeIndex("stone"));
    map->Rebuild();
    EXPECT_EQ(ClassAt(*map, 1, 1), MiniMap::CLASS_SOLID);
    for (int32_t kind : map->cells) EXPECT_NE(kind, MiniMap::CLASS_UNREVEALED);
    int solid = 0;
    for (int32_t kind : map->cells) solid += kind == MiniMap::CLASS_SOLID;
    EXPECT_EQ(solid, 1);
}

TEST_F(MiniMapGridTest, EachSampledCellGetsItsClass) {
    const struct Case {
        const char* name;
        const char* fg;
        const char* bg;
        int row;
        bool unrevealed;
        int32_t expected;
    } cases[] = {
        {"unrevealed stone", "stone", "back", 8, true, MiniMap::CLASS_UNREVEALED},
        {"unrevealed air", "", "", 1, true, MiniMap::CLASS_UNREVEALED},
        {"air above the surface", "", "", 4, false, MiniMap::CLASS_SKY},
        {"air on the surface row", "", "", 5, false, MiniMap::CLASS_UNDERGROUND},
        {"air below", "", "", 6, false, MiniMap::CLASS_UNDERGROUND},
        {"a through block above the surface", "glass", "", 2, false, MiniMap::CLASS_SKY},
        {"a through block below the surface", "glass", "", 7, false, MiniMap::CLASS_UNDERGROUND},
        {"a through block before a back wall", "glass", "back", 2, false, MiniMap::CLASS_BACK_WALL},
        {"a back wall in the sky", "", "back", 1, false, MiniMap::CLASS_BACK_WALL},
        {"stone", "stone", "", 1, false, MiniMap::CLASS_SOLID},
        {"ice", "ice", "", 8, false, MiniMap::CLASS_ICE},
        {"biome ice", "frost", "", 8, false, MiniMap::CLASS_ICE},
        {"a child of biome ice", "frost_rime", "", 8, false, MiniMap::CLASS_ICE},
        {"a child of plain ice is rock", "ice_slush", "", 8, false, MiniMap::CLASS_SOLID},
    };
    MiniMap* map = MiniMap::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh(10, 10, 5);
        WorldCell* cell = world->CellAt(3, c.row);
        cell->fg = static_cast<int16_t>(*c.fg ? TypeIndex(c.fg) : -1);
        cell->bg = static_cast<int16_t>(*c.bg ? TypeIndex(c.bg) : -1);
        if (c.unrevealed) cell->flags |= CELL_UNREVEALED;
        map->Rebuild();
        EXPECT_EQ(ClassAt(*map, 3, c.row), c.expected);
    }

    // A type index the level does not have counts as no block.
    Fresh(10, 10, 5);
    world->CellAt(1, 1)->fg = static_cast<int16_t>(world->blockTypes.size());
    world->CellAt(1, 1)->bg = 30000;
    map->Rebuild();
    EXPECT_EQ(ClassAt(*map, 1, 1), MiniMap::CLASS_SKY);
}

// ---- In play ---------------------------------------------------------------------------

class MiniMapInPlayTest : public gametest::PlayingGameTest {
protected:
    ~MiniMapInPlayTest() override { MiniMap::ClearInstance(); }
};

TEST_F(MiniMapInPlayTest, TheGridFollowsTheLevelEveryFourSeconds) {
    Load();
    Play();
    Step(1);
    MiniMap* map = MiniMap::Instance();
    World* world = game->world.Get();
    const int step = std::clamp(world->width / 70, 1, 10);
    ASSERT_EQ(map->gridWidth, world->width / step);
    ASSERT_EQ(map->gridHeight, world->height / step);

    ASSERT_EQ(map->cells[0], MiniMap::CLASS_SKY) << "the level's upper-left cell is open sky";

    // The frames until the next rebuild, which sets the countdown again.
    const auto untilRebuild = [&] {
        int frames = 0;
        for (;;) {
            const float before = map->rebuildCountdown;
            Step(1);
            ++frames;
            if (map->rebuildCountdown > before || frames > 300) return frames;
        }
    };
    untilRebuild();
    // A back wall appears in the sky: the grid shows it at the next
    // rebuild, 4 s later, not before.
    int wall = -1;
    for (size_t i = 0; i < world->blockTypes.size() && wall < 0; ++i)
        if (world->blockTypes[i] && !world->blockTypes[i]->through) wall = static_cast<int>(i);
    ASSERT_GE(wall, 0);
    world->CellAt(0, 0)->bg = static_cast<int16_t>(wall);
    Step(1);
    EXPECT_EQ(map->cells[0], MiniMap::CLASS_SKY);
    const int frames = 1 + untilRebuild();
    EXPECT_GE(frames, 239);
    EXPECT_LE(frames, 241);
    EXPECT_EQ(map->cells[0], MiniMap::CLASS_BACK_WALL);
}

}  // namespace
