// How a room's place is chosen among the free places found: the one farthest
// on average from the rooms placed before, by whole-number square roots that
// round a value just below a square up.
#include <gtest/gtest.h>

#include "Platform.h"
#include "WorldFixtures.h"
#include "data/LevelConfig.h"
#include "framework/core/MathHelpers.h"
#include "framework/core/Random.h"
#include "world/generation/LevelGenerator.h"

namespace {

class LevelRoomScoreTest : public worldtest::WorldTest {
protected:
    LevelRoomScoreTest() {
        world->InitGrid(160, 100);
        world->horizonRow = 20;
        // A straight coast: the sea margin is 11 on every row.
        LevelConfig* config = new LevelConfig();
        config->coastline = IntRange{10, 10};
        generator.world = world.Get();
    }

    LevelGenerator generator;
};

// A room 138 cells wide leaves a single column for its centre, 69 + 11 = 80,
// and the start at (80, 46) with radius 5 leaves the rows 40 and 52 of the
// band 40..52: at most these two places are found. A room placed before at
// (-18, 38) lies 9608 (98.02²) from (80, 40) and 9800 (99² - 1) from
// (80, 52). Divided by the three boxes, floor roots tie at 98 / 3 = 32, but
// the root of 9800 rounds up to 99, and 99 / 3 = 33 puts the room at row 52
// whatever the order the places were found in.
TEST_F(LevelRoomScoreTest, ARootJustBelowASquareRoundsUpAndDecidesThePlace) {
    ASSERT_EQ(IntSqrt(9800), 99);
    ASSERT_EQ(IntSqrt(9608), 98);
    world->trackedCell = vec2<int>(80, 46);
    const vec2<int> half(69, 0);
    const vec2<int> rows(40, 52);
    const std::vector<BBox> placed = {BBox(vec2<float>(-18.0f, 38.0f), vec2<float>(2.0f, 2.0f))};
    int bothFound = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        // Without a room before, every place scores 0 and the first of the
        // shuffled order wins: both rows come up over the seeds.
        SeedRandom(seed);
        Platform::rand_seed(seed);
        const vec2<int> any = generator.FindRoomPosition(world.Get(), half, {}, rows, 5, false);
        ASSERT_EQ(any.x, 80);
        ASSERT_TRUE(any.y == 40 || any.y == 52) << any.y;
        bothFound += any.y == 40 ? 1 : 0;

        SeedRandom(seed);
        Platform::rand_seed(seed);
        EXPECT_EQ(generator.FindRoomPosition(world.Get(), half, placed, rows, 5, false), vec2<int>(80, 52));
    }
    EXPECT_GT(bothFound, 0);
}

}  // namespace
