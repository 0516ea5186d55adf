// A dwarf fishes at a pond in the running game: the real game over the
// shipped archives on a real OpenGL device, a pond carved beside home with a
// fish in it, a fishing order given through the task board, and the frames
// of the game's own update. Its line, drawn by the dwarf's effect drawing,
// hangs from the pole to the water: the pixels under the pole's end change
// when the line is left out. Needs a display; skipped without one.
#include <gtest/gtest.h>

#include <vector>

#include "PlayingGamePixelFixture.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "fauna/Fish.h"
#include "monsters/MonstersManager.h"
#include "session/Game.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

class FishingPixels : public gametest::PlayingGamePixelTest {};

TEST_F(FishingPixels, ADwarfFishesAtAPond) {
    Load();
    Play();
    World& w = *game->world;
    AIManager* board = AIManager::Instance();
    const vec2<int> home = w.trackedCell;
    // The dwarf stands two columns from home; four cells of water lie at its
    // feet to the right, over solid ground and walled on the right.
    const int x = home.x + 2;
    const int y = home.y;
    const int groundType = w.GetBlockIndexAt(x, y + 1);
    ASSERT_GE(groundType, 0) << "the generated level changed around home";
    for (int c = x; c <= x + 5; ++c)
        for (int r = y - 2; r <= y; ++r) w.SetBlock(c, r, -1, false);
    for (int c = x + 1; c <= x + 5; ++c) {
        w.SetBlock(c, y + 2, groundType, false);
        w.SetBlock(c, y + 1, c == x + 5 ? groundType : -1, false);
    }
    Water* water = Water::Instance();
    for (int c = x + 1; c <= x + 4; ++c) water->SetLevel({c, y + 1}, 5);
    Ref<Fish> fish(new Fish(HashStringBase<32>("trout"), {x + 3, y + 1}));
    fish->health = fish->maxHealth = 5.0f;
    MonstersManager::Instance()->creatures.push_back(Ref<Creature>(fish.Get()));

    Ref<Worker> dwarf(board->CreateWorker("worker", {x, y}));
    ASSERT_TRUE(dwarf);
    // The menu's backdrop left the view over a random column: it goes to the pond.
    w.CenterViewOn(w.CellCenter({x + 2, y}));
    Step(30);
    board->AddFishingOrder({x + 1, y + 1});
    int frames = 0;
    while (frames < 20 * 60 && !(dwarf->state == AIAction::FishingWait && dwarf->lineLength > 12.0f)) {
        Step(1);
        ++frames;
    }
    ASSERT_EQ(dwarf->state, AIAction::FishingWait) << "the dwarf never cast at the pond";
    EXPECT_EQ(dwarf->job, AIAction::Fishing);
    EXPECT_EQ(dwarf->animationIndex, 26);
    ASSERT_GT(dwarf->lineLength, 12.0f);

    const vec2<float> tip = dwarf->lineTip;
    const float length = dwarf->lineLength;
    const std::vector<uint8_t> with = Frame();
    dwarf->lineTip = vec2<float>();
    const std::vector<uint8_t> without = Frame();
    dwarf->lineTip = tip;
    // A thin strip along the line, and one beside it that the line misses.
    const float along =
        ChangedShare(with, without, {tip.x - 3.0f, tip.y + 2.0f}, {tip.x + 3.0f, tip.y + length - 2.0f});
    const float beside =
        ChangedShare(with, without, {tip.x + 8.0f, tip.y + 2.0f}, {tip.x + 14.0f, tip.y + length - 2.0f});
    ASSERT_GE(along, 0.0f) << "the line is out of the window";
    EXPECT_GT(along, 0.1f);
    EXPECT_EQ(beside, 0.0f);
    MonstersManager::Instance()->creatures.clear();
}

}  // namespace
