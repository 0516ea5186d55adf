// A frostling carrying loot as the player sees it: the real game over the
// shipped archives on a real OpenGL device. Standing beside the first dwarf
// with a stolen unit, the unit is drawn at its quiver; while it swims it is
// not. Needs a display; skipped without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/Worker.h"
#include "fauna/Frostling.h"
#include "fauna/FrostlingSpawner.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "world/World.h"

namespace {

class FrostlingPixel : public gametest::PlayingGamePixelTest {
protected:
    ~FrostlingPixel() override { CreatureSpawners::ResetAll(); }
};

TEST_F(FrostlingPixel, ACarriedUnitIsDrawnAtTheQuiverAndHiddenWhileSwimming) {
    Load();
    Play();
    NoLightingSwitch = true;  // the pictures are compared, not the light
    Worker* dwarf = WaitForFirstDwarf();
    ASSERT_NE(dwarf, nullptr) << "the portal delivered no first dwarf";
    MonstersManager* monsters = MonstersManager::Instance();
    monsters->waveSwitch = false;
    FrostlingSpawner::campSearchCountdown = 1.0e9f;
    World& w = *game->world;

    int carried = -1;
    for (const ResourceType& type : w.resources)
        if (!type.images.empty() && !type.properties.bits.Has(PROPERTY_LIGHT)) {
            carried = type.index;
            break;
        }
    ASSERT_GE(carried, 0);

    const vec2<int> at = dwarf->GetCell() + vec2<int>(2, 0);
    auto* frostling =
        dynamic_cast<Frostling*>(monsters->CreateCreature(HashStringBase<32>("frostling"), &at, 0));
    ASSERT_NE(frostling, nullptr);
    Ref<Creature> held(frostling);
    frostling->SetJob(AIAction::TimedAction);
    frostling->StartTimedAction(1000.0f, AIAction::None, AIAction::None, false);
    Step(30);
    frostling->cargo = {carried, carried};

    const vec2<float> body = frostling->position;
    w.CenterViewOn(body);
    const std::vector<uint8_t> with = Frame();
    frostling->cargo.clear();
    const std::vector<uint8_t> without = Frame();
    vec2<float> quiver;
    frostling->GetAnimationPoint(quiver, "quiver", frostling->animationIndex);
    const vec2<float> point = body + quiver;
    const float reach = 0.55f * static_cast<float>(frostling->height) / 2.0f;
    const float share = ChangedShare(with, without, point - vec2<float>(reach, reach + 7.0f),
                                     point + vec2<float>(reach, reach));
    ASSERT_GE(share, 0.0f) << "the frostling is not in the window";
    EXPECT_GT(share, 0.1f) << "the cargo barely shows";

    // Swimming, the cargo is not drawn.
    frostling->cargo = {carried, carried};
    frostling->swimming = 1;
    const std::vector<uint8_t> swimming = Frame();
    frostling->cargo.clear();
    const std::vector<uint8_t> swimmingBare = Frame();
    EXPECT_FLOAT_EQ(ChangedShare(swimming, swimmingBare, point - vec2<float>(reach, reach + 7.0f),
                                 point + vec2<float>(reach, reach)),
                    0.0f);
    frostling->swimming = 0;
}

}  // namespace
