// An idle dwarf's thought as the player sees it: the real game over the
// shipped archives on a real OpenGL device draws the thought cloud over the
// dwarf's head with the wish's own icon inside, and another idle wish shows
// another icon. Needs a display; skipped without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "creatures/Wish.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "world/World.h"

namespace {

class IdleThoughtPixels : public gametest::PlayingGamePixelTest {};

TEST_F(IdleThoughtPixels, TheCloudAndItsOwnIconAreDrawnOverTheDwarfsHead) {
    Load();
    Play();
    NoLightingSwitch = true;  // the pictures are compared, not the time of day
    World& w = *game->world;
    Ref<Worker> dwarf(AIManager::Instance()->CreateWorker("worker", w.trackedCell));
    ASSERT_TRUE(dwarf);
    ASSERT_TRUE(StepUntil(300, [&] { return dwarf->landed && dwarf->job == AIAction::None; }));
    ASSERT_FALSE(dwarf->idleWishes[0].empty());
    ASSERT_FALSE(dwarf->idleWishes[1].empty());
    Wish* day = dwarf->idleWishes[0].front().Get();
    Wish* night = dwarf->idleWishes[1].front().Get();
    ASSERT_NE(day->icon->GetImageFile(), night->icon->GetImageFile());

    // Shown as a chat shows it: at once, until the chat ends.
    dwarf->ClearWishes(true);
    dwarf->AddWish(day, true, true, -1);
    ASSERT_TRUE(StepUntil(30, [&] { return !dwarf->wishBubbles.empty() && dwarf->wishBubbles[0]->visible; }));
    WishEntity& bubble = *dwarf->wishBubbles[0];
    // Still: nothing else moves between the frames.
    dwarf->velocity = vec2<float>();
    w.CenterViewOn(dwarf->position);
    const std::vector<uint8_t> thinking = Frame();
    bubble.visible = false;
    const std::vector<uint8_t> quiet = Frame();
    bubble.visible = true;
    bubble.wish = night;
    const std::vector<uint8_t> otherThought = Frame();
    bubble.wish = day;

    // The cloud is drawn 50 pixels wide at zoom 1, over the head; its icon
    // sits in the middle.
    const vec2<float> head(dwarf->position.x, dwarf->position.y - 1.2f * static_cast<float>(dwarf->height));
    const float cloud = ChangedShare(thinking, quiet, head - vec2<float>(18.0f, 18.0f), head + vec2<float>(18.0f, 14.0f));
    ASSERT_GE(cloud, 0.0f) << "the head is not in the window";
    EXPECT_GT(cloud, 0.5f) << "no cloud over the head";
    const float icon = ChangedShare(thinking, otherThought, head - vec2<float>(9.0f, 9.0f), head + vec2<float>(9.0f, 9.0f));
    EXPECT_GT(icon, 0.2f) << "the two idle thoughts look alike";
    const float around = ChangedShare(thinking, otherThought, head + vec2<float>(40.0f, -10.0f),
                                      head + vec2<float>(60.0f, 10.0f));
    EXPECT_LT(around, 0.02f) << "the frames differ beside the cloud";
}

}  // namespace
