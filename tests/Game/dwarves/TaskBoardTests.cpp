// The task board's orders: which layer a dig order takes, removal on a
// cell, look-ups, the home rule, water build orders, the hints of a new dig
// order and cancelling a craft order.
#include <gtest/gtest.h>

#include "PlacedWorker.h"
#include "WorldFixtures.h"
#include "data/Config.h"
#include "dwarves/AIManager.h"
#include "session/Game.h"
#include "world/water/Water.h"

namespace {

// The tests share one board, the AIManager singleton, and most fill it with orders directly and
// check what is left. Dwarves appear only where an order needs a holder.
class TaskBoardTest : public worldtest::WorldTest {
protected:
    TaskBoardTest() {
        LoadTables("<resource name='ore' application='minning'/><resource name='wood' application='block'/>"
                   "<resource name='pond' properties='water'/>");
        // What a block yields decides the dig layer: rock yields a resource used for mining, log
        // and wall one that is not. The wall is drawn at the back, so it can serve as a
        // background.
        LoadFixtureBlocks("<block name='log' resource='wood'/><block name='wall' resource='wood' draw_layer='back'/>"
                          "<block name='rock' resource='ore'/><block name='bush' properties='plant'/>");
        new Water();
        world->InitSpecialBlocks();
        board = AIManager::Instance();
    }
    // The board is a singleton, so without this its orders, requests and timers would carry over
    // into the next test.
    ~TaskBoardTest() override { AIManager::ClearInstance(); }

    AIManager* board = nullptr;
};

// Layer 1 is the front and 0 the back. The front is taken if it passes, then the back, and if
// neither does the front again. A log over the plain back wall gives way to that wall; a log over
// a wall that yields wood fails on both counts and is dug itself. With no front block the back is
// taken even though it yields wood.
TEST_F(TaskBoardTest, ADigOrderTakesTheFirstMinableLayer) {
    struct Case {
        const char* fg;
        const char* bg;
        const char* expected;
        int layer;
    };
    const Case cases[] = {
        {"log", "back", "back", 0},   // a non-mining yield over a back wall without one
        {"rock", "back", "rock", 1},  // a mined yield stays in front
        {"stone", "wall", "stone", 1},
        {"log", "wall", "log", 1},    // neither passes: the front is the fall-back
        {"", "wall", "wall", 0},
    };
    for (const Case& c : cases) {
        legend['x'] = worldtest::MapSymbol{c.fg, c.bg, 0, 0};
        Map({"x"});
        board->orders.clear();
        CharTask* order = board->AddDigOrder(vec2<int>(0, 0));
        ASSERT_NE(order, nullptr) << c.fg << "/" << c.bg;
        EXPECT_EQ(order->param2, TypeIndex(c.expected)) << c.fg << "/" << c.bg;
        EXPECT_EQ(order->layer, c.layer) << c.fg << "/" << c.bg;
        EXPECT_EQ(order->kind, CharTaskKind::Dig);
        EXPECT_EQ(order->param1, -1);
    }
    Map({"."});
    board->orders.clear();
    // With no block in either layer there is nothing to dig, so the answer is null and the board
    // stays empty; callers have to check for it.
    EXPECT_EQ(board->AddDigOrder(vec2<int>(0, 0)), nullptr);
    EXPECT_EQ(board->orders.Size(), 0);
}

// If a removal moves the last order into the freed slot, that order must be tested too. After the
// first Dig goes, the Light order may stand in its place and the matching Build order still lies
// ahead, so one pass has to cope with both. The mask is a set of bits, and the answer tells
// whether anything was removed.
TEST_F(TaskBoardTest, RemovalOnACellTakesEveryMatchingOrderThoughTheListReorders) {
    Map({"##", "##"});
    board->AddTask(Ref<CharTask>(new CharTask(0, 0, CharTaskKind::Dig)));
    board->AddTask(Ref<CharTask>(new CharTask(1, 0, CharTaskKind::Dig)));
    board->AddTask(Ref<CharTask>(new CharTask(0, 0, CharTaskKind::Build)));
    board->AddTask(Ref<CharTask>(new CharTask(0, 0, CharTaskKind::Light)));
    EXPECT_TRUE(board->RemoveTasksAt(vec2<int>(0, 0), CharTaskKind::Dig | CharTaskKind::Build));
    ASSERT_EQ(board->orders.Size(), 2);
    EXPECT_EQ(board->FindTaskAt(vec2<int>(0, 0), CharTaskKind::Dig | CharTaskKind::Build), nullptr);
    EXPECT_NE(board->FindTaskAt(vec2<int>(0, 0), CharTaskKind::Light), nullptr);
    EXPECT_NE(board->FindTaskAt(vec2<int>(1, 0), CharTaskKind::Dig), nullptr);
    EXPECT_FALSE(board->RemoveTasksAt(vec2<int>(0, 0), CharTaskKind::Dig));
}

// Two orders may share a cell, and the one added first wins when the mask allows both. A mask of 0
// matches no kind. The board holds an order once: adding the same object again gives -1 instead of
// an index.
TEST_F(TaskBoardTest, FindTaskAtAnswersTheFirstOrderOfTheMaskAndNothingForMaskZero) {
    Map({"##"});
    Ref<CharTask> dig(new CharTask(0, 0, CharTaskKind::Dig));
    Ref<CharTask> build(new CharTask(0, 0, CharTaskKind::Build));
    board->AddTask(dig);
    board->AddTask(build);
    EXPECT_EQ(board->FindTaskAt(vec2<int>(0, 0), 0), nullptr);
    EXPECT_EQ(board->FindTaskAt(vec2<int>(0, 0), CharTaskKind::PlayerMask), dig.Get());
    EXPECT_EQ(board->FindTaskAt(vec2<int>(0, 0), CharTaskKind::Build), build.Get());
    EXPECT_EQ(board->FindTaskAt(vec2<int>(1, 0), CharTaskKind::PlayerMask), nullptr);
    EXPECT_TRUE(board->HasBuildOrderAt(vec2<int>(0, 0)));
    EXPECT_EQ(board->AddTask(dig), -1);
}

// The bound of 16 is included: (4, 0) gives 16 and is near, (3, 3) gives 9 + 9 = 18 and is not,
// though it is less than four cells away along each axis.
TEST_F(TaskBoardTest, WithoutHousesNearHomeIsWithinSquaredDistanceSixteen) {
    Map({"..........", "..........", "..........", "..........", ".........."});
    world->trackedCell = vec2<int>(0, 0);
    struct Case {
        vec2<int> cell;
        bool near;
    };
    const Case cases[] = {{{4, 0}, true}, {{0, 4}, true}, {{3, 3}, false}, {{0, 0}, true}, {{5, 0}, false}};
    for (const Case& c : cases) EXPECT_EQ(board->IsNearHome(c.cell), c.near) << c.cell.x << "," << c.cell.y;
}

// AddPlaceOrder works in two steps: it first removes the build order on the cell, whatever the
// resource, and then adds a new one only if the resource has the water property. So a call with
// ore leaves the cell with no order, and -1 for no resource adds nothing.
TEST_F(TaskBoardTest, APlaceOrderIsAppendedOnlyForAWaterResource) {
    Map({"..", ".."});
    board->AddTask(Ref<CharTask>(new CharTask(1, 1, CharTaskKind::Build, Resource("ore"), -1, nullptr)));
    board->AddPlaceOrder(Resource("ore"), 1, 1);
    EXPECT_EQ(board->orders.Size(), 0);  // the old build order goes either way
    board->AddPlaceOrder(-1, 1, 1);
    EXPECT_EQ(board->orders.Size(), 0);
    board->AddPlaceOrder(Resource("pond"), 1, 1);
    ASSERT_EQ(board->orders.Size(), 1);
    const CharTask& order = *board->orders[0];
    EXPECT_EQ(order.kind, CharTaskKind::Build);
    EXPECT_EQ(order.param1, Resource("pond"));
    EXPECT_EQ(order.active, 1);
    EXPECT_EQ(order.keepWhenSuspended, 0);
    EXPECT_EQ(order.worker, nullptr);
}

// OnOrderAdded checks the order at the given index. One whose block is no longer there is
// suspended rather than removed: it goes inactive, is stamped with the clock and gets the
// configured lifetime of 7 as its timer, and its cell stays marked as selected.
TEST_F(TaskBoardTest, ANewDigOrderIsSuspendedWhenItCannotBeWorked) {
    Config::Instance()->invalidtasklifetime = 7.0f;
    legend['s'] = worldtest::MapSymbol{"stone", "", 0, 0};
    Map({"...", ".s."});
    GameClock = 12.0f;
    CharTask* ready = board->AddDigFrontOrder(vec2<int>(1, 1));
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(ready->active, 1);
    // The block went before the first check.
    Ref<CharTask> gone(new CharTask(0, 0, CharTaskKind::Dig));
    // The order asks for stone at (0, 0), where the map has air, which is just how it would look
    // if the block had gone in the meantime.
    gone->param2 = TypeIndex("stone");
    gone->layer = 1;
    gone->keepWhenSuspended = 0;
    board->AddTask(gone);
    // Index 1, as the ready order was added first and has index 0.
    board->OnOrderAdded(1);
    EXPECT_EQ(gone->active, 0);
    EXPECT_FLOAT_EQ(gone->stampTime, 12.0f);
    EXPECT_FLOAT_EQ(gone->timer, 7.0f);
    EXPECT_TRUE(world->TestCellFlag(0, 0, CELL_SELECTED));
    board->OnOrderAdded(5);  // outside the list: nothing
    // The clock is global and would stay at 12 for the tests that follow.
    GameClock = 0.0f;
}

// The hint needs a siege, a dig away from home and a timer that has run out. With home at (0, 0),
// the cell (9, 1) lies at squared distance 82, beyond 16, and sets the timer to 5, while (1, 0) is
// near and sets nothing. The timer is moved by hand, so no frames have to run.
TEST_F(TaskBoardTest, TheSiegeHintShowsAtMostOnceInFiveSeconds) {
    Map({"##########", "##########"});
    world->trackedCell = vec2<int>(0, 0);
    Game* game = StartPlaying();
    game->siegeMode = 1;
    board->AddDigOrder(vec2<int>(9, 1));
    EXPECT_FLOAT_EQ(board->siegeHintTimer, 5.0f);
    // Set to 2 and not left at 5, so that a second hint, which would put it back to 5, can be
    // seen.
    board->siegeHintTimer = 2.0f;
    board->AddDigOrder(vec2<int>(8, 1));
    EXPECT_FLOAT_EQ(board->siegeHintTimer, 2.0f);  // still cooling down
    board->siegeHintTimer = 0.0f;
    board->AddDigOrder(vec2<int>(1, 0));  // near home: no hint
    EXPECT_FLOAT_EQ(board->siegeHintTimer, 0.0f);
    board->AddDigOrder(vec2<int>(7, 1));
    EXPECT_FLOAT_EQ(board->siegeHintTimer, 5.0f);
}

// Stages 1, 2 and 4 count as unripe and give the order a timer of one second; 0 and 3 give none.
// The order stays active either way, so the plant can still be dug.
TEST_F(TaskBoardTest, AnUnripePlantWaitsASecondForItsHint) {
    legend['p'] = worldtest::MapSymbol{"bush", "", 0, 0};
    struct Case {
        int stage;
        float timer;
    };
    const Case cases[] = {{1, 1.0f}, {2, 1.0f}, {4, 1.0f}, {3, 0.0f}, {0, 0.0f}};
    for (const Case& c : cases) {
        Map({"...", ".p."});
        // The stage sits in the top three bits of the byte, so stage 3 is stored as 96 and stage 4
        // as 128.
        world->CellAt(1, 1)->extra = static_cast<uint8_t>(c.stage << 5);
        board->orders.clear();
        CharTask* order = board->AddDigFrontOrder(vec2<int>(1, 1));
        ASSERT_NE(order, nullptr);
        EXPECT_FLOAT_EQ(order->timer, c.timer) << "stage " << c.stage;
        EXPECT_EQ(order->active, 1) << "stage " << c.stage;
    }
}

// Cancelling one order also clears like requests for the same resource, except one whose worker is
// already crafting. Request 1 goes with its order, request 2 is also for wood but its dwarf is in
// state Rodad, and request 3 is for ore, so two requests and one order remain.
TEST_F(TaskBoardTest, CancellingACraftOrderKeepsARequestWorkedAtTheStation) {
    Map({"....", "####"});
    board->rodadRequests = {{10, Resource("wood"), 1.0f, 1}, {10, Resource("wood"), 1.0f, 2}, {10, Resource("ore"), 1.0f, 3}};
    Ref<Worker> crafter(new testsupport::PlacedWorker(1, vec2<int>(1, 0)));
    crafter->state = AIAction::Rodad;
    Ref<CharTask> first(new CharTask(0, 0, CharTaskKind::Craft, Resource("wood"), -1, nullptr));
    first->requestId = 1;
    Ref<CharTask> worked(new CharTask(1, 0, CharTaskKind::Craft, Resource("wood"), -1, nullptr));
    worked->requestId = 2;
    worked->worker = crafter.Get();
    board->AddTask(first);
    board->AddTask(worked);
    board->CancelRodadOrder(first.Get());
    ASSERT_EQ(board->rodadRequests.size(), 2u);
    EXPECT_EQ(board->GetRodadRequestResource(2), Resource("wood"));
    // An id that is no longer on the list gives -1, the same value that stands for no resource
    // elsewhere.
    EXPECT_EQ(board->GetRodadRequestResource(1), -1);
    EXPECT_EQ(board->GetRodadRequestResource(3), Resource("ore"));
    ASSERT_EQ(board->orders.Size(), 1);
    EXPECT_EQ(board->orders[0].Get(), worked.Get());
    board->CancelRodadOrder(nullptr);
    Ref<CharTask> dig(new CharTask(2, 1, CharTaskKind::Dig));
    board->AddTask(dig);
    board->CancelRodadOrder(dig.Get());  // not a craft order: ignored
    EXPECT_EQ(board->orders.Size(), 2);
}

// ReleaseWorker stops at the first order that names the dwarf, so a dwarf holding two keeps the
// second. The run timers are cleared on the dwarf itself, not on the order.
TEST_F(TaskBoardTest, ReleasingADwarfFreesTheFirstOrderItHoldsAndItsRunTimers) {
    Map({"....", "####"});
    Ref<Worker> dwarf(new testsupport::PlacedWorker(1, vec2<int>(0, 0)));
    dwarf->runTime = 3.0f;
    dwarf->pointTime = 2.0f;
    Ref<CharTask> a(new CharTask(1, 1, CharTaskKind::Dig));
    Ref<CharTask> b(new CharTask(2, 1, CharTaskKind::Dig));
    a->worker = b->worker = dwarf.Get();
    board->AddTask(a);
    board->AddTask(b);
    board->ReleaseWorker(dwarf.Get());
    EXPECT_EQ(a->worker, nullptr);
    EXPECT_EQ(b->worker, dwarf.Get());
    EXPECT_FLOAT_EQ(dwarf->runTime, 0.0f);
    EXPECT_FLOAT_EQ(dwarf->pointTime, 0.0f);
    // The board still holds both orders when the local dwarf is gone, so the links to it are
    // cleared first.
    a->worker = b->worker = nullptr;
}

}  // namespace
