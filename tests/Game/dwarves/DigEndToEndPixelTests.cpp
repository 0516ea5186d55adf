// The dig order as a player sees it: the real game over the shipped archives
// on a real OpenGL device, loaded and entered as the headless run does, draws
// its own frame (Game::Draw) before and after a dwarf from home digs the
// dirt two columns away. The dug cell then shows its background wall at half
// the light, as an open cell does, and the dirt beside it stays as it was.
// Needs a display; skipped without one.
#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

class DigPixels : public gametest::PlayingGamePixelTest {
protected:
    // The mean brightness (sum of the three components) over the inner half
    // of a map cell; -1 when the cell is not wholly in the window.
    int Brightness(const std::vector<uint8_t>& frame, const vec2<int>& cell) const {
        const float b = static_cast<float>(game->world->blockSize);
        const vec2<float> a = InWindow(vec2<float>(static_cast<float>(cell.x) * b, static_cast<float>(cell.y) * b));
        const vec2<float> z = InWindow(vec2<float>(static_cast<float>(cell.x + 1) * b, static_cast<float>(cell.y + 1) * b));
        if (a.x < 0.0f || a.y < 0.0f || z.x > static_cast<float>(width) || z.y > static_cast<float>(height))
            return -1;
        const int x0 = static_cast<int>(a.x + (z.x - a.x) * 0.25f);
        const int x1 = static_cast<int>(a.x + (z.x - a.x) * 0.75f);
        const int y0 = static_cast<int>(a.y + (z.y - a.y) * 0.25f);
        const int y1 = static_cast<int>(a.y + (z.y - a.y) * 0.75f);
        long sum = 0;
        long count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const size_t at = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
                sum += frame[at] + frame[at + 1] + frame[at + 2];
                ++count;
            }
        return count ? static_cast<int>(sum / count) : -1;
    }
};

TEST_F(DigPixels, TheDugCellShowsItsBackgroundWallAndTheDirtBesideItStays) {
    Load();
    Play();
    World& w = *game->world;
    AIManager* board = AIManager::Instance();
    const vec2<int> home = w.trackedCell;
    Ref<Worker> dwarf(board->CreateWorker("worker", home));
    ASSERT_TRUE(dwarf);
    const vec2<int> target(home.x + 2, home.y + 1);
    const vec2<int> beside(target.x + 1, target.y + 1);
    const int block = w.GetBlockIndexAt(target.x, target.y);
    const BlockType* dirt = w.GetBlockType(block);
    ASSERT_TRUE(dirt && dirt->HasPropertyOrParent(PROPERTY_DIRT)) << "the generated level changed around home";
    ASSERT_GE(w.CellAt(target.x, target.y)->bg, 0) << "the dug cell needs a background wall to show";
    Step(30);
    // The pictures themselves are compared, not the time of day; the player
    // looks at the cell.
    NoLightingSwitch = true;
    const float b = static_cast<float>(w.blockSize);
    w.CenterViewOn(vec2<float>((static_cast<float>(target.x) + 0.5f) * b, (static_cast<float>(target.y) + 0.5f) * b));

    const std::vector<uint8_t> before = Frame();
    const int wasTarget = Brightness(before, target);
    const int wasBeside = Brightness(before, beside);
    ASSERT_GT(wasTarget, 0) << "the cell is not in the window";
    ASSERT_GT(wasBeside, 0);

    const vec2<float> screen = w.WorldToScreen(
        vec2<float>((static_cast<float>(target.x) + 0.5f) * b, (static_cast<float>(target.y) + 0.5f) * b));
    ASSERT_TRUE(game->OnWorldClick(static_cast<int>(screen.x), static_cast<int>(screen.y)));
    ASSERT_EQ(board->orders.Size(), 1);
    for (int frames = 0; frames < 900 && w.GetBlockIndexAt(target.x, target.y) == block; ++frames) Step(1);
    ASSERT_LT(w.GetBlockIndexAt(target.x, target.y), 0) << "the dwarf did not dig the cell";
    Step(1);

    const std::vector<uint8_t> after = Frame();
    const int nowTarget = Brightness(after, target);
    const int nowBeside = Brightness(after, beside);
    // The wall behind is drawn at half the light the dirt had.
    EXPECT_LT(nowTarget, wasTarget * 3 / 4) << "dirt " << wasTarget << ", dug " << nowTarget;
    EXPECT_GT(nowTarget, 0);
    EXPECT_NEAR(nowBeside, wasBeside, 6);
}

}  // namespace
