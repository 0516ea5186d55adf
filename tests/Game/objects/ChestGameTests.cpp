// The shipped boost chest in the real Game (1/60 s frames of Game::Update on
// the generated level): the world's factory makes it a chest with its golden
// skeleton; the first dwarf digs it on the player's order, it shakes at the
// blows, opens when the dig ends instead of going away, and gives its
// contents once. On a real OpenGL device (skipped without a display) the
// game's own frame shows the chest where it stands and its lid raised once
// it opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PlayingGameFixture.h"
#include "PlayingGamePixelFixture.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/media/SpineAnimationEntity.h"
#include "objects/ChestEntity.h"

namespace {

using ChestGameTest = gametest::PlayingGameTest;

bool ChestGameHas(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST_F(ChestGameTest, ADugBoostChestShakesOpensAndGivesItsContentsOnce) {
    Load();
    Play();
    AIManager* board = AIManager::Instance();
    for (int frames = 0; frames < 400 && board->workers.Size() == 0; ++frames) Step(1);
    ASSERT_EQ(board->workers.Size(), 1) << "the portal delivered no dwarf";
    Worker* dwarf = board->workers[0].Get();
    Step(60);
    World& world = *game->world;

    // A floored stretch of the dwarf's row, the chest three cells to its right.
    const vec2<int> at = dwarf->GetCell();
    const int floor = world.GetBlockIndexAt(at.x, at.y + 1);
    ASSERT_GE(floor, 0) << "the dwarf stands on the ground";
    for (int x = at.x + 1; x <= at.x + 4; ++x) {
        for (int y = at.y - 2; y <= at.y; ++y) world.SetBlock(x, y, -1, false);
        world.SetBlock(x, at.y + 1, floor, false);
    }
    const vec2<int> cell(at.x + 3, at.y);
    Item* type = world.FindItem(HashStringBase<32>("boost_chest"));
    ASSERT_NE(type, nullptr) << "the boost chest is shipped";
    Ref<ChestEntity> chest(dynamic_cast<ChestEntity*>(world.CreateEntity(type, cell)));
    ASSERT_NE(chest.Get(), nullptr) << "the factory makes it a chest";
    Step(1);
    EXPECT_TRUE(chest->IsInState(ChestEntity::STATE_CLOSED));
    ASSERT_NE(chest->Spine(), nullptr) << "its skeleton is shipped";
    const std::vector<std::string> animations = chest->Spine()->GetAnimationNames();
    for (const char* name : {"closed", "opening", "open", "on_attack"})
        EXPECT_TRUE(ChestGameHas(animations, name)) << name;
    EXPECT_TRUE(ChestGameHas(chest->Spine()->GetEventNames(), "prize"));
    EXPECT_TRUE(ChestGameHas(chest->Spine()->GetSkinNames(), "gold"));
    EXPECT_TRUE(chest->IsUnopened());

    board->AddRemoveObjectOrder(cell, chest.Get());
    bool shook = false;
    int frames = 0;
    for (; frames < 60 * 60 && chest->IsUnopened(); ++frames) {
        Step(1);
        shook = shook || chest->IsInState(ChestEntity::STATE_ON_ATTACK);
    }
    EXPECT_TRUE(shook) << "the dwarf's blows shake it";
    ASSERT_FALSE(chest->IsUnopened()) << "not opened within " << frames << " frames";
    EXPECT_TRUE(chest->IsInState(ChestEntity::STATE_OPENING));
    EXPECT_TRUE(chest->openedHere);
    EXPECT_FALSE(chest->removed) << "a dug chest stays where it stood";
    EXPECT_EQ(board->FindTaskOfObject(chest.Get()), nullptr) << "the order is done";
    EXPECT_EQ(world.FindEntityAtCell(cell), chest.Get());

    Step(60);
    EXPECT_TRUE(chest->IsInState(ChestEntity::STATE_OPEN));
    // Dug again it shakes and closes, but gives nothing more.
    board->AddRemoveObjectOrder(cell, chest.Get());
    for (frames = 0; frames < 60 * 60 && board->FindTaskOfObject(chest.Get()); ++frames) Step(1);
    EXPECT_EQ(board->FindTaskOfObject(chest.Get()), nullptr);
    Step(60);
    EXPECT_FALSE(chest->IsUnopened());
    EXPECT_FALSE(chest->removed);
}

using ChestPixels = gametest::PlayingGamePixelTest;

TEST_F(ChestPixels, TheChestIsDrawnOnItsFloorAndRaisesItsLidWhenItOpens) {
    Load();
    Play();
    World& world = *game->world;
    // Open ground left of the home, floored.
    const vec2<int> home = world.trackedCell;
    const vec2<int> cell(home.x - 6, home.y);
    const int floor = world.GetBlockIndexAt(home.x, home.y + 1);
    for (int x = cell.x - 2; x <= cell.x + 2; ++x) {
        for (int y = cell.y - 3; y <= cell.y; ++y) world.SetBlock(x, y, -1, false);
        if (floor >= 0) world.SetBlock(x, cell.y + 1, floor, false);
    }
    Step(30);
    NoLightingSwitch = true;
    const vec2<float> centre = world.CellCenter(cell);
    world.CenterViewOn(centre);
    const std::vector<uint8_t> empty = Frame();

    Ref<ChestEntity> chest(
        dynamic_cast<ChestEntity*>(world.CreateEntity(world.FindItem(HashStringBase<32>("boost_chest")), cell)));
    ASSERT_NE(chest.Get(), nullptr);
    Step(2);
    const std::vector<uint8_t> closed = Frame();
    // The box: 36 pixels wide, 20 high, standing on the cell's floor.
    const float boxDrawn = ChangedShare(empty, closed, vec2<float>(centre.x - 14.0f, centre.y + 3.0f),
                                        vec2<float>(centre.x + 14.0f, centre.y + 17.0f));
    ASSERT_GE(boxDrawn, 0.0f) << "the chest is not in the window";
    EXPECT_GT(boxDrawn, 0.5f) << "the box covers its place";
    // Above the hinge at the box's back nothing is drawn while it is closed.
    const vec2<float> raisedFrom(centre.x - 19.0f, centre.y - 34.0f);
    const vec2<float> raisedTo(centre.x - 12.0f, centre.y - 16.0f);
    EXPECT_LT(ChangedShare(empty, closed, raisedFrom, raisedTo), 0.1f);
    EXPECT_EQ(chest->skeletalAnimation.Get(), nullptr) << "its own skeleton is the only one drawn";

    chest->OnBreak();
    Step(60);
    ASSERT_TRUE(chest->IsInState(ChestEntity::STATE_OPEN));
    const std::vector<uint8_t> open = Frame();
    EXPECT_GT(ChangedShare(closed, open, raisedFrom, raisedTo), 0.3f) << "the lid stands up from its hinge";
    EXPECT_LT(ChangedShare(closed, open, vec2<float>(centre.x - 14.0f, centre.y + 3.0f),
                           vec2<float>(centre.x + 14.0f, centre.y + 17.0f)),
              0.2f)
        << "the box stays";
}

}  // namespace
