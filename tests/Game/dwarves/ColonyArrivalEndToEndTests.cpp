// The colony from the start of a new level, through the real game frame
// (1/60 s) on the generated level: the home portal fades in at 0.2 s, its
// "p" delivers the first dwarf, and that dwarf, with no test-made body,
// walks to and digs the dirt the player clicks two cells away, choosing its
// own animations on the shipped dwarf skeleton. On the same level the
// delivered dwarf climbs a three-cell wall (made beside home by the test)
// and pulls itself over its ledge on the path its own search found.
#include <gtest/gtest.h>

#include <set>

#include "AgentFixtures.h"
#include "PlayingGameFixture.h"
#include "creatures/PathContainer.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "objects/MainWarehouseEntity.h"

namespace {

// Slots of the shipped dwarf skeleton: the walk, and the dwarf-only dig
// swing and wall climb.
constexpr int kMoveSlot = 1;
constexpr int kDigSlot = 91;
constexpr int kRockClimbSlot = 53;

class ColonyArrivalTest : public gametest::PlayingGameTest {
protected:
    static MainWarehouseEntity* FindPortal(World& world) {
        for (const Ref<ItemEntity>& object : world.objects)
            if (auto* portal = dynamic_cast<MainWarehouseEntity*>(object.Get())) return portal;
        return nullptr;
    }
    // Plays the level from its start until the portal has delivered its
    // dwarf and the arrival is over; the dwarf, or null.
    Worker* FirstDwarf() {
        Load();
        Play();
        World& w = *game->world;
        MainWarehouseEntity* portal = FindPortal(w);
        EXPECT_NE(portal, nullptr);
        if (!portal) return nullptr;
        AIManager* board = AIManager::Instance();
        const int before = board->workers.Size();
        Step(13);  // 0.2 s and the frame its timer ends in
        EXPECT_EQ(portal->state, 1) << "the portal fades in";
        EXPECT_LT(portal->AnimationContainer::color.a, 255);
        for (int frames = 0; frames < 180 && board->workers.Size() == before; ++frames) Step(1);
        EXPECT_EQ(board->workers.Size(), before + 1) << "\"p\" delivered no dwarf";
        if (board->workers.Size() != before + 1) return nullptr;
        Worker* dwarf = board->workers[board->workers.Size() - 1].Get();
        EXPECT_EQ(dwarf->GetCell(), portal->GetCell());
        // The dwarf comes out of the portal, then stands idle on the ground.
        for (int frames = 0; frames < 300 && (dwarf->job == AIAction::TimedAction || !dwarf->landed); ++frames) Step(1);
        EXPECT_NE(dwarf->job, AIAction::TimedAction);
        return dwarf;
    }
    bool Click(const vec2<int>& cell) {
        const World& w = *game->world;
        const float b = static_cast<float>(w.blockSize);
        const vec2<float> screen = w.WorldToScreen(
            vec2<float>((static_cast<float>(cell.x) + 0.5f) * b, (static_cast<float>(cell.y) + 0.5f) * b));
        return game->OnWorldClick(static_cast<int>(screen.x), static_cast<int>(screen.y));
    }
};

TEST_F(ColonyArrivalTest, TheFirstDwarfWalksToTheClickedDirtAndDigsIt) {
    Worker* dwarf = FirstDwarf();
    ASSERT_NE(dwarf, nullptr);
    World& w = *game->world;
    AIManager* board = AIManager::Instance();
    ASSERT_TRUE(dwarf->HasAnimation(kDigSlot)) << "the shipped skeleton fills the dwarf's own slots";

    const vec2<int> at = dwarf->GetCell();
    const vec2<int> target(at.x + 2, at.y + 1);
    const int block = w.GetBlockIndexAt(target.x, target.y);
    const BlockType* dirt = w.GetBlockType(block);
    ASSERT_TRUE(dirt && dirt->HasPropertyOrParent(PROPERTY_DIRT)) << "the generated level changed around home";
    ASSERT_LT(w.GetBlockIndexAt(target.x, target.y - 1), 0);
    ASSERT_TRUE(Click(target));
    ASSERT_EQ(board->orders.Size(), 1);
    Ref<CharTask> order = board->orders[0];

    std::set<int> walkSlots;
    std::set<int> digSlots;
    int walkFrames = 0;
    // The animation is chosen at the start of a frame, so the frame a state
    // begins in still shows the one before: only its later frames count.
    int was = dwarf->state;
    bool wasMoving = false;
    for (int frames = 0; frames < 900 && w.GetBlockIndexAt(target.x, target.y) == block; ++frames) {
        Step(1);
        const bool moving = dwarf->velocity.x != 0.0f;
        if (dwarf->state == AIAction::Walk && was == AIAction::Walk && moving && wasMoving) {
            ++walkFrames;
            walkSlots.insert(dwarf->animationIndex);
        }
        if (dwarf->state == AIAction::Dig && was == AIAction::Dig) digSlots.insert(dwarf->animationIndex);
        if (order->worker) {
            EXPECT_EQ(order->worker, dwarf);
        }
        was = dwarf->state;
        wasMoving = moving;
    }
    EXPECT_LT(w.GetBlockIndexAt(target.x, target.y), 0) << "the dwarf did not dig the marked dirt";
    EXPECT_GT(walkFrames, 0) << "it reached the dirt without walking";
    EXPECT_EQ(walkSlots, (std::set<int>{kMoveSlot})) << "an unladen, healthy dwarf walks \"move\"";
    EXPECT_EQ(digSlots, (std::set<int>{kDigSlot})) << "the swing is the dwarf's own dig, not a generic action";
    EXPECT_EQ(board->orders.Size(), 0);
}

TEST_F(ColonyArrivalTest, TheFirstDwarfClimbsAThreeCellWallAndPullsOverItsLedge) {
    Worker* dwarf = FirstDwarf();
    ASSERT_NE(dwarf, nullptr);
    World& w = *game->world;
    AIManager* board = AIManager::Instance();
    const vec2<int> at = dwarf->GetCell();
    const int dirt = w.GetBlockIndexAt(at.x + 2, at.y + 1);
    const BlockType* type = w.GetBlockType(dirt);
    ASSERT_TRUE(type && type->HasPropertyOrParent(PROPERTY_DIRT)) << "the generated level changed around home";

    // Two columns right of the dwarf a wall three cells high; right of it a
    // column one higher whose top is the dirt the player marks. The only
    // place to dig it from is the top of the wall.
    const int wallX = at.x + 2;
    for (int y = at.y; y > at.y - 3; --y) {
        ASSERT_LT(w.GetBlockIndexAt(wallX, y), 0) << "no room for the wall";
        w.SetBlock(wallX, y, dirt, false);
    }
    for (int y = at.y; y > at.y - 4; --y) {
        ASSERT_LT(w.GetBlockIndexAt(wallX + 1, y), 0) << "no room for the column";
        w.SetBlock(wallX + 1, y, dirt, false);
    }
    for (int y = at.y; y > at.y - 6; --y) ASSERT_LT(w.GetBlockIndexAt(at.x + 1, y), 0);
    ASSERT_LT(w.GetBlockIndexAt(wallX, at.y - 3), 0);
    const vec2<int> target(wallX + 1, at.y - 3);
    const vec2<int> top(wallX, at.y - 3);
    Step(2);
    ASSERT_TRUE(Click(target));
    ASSERT_EQ(board->orders.Size(), 1);

    std::set<int> phases;
    std::set<int> slots;
    bool onTop = false;
    for (int frames = 0; frames < 1200 && w.GetBlockIndexAt(target.x, target.y) == dirt; ++frames) {
        Step(1);
        if (dwarf->state == AIAction::Climb) {
            phases.insert(dwarf->timedActionKind);
            slots.insert(dwarf->animationIndex);
        }
        onTop = onTop || (dwarf->GetCell() == top && dwarf->landed);
    }
    EXPECT_TRUE(phases.count(13)) << "it never held the wall";
    EXPECT_TRUE(phases.count(14)) << "it never pulled over the ledge";
    EXPECT_TRUE(slots.count(kRockClimbSlot)) << "the wall climb plays the dwarf's own climb";
    EXPECT_TRUE(onTop) << "it never stood on the wall";
    EXPECT_LT(w.GetBlockIndexAt(target.x, target.y), 0) << "the dirt on the column is not dug";
    EXPECT_FALSE(dwarf->IsDead());
}

// A hole dug two cells deep beside the dwarf: climbing up its back wall,
// the dwarf hangs at the edge and its own pull-up (the shipped skeleton's
// "climb_end" moving its "edge" point) ends with it standing on the floor
// above, not hanging inside the hole.
TEST_F(ColonyArrivalTest, TheFirstDwarfPullsUpOutOfAHoleOntoTheFloorAbove) {
    Worker* dwarf = FirstDwarf();
    ASSERT_NE(dwarf, nullptr);
    World& w = *game->world;
    const int cs = w.blockSize;
    const vec2<int> at = dwarf->GetCell();
    const int hx = at.x + 1;
    const vec2<int> top(hx, at.y);       // the floor above the hole
    const vec2<int> upper(hx, at.y + 1);  // the hole, two cells deep
    const vec2<int> lower(hx, at.y + 2);
    const vec2<int> beside(hx + 1, at.y);  // where the path goes on
    ASSERT_LT(w.GetBlockIndexAt(top.x, top.y), 0) << "the generated level changed around home";
    ASSERT_GE(w.GetBlockIndexAt(upper.x, upper.y), 0);
    ASSERT_GE(w.GetBlockIndexAt(lower.x, lower.y), 0);
    ASSERT_TRUE(w.IsBlocked(beside.x, beside.y + 1, false, false, vec2<int>())) << "no floor beside the hole";
    const int back = w.CellAt(upper.x, upper.y)->bg;
    w.SetBlock(upper.x, upper.y, -1, false);
    w.SetBlock(lower.x, lower.y, -1, false);
    w.CellAt(upper.x, upper.y)->bg = static_cast<int16_t>(back);
    w.CellAt(lower.x, lower.y)->bg = static_cast<int16_t>(back);
    ASSERT_TRUE(dwarf->CanHoldAt(upper.x, upper.y, true)) << "the hole gives no hold";
    ASSERT_FALSE(dwarf->CanHoldAt(top.x, top.y, true)) << "the floor above gives a hold: no pull-up there";

    // In the hole, climbing up towards the floor beside it.
    dwarf->cell = dwarf->rawCell = lower;
    dwarf->position = vec2<float>((static_cast<float>(hx) + 0.5f) * static_cast<float>(cs),
                                  (static_cast<float>(lower.y) + 0.5f) * static_cast<float>(cs));
    dwarf->PlaceBox();
    w.CenterViewOn(dwarf->position);  // posed only on screen
    if (!dwarf->path) dwarf->path = new PathContainer;
    agenttest::GivePath(*dwarf, {lower, upper, top, beside});
    dwarf->job = AIAction::Walk;
    dwarf->facing = 1;  // towards the path's end
    dwarf->SetState(AIAction::Climb);
    dwarf->timedActionKind = 0;
    dwarf->path->index = 1;
    dwarf->RefreshWaypoints();

    // The climb draws on the generator, whose state depends on everything
    // the level did before (its wild animals among it): a seed of its own.
    SeedRandom(1);
    Platform::rand_seed(1);
    bool hung = false;
    bool pulledUp = false;
    for (int frames = 0; frames < 600 && !pulledUp; ++frames) {
        Step(1);
        if (dwarf->timedActionKind == 15) hung = true;
        pulledUp = hung && dwarf->timedActionKind != 15;
    }
    ASSERT_TRUE(hung) << "it never hung at the hole's edge";
    ASSERT_TRUE(pulledUp) << "the pull-up never ended";
    const float feet = dwarf->position.y + static_cast<float>(dwarf->height) / 2.0f;
    EXPECT_EQ(dwarf->GetCell(), top);
    EXPECT_NEAR(feet, static_cast<float>(upper.y * cs), 3.0f) << "the feet are not on the floor line";
    // On the floor it walks on to the path's end instead of dropping back
    // into the hole.
    bool fellBack = false;
    for (int frames = 0; frames < 120 && !(dwarf->GetCell() == beside && dwarf->landed); ++frames) {
        Step(1);
        fellBack = fellBack || dwarf->GetCell().y > top.y;
    }
    EXPECT_FALSE(fellBack) << "it dropped back into the hole";
    EXPECT_EQ(dwarf->GetCell(), beside);
    EXPECT_TRUE(dwarf->landed);
    EXPECT_FALSE(dwarf->IsDead());
}

}  // namespace
