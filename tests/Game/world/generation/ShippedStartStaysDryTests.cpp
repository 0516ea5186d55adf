// The shipped campaign levels generated over many seeds: no water stands
// within a few columns of the start at or above its ground, where the
// first cells dug beside the home would let it run over the home.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ShippedWorldFixture.h"

namespace {

class ShippedStartStaysDry : public shippedtest::ShippedWorldTest,
                             public ::testing::WithParamInterface<const char*> {};

// Inside the ponds' margin from the start.
constexpr int kDryColumns = 7;

TEST_P(ShippedStartStaysDry, NoWaterStandsBesideTheStartAtOrAboveItsGround) {
    const std::string levelFile = GetParam();
    LoadLevelData(levelFile);
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        Water::ClearInstance();
        Water* water = new Water();
        LevelGenerator::SetFixedSeeds(seed, seed * 7 + 1);
        LevelGenerator generator;
        int status = 0;
        ASSERT_TRUE(generator.Generate(world.Get(), &status, levelFile));
        const vec2<int> start = world->trackedCell;
        // The start cell stands on the ground: its row and the ground's.
        for (int x = start.x - kDryColumns; x <= start.x + kDryColumns; ++x)
            for (int y = 0; y <= start.y + 1; ++y)
                if (world->IsInGrid(x, y) && water->HasLevel(vec2<int>(x, y), 1))
                    ADD_FAILURE() << levelFile << " seed " << seed << ": water at " << x << "," << y
                                  << " beside the start at " << start.x << "," << start.y;
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedStartStaysDry,
                         ::testing::Values("levels/1.xml", "levels/2.xml", "levels/3.xml", "levels/4.xml"));

}  // namespace
