// A zombie coming down by parachute as the player sees it: the real game
// over the shipped archives on a real OpenGL device, at night on the level
// its loading steps made. A zombie high above the ground opens its
// parachute, which is drawn over it, floats down and lands. Needs a
// display; skipped without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/TimerManager.h"
#include "framework/media/SpineAnimationEntity.h"
#include "monsters/MonstersManager.h"
#include "monsters/ParachuteImpl.h"
#include "monsters/Zombie.h"
#include "world/World.h"

namespace {

class ZombieParachutePixel : public gametest::PlayingGamePixelTest {
protected:
    ~ZombieParachutePixel() override { TimerManager::ClearInstance(); }
};

TEST_F(ZombieParachutePixel, AZombieFloatsDownByParachuteAndLands) {
    Load();
    Play();
    NoLightingSwitch = true;  // the pictures are compared, not the time of day
    Worker* dwarf = WaitForFirstDwarf();
    ASSERT_NE(dwarf, nullptr) << "the portal delivered no first dwarf";
    World& w = *game->world;
    w.dayPhase = 3;
    w.phaseTimer = 0.0f;

    // High above open ground a few columns from the dwarf.
    const int x = dwarf->GetCell().x + 3;
    int ground = -1;
    for (int y = 1; y < w.height && ground < 0; ++y)
        if (w.IsBlocked(x, y, false, false, vec2<int>())) ground = y;
    ASSERT_GT(ground, 16) << "no sky over the column";
    const vec2<int> start(x, ground - 15);
    Creature* made = MonstersManager::Instance()->CreateCreature(HashStringBase<32>("zombie"), &start, 0);
    auto* zombie = dynamic_cast<Zombie*>(made);
    ASSERT_NE(zombie, nullptr);
    ASSERT_TRUE(zombie->inUse) << "the shipped zombie takes no parachute";
    Ref<Creature> held(zombie);

    // Armed high up, it opens its parachute low above the ground.
    ASSERT_TRUE(StepUntil(60 * 10, [&] { return zombie->chuteState == ParachuteImpl::STATE_FLOATING; }))
        << "the parachute never opened";
    Step(10);
    ASSERT_EQ(zombie->chuteState, ParachuteImpl::STATE_FLOATING);
    ASSERT_NE(zombie->skeleton.Get(), nullptr);
    EXPECT_EQ(zombie->skeleton->GetCurrentAnimationName(), "main");
    const float b = static_cast<float>(w.blockSize);
    const vec2<float> at = zombie->position;
    // Clear of the HUD's bars.
    w.CenterViewOn(at + vec2<float>(-3.0f * b, 0.0f));
    const std::vector<uint8_t> withParachute = Frame();
    zombie->skeleton->ClearTracks();
    const std::vector<uint8_t> withoutParachute = Frame();
    zombie->StartIdle();
    // The canopy hangs over the zombie's head.
    const float head = at.y - static_cast<float>(zombie->height) / 2.0f;
    const float share = ChangedShare(withParachute, withoutParachute, vec2<float>(at.x - 0.5f * b, head - b),
                                     vec2<float>(at.x + 0.5f * b, head));
    ASSERT_GE(share, 0.0f) << "the zombie is not in the window";
    EXPECT_GT(share, 0.1f) << "the parachute barely shows";
    // Nothing of it below the zombie's feet.
    const float feet = at.y + static_cast<float>(zombie->height) / 2.0f;
    EXPECT_LT(ChangedShare(withParachute, withoutParachute, vec2<float>(at.x - 1.5f * b, feet + 0.5f * b),
                           vec2<float>(at.x + 1.5f * b, feet + 1.5f * b)),
              0.02f);

    // It sinks slowly and lands, the landing playing.
    ASSERT_TRUE(StepUntil(60 * 15, [&] { return zombie->landedOnce; })) << "the zombie never landed";
    EXPECT_TRUE(zombie->grounded);
    EXPECT_EQ(zombie->chuteState, ParachuteImpl::STATE_LANDING);
    EXPECT_EQ(zombie->skeleton->GetCurrentAnimationName(), "landing");
    EXPECT_TRUE(StepUntil(60 * 3, [&] { return zombie->landed && zombie->state != AIAction::Fall; }));
    EXPECT_GE(zombie->GetCell().y, ground - 2);
}

}  // namespace
