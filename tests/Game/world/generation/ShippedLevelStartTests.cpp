// The shipped level descriptions generated over many seeds: every start and
// the shop stand in the open on the ground, whatever the surface did before
// reaching them.
#include <gtest/gtest.h>

#include <string>

#include "ShippedWorldFixture.h"

namespace {

class ShippedLevelStarts : public shippedtest::ShippedWorldTest,
                           public ::testing::WithParamInterface<const char*> {};

// Open: no foreground block; on the ground: the cell below holds one.
void ExpectStandsOnTheGround(const World& world, const vec2<int>& cell, const std::string& what) {
    ASSERT_TRUE(world.IsInGrid(cell.x, cell.y + 1)) << what;
    EXPECT_LT(world.CellAt(cell.x, cell.y)->fg, 0) << what << " is buried";
    EXPECT_GE(world.CellAt(cell.x, cell.y + 1)->fg, 0) << what << " hangs in the air";
}

TEST_P(ShippedLevelStarts, EveryStartAndTheShopStandInTheOpenOnTheGround) {
    const std::string levelFile = GetParam();
    LoadLevelData(levelFile);
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        Water::ClearInstance();
        new Water();
        LevelGenerator::SetFixedSeeds(seed, seed * 7 + 1);
        LevelGenerator generator;
        int status = 0;
        ASSERT_TRUE(generator.Generate(world.Get(), &status, levelFile));
        const std::string at = levelFile + " seed " + std::to_string(seed);
        ASSERT_FALSE(world->spawnCells.empty()) << at;
        for (const vec2<int>& start : world->spawnCells)
            ExpectStandsOnTheGround(*world, start,
                                    at + " start " + std::to_string(start.x) + "," + std::to_string(start.y));
        if (!world->shopCell.IsZero())
            ExpectStandsOnTheGround(
                *world, world->shopCell,
                at + " shop " + std::to_string(world->shopCell.x) + "," + std::to_string(world->shopCell.y));
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevelStarts,
                         ::testing::Values("levels/1.xml", "levels/2.xml", "levels/3.xml", "levels/4.xml",
                                           "levels/default.xml"));

}  // namespace
