// The goblins' camp as the player sees it at night: the real game over the
// shipped archives on a real OpenGL device, the camp placed where the camp
// searches find room on the generated level. It is drawn with its fire lit
// from the game's own drawing, and its picture changes once the raid holds
// loot. Needs a display; skipped without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "data/PropertyKeywords.h"
#include "monsters/CampSites.h"
#include "monsters/GoblinCommander.h"
#include "objects/GoblinsCampEntity.h"
#include "session/Effecter.h"
#include "world/World.h"

namespace {

class GoblinsCampPixels : public gametest::PlayingGamePixelTest {
protected:
    ~GoblinsCampPixels() override { GoblinCommander::ClearInstance(); }
};

TEST_F(GoblinsCampPixels, TheCampIsDrawnWithItsFireAndShowsTheLootTheRaidHolds) {
    Load();
    Play();
    World& w = *game->world;
    w.dayPhase = 3;
    w.phaseTimer = 0.0f;
    const std::vector<CampRun> runs = FindFlatCampRuns(12);
    ASSERT_FALSE(runs.empty()) << "the generated level has a flat run beside the start";
    const vec2<int> site = runs.front()[1];
    const float b = static_cast<float>(w.blockSize);
    const vec2<float> centre((static_cast<float>(site.x) + 0.5f) * b, (static_cast<float>(site.y) + 0.5f) * b);
    // Up and to the right of the window's middle, clear of the HUD's bars.
    const vec2<float> view = centre + vec2<float>(-5.0f * b, 4.0f * b);
    Step(2);
    w.CenterViewOn(view);
    const std::vector<uint8_t> without = Frame();

    auto* camp = dynamic_cast<GoblinsCampEntity*>(w.CreateEntity(w.FindItemWithProperty(PROPERTY_GOBLINS_CAMP), site));
    ASSERT_NE(camp, nullptr);
    Step(2);
    w.CenterViewOn(view);
    const std::vector<uint8_t> withCamp = Frame();
    const vec2<float> from = centre - vec2<float>(b, 1.5f * b);
    const vec2<float> to = centre + vec2<float>(b, 0.5f * b);
    const float campShare = ChangedShare(without, withCamp, from, to);
    ASSERT_GE(campShare, 0.0f) << "the camp is not in the window";
    EXPECT_GT(campShare, 0.15f) << "the camp barely shows";
    EXPECT_GE(camp->fireEffect, 0) << "the drawing lit the fire";
    EXPECT_TRUE(Effecter::Instance()->IsActive(camp->fireEffect));

    // The raid brings loot home: the heap shows, the sack and the watch go.
    GoblinCommander::Instance()->stash = {0, 1, 2};
    Step(2);
    w.CenterViewOn(view);
    const std::vector<uint8_t> withLoot = Frame();
    // The goblin on watch sat at the picture's left, away from the fire.
    const float watchShare =
        ChangedShare(withCamp, withLoot, centre + vec2<float>(-32.0f, 0.0f), centre + vec2<float>(-16.0f, 24.0f));
    EXPECT_GT(watchShare, 0.25f) << "the goblin on watch is still drawn";
    // Above it, clear of the tent and the fire, nothing changed.
    const float aboveShare =
        ChangedShare(withCamp, withLoot, centre + vec2<float>(-32.0f, -40.0f), centre + vec2<float>(-16.0f, -24.0f));
    EXPECT_LT(aboveShare, 0.05f);
}

}  // namespace
