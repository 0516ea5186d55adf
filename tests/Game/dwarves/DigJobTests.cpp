// The dig job: the work a block takes on arrival, hits on the animation's
// "attack" events, what ends the dig and what the dwarf does next; and the
// host's check of a client's water dig.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DwarfWorkFixtures.h"
#include "data/PropertyKeywords.h"
#include "net/NetMessage.h"
#include "net/NetworkHelper.h"
#include "objects/ElevatorEntity.h"
#include "world/CellOrder.h"

namespace {

// Calls Worker::DoDigTask directly on a dwarf set up as if it had just walked to its block,
// without the board's pass or a real walk. The first call, in the Stopped state, works out the
// time the block takes and records it on the dwarf and on the cell; later calls in the Dig state
// land a blow when the scripted animation holds an "attack" event. The tests set the Dig state by
// hand between the two, because an arrival may start with a side step. Orders, cell work, workers
// and match totals outlast a single dig, so loops over cases clear what the next case would trip
// over. The last tests check the host's handling of a client's event and the statistics table.
class DigJobTest : public dwarftest::DwarfWorkTest {
protected:
    // The order matters: the block types must be loaded before TypeIndex can find them, and the
    // legend must know 't' and 'c' before Map reads the rows. The result is a tree of five rows in
    // column 3, clay at (5, 4) and a floor in row 5.
    DigJobTest() {
        PutFile("data/items.xml", "<items><item name='chest'/><item name='rock' properties='healt=2'/></items>");
        world->LoadItems("data/items.xml");
        LoadFixtureBlocks("<block name='tree' file='gfx/tree' properties='tree' extract='3'/>"
                          "<block name='clay' file='gfx/clay' properties='dirt' extract='2'/>");
        // Marks the tree as a column, so a dig at any of its cells takes the work of all five
        // rows.
        world->GetBlockType(TypeIndex("tree"))->containerKind = CONTAINER_COLUMN;
        legend['t'] = worldtest::MapSymbol{"tree", "", 0, 0};
        legend['c'] = worldtest::MapSymbol{"clay", "", 0, 0};
        LoadTables("<resource name='pick' properties='apply_tool1,speed=2'/>");
        Map({"...t......",
             "...t......",
             "...t......",
             "...t......",
             "...t.c....",
             "##########"});
        // The match totals are global and would otherwise carry sums over from an earlier test.
        ResetMatchStats();
    }

    // A dwarf that has walked to the block beside it and stands.
    Ref<Worker> Arrived(const vec2<int>& at, const Ref<CharTask>& order, uint32_t identifier = 70) {
        Ref<Worker> dwarf = Dwarf(at, identifier);
        // The dwarf and the order point at each other, so both links are set, as they would be
        // after the board had handed the order over.
        dwarf->currentOrder = order;
        order->worker = dwarf.Get();
        dwarf->job = AIAction::Dig;
        dwarf->state = AIAction::Stopped;
        GivePath(*dwarf, {at, order->cell}, 2);
        // Index 1 is the order's own cell, the last point of the path: the dwarf has no more
        // walking to do.
        dwarf->path->index = 1;
        return dwarf;
    }

    // The record of work and the 0x4 flag go together on a cell, so both are removed. A record
    // left behind would lend the next case the work of the last one.
    void ClearCellWork() {
        world->cellOrders.Clear();
        for (int y = 0; y < world->height; ++y)
            for (int x = 0; x < world->width; ++x) world->ClearCellFlags(x, y, 0x4);
    }

    // Returns -1 for a cell without a record, so that it can't be mistaken for a cell whose work
    // has run down to 0.
    float CellWork(const vec2<int>& cell) {
        const CellOrder* order = world->cellOrders.Find(world->CellIndex(cell.x, cell.y));
        return order ? order->workLeft : -1.0f;
    }
};

TEST_F(DigJobTest, ATreeTakesItsColumnOfWorkDividedByTheToolSpeed) {
    const struct {
        const char* name;
        int tool;
        float expected;
    } cases[] = {
        // The tree's extract (3) for each of its 5 rows, over the pick's speed 2.
        {"with a pick", 0, 3.0f * 5.0f / 2.0f * 0.76f},
        {"bare hands", -1, 3.0f * 5.0f * 0.76f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearCellWork();
        Ref<CharTask> order = Order({3, 4}, CharTaskKind::Dig, -1, TypeIndex("tree"));
        order->layer = 1;
        Ref<Worker> dwarf = Arrived({4, 4}, order);
        // Worn in the first tool slot, the dig chooses it.
        dwarf->equipment[3] = c.tool < 0 ? -1 : Resource("pick");
        dwarf->DoDigTask(dwarftest::kStep);
        // That is 5.7 with the pick and 11.4 with bare hands. The dwarf's timer and the cell's
        // record start out equal.
        EXPECT_NEAR(dwarf->workTimer, c.expected, 1e-4f);
        EXPECT_NEAR(CellWork({3, 4}), c.expected, 1e-4f);
        EXPECT_TRUE(world->TestCellFlag(3, 4, 0x4));
        // Either state is right after an arrival: the dwarf may swing at once or step aside first.
        EXPECT_TRUE(dwarf->state == AIAction::Dig || dwarf->state == AIAction::StepLeft);
    }
}

TEST_F(DigJobTest, ACoDiggerOnTheTreeSharesTheTimeAndTheCellKeepsItsWork) {
    Ref<CharTask> low = Order({3, 4}, CharTaskKind::Dig, -1, TypeIndex("tree"));
    Ref<Worker> first = Arrived({4, 4}, low, 71);
    first->DoDigTask(dwarftest::kStep);
    // The second dwarf has to meet one that is already digging, and the arrival may have left the
    // first in a side step.
    first->state = AIAction::Dig;
    const float firstWork = CellWork({3, 4});

    // Another cell of the same tree, approached from the other side: the two dwarves share the
    // column, not the cell.
    Ref<CharTask> high = Order({3, 3}, CharTaskKind::Dig, -1, TypeIndex("tree"));
    Ref<Worker> second = Arrived({2, 3}, high, 72);
    second->DoDigTask(dwarftest::kStep);
    // The tree's 15 units over two diggers make 7.5. The newcomer's timer gets the factor 0.76 and
    // becomes 5.7, while the first dwarf's 11.4 is cut to the plain 7.5.
    const float shared = 3.0f * 5.0f / 2.0f;
    EXPECT_NEAR(second->workTimer, shared * 0.76f, 1e-4f);
    EXPECT_NEAR(first->workTimer, shared, 1e-4f) << "the first dwarf's larger timer is lowered";
    // Sharing changes the timers but not the record of the cell the first dwarf started on.
    EXPECT_FLOAT_EQ(CellWork({3, 4}), firstWork);
}

TEST_F(DigJobTest, HitsComeFromAttackEventsAndOnlyTheFinishingOneEndsTheDig) {
    // A match level: its totals count.
    Game* match = new Game();
    match->multiplayer = 1;
    // The dig must act on the fixture's map, so the global is pointed back at it once the Game
    // exists.
    CurrentWorld = world.Get();
    const struct {
        const char* name;
        bool object;
        int hitsToEnd;
    } cases[] = {
        // Clay: 2 x 0.76 = 1.52 work.
        {"a block", false, 2},
        // A chest has no "healt": 5 x 0.76 = 3.8 work.
        {"an object without healt", true, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearCellWork();
        AIManager::Instance()->orders.clear();
        // The first case digs its clay away, so the map is laid out again for each case.
        Map({"..........",
             "..........",
             "..........",
             "..........",
             ".....c....",
             "##########"});
        ItemEntity* chest = nullptr;
        if (c.object) {
            chest = new ItemEntity(world->FindItem(HashStringBase<32>("chest")));
            chest->cell = vec2<int>(6, 4);
            // The dig looks for its object among the world's objects, so the chest has to be
            // listed there to be found on arrival.
            world->objects.push_back(Ref<ItemEntity>(chest));
        }
        const vec2<int> at = c.object ? vec2<int>(6, 4) : vec2<int>(5, 4);
        Ref<CharTask> order = Order(at, CharTaskKind::Dig, -1, c.object ? -1 : TypeIndex("clay"), chest);
        order->layer = 1;
        Ref<Worker> dwarf = Arrived({at.x, 4}, order);
        testsupport::ScriptedAnimation* animation = Animation(*dwarf);
        dwarf->DoDigTask(dwarftest::kStep);
        dwarf->state = AIAction::Dig;
        int hits = 0;
        // The limit of 10 turns a dig that never ends into a failed count instead of an endless
        // loop.
        while (hits < 10 && dwarf->state == AIAction::Dig) {
            // A frame without an event changes nothing.
            dwarf->DoDigTask(dwarftest::kStep);
            ASSERT_EQ(dwarf->state, AIAction::Dig);
            animation->event = "attack";
            dwarf->DoDigTask(dwarftest::kStep);
            // The blow uses the event up; if it stayed, the next frame would strike again without
            // a swing.
            EXPECT_TRUE(animation->event.empty());
            ++hits;
        }
        // The counts fit blows of one unit: 1.52 falls to 0.52 and then below zero on the second,
        // and 3.8 still has 0.8 left after three, so it takes a fourth.
        EXPECT_EQ(hits, c.hitsToEnd);
        EXPECT_EQ(AIManager::Instance()->orders.Size(), 0);
        // The finished dig takes the work mark off the cell as well as the order off the board.
        EXPECT_FALSE(world->TestCellFlag(at.x, at.y, 0x4));
        // Nothing marked nearby: a short rest of kind 1.
        EXPECT_EQ(dwarf->state, AIAction::TimedAction);
        EXPECT_EQ(dwarf->timedActionKind, 1);
        EXPECT_FLOAT_EQ(dwarf->timedActionTimer, 1.5f);
        EXPECT_FALSE(dwarf->currentOrder);
        if (!c.object) {
            EXPECT_EQ(world->GetBlockIndexAt(5, 4), -1);
            // A dug block is also noted on the board, as a flag and the cell it was in.
            EXPECT_EQ(AIManager::Instance()->flagA, 1);
            EXPECT_EQ(AIManager::Instance()->pair, at);
        }
    }
    // Six blows over the two cases add up to 2, so the total counts finished digs and not blows.
    EXPECT_FLOAT_EQ(MatchTotals.own[4], 2.0f);
}

// A lobby whose match is being played.
class PlayingLobby : public Lobby {
public:
    int GetNetState() const override { return NET_STATE_PLAYING; }
};

// In a network game each blow's quake also goes on the list for the peer.
TEST_F(DigJobTest, ABlowsQuakeIsQueuedForThePeerOnlyInANetworkGame) {
    // The lobby says "playing" in both cases, so the game's multiplayer value is the one thing
    // that differs between them.
    LobbyInstance::Instance()->SetLobby(new PlayingLobby());
    Game* game = new Game();
    const struct {
        const char* name;
        int multiplayer;
        size_t quakes;
    } cases[] = {{"single player", 0, 0}, {"a network game", 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearCellWork();
        AIManager::Instance()->orders.clear();
        // Quakes pile up in the world's list; emptied here, the count below belongs to this case's
        // single blow.
        world->quakes.clear();
        Map({"..........",
             "..........",
             "..........",
             "..........",
             ".....c....",
             "##########"});
        game->multiplayer = c.multiplayer;
        Ref<CharTask> order = Order({5, 4}, CharTaskKind::Dig, -1, TypeIndex("clay"));
        order->layer = 1;
        Ref<Worker> dwarf = Arrived({5, 4}, order);
        testsupport::ScriptedAnimation* animation = Animation(*dwarf);
        dwarf->DoDigTask(dwarftest::kStep);
        dwarf->state = AIAction::Dig;
        animation->event = "attack";
        dwarf->DoDigTask(dwarftest::kStep);
        // One blow leaves 0.52 of the clay's 1.52 work, so the quake comes from the blow itself
        // and not from the end of the dig.
        ASSERT_EQ(world->quakes.size(), c.quakes);
        if (c.quakes) {
            EXPECT_EQ(vec2<int>(world->quakes[0].x, world->quakes[0].y), vec2<int>(5, 4));
            EXPECT_EQ(world->quakes[0].strength, 2) << "a front block shakes at 2";
        }
        AIManager::Instance()->workers.clear();
    }
    // Game and lobby are singletons; left in place, they would make later tests run inside a
    // network match.
    game->multiplayer = 0;
    Game::ClearInstance();
    LobbyInstance::ClearInstance();
}

TEST_F(DigJobTest, DrawingTheLastWaterSubLevelRemovesTheOrderAndMoreLeaveItForAnother) {
    LoadFixtureBlocks("<block name='tree' file='gfx/tree' properties='tree' extract='3'/>"
                      "<block name='clay' file='gfx/clay' properties='dirt' extract='2'/>"
                      "<block name='water' file='gfx/water' through='true'/>");
    LoadTables("<resource name='pick' properties='speed=2'/><resource name='water'/>");
    Map({"..........",
         "..........",
         "..........",
         "..........",
         "..........",
         "##########"});
    Water* water = Water::Instance();
    // The water code keeps the index of its block type, so it has to look it up again after the
    // types were reloaded above.
    water->LookupTypes();
    const int waterType = TypeIndex("water");
    ASSERT_EQ(water->waterBlock, waterType);
    // Ties the block to the resource it yields, which is the unit counted as a drop below.
    world->GetBlockType(waterType)->primaryResourceIndex = Resource("water");
    // The cell bytes that hold one and three sub-levels.
    uint8_t oneLevel = 0;
    uint8_t threeLevels = 0;
    // Tries the byte values from 31 down and asks the water code for the level of each, so the
    // test doesn't depend on how levels are packed. Going down, the lowest byte that gives a level
    // is the one kept.
    for (int byte = 31; byte > 0; --byte) {
        world->CellAt(6, 4)->water = static_cast<uint8_t>(byte);
        if (water->StateAt({6, 4}) == 1) oneLevel = static_cast<uint8_t>(byte);
        if (water->StateAt({6, 4}) == 3) threeLevels = static_cast<uint8_t>(byte);
    }
    ASSERT_NE(oneLevel, 0);
    ASSERT_NE(threeLevels, 0);
    const struct {
        const char* name;
        uint8_t water;
        bool orderStays;
    } cases[] = {{"one sub-level", oneLevel, false}, {"three sub-levels", threeLevels, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AIManager::Instance()->orders.clear();
        ClearCellWork();
        // Also overwrites the value the search above left in this cell.
        world->CellAt(6, 4)->water = c.water;
        const size_t drops = world->dynamicObjects.size();
        Ref<CharTask> order = Order({6, 4}, CharTaskKind::Dig, -1, waterType);
        Ref<Worker> dwarf = Arrived({5, 4}, order);
        testsupport::ScriptedAnimation* animation = Animation(*dwarf);
        dwarf->DoDigTask(dwarftest::kStep);
        dwarf->state = AIAction::Dig;
        animation->event = "attack";
        dwarf->DoDigTask(dwarftest::kStep);
        EXPECT_EQ(AIManager::Instance()->orders.Size(), c.orderStays ? 1 : 0);
        if (c.orderStays) {
            // The order stays on the board but loses its worker, since a cell with water left can
            // be drawn from again and an order with a worker would look taken.
            EXPECT_EQ(order->worker, nullptr) << "left for another dwarf";
        }
        // One dig draws one unit however much water the cell holds.
        EXPECT_EQ(world->dynamicObjects.size(), drops + 1) << "a unit of water";
        EXPECT_FALSE(dwarf->currentOrder);
        AIManager::Instance()->workers.clear();
    }
}

TEST_F(DigJobTest, AMarkedNeighbourSendsTheDwarfIdleInsteadOfResting) {
    Ref<CharTask> order = Order({5, 4}, CharTaskKind::Dig, -1, TypeIndex("clay"));
    order->layer = 1;
    Ref<CharTask> next = Order({6, 4}, CharTaskKind::Dig, -1, TypeIndex("stone"));
    Ref<Worker> dwarf = Arrived({4, 4}, order);
    // A number of its own, so that the 3 found in valueC below can only have come from this dwarf.
    dwarf->dwarfNumber = 3;
    testsupport::ScriptedAnimation* animation = Animation(*dwarf);
    dwarf->DoDigTask(dwarftest::kStep);
    dwarf->state = AIAction::Dig;
    // Clay takes two blows, as its 1.52 work shows in the test of hits above.
    for (int i = 0; i < 2; ++i) {
        animation->event = "attack";
        dwarf->DoDigTask(dwarftest::kStep);
    }
    // With no job and no rest the dwarf is free for the next order at once, where it would
    // otherwise wait 1.5 seconds.
    EXPECT_EQ(dwarf->job, AIAction::None);
    EXPECT_EQ(dwarf->state, AIAction::None);
    EXPECT_EQ(AIManager::Instance()->valueC, 3);
    // The neighbour's order is still on the board: the finished dig notes the dwarf but doesn't
    // carry the next order out itself.
    EXPECT_EQ(AIManager::Instance()->FindTaskAt({6, 4}, CharTaskKind::Dig), next.Get());
}

TEST_F(DigJobTest, ALiftWhoseShaftStoppedAtTheDugBlockReachesDown) {
    // From row 0 a shaft of 4 covers rows 0 to 3 and stops above the clay in row 4; 5 reaches down
    // to the floor. The third case goes from 2 straight to 5, so the length is measured anew and
    // not raised by one. A lift in another column keeps its length.
    const struct {
        const char* name;
        vec2<int> lift;
        int shaftBefore, shaftAfter;
    } cases[] = {
        // Its shaft stops on the clay: after the dig it reaches the floor.
        {"over the clay", {5, 0}, 4, 5},
        {"in the next column", {6, 0}, 4, 4},
        {"with its shaft ended higher up", {5, 0}, 2, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AIManager::Instance()->orders.clear();
        ClearCellWork();
        // The case before dug this clay away; putting the one cell back is enough, as the rest of
        // the map hasn't changed.
        world->CellAt(5, 4)->fg = static_cast<int16_t>(TypeIndex("clay"));
        Ref<ElevatorEntity> lift(new ElevatorEntity(nullptr));
        lift->cell = c.lift;
        lift->shaftLength = c.shaftBefore;
        Ref<CharTask> order = Order({5, 4}, CharTaskKind::Dig, -1, TypeIndex("clay"));
        order->layer = 1;
        Ref<Worker> dwarf = Arrived({4, 4}, order);
        testsupport::ScriptedAnimation* animation = Animation(*dwarf);
        dwarf->DoDigTask(dwarftest::kStep);
        dwarf->state = AIAction::Dig;
        // Stops as soon as the dwarf lets go of the order, so no event is fed to a dwarf that has
        // finished.
        for (int i = 0; i < 10 && dwarf->currentOrder; ++i) {
            animation->event = "attack";
            dwarf->DoDigTask(dwarftest::kStep);
        }
        ASSERT_EQ(world->GetBlockIndexAt(5, 4), -1);
        EXPECT_EQ(lift->shaftLength, c.shaftAfter);
        AIManager::Instance()->workers.clear();
    }
}

TEST_F(DigJobTest, AnArrivalWithoutWorkOrWithTheObjectGoneIsReported) {
    Ref<Worker> empty = Dwarf({4, 4}, 71);
    empty->job = AIAction::Dig;
    empty->state = AIAction::Stopped;
    empty->DoDigTask(dwarftest::kStep);
    EXPECT_TRUE(Logged("Urist: Arrived to dig, but task is empty! why ???"));
    EXPECT_EQ(empty->job, AIAction::None);

    // The chest sits at (7, 4) and was never added to the world, while its order names (6, 4), so
    // the arriving dwarf can't find it there.
    ItemEntity* gone = new ItemEntity(world->FindItem(HashStringBase<32>("chest")));
    gone->cell = vec2<int>(7, 4);
    Ref<CharTask> order = Order({6, 4}, CharTaskKind::Dig, -1, -1, gone);
    Ref<Worker> late = Arrived({6, 4}, order, 72);
    late->DoDigTask(dwarftest::kStep);
    EXPECT_TRUE(Logged("Urist: Arrived to dig, but task resource not equal factual."));
    // An order whose object is gone can't be carried out by anyone, so it is removed and not
    // merely dropped by this dwarf.
    EXPECT_EQ(AIManager::Instance()->orders.Size(), 0);
    EXPECT_EQ(late->job, AIAction::None);
    // The world never took this chest over, so the test frees it, after the last call that could
    // look at it.
    delete gone;

    // Out of reach: quietly nothing, the order stays.
    Ref<CharTask> far = Order({8, 4}, CharTaskKind::Dig, -1, TypeIndex("stone"));
    Ref<Worker> away = Arrived({1, 4}, far, 73);
    away->path->index = 0;
    GivePath(*away, {{1, 4}, {2, 4}, {3, 4}, {8, 4}}, 2);
    // Nothing new may be logged: being too far away is not an error, unlike the two arrivals
    // above.
    const size_t lines = Messager::Instance()->lines.size();
    away->DoDigTask(dwarftest::kStep);
    EXPECT_EQ(away->job, AIAction::None);
    EXPECT_EQ(Messager::Instance()->lines.size(), lines);
    // The stone may be within another dwarf's reach, so this order has to outlive the failed
    // attempt.
    EXPECT_EQ(AIManager::Instance()->orders.Size(), 1);
}

TEST_F(DigJobTest, ABlockGoneDuringTheDigEndsTheJob) {
    Ref<CharTask> order = Order({5, 4}, CharTaskKind::Dig, -1, TypeIndex("clay"));
    order->layer = 1;
    Ref<Worker> dwarf = Arrived({4, 4}, order);
    dwarf->DoDigTask(dwarftest::kStep);
    dwarf->state = AIAction::Dig;
    // Takes the block away in mid-dig, as another digger might. No "attack" event is set, so the
    // loss must be noticed on an ordinary frame and not at the next blow.
    world->CellAt(5, 4)->fg = -1;
    dwarf->DoDigTask(dwarftest::kStep);
    EXPECT_EQ(dwarf->job, AIAction::None);
    EXPECT_FALSE(dwarf->currentOrder);
}

TEST_F(DigJobTest, TheHostFormsAPondOnlyForAFiniteCellInsideTheGrid) {
    // Each comparison with NaN is false, so a test such as "x < 0 or x >= width" would let it
    // through; finiteness needs a check of its own.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        int event;
        float a, b;
        size_t size;
        bool applied;
    } cases[] = {
        {"a cell of the grid", 0, 2.0f, 3.0f, 16, true},
        {"not a number", 0, nan, 3.0f, 16, false},
        {"infinite", 0, 2.0f, inf, 16, false},
        {"negative", 0, -1.0f, 3.0f, 16, false},
        {"past the width", 0, 10.0f, 3.0f, 16, false},
        {"past the height", 0, 2.0f, 6.0f, 16, false},
        {"another event", 2, 2.0f, 3.0f, 16, false},
        {"short", 0, 2.0f, 3.0f, 12, false},
    };
    Water::Instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LogLines log;
        const std::vector<uint8_t> data = GameEventBytes(c.event, c.a, c.b);
        NetMessage message;
        message.data = data.data();
        // The buffer keeps its full content and just the stated size shrinks to 12, so the handler
        // has to judge by the size it is told.
        message.size = c.size;
        EXPECT_EQ(ApplyClientGameEvent(message), c.applied);
        // Each refusal must leave a line in the log, and an accepted event must leave none.
        EXPECT_EQ(log.lines.empty(), c.applied);
    }
}

TEST_F(DigJobTest, MatchStatisticsOutsideTheTableAreIgnored) {
    // A match level: its totals count.
    Game* match = new Game();
    match->multiplayer = 1;
    CurrentWorld = world.Get();
    AddMatchStat(4, 1.0f);
    AddMatchStat(4, 0.5f);
    // The indices -1 and MATCH_TOTAL_COUNT lie one step outside either end of the table. Entry 4
    // must still hold 1 + 0.5 = 1.5 afterwards.
    AddMatchStat(-1, 9.0f);
    AddMatchStat(MATCH_TOTAL_COUNT, 9.0f);
    EXPECT_FLOAT_EQ(MatchTotals.own[4], 1.5f);
}

}  // namespace
