// A lift in the running game carries a dwarf up its shaft: the real game
// over the shipped archives on a real OpenGL device, a shaft carved beside
// home with the shipped lift over it and a dwarf stepping onto its platform
// at the bottom. Frames stepped through the game's own update and drawn by
// it show the dwarf's pixels rows higher once the lift has stopped at the
// top. Needs a display; skipped without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "creatures/PathContainer.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "objects/ElevatorEntity.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

class LiftRidePixels : public gametest::PlayingGamePixelTest {
protected:
    // Where the dwarf is drawn: the mean window row of the pixels that
    // change when it is left out of the frame, and how many there are.
    struct Drawn {
        float row = -1.0f;
        long pixels = 0;
    };
    Drawn DwarfDrawn(Worker& dwarf) {
        const std::vector<uint8_t> with = Frame();
        const int layer = dwarf.drawLayer;
        dwarf.drawLayer = -1;
        const std::vector<uint8_t> without = Frame();
        dwarf.drawLayer = layer;
        Drawn drawn;
        double rows = 0.0;
        for (int y = 0; y < static_cast<int>(height); ++y)
            for (int x = 0; x < static_cast<int>(width); ++x) {
                const size_t at = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
                const int d = std::abs(with[at] - without[at]) + std::abs(with[at + 1] - without[at + 1]) +
                              std::abs(with[at + 2] - without[at + 2]);
                if (d <= 30) continue;
                rows += y;
                ++drawn.pixels;
            }
        if (drawn.pixels > 0) drawn.row = static_cast<float>(rows / static_cast<double>(drawn.pixels));
        return drawn;
    }
};

TEST_F(LiftRidePixels, ALiftCarriesADwarfUpItsShaft) {
    Load();
    Play();
    World& w = *game->world;
    AIManager* board = AIManager::Instance();
    const vec2<int> home = w.trackedCell;
    const Item* type = w.FindItem(HashStringBase<32>("elevator"));
    ASSERT_NE(type, nullptr) << "the shipped lift";
    // A shaft of five cells two columns from home, over solid ground.
    const int x = home.x + 2;
    const int top = home.y - 4;
    const int bottom = home.y;
    for (int r = top - 2; r <= bottom; ++r)
        for (int c = x - 1; c <= x + 1; ++c) w.SetBlock(c, r, -1, false);
    ASSERT_GE(w.GetBlockIndexAt(x, bottom + 1), 0) << "the generated level changed around home";
    auto* lift = dynamic_cast<ElevatorEntity*>(w.CreateEntity(type, {x, top}));
    ASSERT_NE(lift, nullptr);
    Step(2);
    ASSERT_EQ(lift->shaftLength, bottom - top + 1);
    const int size = w.blockSize;
    // The platform waits at the bottom.
    lift->floor = lift->lastFloor = bottom - top;
    lift->offset = static_cast<float>(lift->floor * size);

    Ref<Worker> dwarf(board->CreateWorker("worker", {x, bottom}));
    ASSERT_TRUE(dwarf);
    Step(60);
    ASSERT_EQ(dwarf->cell, vec2<int>(x, bottom));
    // On the platform, its route up the shaft and off to the right.
    std::vector<vec2<int>> cells;
    for (int r = bottom; r >= top; --r) cells.push_back({x, r});
    cells.push_back({x + 1, top});
    dwarf->path->points.clear();
    for (const vec2<int>& c : cells) dwarf->path->points.push_back(new PathPoint(c.x, c.y));
    dwarf->path->goal = cells.back();
    dwarf->path->index = 0;
    dwarf->StartTimedAction(30.0f, AIAction::None, AIAction::None, false);
    dwarf->timedActionKind = 4;
    dwarf->lift = lift;
    dwarf->heldRoute = {{x, bottom}, {x, top}};
    dwarf->obstacleCell = dwarf->cell;

    NoLightingSwitch = true;
    const float b = static_cast<float>(size);
    w.CenterViewOn(
        vec2<float>((static_cast<float>(x) + 0.5f) * b, (static_cast<float>(top + bottom) * 0.5f + 0.5f) * b));
    Step(1);
    ASSERT_EQ(dwarf->timedActionKind, 5) << "the dwarf did not step onto the platform";
    // On board, the rider asks for the top floor.
    ASSERT_TRUE(lift->AddStop({x, top}));
    const Drawn before = DwarfDrawn(*dwarf);
    ASSERT_GT(before.pixels, 50) << "the dwarf is not in the window";

    for (int frames = 0; frames < 60 * 10 && (lift->floor != 0 || lift->motion != 0); ++frames) Step(1);
    ASSERT_EQ(lift->floor, 0) << "the lift did not reach the top";
    Step(2);
    EXPECT_EQ(dwarf->cell, vec2<int>(x, top));
    const Drawn after = DwarfDrawn(*dwarf);
    ASSERT_GT(after.pixels, 50);
    // Four cells up, in window rows.
    const float rise = InWindow(vec2<float>(0.0f, static_cast<float>(bottom * size))).y -
                       InWindow(vec2<float>(0.0f, static_cast<float>(top * size))).y;
    EXPECT_NEAR(before.row - after.row, rise, rise * 0.15f) << "before " << before.row << ", after " << after.row;
}

}  // namespace
