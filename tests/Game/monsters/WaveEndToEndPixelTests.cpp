// A monster wave as the player meets it: the real game over the shipped
// archives on a real OpenGL device, on the level its loading steps made.
// The clan reaching the level's wave level schedules a wave; at night its
// portals open beside the colony and are drawn, skeletons come out and march
// on the home, and the dwarves take them on; when the night runs out the
// rest walk back to the portals, and by day the portals close and the next
// countdown runs. Needs a display; skipped without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "creatures/Creature.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "dwarves/Worker.h"
#include "framework/core/TimerManager.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "monsters/SkeletonCreature.h"
#include "objects/ItemEntity.h"
#include "session/GameSaveHeader.h"
#include "world/World.h"

namespace {

constexpr int kWaveSkeletonKind = 0x8C0A;

class WaveEndToEnd : public gametest::PlayingGamePixelTest {
protected:
    ~WaveEndToEnd() override { TimerManager::ClearInstance(); }

    // The smallest distance in cells from a wave monster to its target.
    static float NearestToTarget(const MonstersWaves& waves) {
        float best = 1.0e9f;
        for (const Ref<Creature>& monster : waves.monsters) {
            const vec2<int> at = monster->GetCell();
            const vec2<int> to = monster->cellPair;
            const float d = static_cast<float>((at.x - to.x) * (at.x - to.x) + (at.y - to.y) * (at.y - to.y));
            if (d < best) best = d;
        }
        return best;
    }
};

TEST_F(WaveEndToEnd, AWaveComesAtNightMarchesOnTheColonyAndWithdrawsByDay) {
    Load();
    Play();
    NoLightingSwitch = true;  // the pictures are compared, not the time of day
    LevelConfig::Instance()->header->difficulty = 2;
    Worker* dwarf = WaitForFirstDwarf();
    ASSERT_NE(dwarf, nullptr) << "the portal delivered no first dwarf";
    World& w = *game->world;
    w.dayPhase = 0;
    w.phaseTimer = 0.0f;

    // The clan reaches the level's wave level: a countdown to a night.
    MonstersWaves* waves = MonstersWaves::Instance();
    ASSERT_FALSE(waves->active);
    CharLevels* clan = CharLevels::Instance();
    const int waveLevel = LevelConfig::Instance()->monstersWaveLevel;
    for (int i = 0; i < 100000 && clan->level < waveLevel; ++i) clan->LevelUp(5);
    ASSERT_GE(clan->level, waveLevel);
    ASSERT_TRUE(waves->active);
    EXPECT_EQ(waves->state, MonstersWaves::COUNTDOWN);
    EXPECT_GT(waves->countdown, Config::Instance()->nighttime);

    // The night it counted down to: the wave launches and its portals open
    // one after another.
    w.dayPhase = 3;
    w.phaseTimer = 0.0f;
    waves->countdown = 0.5f;
    ASSERT_TRUE(StepUntil(120, [&] { return waves->state == MonstersWaves::LAUNCHED; }));
    ASSERT_FALSE(waves->portals.empty());
    const WavePortal first = waves->portals[0];
    ASSERT_NE(first.cell, vec2<int>()) << "no portal place beside the colony";
    const float b = static_cast<float>(w.blockSize);
    const vec2<float> portalCentre((static_cast<float>(first.cell.x) + 0.5f) * b,
                                   (static_cast<float>(first.cell.y) + 0.5f) * b);
    w.CenterViewOn(portalCentre);
    const std::vector<uint8_t> beforePortal = Frame();
    ASSERT_TRUE(StepUntil(60 * 10, [&] { return waves->portals[0].opened; }));
    ASSERT_NE(waves->portals[0].object.Get(), nullptr);
    w.CenterViewOn(portalCentre);
    const std::vector<uint8_t> withPortal = Frame();
    const float portalShare =
        ChangedShare(beforePortal, withPortal, portalCentre - vec2<float>(b, b), portalCentre + vec2<float>(b, b));
    ASSERT_GE(portalShare, 0.0f) << "the portal is not in the window";
    EXPECT_GT(portalShare, 0.2f) << "the open portal barely shows";

    // Skeletons come out and march on the colony.
    ASSERT_TRUE(StepUntil(60 * 10, [&] { return !waves->monsters.empty(); }));
    EXPECT_EQ(waves->state, MonstersWaves::ATTACK);
    Creature* skeleton = waves->monsters[0].Get();
    EXPECT_EQ(skeleton->GetKind(), kWaveSkeletonKind);
    EXPECT_TRUE(skeleton->speciesFlag);
    const float startDistance = NearestToTarget(*waves);
    Step(60 * 8);
    ASSERT_FALSE(waves->monsters.empty());
    EXPECT_LT(NearestToTarget(*waves), startDistance) << "the wave does not march on its targets";

    // A skeleton of the wave is drawn where it stands.
    skeleton = waves->monsters[0].Get();
    const vec2<float> stands = skeleton->position;
    // Up and to the right of the window's middle, clear of the HUD's bars.
    w.CenterViewOn(stands + vec2<float>(-5.0f * b, 4.0f * b));
    const std::vector<uint8_t> withSkeleton = Frame();
    // The same frame without the creatures (others of the wave may stand on
    // the same spot): a creature out of play is not drawn.
    for (const Ref<Creature>& c : MonstersManager::Instance()->creatures) c->active = false;
    const std::vector<uint8_t> withoutSkeleton = Frame();
    for (const Ref<Creature>& c : MonstersManager::Instance()->creatures) c->active = true;
    const float half = static_cast<float>(skeleton->width) / 2.0f;
    const float tall = static_cast<float>(skeleton->height) / 2.0f;
    const float skeletonShare =
        ChangedShare(withSkeleton, withoutSkeleton, vec2<float>(stands.x - half, stands.y - tall),
                     vec2<float>(stands.x + half, stands.y + tall));
    ASSERT_GE(skeletonShare, 0.0f) << "the skeleton is not in the window";
    EXPECT_GT(skeletonShare, 0.1f) << "the skeleton barely shows";

    // A wave skeleton brought beside the dwarf: the two fight. One holding a
    // guard stance picks no target, so the fighter is one that does not.
    Creature* fighter = skeleton;
    for (const Ref<Creature>& m : waves->monsters) {
        auto* s = dynamic_cast<SkeletonCreature*>(m.Get());
        if (s && s->IsAlive() && !s->guarding) {
            fighter = m.Get();
            break;
        }
    }
    fighter->SetCell(dwarf->GetCell().x + 1, dwarf->GetCell().y);
    const float dwarfHealth = dwarf->health;
    const float fighterHealth = fighter->health;
    EXPECT_TRUE(StepUntil(60 * 20, [&] {
        return dwarf->health < dwarfHealth || !fighter->IsAlive() || fighter->health < fighterHealth;
    })) << "neither the dwarf nor the skeleton was hurt";

    // The night runs out: the rest walk back to the portals.
    waves->countdown = 0.0f;
    Step(1);
    EXPECT_EQ(waves->state, MonstersWaves::RETREAT);

    // Day: the portals close, the wave monsters are gone and the next
    // countdown runs.
    w.dayPhase = 0;
    w.phaseTimer = 0.0f;
    Step(1);
    EXPECT_TRUE(waves->portals.empty());
    EXPECT_TRUE(waves->monsters.empty());
    EXPECT_TRUE(waves->active);
    EXPECT_EQ(waves->state, MonstersWaves::COUNTDOWN);
    EXPECT_GT(waves->countdown, 0.0f);
}

}  // namespace
