// The animals of a played level as the player sees them: the real game over
// the shipped archives on a real OpenGL device. Beside the first dwarf a
// shorn sheep and one in full wool graze, a chicken pecks, and in a pond
// under the ground before them a fish drifts; each is drawn where it
// stands, and the full fleece shows far more wool than the shorn one.
// Needs a display; skipped without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "dwarves/Worker.h"
#include "fauna/Chicken.h"
#include "fauna/Fish.h"
#include "fauna/Sheep.h"
#include "framework/core/TimerManager.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

class FaunaPixel : public gametest::PlayingGamePixelTest {
protected:
    ~FaunaPixel() override {
        TimerManager::ClearInstance();
        CreatureSpawners::ResetAll();
    }

    template <class T>
    T* Make(const char* type, const vec2<int>& at) {
        auto* made = dynamic_cast<T*>(MonstersManager::Instance()->CreateCreature(HashStringBase<32>(type), &at, 0));
        if (made) held.emplace_back(made);
        return made;
    }
    // Still where it stands for the rest of the test.
    static void Hold(Creature& creature) {
        creature.SetJob(AIAction::TimedAction);
        creature.StartTimedAction(1000.0f, AIAction::None, AIAction::None, false);
    }
    // The share of the creature's box that it changes in the frame.
    float Drawn(Creature& creature) {
        const auto [with, without] = CreatureFrames(creature);
        const vec2<float> p = creature.position;
        const float hw = static_cast<float>(creature.width) / 2.0f;
        const float hh = static_cast<float>(creature.height) / 2.0f;
        return ChangedShare(with, without, vec2<float>(p.x - hw, p.y - hh), vec2<float>(p.x + hw, p.y + hh));
    }
    // The pixels of the wool's colour within a cell of the creature.
    int WoolPixels(const std::vector<uint8_t>& frame, const Creature& creature) {
        const float b = static_cast<float>(game->world->blockSize);
        const vec2<float> from = InWindow(vec2<float>(creature.position.x - b, creature.position.y - b));
        const vec2<float> to = InWindow(vec2<float>(creature.position.x + b, creature.position.y + b));
        int count = 0;
        for (int y = std::max(0, static_cast<int>(from.y)); y < std::min(height, static_cast<int>(to.y)); ++y)
            for (int x = std::max(0, static_cast<int>(from.x)); x < std::min(width, static_cast<int>(to.x)); ++x) {
                const size_t i =
                    (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
                count += frame[i] > 200 && frame[i + 1] > 200 && frame[i + 2] > 190;
            }
        return count;
    }

    std::vector<Ref<Creature>> held;
};

TEST_F(FaunaPixel, SheepAtTwoWoolStagesAChickenAndAFishInAPondAreDrawnInPlay) {
    Load();
    Play();
    NoLightingSwitch = true;  // the pictures are compared, not the light
    Worker* dwarf = WaitForFirstDwarf();
    ASSERT_NE(dwarf, nullptr) << "the portal delivered no first dwarf";
    World& w = *game->world;
    const vec2<int> home = dwarf->GetCell();

    // A pond of 5 x 2 full water cells under the ground before the dwarf,
    // walled and backed with stone.
    const int stone = w.FindBlockTypeIndex(HashStringBase<32>("stone"));
    ASSERT_GE(stone, 0);
    const int pondLeft = home.x - 6, pondTop = home.y + 3;
    for (int y = pondTop - 1; y <= pondTop + 2; ++y)
        for (int x = pondLeft - 1; x <= pondLeft + 5; ++x) {
            ASSERT_NE(w.CellAt(x, y), nullptr);
            const bool inside = x >= pondLeft && x < pondLeft + 5 && y >= pondTop && y < pondTop + 2;
            w.SetBlock(x, y, inside ? -1 : stone, false);
            w.SetBackBlock(x, y, stone);
            if (inside) Water::Instance()->SetLevel(vec2<int>(x, y), 5);
            w.ClearCellFlags(x, y, CELL_UNREVEALED);
        }

    Sheep* shorn = Make<Sheep>("sheep", vec2<int>(home.x + 2, home.y));
    Sheep* woolly = Make<Sheep>("sheep", vec2<int>(home.x + 4, home.y));
    auto* chicken = Make<Chicken>("chicken", vec2<int>(home.x - 2, home.y));
    auto* fish = Make<Fish>("carp", vec2<int>(pondLeft + 2, pondTop + 1));
    ASSERT_TRUE(shorn && woolly && chicken && fish);
    ASSERT_EQ(woolly->stageMax, 2) << "the shipped sheep grows three wool stages";
    shorn->Shear(GameClock);
    woolly->stage = woolly->stageMax;
    for (Sheep* sheep : {shorn, woolly}) sheep->growingTime = 1.0e6f;  // no growing while it is looked at
    game->CenterCameraOn(w.CellCenter(vec2<int>(home.x - 1, home.y + 2)));

    // On their feet, their skins on, the fish on its drift.
    ASSERT_TRUE(StepUntil(60 * 5, [&] {
        return shorn->landed && woolly->landed && chicken->landed && fish->state == AIAction::Walk &&
               fish->velocity.x != 0.0f;
    }));
    for (Creature* land : {static_cast<Creature*>(shorn), static_cast<Creature*>(woolly),
                           static_cast<Creature*>(chicken)})
        Hold(*land);
    Step(10);
    ASSERT_EQ(shorn->shownStage, 0);
    ASSERT_EQ(woolly->shownStage, 2);
    ASSERT_TRUE(fish->IsAlive());
    game->CenterCameraOn(w.CellCenter(vec2<int>(home.x - 1, home.y + 2)));
    Step(1);

    struct Seen {
        const char* what;
        Creature* creature;
    } seen[] = {{"the shorn sheep", shorn}, {"the woolly sheep", woolly}, {"the chicken", chicken}, {"the fish", fish}};
    for (const Seen& s : seen) {
        const float share = Drawn(*s.creature);
        ASSERT_GE(share, 0.0f) << s.what << " is not in the window";
        EXPECT_GT(share, 0.15f) << s.what << " is drawn where it is";
    }
    const std::vector<uint8_t> frame = Frame();
    const int shornWool = WoolPixels(frame, *shorn);
    const int fullWool = WoolPixels(frame, *woolly);
    EXPECT_GT(fullWool, 2 * shornWool) << "full wool " << fullWool << " pixels, shorn " << shornWool;
    EXPECT_TRUE(Water::Instance()->HasWater(fish->GetCell())) << "the fish swims in the pond";
}

}  // namespace
