// Suspended orders: suspension of a cell's orders and the marks of a dig
// order that cannot be done, groups of touching orders kept together, the
// wake-up around a changed cell (by a destroyed block and by a scaffold
// click), revealed cells with their quest event and network message, the
// peer's revealed cells, and the dig job's small order queries.
#include <gtest/gtest.h>

#include "QuestEventLog.h"

#include <string>
#include <vector>

#include "DwarfWorkFixtures.h"
#include "LiteralOrderGroups.h"
#include "creatures/PathContainer.h"
#include "data/LevelConfig.h"
#include "framework/core/engLocal.h"
#include "framework/ui/engLayoutText.h"
#include "framework/core/Random.h"
#include "net/NetMessage.h"
#include "net/NetworkHelper.h"
#include "objects/ItemEntity.h"
#include "quests/QuestsManager.h"
#include "session/Game.h"
#include "ui/FastPanelDialog.h"

namespace {

// The time a suspended or woken order's timer starts from again. It differs from the 2.0 that
// Suspended leaves, so the timer alone tells whether an order was touched.
constexpr float kSuspendLifetime = 30.0f;

// Records the game events the quests are offered.
class RecordingQuestRequire : public QuestEventLog {
public:
    // Writes each event as its kind followed by its arguments, parted by spaces, with a cell as
    // x|y. A test can then compare the whole event with one string, such as "13 1 1|0".
    bool OnEvent(int kind, const std::vector<TaggedValue>& arguments) override {
        std::string text = std::to_string(kind);
        for (const TaggedValue& argument : arguments) {
            std::string part;
            argument.ToString(part);
            text += " " + part;
        }
        events.push_back(text);
        return false;
    }
    std::vector<std::string> events;
};

// Tests draw a map, list orders with Order or Suspended, call the board or change the world, then
// read active, keepWhenSuspended and timer. The board and the world's blinks last for the whole
// test, so loops over cases clear them.
class OrderSuspensionTest : public dwarftest::DwarfWorkTest {
protected:
    OrderSuspensionTest() {
        // The pillar forbids digging the block beneath it, which gives the tests a dig order that
        // is held and belongs to no group.
        LoadFixtureBlocks("<block name='pillar' nodigunder='true'/>");
        // Open air is sky, so the water on the map is no sea.
        world->horizonRow = 1000;
        legend['P'] = worldtest::MapSymbol{"pillar", "", 0, 0};
        // A stone cell whose water value is 0x1f; orders on such cells are the ones the tests
        // describe as under water.
        legend['W'] = worldtest::MapSymbol{"stone", "", 0, 0x1f};
        Config::Instance()->invalidtasklifetime = kSuspendLifetime;
        // A clock that is not zero makes a stampTime that was set stand out from one never
        // written. It is global, so the destructor puts it back.
        GameClock = 12.5f;
        board = AIManager::Instance();
        board->world = world.Get();
    }
    ~OrderSuspensionTest() override {
        QuestsManager::ClearInstance();
        GameClock = 0.0f;
    }

    // A suspended order not kept, as the check pass leaves one.
    Ref<CharTask> Suspended(const vec2<int>& at, int kind) {
        // A dig order has no resource and passes -1; other kinds pass 0.
        Ref<CharTask> order = Order(at, kind, kind == CharTaskKind::Dig ? -1 : 0, TypeIndex("stone"));
        order->active = 0;
        order->keepWhenSuspended = 0;
        order->timer = 2.0f;
        return order;
    }
    // Puts a finished path together by hand, with no search, so a test decides exactly which cells
    // an order's way crosses.
    static Ref<PathContainer> PathThrough(const std::vector<vec2<int>>& cells) {
        Ref<PathContainer> path(new PathContainer());
        for (const vec2<int>& cell : cells) {
            Ref<PathPoint> point(new PathPoint());
            point->x = cell.x;
            point->y = cell.y;
            path->points.push_back(point);
        }
        path->found = 1;
        return path;
    }
    bool Flagged(const vec2<int>& cell) const { return world->TestCellFlag(cell.x, cell.y, CELL_SELECTED); }
    // Masks out the other extra bits of the cell, so the comparison with the expected marks is
    // exact.
    uint8_t Marks(const vec2<int>& cell) const {
        return world->GetCellExtraBits(world->CellIndex(cell.x, cell.y)) & CELL_EXTRA_TASK_MARKS;
    }

    AIManager* board = nullptr;
};

// One call names just the build order, yet the dig order in the same cell is suspended with it,
// and both dwarves lose order and job. The order two cells away stays active.
TEST_F(OrderSuspensionTest, SuspendingAnOrderSuspendsItsCellAndBothDwarvesDropTheirWork) {
    Map({"....", "####"});
    Ref<CharTask> dig = Order(vec2<int>(1, 1), CharTaskKind::Dig, -1, TypeIndex("stone"));
    Ref<CharTask> build = Order(vec2<int>(1, 1), CharTaskKind::Build, 0);
    Ref<CharTask> elsewhere = Order(vec2<int>(3, 1), CharTaskKind::Dig, -1, TypeIndex("stone"));
    Ref<Worker> digger = Dwarf(vec2<int>(0, 0), 70);
    Ref<Worker> builder = Dwarf(vec2<int>(2, 0), 71);
    // The link between order and dwarf has two ends, currentOrder and worker. Both are set by hand
    // here, and suspension has to clear both.
    for (auto [order, dwarf] : {std::pair{dig, digger}, std::pair{build, builder}}) {
        dwarf->currentOrder = order;
        dwarf->SetJob(AIAction::Dig);
        order->worker = dwarf.Get();
    }
    // Any value other than 30 would do; it shows that suspending restarts the timer.
    build->timer = 4.0f;

    board->SuspendOrder(build.Get(), 0);
    for (const Ref<CharTask>& order : {dig, build}) {
        EXPECT_EQ(order->active, 0);
        EXPECT_EQ(order->stampTime, 12.5f);
        EXPECT_EQ(order->timer, kSuspendLifetime);
        EXPECT_EQ(order->worker, nullptr);
    }
    for (const Ref<Worker>& dwarf : {digger, builder}) {
        EXPECT_EQ(dwarf->currentOrder.Get(), nullptr);
        EXPECT_EQ(dwarf->job, AIAction::None);
    }
    EXPECT_EQ(elsewhere->active, 1);

    // A suspended order is not suspended again: its stamp and timer stay.
    GameClock = 20.0f;
    // A second suspension that took effect would move the stamp to 20 and the timer back to 30.
    // The call with null must pass without effect.
    build->timer = 3.0f;
    board->SuspendOrder(build.Get(), 0);
    board->SuspendOrder(nullptr, 0);
    EXPECT_EQ(build->stampTime, 12.5f);
    EXPECT_EQ(build->timer, 3.0f);
}

// Reasons 1, 2 and 3 set one mark bit each (4, 8, 16), and reason 4 sets two of them, 16 + 4 = 20.
// Reasons 0 and 7 leave no mark, but the cell is still flagged and blinks.
TEST_F(OrderSuspensionTest, ADigOrderLeftAloneIsMarkedWithItsReasonAndBlinks) {
    const struct Case {
        int reason;
        uint8_t marks;
    } cases[] = {{0, 0}, {1, 4}, {2, 8}, {3, 16}, {4, 20}, {7, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // Rock held by the pillar on it: a dig order there stands alone.
        Map({".P.", ".#.", "###"});
        // Orders and blinks of the previous reason are dropped, or the count of exactly one blink
        // would fail from the second round on.
        board->orders.clear();
        world->blinks.clear();
        Ref<CharTask> order = Order(vec2<int>(1, 1), CharTaskKind::Dig, -1, TypeIndex("stone"));
        board->SuspendOrder(order.Get(), c.reason);
        EXPECT_EQ(order->keepWhenSuspended, 0);
        EXPECT_TRUE(Flagged(vec2<int>(1, 1)));
        EXPECT_EQ(Marks(vec2<int>(1, 1)), c.marks);
        ASSERT_EQ(world->blinks.size(), 1u);
        EXPECT_EQ(vec2<int>(world->blinks[0].x, world->blinks[0].y), vec2<int>(1, 1));
        EXPECT_EQ(world->blinks[0].value, 1);
    }
    // Other orders carry no marks.
    Map({"...", "...", "###"});
    board->orders.clear();
    world->blinks.clear();
    // The same reason 2 gave a dig order the mark 8; a build order gets neither flag nor blink
    // from it.
    board->SuspendOrder(Order(vec2<int>(1, 1), CharTaskKind::Build, 0).Get(), 2);
    EXPECT_FALSE(Flagged(vec2<int>(1, 1)));
    EXPECT_TRUE(world->blinks.empty());
}

// The three orders lie side by side. While one is active, suspending another keeps the group: all
// three get keepWhenSuspended, a fresh timer and a cleared flag, and nothing blinks. With none
// active, the group is left unkept.
TEST_F(OrderSuspensionTest, TouchingOrdersUnderWaterAreKeptWhileOneOfThemIsActive) {
    const struct Case {
        const char* name;
        bool oneActive;
    } cases[] = {{"one still active", true}, {"none active", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map({"......", ".WWW..", "######"});
        board->orders.clear();
        world->blinks.clear();
        Ref<CharTask> first = Order(vec2<int>(1, 1), CharTaskKind::Dig, -1, TypeIndex("stone"));
        Ref<CharTask> second = Order(vec2<int>(2, 1), CharTaskKind::Dig, -1, TypeIndex("stone"));
        // Starts out suspended, flagged and with its timer at 2, so that being kept through its
        // neighbour shows in all three values.
        Ref<CharTask> third = Suspended(vec2<int>(3, 1), CharTaskKind::Dig);
        first->active = c.oneActive ? 1 : 0;
        world->SetCellFlags(3, 1, CELL_SELECTED);

        // Only the middle order is handed over, and its own active state does not save the group:
        // in the second case it was active until this call, yet nothing is kept.
        board->SuspendOrder(second.Get(), 8);
        for (const Ref<CharTask>& order : {first, second, third}) {
            SCOPED_TRACE(order->cell.x);
            EXPECT_EQ(order->keepWhenSuspended, c.oneActive ? 1 : 0);
            if (c.oneActive) {
                EXPECT_FALSE(Flagged(order->cell));
                EXPECT_EQ(order->timer, kSuspendLifetime);
            }
        }
        // Without an active neighbour just the order being suspended blinks; the third keeps its
        // old timer of 2.
        EXPECT_EQ(world->blinks.size(), c.oneActive ? 0u : 1u);
        EXPECT_EQ(third->timer, c.oneActive ? kSuspendLifetime : 2.0f);
    }
}

// The fill spreads ring by ring: from b to c and e, from c to d, and from d to i. That gives b, c,
// e, d, i, which is neither the order in the board's list nor the one a depth-first walk would
// give (b, c, d, i, e).
TEST_F(OrderSuspensionTest, AGroupTakesTouchingWaitingOrdersOnlyInTheOrderTheFillReachesThem) {
    // Under water: b c d e, with the build order i touching d; h a dig
    // order standing alone (held rock) between e, c and i; g and f touch
    // only diagonally until an order comes between them.
    Map({"..P....", ".W##..W", ".WWW.W.", "#######"});
    Ref<CharTask> b = Suspended(vec2<int>(1, 2), CharTaskKind::Dig);
    Ref<CharTask> h = Order(vec2<int>(2, 1), CharTaskKind::Dig, -1, TypeIndex("stone"));
    Ref<CharTask> c = Suspended(vec2<int>(2, 2), CharTaskKind::Dig);
    Ref<CharTask> d = Suspended(vec2<int>(3, 2), CharTaskKind::Dig);
    Ref<CharTask> e = Suspended(vec2<int>(1, 1), CharTaskKind::Dig);
    Ref<CharTask> i = Suspended(vec2<int>(3, 1), CharTaskKind::Build);
    Ref<CharTask> g = Suspended(vec2<int>(5, 2), CharTaskKind::Dig);
    Ref<CharTask> f = Suspended(vec2<int>(6, 1), CharTaskKind::Dig);
    // The active order found in the group is what CollectOrderGroup returns; null means that none
    // is.
    i->active = 1;

    std::vector<CharTask*> group;
    EXPECT_EQ(board->CollectOrderGroup(b.Get(), group), i.Get());
    EXPECT_EQ(group, (std::vector<CharTask*>{b.Get(), c.Get(), e.Get(), d.Get(), i.Get()}));
    // h touches c, e and i and is active itself, but held rock neither joins a group nor passes
    // the fill on.
    EXPECT_EQ(board->CollectOrderGroup(h.Get(), group), nullptr) << "alone, and not counted active";
    EXPECT_EQ(group, std::vector<CharTask*>{h.Get()});
    EXPECT_EQ(board->CollectOrderGroup(g.Get(), group), nullptr);
    EXPECT_EQ(group, std::vector<CharTask*>{g.Get()});
    // An order not yet listed joins the orders it touches.
    Ref<CharTask> fresh(new CharTask(6, 2, CharTaskKind::Build, 0, -1, nullptr));
    // Placed at (6, 2), it lies right of g and below f and so joins the two diagonal cells. Its
    // own active state makes it the result, although the board does not list it.
    EXPECT_EQ(board->CollectOrderGroup(fresh.Get(), group), fresh.Get());
    EXPECT_EQ(group, (std::vector<CharTask*>{fresh.Get(), g.Get(), f.Get()}));

    // The literal version is a second way to work out the same group, so each listed order is
    // checked as a starting point, not just the three above.
    for (const Ref<CharTask>& order : board->orders) {
        std::vector<CharTask*> literal;
        const CharTask* active = literalorders::CollectGroup(*board, order.Get(), literal);
        EXPECT_EQ(board->CollectOrderGroup(order.Get(), group), active);
        EXPECT_EQ(group, literal) << order->cell.x << "," << order->cell.y;
    }
}

// An order 2 and 1 cells away (squared distance 5) is woken; 2 and 2 (8) or 3 and 0 (9) is too
// far. The reach is therefore a square of two cells each way without its corners.
TEST_F(OrderSuspensionTest, ADestroyedBlockWakesSuspendedOrdersWithinReachOnly) {
    const struct Case {
        const char* name;
        vec2<int> offset;
        int kind;
        bool woken;
    } cases[] = {
        {"a build order 2 and 1 away", {2, 1}, CharTaskKind::Build, true},
        {"a build order 1 and 2 away", {-1, 2}, CharTaskKind::Build, true},
        {"a build order 3 away", {3, 0}, CharTaskKind::Build, false},
        {"a build order 2 and 2 away", {2, 2}, CharTaskKind::Build, false},
        {"a dig order waiting for water to go", {1, 0}, CharTaskKind::Dig, true},
    };
    const vec2<int> changed(3, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map({"........", "........", "........", "...#....", "........", "........", "########"});
        board->orders.clear();
        const vec2<int> at(changed.x + c.offset.x, changed.y + c.offset.y);
        if (c.kind == CharTaskKind::Dig) world->CellAt(at.x, at.y)->water = 0x1f;
        Ref<CharTask> order = Suspended(at, c.kind);
        // The way runs through (7, 5), far from the changed cell, so it can only disappear because
        // the order was woken.
        order->warehousePaths.push_back(PathThrough({vec2<int>(7, 5)}));

        // Goes through the world and not the board, so the test also covers the world telling the
        // board about the change.
        world->DestroyBlock(changed.x, changed.y, TypeIndex("stone"), 0, 0, false, false);
        EXPECT_EQ(order->active, c.woken ? 1 : 0);
        EXPECT_EQ(order->keepWhenSuspended, c.woken ? 1 : 0);
        EXPECT_EQ(order->timer, c.woken ? kSuspendLifetime : 2.0f);
        EXPECT_EQ(order->warehousePaths.size(), c.woken ? 0u : 1u) << "a woken order plans its ways anew";
    }
}

// The dig order under the pillar lies next to the changed cell and still stays suspended. For
// active orders the change matters only where a planned way crosses the cell.
TEST_F(OrderSuspensionTest, AChangedCellLeavesAReadyDigOrderAndDropsOnlyWaysThroughIt) {
    Map({".P..", ".#..", "####"});
    Ref<CharTask> ready = Suspended(vec2<int>(1, 1), CharTaskKind::Dig);
    Ref<CharTask> through = Order(vec2<int>(3, 0), CharTaskKind::Build, 0);
    // This way crosses the changed cell (2, 1) and the next one does not, yet both are expected to
    // go.
    through->warehousePaths.push_back(PathThrough({vec2<int>(0, 0), vec2<int>(2, 1)}));
    through->warehousePaths.push_back(PathThrough({vec2<int>(3, 1)}));
    Ref<CharTask> past = Order(vec2<int>(3, 1), CharTaskKind::Replace, 0);
    // Runs through (2, 0), directly above the changed cell, to show that passing close by is not
    // enough.
    past->warehousePaths.push_back(PathThrough({vec2<int>(2, 0)}));

    board->OnCellChanged(vec2<int>(2, 1));
    EXPECT_EQ(ready->active, 0);
    EXPECT_EQ(ready->keepWhenSuspended, 0);
    EXPECT_TRUE(through->warehousePaths.empty()) << "one way through the cell drops them all";
    EXPECT_EQ(past->warehousePaths.size(), 1u) << "an active order keeps ways that miss the cell";
}

TEST_F(OrderSuspensionTest, TheIndexedWakeUpMatchesTheLiteralOneOnADragOfFourHundredOrders) {
    // A 20 x 20 drag under water inside rock, a build order and a row of
    // scattered orders beside it; changes at its corner, inside and away.
    std::vector<std::string> rows(26, std::string(26, '#'));
    // Fills a square from 2 to 21 in both directions, leaving a border of rock for the build
    // orders.
    for (int y = 2; y < 22; ++y)
        for (int x = 2; x < 22; ++x) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = 'W';
    // This pillar stands above one cell of the drag and carries a dig order itself; the one at
    // (23, 0) holds the rock at (23, 1).
    rows[1][5] = 'P';
    rows[0][23] = 'P';
    MT19937 random(99u);
    for (const vec2<int> changed :
         {vec2<int>(1, 1), vec2<int>(10, 10), vec2<int>(24, 24), vec2<int>(5, 2), vec2<int>(23, 1)}) {
        SCOPED_TRACE(changed.x);
        // What a wake-up can change in an order, copied out because the second run replaces the
        // map and the orders.
        struct Snapshot {
            uint8_t active, keep;
            float timer;
            bool flagged;
            size_t paths;
        };
        std::vector<Snapshot> results[2];
        // Run 0 uses the board's own wake-up and run 1 the literal one, each on a map and a list
        // built anew.
        for (int run = 0; run < 2; ++run) {
            Map(rows);
            board->orders.clear();
            // Restarting from the same seed makes the same orders active in both runs, about one
            // in fifty. Without it the two results could not be compared.
            random = MT19937(99u);
            for (int y = 2; y < 22; ++y)
                for (int x = 2; x < 22; ++x) {
                    Ref<CharTask> order = Suspended(vec2<int>(x, y), CharTaskKind::Dig);
                    world->SetCellFlags(x, y, CELL_SELECTED);
                    order->active = random.Next() % 50 == 0 ? 1 : 0;
                }
            Suspended(vec2<int>(5, 1), CharTaskKind::Dig);
            // Rock held by a pillar: a dig order standing alone beside a build order.
            Suspended(vec2<int>(23, 1), CharTaskKind::Dig);
            Ref<CharTask> build = Suspended(vec2<int>(1, 2), CharTaskKind::Build);
            // A way through the changed cell, so that dropping ways is compared as well, even for
            // changes far from this order.
            build->warehousePaths.push_back(PathThrough({changed}));
            // Placed at rows 2, 5, 8, 11, 14 and 17 of column 23. Column 22 stays empty between
            // them and the drag, so they touch neither it nor each other.
            for (int k = 0; k < 6; ++k) Suspended(vec2<int>(23, 2 + 3 * k), CharTaskKind::Build);
            if (run == 0)
                board->OnCellChanged(changed);
            else
                literalorders::OnCellChanged(*board, changed);
            // Both runs add their orders in the same sequence, so equal positions in the two
            // results mean the same order.
            for (const Ref<CharTask>& order : board->orders)
                results[run].push_back({order->active, order->keepWhenSuspended, order->timer, Flagged(order->cell),
                                        order->warehousePaths.size()});
        }
        // Has to hold before the loop, which reads both lists with one index.
        ASSERT_EQ(results[0].size(), results[1].size());
        int woken = 0;
        for (size_t k = 0; k < results[0].size(); ++k) {
            const Snapshot& a = results[0][k];
            const Snapshot& b = results[1][k];
            EXPECT_EQ(a.active, b.active) << k;
            EXPECT_EQ(a.keep, b.keep) << k;
            EXPECT_EQ(a.timer, b.timer) << k;
            EXPECT_EQ(a.flagged, b.flagged) << k;
            EXPECT_EQ(a.paths, b.paths) << k;
            woken += a.keep;
        }
        // Two versions that do nothing would also agree. These two changes reach the drag, so its
        // 20 x 20 = 400 touching orders have to end up kept.
        if (changed == vec2<int>(10, 10) || changed == vec2<int>(1, 1)) {
            EXPECT_GE(woken, 400);
        }
    }
}

// An event cell leaves eventCells when it is revealed, and that is what makes the event come once.
TEST_F(OrderSuspensionTest, ARevealedEventCellPostsItsQuestEventOnce) {
    Map({"XX.", "###"});
    world->eventCells = {vec2<int>(1, 0), vec2<int>(2, 1)};
    Ref<QuestInstance> quest(QuestsManager::Instance()->CreateQuest("explore"));
    Ref<RecordingQuestRequire> recorder(new RecordingQuestRequire());
    quest->requirements.push_back(recorder);
    quest->active = true;

    world->ClearCellFlags(0, 0, CELL_UNREVEALED);
    EXPECT_TRUE(recorder->events.empty()) << "not an event cell";
    world->ClearCellFlags(1, 0, CELL_UNREVEALED);
    // Hides the cell again so that RevealAround can reveal it a second time by another route; the
    // recorder must still hold one entry.
    world->SetCellFlags(1, 0, CELL_UNREVEALED);
    world->RevealAround(vec2<int>(1, 0), 1);
    // Kind 13, then the arguments 1 and the cell (1, 0).
    EXPECT_EQ(recorder->events, std::vector<std::string>{"13 1 1|0"});
    EXPECT_EQ(world->eventCells, std::vector<vec2<int>>{vec2<int>(2, 1)});
    EXPECT_TRUE(Sent().empty()) << "no network game";
}

TEST_F(OrderSuspensionTest, ARevealedCellIsAnnouncedInANetworkGameThatIsNotCoOperative) {
    const struct Case {
        const char* name;
        bool network;
        int options;
        bool sent;
    } cases[] = {{"a match", true, 0, true}, {"a co-operative session", true, 1, false}, {"alone", false, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The three singletons are dropped before each case, so that "alone" does not inherit the
        // network game of the rows before it.
        Game::ClearInstance();
        LobbyInstance::ClearInstance();
        NetworkHelper::ClearInstance();
        if (c.network) {
            StartNetworkGame();
            static_cast<nettest::TestLobby*>(LobbyInstance::Instance()->GetLobby())->gameModeChoice = c.options;
        }
        // 300 does not fit into one byte and -2 needs its sign, so the two values prove that full
        // signed 32-bit numbers are written, at offsets 4 and 8.
        AIManager::Instance()->OnCellRevealed(vec2<int>(300, -2));
        const std::vector<OutgoingMessage>& sent = Sent();
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
        // With nothing sent there is no first message to look at.
        if (!c.sent) continue;
        EXPECT_TRUE(sent[0].reliable);
        ASSERT_EQ(sent[0].data.size(), NET_MSG_MARK_CELL_SIZE);
        EXPECT_EQ(sent[0].data[0], 59);
        EXPECT_EQ(GetNetInt32(sent[0].data.data(), 4), 300);
        EXPECT_EQ(GetNetInt32(sent[0].data.data(), 8), -2);
    }
}

// The grid has 4 columns and 2 rows, so (4, 0) is the first cell past the right edge and (0, -1)
// the first above the top. A refused message lists nothing and writes one line to the log.
TEST_F(OrderSuspensionTest, APeersRevealedCellIsListedOnlyInsideTheGrid) {
    Map({"....", "####"});
    const struct Case {
        const char* name;
        size_t size;
        vec2<int> cell;
        bool listed;
        const char* logged;
    } cases[] = {
        {"a cell of the grid", 12, {3, 1}, true, nullptr},
        {"past the right edge", 12, {4, 0}, false, "mark cell refused: cell outside the grid"},
        {"above the top", 12, {0, -1}, false, "mark cell refused: cell outside the grid"},
        {"a short message", 11, {1, 1}, false, "mark cell refused: short message of 11 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board->opponentCells.clear();
        log->lines.clear();
        // The buffer holds 12 bytes in every case; only the size given in the message changes. The
        // short message is therefore refused by its stated size, even though its cell (1, 1) would
        // be valid.
        std::vector<uint8_t> bytes(12, 0);
        bytes[0] = NET_MSG_MARK_CELL;
        PutNetInt32(bytes, 4, c.cell.x);
        PutNetInt32(bytes, 8, c.cell.y);
        NetMessage message;
        message.data = bytes.data();
        message.size = c.size;
        message.sender = 2;
        EXPECT_EQ(ApplyMarkCellMessage(message), c.listed);
        EXPECT_EQ(board->opponentCells, c.listed ? std::vector<vec2<int>>{c.cell} : std::vector<vec2<int>>{});
        if (c.logged) {
            EXPECT_EQ(log->CountContaining(testsupport::Wide(c.logged)), 1u) << c.logged;
        }
    }
}

TEST_F(OrderSuspensionTest, TheDigJobFindsFreeDigOrdersBesideItAndDetachesFromItsCell) {
    Map({"....", "####"});
    Ref<Worker> dwarf = Dwarf(vec2<int>(0, 0));
    const struct Case {
        const char* name;
        vec2<int> at;
        int kind;
        bool active;
        bool held;
        bool found;
    } cases[] = {
        {"on the cell", {1, 1}, CharTaskKind::Dig, true, false, true},
        {"beside it", {2, 1}, CharTaskKind::Dig, true, false, true},
        {"diagonal", {2, 0}, CharTaskKind::Dig, true, false, false},
        {"two away", {3, 1}, CharTaskKind::Dig, true, false, false},
        {"suspended", {2, 1}, CharTaskKind::Dig, false, false, false},
        {"held", {2, 1}, CharTaskKind::Dig, true, true, false},
        {"a build order", {2, 1}, CharTaskKind::Build, true, false, false},
    };
    // The question is asked for cell (1, 1): its own cell and the one beside it count, a diagonal
    // does not. An order already held by a dwarf, or suspended, is not free.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board->orders.clear();
        Ref<CharTask> order = Order(c.at, c.kind);
        order->active = c.active ? 1 : 0;
        order->worker = c.held ? dwarf.Get() : nullptr;
        EXPECT_EQ(board->HasFreeDigOrderNear(vec2<int>(1, 1)), c.found);
    }
    board->orders.clear();
    Ref<CharTask> a = Order(vec2<int>(1, 1), CharTaskKind::Dig);
    Ref<CharTask> b = Order(vec2<int>(1, 1), CharTaskKind::Build);
    Ref<CharTask> other = Order(vec2<int>(2, 1), CharTaskKind::Dig);
    for (const Ref<CharTask>& order : {a, b, other}) order->worker = dwarf.Get();
    // Works on the cell and not on the kind of order: dig and build there both lose their dwarf,
    // while the order in the next cell keeps the same dwarf.
    board->DetachWorkerAt(vec2<int>(1, 1));
    EXPECT_EQ(a->worker, nullptr);
    EXPECT_EQ(b->worker, nullptr);
    EXPECT_EQ(other->worker, dwarf.Get());
}

// Clicks with a block armed: a scaffold goes up at once and wakes what
// waits near it; a wall is refused on the knights' marked ground.
class OrderClickTest : public worldtest::WorldTest {
protected:
    OrderClickTest() {
        PutFile("data/items.xml", "<items><item name='knight_throne'/></items>");
        world->LoadItems("data/items.xml");
        LoadTables(
            "<resource name='scaffold' application='block' properties='staging'/>"
            "<resource name='plank_wall' application='block'/>");
        LoadFixtureBlocks("<block name='scaffold' draw_layer='back'/><block name='plank_wall' draw_layer='back'/>");
        // Ties each resource to the block of the same name that it builds. The stock of 3 lets the
        // scaffold test see that one piece was used.
        for (const char* name : {"scaffold", "plank_wall"}) {
            ResourceType& resource = world->resources[static_cast<size_t>(Resource(name))];
            resource.buildBlockIndex = TypeIndex(name);
            resource.buildBlockType = world->GetBlockType(resource.buildBlockIndex);
            resource.stock = 3;
        }
        std::vector<std::string> rows(12, std::string(20, '.'));
        // The floor is row 11, so the clicks in row 10 land directly on top of it.
        rows[11] = std::string(20, '#');
        Map(rows);
        // Just enough of the game's layout to hold the help hint, whose text the wall test reads
        // back. It has to be in place before StartPlaying.
        PutFile("layouts/ui_game.xml",
                "<root size=\"1024|768\" var=\"ui_game\">"
                "<obj class=\"object\" name=\"Help\" var=\"HelpHint\" center=\"512|200\" size=\"280|64\">"
                "<obj class=\"text\" name=\"HelpText\" var=\"HelpHintText\"/></obj></root>");
        // %1 stands for the title of the refused resource, as the wall test shows with "no Plank
        // wall here".
        engLocal::Instance()->strings[HashStringBase<32>("MsgBuildUnableHere")] = testsupport::Wide("no %1 here");
        game = StartPlaying();
        Config::Instance()->invalidtasklifetime = kSuspendLifetime;
    }
    // The tests leave orders, level settings, hints and strings in these singletons, and they
    // would reach the next test.
    ~OrderClickTest() override {
        AIManager::ClearInstance();
        LevelConfig::ClearInstance();
        Helper::ClearInstance();
        engLocal::ClearInstance();
    }

    Game* game = nullptr;
};

TEST_F(OrderClickTest, AScaffoldPutUpByAClickWakesABuildOrderTwoCellsAwayButNotThree) {
    AIManager* board = AIManager::Instance();
    const int wall = Resource("plank_wall");
    // From the click at (5, 10) this order is 2 and 1 cells away and the other one 3, the same
    // limit as for a destroyed block.
    Ref<CharTask> near(new CharTask(7, 9, CharTaskKind::Build, wall, -1, nullptr));
    Ref<CharTask> far(new CharTask(8, 10, CharTaskKind::Build, wall, -1, nullptr));
    for (const Ref<CharTask>& order : {near, far}) {
        // The state that Suspended gives in the other fixture, set by hand because this one does
        // not derive from it.
        order->active = 0;
        order->keepWhenSuspended = 0;
        order->timer = 2.0f;
        board->AddTask(order);
    }
    game->hud->armed = Resource("scaffold");
    // Clicks are given in world units of 40 to a cell, and adding 20 aims at the middle: 220, 420
    // is cell (5, 10).
    EXPECT_TRUE(game->OnWorldClick(5 * 40 + 20, 10 * 40 + 20));
    EXPECT_EQ(world->GetBackBlockIndexAt(world->CellIndex(5, 10)), TypeIndex("scaffold")) << "built at once";
    // One of the 3 in stock is gone at once, with no order and no dwarf involved.
    EXPECT_EQ(world->GetResourceAmount(Resource("scaffold")), 2);
    EXPECT_EQ(near->active, 1);
    EXPECT_EQ(near->keepWhenSuspended, 1);
    EXPECT_EQ(near->timer, kSuspendLifetime);
    EXPECT_EQ(far->active, 0);
    EXPECT_EQ(far->keepWhenSuspended, 0);
    EXPECT_EQ(far->timer, 2.0f);
}

TEST_F(OrderClickTest, AWallClickedOntoTheKnightsMarkedGroundIsNotOrdered) {
    auto* throne = new ItemEntity(world->FindItem(HashStringBase<32>("knight_throne")));
    throne->cell = vec2<int>(10, 6);
    // The reference in the world's list takes over the throne made with new above.
    world->objects.push_back(Ref<ItemEntity>(throne));
    LevelConfig* config = LevelConfig::Instance();
    config->isBiome = true;
    config->planetId = 6;
    // The hint shows this title and not the resource's name.
    world->resources[static_cast<size_t>(Resource("plank_wall"))].title = "Plank wall";
    // Marks one cell only; the cell beside it serves as the counter-check at the end.
    world->SetCellFlags(12, 10, CELL_GEN_MARK);
    game->hud->armed = Resource("plank_wall");
    AIManager* board = AIManager::Instance();

    // The click returns true although the wall is refused, so the result does not say whether an
    // order was made. The board has to be asked.
    EXPECT_TRUE(game->OnWorldClick(12 * 40 + 20, 10 * 40 + 20));
    EXPECT_EQ(board->FindTaskAt(vec2<int>(12, 10), CharTaskKind::Build), nullptr);
    // The hint has to exist before its first item is read.
    ASSERT_EQ(Helper::Instance()->items.size(), 1u);
    auto* text = dynamic_cast<engLayoutText*>(Helper::Instance()->items[0]->textObject);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(testsupport::Narrow(text->GetText()), "no Plank wall here");

    // One cell to the right, with the same throne and level settings but no mark, so it is the
    // mark that decides the refusal.
    EXPECT_TRUE(game->OnWorldClick(13 * 40 + 20, 10 * 40 + 20));
    EXPECT_NE(board->FindTaskAt(vec2<int>(13, 10), CharTaskKind::Build), nullptr) << "unmarked ground takes it";
}

}  // namespace
