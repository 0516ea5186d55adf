// Cell work orders: progress and the break effect, idle and timed orders
// ending, and the keyed container keeping its order.
#include <gtest/gtest.h>

#include "WorldFixtures.h"
#include "session/Effecter.h"
#include "session/Game.h"

namespace {

// Drives a world's cell orders through its calls and reads the keyed container directly to check
// them. An order starts from work with AddCellOrder or from time with SetCellOrder, moves on
// through ProgressCellOrder or the game clock, and is dropped by a later UpdateCellOrders pass,
// which also shows a pending break effect. GameClock is global, so the fixture zeroes it before
// and after each test to keep one test's time out of the next.
struct CellOrderTest : worldtest::WorldTest {
    CellOrderTest() {
        LoadFixtureBlocks();
        Map({"....", "####", "####"});
        GameClock = 0.0f;
        PutEffect("tile_break_ground");
    }
    ~CellOrderTest() override { GameClock = 0.0f; }
    bool Flagged(int x, int y) const { return world->TestCellFlag(x, y, CELL_ORDER); }
    // Gives 0 while no Effecter exists. Otherwise it sums the active flags, so slots that are in
    // the list but inactive do not count.
    int BreakEffects() const {
        int n = 0;
        if (Effecter* effecter = Effecter::PeekInstance())
            for (const EffectSlot& slot : effecter->slots) n += slot.active;
        return n;
    }
};

TEST_F(CellOrderTest, WorkTenInStepsOfFourBreaksAfterTheSecondAndEndsAtTheThird) {
    const vec2<int> cell(1, 1);
    world->AddCellOrder(10.0f, cell);
    EXPECT_TRUE(Flagged(1, 1));
    // The work left goes 10, 6, 2, and the third step of 4 stops at 0 instead of going to -2. The
    // finished order can still be found, because removal waits for the pass.
    EXPECT_FALSE(world->ProgressCellOrder(4.0f, cell));
    EXPECT_EQ(world->cellOrders.Find(world->CellIndex(1, 1))->breakEffectPending, 0);
    EXPECT_FALSE(world->ProgressCellOrder(4.0f, cell));
    const CellOrder* order = world->cellOrders.Find(world->CellIndex(1, 1));
    EXPECT_FLOAT_EQ(order->workLeft, 2.0f);
    EXPECT_EQ(order->breakEffectPending, 1);
    EXPECT_TRUE(world->ProgressCellOrder(4.0f, cell));
    EXPECT_FLOAT_EQ(world->cellOrders.Find(world->CellIndex(1, 1))->workLeft, 0.0f);

    // The pass shows the effect once, at the cell's centre.
    world->UpdateCellOrders(0.1f);
    EXPECT_EQ(BreakEffects(), 1);
    EXPECT_EQ(Effecter::Instance()->slots.back().position, vec2<float>(60.0f, 60.0f));
    EXPECT_EQ(world->cellOrders.Find(world->CellIndex(1, 1))->breakEffectPending, 0);
}

TEST_F(CellOrderTest, AnOrderIdleForMoreThanThreeSecondsIsRemovedTheFrameAfter) {
    world->AddCellOrder(5.0f, vec2<int>(2, 1));
    // Thirty steps would land on the three-second limit itself, where float rounding decides; the
    // thirty-first is clear of it.
    for (int i = 0; i < 31; ++i) world->UpdateCellOrders(0.1f);
    // 3.1 s idle: done now, gone at the next pass.
    ASSERT_NE(world->cellOrders.Find(world->CellIndex(2, 1)), nullptr);
    EXPECT_EQ(world->cellOrders.Find(world->CellIndex(2, 1))->done, 1);
    world->UpdateCellOrders(0.1f);
    EXPECT_EQ(world->cellOrders.Find(world->CellIndex(2, 1)), nullptr);
    EXPECT_FALSE(Flagged(2, 1));
}

TEST_F(CellOrderTest, ATimedOrderOfFiveSecondsFromTwentyEndsAtTwentyFour) {
    GameClock = 20.0f;
    world->SetCellOrder(5.0f, vec2<int>(0, 2));
    EXPECT_TRUE(Flagged(0, 2));
    // Only 3.9 s have passed here. The order ends at 4 s, one second short of its duration of 5.
    GameClock = 23.9f;
    world->UpdateCellOrders(0.1f);
    EXPECT_EQ(world->cellOrders.Find(world->CellIndex(0, 2))->done, 0);
    GameClock = 24.0f;
    world->UpdateCellOrders(0.1f);
    EXPECT_EQ(world->cellOrders.Find(world->CellIndex(0, 2))->done, 1);
}

TEST_F(CellOrderTest, ATimedOrderOverAWorkOrderOnlyTakesTheTime) {
    world->AddCellOrder(8.0f, vec2<int>(1, 1));
    GameClock = 3.0f;
    world->SetCellOrder(2.0f, vec2<int>(1, 1));
    const CellOrder* order = world->cellOrders.Find(world->CellIndex(1, 1));
    EXPECT_FLOAT_EQ(order->workLeft, 8.0f);
    EXPECT_FLOAT_EQ(order->startTime, 3.0f);
    EXPECT_FLOAT_EQ(order->duration, 2.0f);
}

TEST_F(CellOrderTest, ErasingTheFirstOfThreeKeepsTheOthersInOrderAndReachable) {
    const vec2<int> cells[] = {{0, 1}, {1, 1}, {2, 1}};
    // The work totals 1, 2 and 3 mark each order, so a lookup that reaches the wrong entry after
    // the erase shows up.
    for (int i = 0; i < 3; ++i) world->AddCellOrder(static_cast<float>(i + 1), cells[i]);
    world->FinishCellOrder(cells[0], 0);
    EXPECT_FALSE(Flagged(0, 1));
    world->UpdateCellOrders(0.1f);
    ASSERT_EQ(world->cellOrders.orders.size(), 2u);
    EXPECT_EQ(world->cellOrders.keys, (std::vector<int32_t>{world->CellIndex(1, 1), world->CellIndex(2, 1)}));
    EXPECT_FLOAT_EQ(world->cellOrders.Find(world->CellIndex(1, 1))->workTotal, 2.0f);
    EXPECT_FLOAT_EQ(world->cellOrders.Find(world->CellIndex(2, 1))->workTotal, 3.0f);
}

TEST_F(CellOrderTest, CellsOutsideTheGridAreIgnored) {
    // The map is four cells wide and three high, so x 4, x -1 and y 3 each lie one step outside.
    world->AddCellOrder(1.0f, vec2<int>(4, 0));
    world->SetCellOrder(1.0f, vec2<int>(-1, 0));
    EXPECT_TRUE(world->cellOrders.orders.empty());
    EXPECT_FALSE(world->ProgressCellOrder(1.0f, vec2<int>(0, 3)));
}

}  // namespace
