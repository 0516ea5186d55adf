// A fish as the player sees it: the real game over the shipped archives on
// a real OpenGL device. In a pond cut into the rock the fish is drawn lying
// along its drift, its skeleton's parts on screen; hooked on a line it is
// drawn hanging, upright. Needs a display; skipped without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "fauna/Fish.h"
#include "framework/core/TimerManager.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "world/World.h"

namespace {

class FishPixel : public gametest::PlayingGamePixelTest {
protected:
    ~FishPixel() override {
        TimerManager::ClearInstance();
        CreatureSpawners::ResetAll();
    }

    // The size in window pixels of what changed between the frames within
    // two cells of the world point; (0, 0) when nothing did.
    vec2<int> ChangedSize(const std::pair<std::vector<uint8_t>, std::vector<uint8_t>>& frames,
                          const vec2<float>& around) {
        const float size = static_cast<float>(game->world->blockSize);
        const vec2<float> from = InWindow(vec2<float>(around.x - 2.0f * size, around.y - 2.0f * size));
        const vec2<float> to = InWindow(vec2<float>(around.x + 2.0f * size, around.y + 2.0f * size));
        EXPECT_TRUE(from.x >= 0.0f && from.y >= 0.0f && to.x <= static_cast<float>(width) &&
                    to.y <= static_cast<float>(height))
            << "not in the window";
        int minX = width, maxX = -1, minY = height, maxY = -1;
        for (int y = std::max(0, static_cast<int>(from.y)); y < std::min(height, static_cast<int>(to.y)); ++y)
            for (int x = std::max(0, static_cast<int>(from.x)); x < std::min(width, static_cast<int>(to.x)); ++x)
                if (ChangedShareInWindow(frames.first, frames.second, x, y, x + 1, y + 1) > 0.5f) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
        return maxX < 0 ? vec2<int>() : vec2<int>(maxX - minX + 1, maxY - minY + 1);
    }
};

TEST_F(FishPixel, AFishIsDrawnAlongItsDriftAndHangingUprightOnTheLine) {
    Load();
    Play();
    NoLightingSwitch = true;  // the pictures are compared, not the light
    World& w = *game->world;
    const vec2<int> floor = HollowRoom(12, 6);
    ASSERT_GE(floor.x, 0);
    for (int y = floor.y - 3; y <= floor.y; ++y)
        for (int x = floor.x - 2; x <= floor.x + 7; ++x) {
            w.CellAt(x, y)->water = 0x1f;
            w.ClearCellFlags(x, y, CELL_UNREVEALED);
        }
    const vec2<int> start(floor.x + 2, floor.y - 1);
    auto* fish = dynamic_cast<Fish*>(MonstersManager::Instance()->CreateCreature(HashStringBase<32>("carp"), &start, 0));
    ASSERT_NE(fish, nullptr);
    Ref<Creature> held(fish);
    w.CenterViewOn(w.CellCenter(start));
    ASSERT_TRUE(StepUntil(60 * 3, [&] { return fish->state == AIAction::Walk && fish->velocity.x != 0.0f; }));
    fish->velocity.y = 0.0f;

    // Drifting: a body lying along its way.
    auto drift = CreatureFrames(*fish);
    const vec2<float> p = fish->position;
    const vec2<int> lying = ChangedSize(drift, p);
    EXPECT_GT(lying.x, 0) << "the fish is drawn where it swims";
    EXPECT_GT(2 * lying.x, 3 * lying.y) << "lying: " << lying.x << " x " << lying.y << " pixels";

    // Hooked: hanging from the line point, upright.
    fish->facing = 1;
    const vec2<float> line(p.x, p.y - static_cast<float>(w.blockSize));
    fish->Hook(line);
    const vec2<int> hanging = ChangedSize(CreatureFrames(*fish), line);
    EXPECT_GT(hanging.y, 0) << "the hooked fish is drawn";
    EXPECT_GT(2 * hanging.y, 3 * hanging.x) << "hanging: " << hanging.x << " x " << hanging.y << " pixels";
}

}  // namespace
