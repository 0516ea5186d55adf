// The clan's second dwarf as the player sees it: the real game over the
// shipped archives on a real OpenGL device. Blocks the colony crashes raise
// the clan to level 2, the portal delivers a second dwarf, and each of the
// two dwarves covers the ground where it stands in the game's own frame,
// compared with the same frame drawn with that dwarf moved away. Needs a
// display; skipped without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "dwarves/Worker.h"
#include "framework/core/TimerManager.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

class ClanPixels : public gametest::PlayingGamePixelTest {
protected:
    // The level-up's dialog timer goes with the game.
    ~ClanPixels() override { TimerManager::ClearInstance(); }
    // Waits for the roster to reach the size and its newest dwarf to stand
    // idle on the ground.
    bool WaitForDwarves(int count) {
        AIManager* board = AIManager::Instance();
        for (int frames = 0; frames < 600 && board->workers.Size() < count; ++frames) Step(1);
        if (board->workers.Size() != count) return false;
        Worker* dwarf = board->workers[count - 1].Get();
        for (int frames = 0; frames < 300 && (dwarf->job == AIAction::TimedAction || !dwarf->landed); ++frames) Step(1);
        return true;
    }
};

TEST_F(ClanPixels, BothDwarvesOfALevelTwoClanAreDrawn) {
    Load();
    Play();
    NoLightingSwitch = true;  // the pictures are compared, not the time of day
    ASSERT_TRUE(WaitForDwarves(1)) << "the portal delivered no first dwarf";
    World& w = *game->world;
    const vec2<int> home = AIManager::Instance()->workers[0]->GetCell();
    CharLevels* clan = CharLevels::Instance();
    for (int x = home.x + 3; x < w.width - 1 && clan->level == 1; ++x)
        for (int y = home.y + 2; y < home.y + 8 && y < w.height && clan->level == 1; ++y) {
            if (w.GetBlockIndexAt(x, y) < 0) continue;
            w.DestroyBlock(x, y, -1, 0, 0, true, false);
            Step(1);
        }
    ASSERT_EQ(clan->level, 2);
    ASSERT_TRUE(WaitForDwarves(2)) << "the portal delivered no second dwarf";

    const float b = static_cast<float>(w.blockSize);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        Worker* dwarf = AIManager::Instance()->workers[i].Get();
        Worker* other = AIManager::Instance()->workers[1 - i].Get();
        const vec2<float> stands = dwarf->position;
        const vec2<float> otherStands = other->position;
        // The other dwarf is out of the picture for both frames.
        other->position = vec2<float>(otherStands.x + 40.0f * b, otherStands.y);
        w.CenterViewOn(stands);
        const std::vector<uint8_t> withDwarf = Frame();
        dwarf->position = vec2<float>(stands.x + 40.0f * b, stands.y);
        const std::vector<uint8_t> withoutDwarf = Frame();
        dwarf->position = stands;
        other->position = otherStands;
        const float half = static_cast<float>(dwarf->width) / 2.0f;
        const float tall = static_cast<float>(dwarf->height) / 2.0f;
        const float share = ChangedShare(withDwarf, withoutDwarf, vec2<float>(stands.x - half, stands.y - tall),
                                           vec2<float>(stands.x + half, stands.y + tall));
        ASSERT_GE(share, 0.0f) << "the dwarf is not in the window";
        EXPECT_GT(share, 0.2f) << "the dwarf's body barely shows";
    }
}

}  // namespace
