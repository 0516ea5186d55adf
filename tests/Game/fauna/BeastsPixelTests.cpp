// The larva and the gargoyle as the player sees them: the real game over
// the shipped archives on a real OpenGL device. A larva crawling on a
// cave's ceiling is drawn upside down just below the rock, where one on the
// floor lies on it; a gargoyle caught in the sky at dawn is drawn while it
// turns, then is gone, and the stone it leaves is drawn where it was. Each
// is compared with the same frame without it. Needs a display; skipped
// without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "dwarves/Worker.h"
#include "fauna/Gargoyley.h"
#include "fauna/Larva.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "objects/DynamicEntity.h"
#include "world/World.h"

namespace {

class BeastsPixel : public gametest::PlayingGamePixelTest {
protected:
    ~BeastsPixel() override { CreatureSpawners::ResetAll(); }

    // Into play with the first dwarf down, no waves and no other monsters.
    Worker* StartQuiet() {
        Load();
        Play();
        NoLightingSwitch = true;  // the pictures are compared, not the light
        Worker* dwarf = WaitForFirstDwarf(900);
        MonstersManager* monsters = MonstersManager::PeekInstance();
        if (!dwarf || !monsters) return nullptr;
        monsters->waveSwitch = false;
        monsters->RemoveAllMonsters();
        monsters->creatures.clear();
        return dwarf;
    }
    bool Listed(const Creature* creature) const {
        for (const Ref<Creature>& c : MonstersManager::Instance()->creatures)
            if (c.Get() == creature) return true;
        return false;
    }
    // The frame with the object and the frame with it out of the world's
    // list, which then holds it again.
    std::pair<std::vector<uint8_t>, std::vector<uint8_t>> ObjectFrames(DynamicEntity& object) {
        std::vector<uint8_t> with = Frame();
        std::vector<Ref<DynamicEntity>>& list = game->world->dynamicObjects;
        Ref<DynamicEntity> held(&object);
        const auto it = std::find_if(list.begin(), list.end(), [&](const Ref<DynamicEntity>& o) { return o.Get() == &object; });
        EXPECT_NE(it, list.end());
        if (it == list.end()) return {with, with};
        const size_t index = static_cast<size_t>(it - list.begin());
        list.erase(it);
        std::vector<uint8_t> without = Frame();
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), held);
        return {with, without};
    }
};

TEST_F(BeastsPixel, ALarvaOnTheCeilingIsDrawnUpsideDownJustBelowTheRock) {
    ASSERT_NE(StartQuiet(), nullptr) << "the portal delivered no first dwarf";
    World& w = *game->world;
    const vec2<int> floor = HollowRoom(16, 4);
    ASSERT_GE(floor.x, 0) << "no rock for the cave";
    const int top = floor.y - 1;  // the room's highest row of air
    for (int y = top - 3; y <= floor.y + 3; ++y)
        for (int x = floor.x - 5; x <= floor.x + 14; ++x) w.ClearCellFlags(x, y, CELL_UNREVEALED);
    const float b = static_cast<float>(w.blockSize);

    // Both awake and crawling right, one under the ceiling, one on the floor
    // of the row below.
    auto make = [&](const vec2<int>& at, int32_t side) {
        auto* larva =
            dynamic_cast<Larva*>(MonstersManager::Instance()->CreateCreature(HashStringBase<32>("larva"), &at, 1));
        if (!larva) return larva;
        larva->asleep = 0;
        larva->collides = 1;
        larva->mayBeCrushed = 1;
        larva->direction = 1;
        larva->tourTimer = 1000.0f;
        larva->pauseTimer = 1000.0f;
        larva->digTimer = 1000.0f;
        larva->SetSide(side);
        larva->falls = 0;
        larva->SetState(AIAction::Walk);
        const float half = static_cast<float>(larva->baseHeight) / 2.0f;
        larva->position = vec2<float>((static_cast<float>(at.x) + 0.3f) * b,
                                      side == Larva::CEILING ? static_cast<float>(at.y) * b + half
                                                             : static_cast<float>(at.y + 1) * b - half);
        return larva;
    };
    Larva* above = make(vec2<int>(floor.x + 3, top), Larva::CEILING);
    Larva* below = make(vec2<int>(floor.x + 5, floor.y), Larva::FLOOR);
    ASSERT_TRUE(above && below) << "the shipped description makes larvae";
    const vec2<float> view = ViewShowing(vec2<float>((above->position.x + below->position.x) / 2.0f,
                                                     (above->position.y + below->position.y) / 2.0f));
    for (int i = 0; i < 20; ++i) {
        w.CenterViewOn(view);
        Step(1);
    }
    w.CenterViewOn(view);
    ASSERT_EQ(above->side, Larva::CEILING) << "it let go of the ceiling";
    ASSERT_EQ(above->cell.y, top);
    ASSERT_EQ(above->state, AIAction::Walk);
    ASSERT_EQ(below->side, Larva::FLOOR);
    ASSERT_EQ(below->cell.y, floor.y);

    // The upper and lower halves of each one's row around it: what its
    // drawing changes there.
    struct Halves {
        float upper, lower, rock;
    };
    auto halves = [&](Larva& larva, int row) {
        const auto frames = CreatureFrames(larva);
        const float x = larva.position.x;
        const float y = static_cast<float>(row) * b;
        return Halves{ChangedShare(frames.first, frames.second, vec2<float>(x - 0.35f * b, y),
                                   vec2<float>(x + 0.35f * b, y + 0.5f * b)),
                      ChangedShare(frames.first, frames.second, vec2<float>(x - 0.35f * b, y + 0.5f * b),
                                   vec2<float>(x + 0.35f * b, y + b)),
                      // The rock above the row, clear of the edge.
                      ChangedShare(frames.first, frames.second, vec2<float>(x - 0.35f * b, y - 0.9f * b),
                                   vec2<float>(x + 0.35f * b, y - 0.15f * b))};
    };
    const Halves up = halves(*above, top);
    const Halves down = halves(*below, floor.y);
    ASSERT_GE(std::min({up.upper, up.lower, down.upper, down.lower}), 0.0f) << "a larva is not in the window";
    EXPECT_GT(up.upper, 0.08f) << "the ceiling's larva barely shows";
    EXPECT_GT(down.lower, 0.08f) << "the floor's larva barely shows";
    EXPECT_GT(up.upper, 3.0f * up.lower) << "hanging, its body is at the top of its row";
    EXPECT_GT(down.lower, 3.0f * down.upper) << "lying, its body is at the bottom of its row";
    EXPECT_LT(up.rock, 0.05f) << "it is drawn into the rock above";

    // Upside down its belly runs along the rock and its raised head hangs
    // below the body, as the floor's larva lies with its belly along the
    // floor and its head raised above: both face right, the head ahead of
    // the middle, the tail behind it.
    const auto upFrames = CreatureFrames(*above);
    const auto downFrames = CreatureFrames(*below);
    const float ceiling = static_cast<float>(top) * b;
    const float ground = static_cast<float>(floor.y + 1) * b;
    auto band = [&](const std::pair<std::vector<uint8_t>, std::vector<uint8_t>>& frames, const Larva& larva,
                    float left, float right, float from, float to) {
        return ChangedShare(frames.first, frames.second, vec2<float>(larva.position.x + left, from),
                            vec2<float>(larva.position.x + right, to));
    };
    struct Reading {
        const char* what;
        float share;
        bool drawn;
    } readings[] = {
        {"belly along the ceiling", band(upFrames, *above, -8.0f, 8.0f, ceiling + 1.0f, ceiling + 4.0f), true},
        {"belly along the floor", band(downFrames, *below, -8.0f, 8.0f, ground - 4.0f, ground - 1.0f), true},
        {"head hanging below", band(upFrames, *above, 2.0f, 12.0f, ceiling + 10.0f, ceiling + 13.0f), true},
        {"head raised above", band(downFrames, *below, 2.0f, 12.0f, ground - 13.0f, ground - 10.0f), true},
        {"tail as deep as the head", band(upFrames, *above, -12.0f, -4.0f, ceiling + 10.0f, ceiling + 13.0f), false},
        {"tail as high as the head", band(downFrames, *below, -12.0f, -4.0f, ground - 13.0f, ground - 10.0f), false},
    };
    for (const Reading& r : readings) {
        if (r.drawn) {
            EXPECT_GT(r.share, 0.2f) << "no " << r.what;
        } else {
            EXPECT_LT(r.share, 0.05f) << r.what;
        }
    }
}

TEST_F(BeastsPixel, AGargoyleCaughtInTheSkyAtDawnIsGoneAndItsStoneIsDrawnWhereItWas) {
    Worker* dwarf = StartQuiet();
    ASSERT_NE(dwarf, nullptr) << "the portal delivered no first dwarf";
    World& w = *game->world;
    const float b = static_cast<float>(w.blockSize);
    // Open sky a few cells over the ground beside the colony, above the
    // horizon.
    vec2<int> sky(-1, -1);
    for (int dx : {7, -7, 9, -9}) {
        const int x = dwarf->GetCell().x + dx;
        int ground = 1;
        while (ground < w.height && !w.IsBlocked(x, ground, false, false, vec2<int>())) ++ground;
        const int y = ground - 4;
        if (y > 2 && y < w.horizonRow && !w.IsBlocked(x, y - 1, false, false, vec2<int>())) {
            sky = vec2<int>(x, y);
            break;
        }
    }
    ASSERT_GE(sky.x, 0) << "no open sky beside the colony";
    auto* g =
        dynamic_cast<Gargoyley*>(MonstersManager::Instance()->CreateCreature(HashStringBase<32>("gargoyley"), &sky, 1));
    ASSERT_NE(g, nullptr);
    Ref<Creature> held(g);
    const int stone = w.FindResourceIndex(HashStringBase<32>("gargoyley_spawner"));
    ASSERT_GE(stone, 0);
    const size_t objects = w.dynamicObjects.size();

    // Dawn, past its own delay: it folds up and greys until its stone drops.
    auto dawn = [&] {
        w.dayPhase = 0;
        if (w.phaseTimer < 3.5f) w.phaseTimer = 3.5f;
    };
    vec2<float> view = ViewShowing(g->position);
    ASSERT_TRUE(StepUntil(60 * 6, [&] {
        dawn();
        w.CenterViewOn(view);
        return g->petrified == 1;
    })) << "it never turned at dawn";
    view = ViewShowing(g->position);
    for (int i = 0; i < 20; ++i) {  // well into the turn, still drawn
        dawn();
        w.CenterViewOn(view);
        Step(1);
    }
    w.CenterViewOn(view);
    ASSERT_FALSE(g->IsInactive()) << "gone before it could be seen turning";
    const vec2<float> last = g->position;
    const vec2<float> half(static_cast<float>(g->width) / 2.0f, static_cast<float>(g->height) / 2.0f);
    const auto turning = CreatureFrames(*g);
    const float statue = ChangedShare(turning.first, turning.second, last - half, last + half);
    ASSERT_GE(statue, 0.0f) << "the gargoyle is not in the window";
    EXPECT_GT(statue, 0.15f) << "the turning gargoyle barely shows";

    // Turned: it leaves the registry, and its stone is dropped where it
    // was: without the stone the place shows the sky as it was without the
    // gargoyle.
    ASSERT_TRUE(StepUntil(60 * 4, [&] {
        dawn();
        w.CenterViewOn(view);
        return !Listed(g);
    })) << "it was never removed";
    EXPECT_TRUE(g->IsInactive());
    Ref<DynamicEntity> left;
    for (size_t i = objects; i < w.dynamicObjects.size(); ++i)
        if (w.dynamicObjects[i] && w.dynamicObjects[i]->resourceIndex == stone) left = w.dynamicObjects[i];
    ASSERT_TRUE(left) << "no stone was left";
    EXPECT_TRUE(left->hatchable);
    const auto dropped = ObjectFrames(*left);
    EXPECT_LT(ChangedShare(dropped.second, turning.second, last - half, last + half), 0.05f)
        << "something is still drawn there";
    const float r = 0.25f * b;
    const float share = ChangedShare(dropped.first, dropped.second, left->position - vec2<float>(r, r),
                                     left->position + vec2<float>(r, r));
    ASSERT_GE(share, 0.0f) << "the stone is not in the window";
    EXPECT_GT(share, 0.2f) << "the stone barely shows";
}

}  // namespace
