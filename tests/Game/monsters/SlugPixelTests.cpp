// A slug crawling round a corner as the player sees it: the real game over
// the shipped archives on a real OpenGL device. On a stone ledge in the sky
// the slug crawls right along the top, goes over the edge and down the face
// below; its body is drawn lying along the floor first and upright along
// the wall after. Needs a display; skipped without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "dwarves/Worker.h"
#include "framework/core/TimerManager.h"
#include "monsters/MonstersManager.h"
#include "monsters/Slug.h"
#include "world/World.h"

namespace {

class SlugPixel : public gametest::PlayingGamePixelTest {
protected:
    ~SlugPixel() override { TimerManager::ClearInstance(); }
};

TEST_F(SlugPixel, ASlugCrawlsOverTheEdgeAndDownTheFaceBelow) {
    Load();
    Play();
    NoLightingSwitch = true;  // the pictures are compared, not the light
    Worker* dwarf = WaitForFirstDwarf();
    ASSERT_NE(dwarf, nullptr) << "the portal delivered no first dwarf";
    World& w = *game->world;
    const int stone = w.FindBlockTypeIndex(HashStringBase<32>("stone"));
    ASSERT_GE(stone, 0);
    // A ledge three cells long at row r, its right end standing on a
    // column four cells high; open sky around.
    const int x = dwarf->GetCell().x + 4;
    const int r = std::max(6, w.horizonRow - 12);
    for (int cy = r - 3; cy <= r + 5; ++cy)
        for (int cx = x - 2; cx <= x + 6; ++cx) w.CellAt(cx, cy)->fg = -1;
    for (int cx = x; cx <= x + 2; ++cx) w.CellAt(cx, r)->fg = static_cast<int16_t>(stone);
    for (int cy = r + 1; cy <= r + 4; ++cy) w.CellAt(x + 2, cy)->fg = static_cast<int16_t>(stone);
    for (int cy = r - 3; cy <= r + 6; ++cy)
        for (int cx = x - 3; cx <= x + 7; ++cx) w.CellAt(cx, cy)->shape = w.ComputeShapeAt(cx, cy);

    const vec2<int> start(x, r - 1);
    auto* slug =
        dynamic_cast<Slug*>(MonstersManager::Instance()->CreateCreature(HashStringBase<32>("slug"), &start, 0));
    ASSERT_NE(slug, nullptr);
    Ref<Creature> held(slug);
    slug->direction = 1;
    slug->AttachToSurface(Slug::FLOOR);
    slug->tourMin = slug->tourMax = 1000;
    slug->tourClock = 1000.0f;
    const float b = static_cast<float>(w.blockSize);
    w.CenterViewOn(vec2<float>((static_cast<float>(x) + 1.5f) * b - 3.0f * b, (static_cast<float>(r) + 1.0f) * b));

    // On the floor: a body lying flat on the ledge.
    ASSERT_TRUE(StepUntil(60 * 10, [&] { return slug->state == AIAction::Walk && slug->side == Slug::FLOOR; }));
    // A fresh slug draws its own way on its first frame: turn it towards the
    // column's end of the ledge once it crawls.
    slug->direction = 1;
    slug->AttachToSurface(Slug::FLOOR);
    Step(30);
    ASSERT_EQ(slug->side, Slug::FLOOR);
    auto floor = CreatureFrames(*slug);
    const vec2<float> p = slug->position;
    const float wide = static_cast<float>(slug->baseWidth) / 2.0f;
    const float thin = static_cast<float>(slug->baseHeight) / 2.0f;
    const float flat = ChangedShare(floor.first, floor.second, vec2<float>(p.x - wide, p.y - thin),
                                    vec2<float>(p.x + wide, p.y + thin));
    ASSERT_GE(flat, 0.0f) << "the slug is not in the window";
    EXPECT_GT(flat, 0.15f) << "the slug lies along the floor";

    // Round the corner: down the face of the column, the body upright.
    slug->pauseClock = 1000.0f;
    ASSERT_TRUE(StepUntil(60 * 40,
                          [&] {
                              slug->pauseClock = 1000.0f;
                              return slug->side == Slug::LEFT_WALL &&
                                     slug->position.y > (static_cast<float>(r) + 1.5f) * b;
                          }))
        << "side " << slug->side << " at " << slug->cell.x << "," << slug->cell.y;
    EXPECT_EQ(slug->cell.x, x + 3) << "it holds on to the column's face";
    EXPECT_FLOAT_EQ(slug->rotation, -90.0f);
    auto wall = CreatureFrames(*slug);
    const vec2<float> q = slug->position;
    const float upright =
        ChangedShare(wall.first, wall.second, vec2<float>(q.x - thin, q.y - wide), vec2<float>(q.x + thin, q.y + wide));
    EXPECT_GT(upright, 0.15f) << "the slug lies along the wall";
    // Nothing of it out in the air beside it.
    EXPECT_LT(ChangedShare(wall.first, wall.second, vec2<float>(q.x + 1.0f * b, q.y - wide),
                           vec2<float>(q.x + 2.0f * b, q.y + wide)),
              0.02f);
}

}  // namespace
