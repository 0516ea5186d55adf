// A new campaign map of the first planet as the planet choice starts it,
// through the real Game, over several seeds: no water stands within a few
// columns of the home at or above its ground.
#include <gtest/gtest.h>

#include <string>

#include "PlayingGameFixture.h"
#include "world/World.h"
#include "world/generation/LevelGenerator.h"
#include "world/water/Water.h"

namespace {

class StartStaysDryInPlay : public gametest::PlayingGameTest {};

TEST_F(StartStaysDryInPlay, NoWaterStandsBesideANewHomeOfTheFirstPlanet) {
    Load();
    Play();
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        LevelGenerator::SetFixedSeeds(seed, seed * 7 + 1);
        game->levelNumber = 1;
        game->NewMap(false, false);
        Step(1);
        const World& world = *game->world;
        const Water* water = Water::PeekInstance();
        ASSERT_NE(water, nullptr);
        const vec2<int> home = world.trackedCell;
        for (int x = home.x - 7; x <= home.x + 7; ++x)
            for (int y = 0; y <= home.y + 1; ++y)
                if (world.IsInGrid(x, y) && water->HasLevel(vec2<int>(x, y), 1))
                    ADD_FAILURE() << "seed " << seed << ": water at " << x << "," << y << " beside the home at "
                                  << home.x << "," << home.y;
        if (HasFailure()) return;
    }
}

}  // namespace
