// A freed pet yeti climbing a wall with its load, as the player sees it: the
// real game over the shipped archives on a real OpenGL device. A snow wall
// rises beside open ground near the colony; the yeti walks at it, climbs it
// with the cargo versions of its climbing animations, is drawn against the
// wall while it climbs, and stands on the top afterwards. Needs a display;
// skipped without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "creatures/PathContainer.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/TimerManager.h"
#include "monsters/MonstersManager.h"
#include "monsters/YetiNew.h"
#include "world/World.h"

namespace {

// The level's fauna table lets the yeti in, as the snow biome's does.
void EnablePixelYetis() {
    MonstersManager* monsters = MonstersManager::Instance();
    for (FaunaRecord& record : monsters->fauna)
        if (record.name == HashStringBase<32>("yeti_biome")) record.enabled = true;
}

// The path a finished search leaves, through the cells.
void YetiPixelPath(AI& agent, const std::vector<vec2<int>>& cells) {
    agent.path->points.clear();
    for (const vec2<int>& c : cells) agent.path->points.push_back(new PathPoint(c.x, c.y));
    agent.path->goal = cells.back();
    agent.path->flags = 1;
    agent.path->found = 1;
    agent.path->index = 0;
}

class YetiClimbPixel : public gametest::PlayingGamePixelTest {
protected:
    ~YetiClimbPixel() override { TimerManager::ClearInstance(); }
};

TEST_F(YetiClimbPixel, AFreedPetYetiClimbsAWallWithItsCargo) {
    Load();
    Play();
    NoLightingSwitch = true;
    Worker* dwarf = WaitForFirstDwarf();
    ASSERT_NE(dwarf, nullptr) << "the portal delivered no first dwarf";
    World& w = *game->world;
    w.dayPhase = 0;
    w.phaseTimer = 0.0f;

    // Open air above a floor of snow six columns wide, then a snow wall
    // four cells high; the dwarves are kept out of the way.
    const vec2<int> home = dwarf->GetCell();
    const int floor = home.y - 12;
    const int left = home.x - 3;
    ASSERT_GT(floor, 6) << "no room above the colony";
    const int snow = w.FindBlockTypeIndex(HashStringBase<32>("snow"));
    ASSERT_GE(snow, 0);
    for (int x = left - 2; x <= left + 10; ++x)
        for (int y = floor - 8; y <= floor; ++y) w.SetBlock(x, y, y == floor ? snow : -1, false);
    const int wallX = left;
    for (int y = floor - 4; y < floor; ++y) w.SetBlock(wallX, y, snow, false);
    for (const Ref<Worker>& d : AIManager::Instance()->workers) d->SetCell(home.x, home.y);

    const vec2<int> start(wallX + 3, floor - 1);
    EnablePixelYetis();
    Creature* made = MonstersManager::Instance()->CreateCreature(HashStringBase<32>("yeti_biome"), &start, 0);
    Ref<YetiNew> yeti(dynamic_cast<YetiNew*>(made));
    ASSERT_TRUE(yeti);
    ASSERT_NE(yeti->AnimationAt(41), nullptr) << "the shipped yeti has its cargo climb";
    yeti->freed = 1;
    yeti->wild = false;
    yeti->cargo = 0;
    yeti->landed = 1;
    YetiPixelPath(*yeti, {{start.x, start.y},
                          {wallX + 2, start.y},
                          {wallX + 1, start.y},
                          {wallX + 1, start.y - 1},
                          {wallX + 1, start.y - 2},
                          {wallX + 1, start.y - 3},
                          {wallX + 1, start.y - 4},
                          {wallX, start.y - 4},
                          {wallX - 1, start.y - 4}});
    yeti->SetJob(AIAction::Roam);
    // The walk above is the test's: the yeti's own planner (home with its
    // cargo) must not replace it.
    yeti->thinkTimer = 1.0e9f;
    yeti->SetState(AIAction::Walk);

    // It climbs with the cargo version; mid-climb it is drawn against the
    // wall.
    const float b = static_cast<float>(w.blockSize);
    ASSERT_TRUE(StepUntil(60 * 10, [&] { return yeti->animationIndex == 41 && yeti->position.y < (start.y - 1) * b; }))
        << "the climb with cargo never began";
    w.CenterViewOn(yeti->position + vec2<float>(3.0f * b, 0.0f));
    const vec2<float> at = yeti->position;
    const std::vector<uint8_t> climbing = Frame();
    yeti->active = 0;
    const std::vector<uint8_t> hidden = Frame();
    yeti->active = 1;
    const float share =
        ChangedShare(climbing, hidden, at - vec2<float>(0.4f * b, 0.8f * b), at + vec2<float>(0.4f * b, 0.8f * b));
    ASSERT_GE(share, 0.0f) << "the yeti is not in the window";
    EXPECT_GT(share, 0.1f) << "the climbing yeti barely shows";

    // Over the top it stands on the wall, done with climbing.
    EXPECT_TRUE(StepUntil(60 * 15, [&] { return !yeti->climbing && yeti->GetCell().y <= start.y - 4; }))
        << "the yeti never got over the wall";
}

}  // namespace
