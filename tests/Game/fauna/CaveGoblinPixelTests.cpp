// A cave goblin's bag as the player sees it: the real game over the shipped
// archives on a real OpenGL device. What it carries is drawn at its "bag"
// point while it stands, and not while it sleeps. Needs a display; skipped
// without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "data/ResourceType.h"
#include "dwarves/Worker.h"
#include "fauna/CaveGoblin.h"
#include "framework/core/TimerManager.h"
#include "monsters/MonstersManager.h"
#include "world/World.h"

namespace {

class CaveGoblinPixel : public gametest::PlayingGamePixelTest {
protected:
    ~CaveGoblinPixel() override { TimerManager::ClearInstance(); }
};

TEST_F(CaveGoblinPixel, WhatAGoblinCarriesIsDrawnAtItsBagUnlessItSleeps) {
    Load();
    Play();
    NoLightingSwitch = true;  // the pictures are compared, not the light
    Worker* dwarf = WaitForFirstDwarf();
    ASSERT_NE(dwarf, nullptr) << "the portal delivered no first dwarf";
    MonstersManager::Instance()->waveSwitch = false;
    World& w = *game->world;
    int carried = -1;
    for (const ResourceType& type : w.resources)
        if (type.CarriedPicture()) {
            carried = type.index;
            break;
        }
    ASSERT_GE(carried, 0) << "no resource with a carried picture";
    const vec2<int> at(dwarf->GetCell().x + 3, dwarf->GetCell().y);
    auto* goblin =
        dynamic_cast<CaveGoblin*>(MonstersManager::Instance()->CreateCreature(HashStringBase<32>("cave_goblin"), &at, 0));
    ASSERT_NE(goblin, nullptr);
    Ref<Creature> held(goblin);
    // Peaceful, it leaves the dwarf alone and stands still.
    goblin->playerAllied = 1;
    w.CenterViewOn(goblin->position);
    ASSERT_TRUE(StepUntil(60 * 5, [&] { return goblin->landed != 0; }));
    goblin->StartTimedAction(100.0f, AIAction::None, AIAction::None, false);
    Step(10);
    w.CenterViewOn(goblin->position);
    Step(1);

    vec2<float> point;
    goblin->GetAnimationPoint(point, "bag", goblin->animationIndex);
    const vec2<float> bag = goblin->position + point;
    const float reach = 0.55f * static_cast<float>(goblin->width) / 2.0f + 2.0f;
    const auto bagShare = [&](int state) {
        goblin->state = state;
        goblin->bag = {carried, carried};
        const std::vector<uint8_t> with = Frame();
        goblin->bag.clear();
        const std::vector<uint8_t> without = Frame();
        return ChangedShare(with, without, bag - vec2<float>(reach, reach + 8.0f), bag + vec2<float>(reach, reach));
    };
    const float standing = bagShare(AIAction::TimedAction);
    ASSERT_GE(standing, 0.0f) << "the goblin is not in the window";
    EXPECT_GT(standing, 0.1f) << "the bag barely shows";
    EXPECT_LT(bagShare(AIAction::Sleep), 0.01f) << "a sleeping goblin shows no bag";
    goblin->state = AIAction::TimedAction;
}

}  // namespace
