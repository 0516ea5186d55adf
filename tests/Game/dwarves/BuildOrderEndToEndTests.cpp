// A wall ordered in the running game: the Game loaded by its own steps onto
// the level they generate, in play; the order joins the board, claims its
// material and the HUD is told the stock changed.
#include <gtest/gtest.h>

#include "PlayingGameFixture.h"
#include "dwarves/AIManager.h"
#include "session/NotifyManager.h"
#include "ui/FastPanelDialog.h"

namespace {

class BuildOrderInPlayTest : public gametest::PlayingGameTest {};

TEST_F(BuildOrderInPlayTest, AWallPlacedInPlayIsOrderedAndTheStockIsAnnounced) {
    Load();
    Play();
    Step(3);
    World* world = game->world.Get();
    AIManager* board = game->aiManager;
    ASSERT_NE(board, nullptr);
    const int wall = world->FindResourceIndex(HashStringBase<32>("plank_wall"));
    ASSERT_GE(wall, 0);
    const int block = world->resources[static_cast<size_t>(wall)].buildBlockIndex;
    ASSERT_EQ(block, world->FindBlockTypeIndex(HashStringBase<32>("plank_wall"))) << "the wall builds its own block";
    world->resources[static_cast<size_t>(wall)].stock = 4;

    // An open, revealed cell near home where the wall may stand.
    vec2<int> at(-1, -1);
    for (int r = 1; r < 12 && at.x < 0; ++r)
        for (int dx = -r; dx <= r && at.x < 0; ++dx) {
            const vec2<int> c(world->trackedCell.x + dx, world->trackedCell.y - r);
            if (!world->IsInGrid(c.x, c.y) || world->TestCellFlag(c.x, c.y, CELL_UNREVEALED)) continue;
            if (board->FindTaskAt(c, 0xfff) || !world->CanPlaceBlockAt(c.x, c.y, block, -1)) continue;
            at = c;
        }
    ASSERT_GE(at.x, 0) << "no cell near home takes a wall";
    const int before = board->GetFreeResourceCount(wall);
    NotifyManager::Instance()->pending.clear();

    board->PlaceBuildOrder(wall, at);
    const CharTask* order = board->FindTaskAt(at, CharTaskKind::Build);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->param1, wall);
    EXPECT_EQ(order->active, 1);
    EXPECT_EQ(board->GetFreeResourceCount(wall), before - 1);
    bool announced = false;
    for (const Ref<INotify>& notice : NotifyManager::Instance()->pending)
        if (auto* stock = dynamic_cast<NotifyData<FastPanelDialog, int>*>(notice.Get()))
            for (int r : stock->data) announced = announced || r == wall;
    EXPECT_TRUE(announced) << "the HUD hears of the stock";

    // The running game keeps it: a second of play runs the check pass over it.
    Step(70);
    EXPECT_NE(board->FindTaskAt(at, CharTaskKind::Build), nullptr);
}

}  // namespace
