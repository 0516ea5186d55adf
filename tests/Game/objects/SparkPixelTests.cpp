// A staff's spark as the player sees it: the real game over the shipped
// archives on a real OpenGL device draws its own frame before and after a
// dwarf's spark strikes a target four cells away. The lightning then shows
// along the line between them, and the sky above it stays as it was. Needs
// a display; skipped without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "EnemyStub.h"
#include "PlayingGamePixelFixture.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "objects/MSpark.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

class SparkStruck : public EnemyStub {};

class SparkPixels : public gametest::PlayingGamePixelTest {};

TEST_F(SparkPixels, TheSparkIsDrawnFromTheDwarfToItsTarget) {
    Load();
    Play();
    World& w = *game->world;
    AIManager* board = AIManager::Instance();
    Ref<Worker> dwarf(board->CreateWorker("worker", w.trackedCell));
    ASSERT_TRUE(dwarf);
    Step(30);
    NoLightingSwitch = true;
    const float b = static_cast<float>(w.blockSize);
    const vec2<float> from = dwarf->AI::position;
    Ref<SparkStruck> target(new SparkStruck());
    target->position = vec2<float>(from.x + 4.0f * b, from.y);
    target->cell = vec2<int>(static_cast<int>(target->position.x / b), static_cast<int>(target->position.y / b));
    target->health = target->maxHealth = 50.0f;
    EnemyManager::Instance()->SortTargets();
    w.CenterViewOn(vec2<float>(from.x + 2.0f * b, from.y));
    const Item* spark = w.FindItem(HashStringBase<32>("spark"));
    ASSERT_NE(spark, nullptr) << "the shipped spark spell";

    const std::vector<uint8_t> before = Frame();
    MSpark::CastChain(from, target.Get(), spark, dwarf.Get(), 1, 4, 1.0f);
    Step(1);
    const std::vector<uint8_t> after = Frame();
    // Between the two ends, away from the dwarf and the target themselves.
    const float strip = ChangedShare(before, after, vec2<float>(from.x + b, from.y - 3.0f),
                                     vec2<float>(from.x + 3.0f * b, from.y + 3.0f));
    ASSERT_GE(strip, 0.0f) << "the strip is not in the window";
    EXPECT_GT(strip, 0.1f);
    const float above = ChangedShare(before, after, vec2<float>(from.x + b, from.y - 3.0f * b),
                                     vec2<float>(from.x + 3.0f * b, from.y - 2.0f * b));
    ASSERT_GE(above, 0.0f);
    EXPECT_LT(above, 0.02f);
}

}  // namespace
