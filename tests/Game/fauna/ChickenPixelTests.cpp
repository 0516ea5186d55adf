// A chicken as the player sees it: the real game over the shipped archives
// on a real OpenGL device. A chicken made beside the first dwarf is drawn
// over its cell by its own skeleton, mostly white, and nothing of it
// shows a few cells away. Needs a display; skipped without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "dwarves/Worker.h"
#include "fauna/Chicken.h"
#include "framework/core/TimerManager.h"
#include "monsters/MonstersManager.h"
#include "world/World.h"

namespace {

class ChickenPixel : public gametest::PlayingGamePixelTest {
protected:
    ~ChickenPixel() override { TimerManager::ClearInstance(); }
};

TEST_F(ChickenPixel, AChickenBesideTheFirstDwarfIsDrawnOverItsCell) {
    Load();
    Play();
    NoLightingSwitch = true;  // the pictures are compared, not the light
    Worker* dwarf = WaitForFirstDwarf();
    ASSERT_NE(dwarf, nullptr) << "the portal delivered no first dwarf";
    World& w = *game->world;
    const vec2<int> at(dwarf->GetCell().x + 3, dwarf->GetCell().y);
    auto* chicken =
        dynamic_cast<Chicken*>(MonstersManager::Instance()->CreateCreature(HashStringBase<32>("chicken"), &at, 0));
    ASSERT_NE(chicken, nullptr);
    Ref<Creature> held(chicken);
    const float b = static_cast<float>(w.blockSize);
    w.CenterViewOn(chicken->position);
    // Standing: the first frames place it on its floor and pose it.
    ASSERT_TRUE(StepUntil(60 * 5, [&] { return chicken->landed != 0; }));
    chicken->SetJob(AIAction::TimedAction);
    chicken->StartTimedAction(100.0f, AIAction::None, AIAction::None, false);
    Step(10);
    w.CenterViewOn(chicken->position);
    Step(1);

    const auto [with, without] = CreatureFrames(*chicken);

    const vec2<float> p = chicken->position;
    const float half = static_cast<float>(chicken->width) / 2.0f;
    const float body = ChangedShare(with, without, vec2<float>(p.x - half, p.y - half), vec2<float>(p.x + half, p.y + half));
    ASSERT_GE(body, 0.0f) << "the chicken is not in the window";
    EXPECT_GT(body, 0.2f) << "its skeleton draws over its cell";
    EXPECT_LT(ChangedShare(with, without, vec2<float>(p.x + 2.0f * b, p.y - half),
                           vec2<float>(p.x + 3.0f * b, p.y + half)),
              0.02f)
        << "nothing of it two cells away";
    // Its body is the white of its feathers.
    const vec2<float> centre = InWindow(p);
    int white = 0;
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx) {
            const int x = static_cast<int>(centre.x) + dx;
            const int y = static_cast<int>(centre.y) + dy;
            const size_t i = (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
            white += with[i] > 180 && with[i + 1] > 180 && with[i + 2] > 160;
        }
    EXPECT_GT(white, 0) << "no white feathers at its centre";
}

}  // namespace
