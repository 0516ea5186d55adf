// The board's pass in the game's frame: it runs in play after the World's
// step, never while paused, and the main menu's backdrop hands out nothing.
#include <gtest/gtest.h>

#include "PlacedWorker.h"
#include "PlayingGameFixture.h"
#include "data/BlockType.h"
#include "dwarves/AIManager.h"

namespace {

class BoardFrameTest : public gametest::PlayingGameTest {
protected:
    ~BoardFrameTest() override {
        if (AIManager* board = AIManager::PeekInstance()) {
            board->candidates.clear();
            board->workers.clear();
            board->orders.clear();
        }
    }
    // A dwarf on the surface above a block with a dig order on that block.
    void PlaceDwarfAndOrder() {
        World& w = *game->world;
        AIManager* board = AIManager::Instance();
        for (int x = 1; x + 1 < w.width && !dwarf; ++x)
            for (int y = 1; y + 1 < w.height; ++y) {
                const WorldCell* above = w.CellAt(x, y - 1);
                const WorldCell* here = w.CellAt(x, y);
                // He stands in open air or in a block he passes through (a
                // tree or a crop), on one he cannot pass.
                const BlockType* over = w.GetBlockTypeAt(x, y - 1);
                const BlockType* under = w.GetBlockTypeAt(x, y);
                if (!above || !here || (above->fg >= 0 && !(over && over->through)) || here->fg < 0) continue;
                if (!under || under->through) continue;
                // Standing beside it, he has seen it.
                if (w.TestCellFlag(x, y - 1, CELL_UNREVEALED)) continue;
                w.ClearCellFlags(x, y, CELL_UNREVEALED);
                dwarf = Ref<Worker>(new testsupport::PlacedWorker(900, vec2<int>(x, y - 1), &w));
                board->workers.push_back(dwarf);
                order = Ref<CharTask>(new CharTask(x, y, CharTaskKind::Dig));
                order->param2 = here->fg;
                order->layer = 1;
                board->AddTask(order);
                break;
            }
        ASSERT_TRUE(dwarf);
    }
    Ref<Worker> dwarf;
    Ref<CharTask> order;
};

TEST_F(BoardFrameTest, ThePassRunsInPlayNotWhilePausedNorBehindTheMenu) {
    Load();
    PlaceDwarfAndOrder();
    AIManager* board = AIManager::Instance();

    // Behind the main menu: the clock runs but no order is handed out.
    board->assignTimer = 0.0f;
    board->checkTimer = 5.0f;
    Step(1);
    EXPECT_LT(board->assignTimer, 0.0f);  // the board's clock ran
    EXPECT_TRUE(board->handedOut.empty());
    EXPECT_TRUE(board->candidates.empty());
    EXPECT_EQ(board->checksEnabled, 1);
    EXPECT_EQ(board->assignEnabled, 1);

    Play();
    game->paused = true;
    board->assignTimer = 0.0f;
    Step(3);
    EXPECT_FLOAT_EQ(board->assignTimer, 0.0f);
    EXPECT_TRUE(board->handedOut.empty());

    game->paused = false;
    Step(1);
    EXPECT_FLOAT_EQ(board->assignTimer, 0.1f);
    ASSERT_EQ(board->handedOut.size(), 1u);
    const Pair& pair = board->candidates[static_cast<size_t>(board->handedOut[0])];
    EXPECT_EQ(pair.worker, dwarf.Get());
    EXPECT_EQ(pair.order.Get(), order.Get());
}

}  // namespace
