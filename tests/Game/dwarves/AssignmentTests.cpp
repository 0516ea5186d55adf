// The assignment pass: the candidate order, who gets an order when costs
// tie, when a walking holder loses its order, and the build and item costs.
#include <gtest/gtest.h>

#include "PlacedWorker.h"
#include "WorldFixtures.h"
#include "creatures/Creature.h"
#include "creatures/IEnemyBase.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMaker.h"
#include "data/Config.h"
#include "data/GameSettings.h"
#include "data/LevelConfig.h"
#include "dwarves/AIManager.h"
#include "monsters/MonstersManager.h"
#include "objects/ItemEntity.h"
#include "session/Game.h"
#include "world/DynamicLighting.h"
#include "world/water/Water.h"

namespace {

// The target repeats the order's cell and the cost is given by hand, so the comparator can be
// tested without a board, a map or a dwarf. No worker is set. The record shares ownership of its
// order, which therefore lives as long as a copy of the record does.
Pair DigRecord(const vec2<int>& cell, int cost) {
    Pair pair;
    pair.order = Ref<CharTask>(new CharTask(cell.x, cell.y, CharTaskKind::Dig));
    pair.target = cell;
    pair.cost = cost;
    return pair;
}

// Two rules compete here. For two dig orders close together in different rows the upper one comes
// first, whatever the costs; otherwise the lower cost does. A smaller y is higher up. The cases
// put the limit of "close" on the squared distance: 2 and 4 still fall under the row rule, 5 and 9
// do not.
TEST(CandidateOrder, NeighbouringDigRowsGoTopFirstElseCostDecides) {
    struct Case {
        vec2<int> a;
        int costA;
        vec2<int> b;
        int costB;
        bool aFirst;
    };
    // In each case a is the cheaper one, 10 against 20, so aFirst being false can only come from
    // the row rule.
    const Case cases[] = {
        {{0, 1}, 10, {1, 0}, 20, false},  // (1, 1) apart: the higher first though dearer
        {{0, 1}, 10, {2, 0}, 20, true},   // (2, 1) apart: cost decides
        {{0, 2}, 10, {0, 0}, 20, false},  // straight above, distance 4
        {{0, 3}, 10, {0, 0}, 20, true},
        {{0, 0}, 10, {1, 0}, 20, true},   // one row: cost decides
    };
    for (const Case& c : cases) {
        const Pair a = DigRecord(c.a, c.costA);
        const Pair b = DigRecord(c.b, c.costB);
        EXPECT_EQ(AIManager::ComesBefore(a, b), c.aFirst) << c.a.x << "," << c.a.y << " vs " << c.b.x << "," << c.b.y;
        // The list starts as a, b, so the cases with aFirst false also prove that the sort really
        // swaps, and the others that it leaves a right order alone.
        std::vector<Pair> list = {a, b};
        std::vector<Pair> scratch;
        AIManager::SortCandidates(list, scratch);
        EXPECT_EQ(list[0].order.Get(), c.aFirst ? a.order.Get() : b.order.Get());
    }
}

// With 700 records and only 40 different costs, at least one cost is shared by 18 records or more,
// so ties are certain and stability is really tested. None of the records carries an order, so the
// dig row rule has nothing to act on and cost alone decides.
TEST(CandidateOrder, TheSortIsStableAndNeverPutsARecordBeforeOneThatComesBeforeIt) {
    std::vector<Pair> list;
    uint32_t seed = 12345;
    for (int i = 0; i < 700; ++i) {
        // A linear congruential step in wrapping 32-bit arithmetic, the same sequence on every
        // run. The cost is taken from the bits above the sixteenth because the low bits of such a
        // generator repeat after a short period.
        seed = seed * 1103515245u + 12345u;
        Pair pair;
        pair.cost = static_cast<int>((seed >> 16) % 40);
        pair.spareInt = i;  // the order the records were made in
        list.push_back(pair);
    }
    std::vector<Pair> scratch;
    AIManager::SortCandidates(list, scratch);
    ASSERT_EQ(list.size(), 700u);
    for (size_t i = 1; i < list.size(); ++i) {
        // The question is asked backwards: the later record must not come before the earlier one.
        // Asking whether the earlier comes before the later would fail on equal costs, where
        // neither does.
        EXPECT_FALSE(AIManager::ComesBefore(list[i], list[i - 1])) << i;
        if (list[i].cost == list[i - 1].cost) {
            EXPECT_LT(list[i - 1].spareInt, list[i].spareInt) << i;
        }
    }
}

// The oracle: a bottom-up stable merge over the records themselves with the
// literal comparator (runs of 1, 2, 4, ... from the left).
void OracleSort(std::vector<Pair>& list) {
    const size_t n = list.size();
    // Each pass merges neighbouring runs of the given width and doubles it. With 7 records the
    // passes join 1+1, then 2+2, then 4+3, and the loop ends because a width of 8 is no longer
    // below 7.
    for (size_t width = 1; width < n; width *= 2) {
        std::vector<Pair> merged;
        for (size_t left = 0; left < n; left += 2 * width) {
            // Both ends are cut off at n for a short tail. With n = 7 and width 1 the last left is
            // 6, so mid and right are both 7 and the single record is copied over unchanged.
            const size_t mid = std::min(left + width, n);
            const size_t right = std::min(left + 2 * width, n);
            size_t i = left, j = mid;
            // The right run gives its record only when that one strictly comes before the left
            // one. On a tie the left record goes first, and this is what makes the merge stable.
            while (i < mid && j < right)
                merged.push_back(AIManager::ComesBefore(list[j], list[i]) ? list[j++] : list[i++]);
            while (i < mid) merged.push_back(list[i++]);
            while (j < right) merged.push_back(list[j++]);
        }
        // The next pass must read the runs this pass made, so the merged list replaces the input
        // only once all pairs of runs are done.
        list = merged;
    }
}

// The comparator can run in a circle, so the result depends on which records get compared. Take
// digs in one column at rows 0, 2 and 4 with costs 3, 2 and 1: row 0 comes before row 2 and row 2
// before row 4, both by the row rule, yet row 4 comes before row 0 by cost. A sort that merges in
// another order may therefore give another list, so the test asks for the oracle's exact
// permutation.
TEST(CandidateOrder, TheKeySortGivesTheLiteralComparatorsPermutation) {
    // The sizes cover a single merge, a short tail, an exact power of two and 1025, where one
    // record stays alone as a tail until the last pass.
    for (size_t n : {2u, 7u, 64u, 300u, 1025u}) {
        std::vector<Pair> list;
        uint32_t seed = static_cast<uint32_t>(n) * 2654435761u;
        for (size_t i = 0; i < n; ++i) {
            seed = seed * 1103515245u + 12345u;
            // Cells from a grid of 5 by 5 lie close enough together that the row rule applies
            // often, and costs from 0 to 8 make many ties.
            const vec2<int> cell(static_cast<int>((seed >> 8) % 5), static_cast<int>((seed >> 12) % 5));
            // When the remainder is 0, about one time in three, the record has no order. Records
            // under the row rule are thus mixed with records that have only a cost, and the line
            // below gives those a cost from the same range.
            Pair pair = (seed >> 20) % 3 ? DigRecord(cell, static_cast<int>((seed >> 16) % 9)) : Pair();
            if (!pair.order) pair.cost = static_cast<int>((seed >> 16) % 9);
            pair.spareInt = static_cast<int>(i);
            list.push_back(pair);
        }
        std::vector<Pair> expected = list;
        OracleSort(expected);
        std::vector<Pair> scratch;
        AIManager::SortCandidates(list, scratch);
        ASSERT_EQ(list.size(), n);
        // The index given at creation identifies the record, so two records with equal cost and
        // cell that changed places are still noticed.
        for (size_t i = 0; i < n; ++i) EXPECT_EQ(list[i].spareInt, expected[i].spareInt) << n << " at " << i;
    }
}

// The board is a singleton, so the fixture takes it in the constructor and clears it in the
// destructor; each test starts with its own. Tests add dwarves and orders directly to its lists
// and call single passes by hand, with no game loop running.
class AssignmentTest : public worldtest::WorldTest {
protected:
    AssignmentTest() {
        // The shop costs matter to the item tests: ore is worth 3 x 2 = 6 off the cost of fetching
        // it, and gem 3 x 9 = 27, which is capped at 10.
        LoadTables("<resource name='ore' application='minning' shop_cost='2'/><resource name='gem' shop_cost='9'/>");
        LoadFixtureBlocks("<block name='brick' resource='ore'/>");
        new Water();
        world->InitSpecialBlocks();
        board = AIManager::Instance();
        Config::Instance()->maxinseqdigcount = 5;
        legend['s'] = worldtest::MapSymbol{"stone", "", 0, 0};
    }
    // The links from orders and candidate records to dwarves are dropped first, then the roster
    // that holds the dwarves, and the board last, since all these lists belong to it.
    ~AssignmentTest() override {
        for (const Ref<CharTask>& order : board->orders) order->worker = nullptr;
        board->candidates.clear();
        board->workers.clear();
        AIManager::ClearInstance();
    }
    // The roster keeps the dwarf alive; the returned pointer is good only while the dwarf stays in
    // it. The order of the calls is the roster order, which decides ties.
    Worker* AddDwarf(uint32_t id, const vec2<int>& at) {
        Ref<Worker> dwarf(new testsupport::PlacedWorker(id, at));
        board->workers.push_back(dwarf);
        return dwarf.Get();
    }
    // The record the pass handed out to the dwarf; null when none.
    const Pair* HandedTo(const Worker* w) const {
        // The pass stores indices into the candidate list, not records. They, and the pointer
        // returned here, hold only until the candidates are built again.
        for (int32_t r : board->handedOut)
            if (board->candidates[static_cast<size_t>(r)].worker == w) return &board->candidates[static_cast<size_t>(r)];
        return nullptr;
    }

    AIManager* board = nullptr;
};

// Both dwarves stand two columns and one row from the order at (3, 1), one on each side, so each
// costs 4 + 1 = 5 and only the roster order is left to decide.
TEST_F(AssignmentTest, AnEqualCostGoesToTheEarlierDwarf) {
    Map({".......", "sssssss"});
    Worker* first = AddDwarf(1, vec2<int>(1, 0));
    Worker* second = AddDwarf(2, vec2<int>(5, 0));
    CharTask* order = board->AddDigFrontOrder(vec2<int>(3, 1));
    ASSERT_NE(order, nullptr);
    board->DispatchCandidates();
    ASSERT_EQ(board->candidates.size(), 2u);
    EXPECT_EQ(board->candidates[0].cost, board->candidates[1].cost);
    EXPECT_EQ(board->candidates[0].worker, first);
    const Pair* got = HandedTo(first);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->order.Get(), order);
    EXPECT_EQ(got->cost, 5);
    // The later dwarf's record stands second and the roster order decided.
    EXPECT_EQ(board->candidates[1].worker, second);
}

TEST_F(AssignmentTest, AWalkingHolderLosesADigOrderOnlyBeyondTwiceTheNewcomersCost) {
    struct Case {
        int holderX;
        int kind;
        bool takenOver;
    };
    // The newcomer stands at (1, 0), the order at (1, 1): cost 1.
    const Case cases[] = {
        {3, CharTaskKind::Dig, true},      // 5 > 2
        {2, CharTaskKind::Dig, false},     // 2 is not beyond 2
        {6, CharTaskKind::Fishing, false}, // never for these kinds
    };
    for (const Case& c : cases) {
        Map({"........", "ssssssss"});
        board->orders.clear();
        board->workers.clear();
        Worker* newcomer = AddDwarf(1, vec2<int>(1, 0));
        Worker* holder = AddDwarf(2, vec2<int>(c.holderX, 1));
        // The walking state is what makes this holder one that can still lose its order: it is on
        // its way and has not begun the work.
        holder->state = AIAction::Walk;
        Ref<CharTask> order(new CharTask(1, 1, c.kind));
        order->param2 = TypeIndex("stone");
        order->layer = 1;
        order->worker = holder;
        board->AddTask(order);
        board->DispatchCandidates();
        // The check looks at the newcomer's side only: a takeover shows as a record handed to it,
        // a refusal as none.
        EXPECT_EQ(HandedTo(newcomer) != nullptr, c.takenOver) << c.holderX << " kind " << c.kind;
        // The next round clears the roster, so the order must let go of the holder before that.
        order->worker = nullptr;
    }
}

// Each case after the first changes one thing against the free dwarf, so an empty list can be
// blamed on that one thing. A job, a busy state, an exclusion or a held order is each enough to
// keep the record out.
TEST_F(AssignmentTest, ABusyOrExcludedDwarfGetsNoRecord) {
    Map({".....", "sssss"});
    Worker* dwarf = AddDwarf(1, vec2<int>(1, 0));
    CharTask* order = board->AddDigFrontOrder(vec2<int>(2, 1));
    ASSERT_NE(order, nullptr);
    struct Case {
        const char* what;
        int job;
        int state;
        bool excluded;
        bool hold;
    };
    const Case cases[] = {{"free", 0, 0, false, false},        {"job 3", 3, 0, false, false},
                          {"job 21", 21, 0, false, false},     {"digging", 0, AIAction::Dig, false, false},
                          {"waiting", 0, AIAction::WaitForPath, false, false},
                          {"excluded", 0, 0, true, false},     {"held order", 0, 0, false, true}};
    for (const Case& c : cases) {
        dwarf->job = c.job;
        dwarf->state = c.state;
        order->excluded.clear();
        if (c.excluded) order->Exclude(dwarf);
        order->hold = c.hold ? 1 : 0;
        // Only the list is built and nothing is handed out, so the dwarf does not take the order
        // and the next case starts from the values set above.
        board->BuildCandidates(board->candidates);
        // The label itself picks the expected count: only the case called "free" expects a record,
        // so renaming it changes the test.
        EXPECT_EQ(board->candidates.size(), std::string(c.what) == "free" ? 1u : 0u) << c.what;
    }
}

TEST_F(AssignmentTest, ItemsCostFiveMoreLessTheirValueAndOrdersInListOrder) {
    Map({"........", "ssssssss"});
    Worker* dwarf = AddDwarf(1, vec2<int>(0, 0));
    struct Case {
        const char* resource;
        int x;
        int expected;
    };
    // Squared distance + 5 - min(10, 3 x shop cost).
    const Case cases[] = {{"ore", 2, 4 + 5 - 6}, {"gem", 3, 9 + 5 - 10}};
    for (const Case& c : cases) {
        Ref<DynamicEntity> item(new DynamicEntity(Resource(c.resource), -1));
        item->cell = vec2<int>(c.x, 0);
        item->resting = true;
        world->dynamicObjects.push_back(item);
    }
    board->BuildCandidates(board->candidates);
    ASSERT_EQ(board->candidates.size(), 2u);
    for (const Case& c : cases) {
        bool found = false;
        // The records are searched by resource, so the test does not depend on the order in which
        // the items were listed.
        for (const Pair& pair : board->candidates)
            if (pair.item && pair.item->resourceIndex == Resource(c.resource)) {
                found = true;
                EXPECT_EQ(pair.cost, c.expected) << c.resource;
                EXPECT_EQ(pair.worker, dwarf);
            }
        EXPECT_TRUE(found) << c.resource;
    }
    world->dynamicObjects.clear();
}

// The orders stand as gone, kept, dark. Removing gone from place 0 moves the last one, dark, into
// it. A pass that went straight on to place 1 would miss dark and leave two orders on the board
// instead of one.
TEST_F(AssignmentTest, AnOrderSwappedIntoARemovedOnesPlaceIsCheckedInTheSamePass) {
    Map({"....", "ssss"});
    Config::Instance()->invalidtasklifetime = 3.0f;
    // A suspended dig order whose block went: removed when its retry ends.
    Ref<CharTask> gone(new CharTask(0, 0, CharTaskKind::Dig));
    gone->param2 = TypeIndex("stone");
    gone->layer = 1;
    gone->active = 0;
    gone->keepWhenSuspended = 0;
    Ref<CharTask> kept(new CharTask(1, 1, CharTaskKind::Dig));
    kept->param2 = TypeIndex("stone");
    kept->layer = 1;
    // A light order on a cell without a light: removed when examined.
    Ref<CharTask> dark(new CharTask(2, 1, CharTaskKind::Light));
    board->AddTask(gone);
    board->AddTask(kept);
    board->AddTask(dark);
    board->CheckOrders();
    ASSERT_EQ(board->orders.Size(), 1);
    EXPECT_EQ(board->orders[0].Get(), kept.Get());
    EXPECT_EQ(kept->active, 1);
    // The pass reloads its own timer with one second, the same second that a suspended order's
    // retry loses per pass.
    EXPECT_FLOAT_EQ(board->checkTimer, 1.0f);
}

// One pass takes the retry from 2 to 1. That is still above 0, so the order stays suspended. The
// dwarf named as its holder has no job, so the pass also clears that link; otherwise the order
// would stay bound to a dwarf that is not working on it.
TEST_F(AssignmentTest, ASuspendedOrderCountsDownItsRetryAndAHolderThatWentIdleIsCleared) {
    Map({"....", "ssss"});
    Config::Instance()->invalidtasklifetime = 3.0f;
    Worker* idle = AddDwarf(1, vec2<int>(0, 0));
    Ref<CharTask> waiting(new CharTask(1, 1, CharTaskKind::Dig));
    waiting->param2 = TypeIndex("stone");
    waiting->layer = 1;
    waiting->active = 0;
    waiting->timer = 2.0f;
    waiting->worker = idle;
    board->AddTask(waiting);
    board->CheckOrders();
    EXPECT_FLOAT_EQ(waiting->timer, 1.0f);
    EXPECT_EQ(waiting->active, 0);
    EXPECT_EQ(waiting->worker, nullptr);
}

TEST_F(AssignmentTest, ADwarfRunningTooLongGivesUpAtTheScaledLimit) {
    Map({"........", "ssssssss"});
    Config::Instance()->workerruntotaltimelimit = 100;
    Config::Instance()->workerrunperpointtimelimit = 50;
    Worker* dwarf = AddDwarf(1, vec2<int>(2, 0));
    // The limits are compared with time scaled by speed, not with raw time, so a raw time of 100 /
    // f is exactly the total limit of 100. The factor is named through the AI base class to say
    // which member is meant.
    const float f = dwarf->GetSpeed() * dwarf->AI::speedFactor * 0.0125f;
    // The cases below divide by f, so a dwarf with no speed must stop the test here.
    ASSERT_GT(f, 0.0f);
    struct Case {
        float run;
        float point;
        bool givesUp;
    };
    // Each limit is tried one percent above and one percent below, with the other time at 0.
    // Scaled, that is 101 and 99 against the total limit of 100, and 50.5 and 49.5 against the
    // limit of 50 for one point. Either limit alone is enough to give up.
    const Case cases[] = {{100.0f / f * 1.01f, 0.0f, true},
                          {100.0f / f * 0.99f, 0.0f, false},
                          {0.0f, 50.0f / f * 1.01f, true},
                          {0.0f, 50.0f / f * 0.99f, false}};
    for (const Case& c : cases) {
        dwarf->state = AIAction::Walk;
        dwarf->job = 2;
        dwarf->runTime = c.run;
        dwarf->pointTime = c.point;
        board->CheckWorkers();
        EXPECT_EQ(dwarf->job == 0, c.givesUp) << c.run << " " << c.point;
        EXPECT_EQ(dwarf->state != AIAction::Walk, c.givesUp) << c.run << " " << c.point;
        if (c.givesUp) {
            // Both times go back to 0 whichever limit was passed; a leftover value would count
            // against the dwarf's next walk.
            EXPECT_FLOAT_EQ(dwarf->runTime, 0.0f);
            EXPECT_FLOAT_EQ(dwarf->pointTime, 0.0f);
        }
    }
}

TEST_F(AssignmentTest, ItemsPastRecord1001AreMarkedAndRevisitedFiftyAPassWhileListsAreShort) {
    Map({"........", "ssssssss"});
    AddDwarf(1, vec2<int>(0, 0));
    Config::Instance()->maxinseqdigcount = 5;
    // One dwarf and 1100 resting items give one record per item. The items share eight cells, so
    // many costs are equal.
    for (int i = 0; i < 1100; ++i) {
        Ref<DynamicEntity> item(new DynamicEntity(Resource("ore"), -1));
        item->cell = vec2<int>(i % 8, 0);
        item->resting = true;
        world->dynamicObjects.push_back(item);
    }
    board->DispatchCandidates();
    ASSERT_EQ(board->candidates.size(), 1100u);
    int marked = 0;
    for (size_t r = 0; r < board->candidates.size(); ++r) {
        const bool skipped = board->candidates[r].item->skipped;
        // The index counts from 0, so records 0 to 1000 stay unmarked and records 1001 to 1099 are
        // marked, which makes the 99 below.
        EXPECT_EQ(skipped, r >= 1001) << r;
        marked += skipped ? 1 : 0;
    }
    EXPECT_EQ(marked, 99);
    // The dwarf took the first item; idle again, it is a candidate again.
    Worker* dwarf = board->workers[0].Get();
    // The dispatch gave the dwarf an item and a job. Both must go, or the next build would leave
    // this dwarf out and the list would be empty.
    dwarf->CancelCurrentTask();
    dwarf->taken.Reset();
    ASSERT_EQ(dwarf->state, AIAction::None);
    // The list held 1100 records: the marked items wait.
    board->BuildCandidates(board->candidates);
    EXPECT_EQ(board->candidates.size(), 1001u);
    // A short list before the pass lets fifty come back.
    board->candidates.clear();
    // The pass is given the board's own list, so its length on entry is that of the last pass.
    // Clearing it stands for a short last pass: 1001 unmarked items and 50 marked ones make 1051.
    board->BuildCandidates(board->candidates);
    EXPECT_EQ(board->candidates.size(), 1051u);
    world->dynamicObjects.clear();
}

// A light order with a monster near its cell waits: no dwarf is sent into
// the monster's reach to light it.
TEST_F(AssignmentTest, ALightOrderNearALiveMonsterGetsNoRecord) {
    LoadFixtureBlocks("<block name='lamp' properties='light'/>");
    Map({"..........", "ssssssssss"});
    // The order needs a light in its cell; without one it would be no valid light order and even
    // the case with no monster would give no record.
    world->CellAt(5, 0)->fg = static_cast<int16_t>(TypeIndex("lamp"));
    Worker* dwarf = AddDwarf(1, vec2<int>(1, 0));
    board->orders.push_back(Ref<CharTask>(new CharTask(5, 0, CharTaskKind::Light)));
    struct Case {
        const char* what;
        vec2<int> monster;
        bool alive;
        size_t records;
    };
    // The limit shows in the squared distances from (5, 0): 25 for (0, 0) and also 16 + 9 = 25 for
    // (9, 3) hold the order back, while 16 + 16 = 32 for (9, 4) does not. A negative cell means
    // that no monster is placed.
    const Case cases[] = {{"no monster", {-1, -1}, true, 1},
                          {"a monster five cells off", {0, 0}, true, 0},
                          {"a monster (4, 3) off", {9, 3}, true, 0},
                          {"a monster just further", {9, 4}, true, 1},
                          {"a dead monster beside it", {6, 0}, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MonstersManager::Instance()->creatures.clear();
        if (c.monster.x >= 0) {
            Ref<Creature> monster(new Creature(HashStringBase<32>("imp"), c.monster, KIND_MONSTER | 3));
            monster->health = monster->maxHealth = c.alive ? 10.0f : 0.0f;
            monster->dead = c.alive ? 0 : 1;
            MonstersManager::Instance()->creatures.push_back(monster);
        }
        dwarf->job = dwarf->state = 0;
        // A monster of an earlier case set the order aside for 4 s.
        dwarf->excludedOrders.clear();
        board->BuildCandidates(board->candidates);
        EXPECT_EQ(board->candidates.size(), c.records);
    }
    MonstersManager::Instance()->creatures.clear();
}

// The check pass drops a fishing order whose pond has no fish left; water
// too shallow for a pond and a pond with a fish keep it.
TEST_F(AssignmentTest, TheCheckPassDropsAFishingOrderOnAPondWithoutFish) {
    Map({"..........", ".~~~......", ".~~~....-.", "ssssssssss"});
    // The fixture made its water before this map with a pond was drawn. It is made anew here,
    // followed by the special blocks in the same order as in the fixture's constructor.
    Water::ClearInstance();
    new Water();
    world->InitSpecialBlocks();
    struct Case {
        const char* what;
        vec2<int> order;
        vec2<int> fish;
        bool kept;
    };
    // The fish at (3, 1) is neither in the order's cell nor in its row but in the same water, and
    // that is enough. The fish at (8, 2) is cut off from the pond by dry cells and does not count.
    // On dry ground the missing fish is no reason to drop the order.
    const Case cases[] = {{"a pond with no fish", {2, 2}, {-1, -1}, false},
                          {"a fish in the pond", {2, 2}, {3, 1}, true},
                          {"a fish in other water", {2, 2}, {8, 2}, false},
                          {"dry ground", {5, 2}, {-1, -1}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MonstersManager::Instance()->creatures.clear();
        if (c.fish.x >= 0) {
            Ref<Creature> fish(new Creature(HashStringBase<32>("fish"), c.fish, KIND_FISH));
            fish->health = fish->maxHealth = 10.0f;
            MonstersManager::Instance()->creatures.push_back(fish);
        }
        board->orders.clear();
        board->orders.push_back(Ref<CharTask>(new CharTask(c.order.x, c.order.y, CharTaskKind::Fishing)));
        board->CheckOrders();
        EXPECT_EQ(board->orders.Size(), c.kept ? 1 : 0);
    }
    MonstersManager::Instance()->creatures.clear();
}

// Imps and yetis: creatures that only carry dropped items away.
class CreatureCollectTest : public AssignmentTest {
protected:
    CreatureCollectTest() { Map({"..........", "ssssssssss"}); }
    // The planet, the stock cap and the game clock are global and outlive the fixture, so they are
    // put back for later tests. This destructor runs before the base one, so creatures and items
    // go while the board still exists.
    ~CreatureCollectTest() override {
        world->dynamicObjects.clear();
        MonstersManager::Instance()->creatures.clear();
        LevelConfig::Instance()->planetId = 0;
        GameSettings::Instance()->maxResourcesCount = 999;
        GameClock = 0.0f;
    }
    // Every creature gets the same name, the yeti too; the kind number alone makes the difference
    // in these tests. The manager's list keeps the creature, and the returned pointer is good only
    // until that list is cleared.
    Creature* AddCreature(int kind, const vec2<int>& at) {
        Ref<Creature> creature(new Creature(HashStringBase<32>("imp"), at, kind));
        creature->health = creature->maxHealth = 10.0f;
        MonstersManager::Instance()->creatures.push_back(creature);
        return creature.Get();
    }
    DynamicEntity* AddItem(const vec2<int>& at) {
        Ref<DynamicEntity> item(new DynamicEntity(Resource("ore"), -1));
        item->cell = at;
        item->resting = true;
        world->dynamicObjects.push_back(item);
        return item.Get();
    }
    int RecordsOf(const Creature* creature) const {
        int n = 0;
        for (const Pair& pair : board->candidates) n += pair.creature == creature ? 1 : 0;
        return n;
    }
};

// The clock stands at 100, so a stamp of 90 is ten seconds old and one of 80 exactly twenty, which
// is already enough. An item given up that long is made active again by the pass itself, as
// activeAfter shows.
TEST_F(CreatureCollectTest, AnImpTakesItemsNoOneHoldsAndAGivenUpItemAfterTwentySeconds) {
    GameClock = 100.0f;
    struct Case {
        const char* what;
        uint8_t active;
        float stamp;
        bool resting;
        bool heldByCreature;
        bool fading;
        int stockCap;
        bool record;
        bool activeAfter;
        bool fadingAfter;
    };
    const Case cases[] = {
        {"free, in the air", 1, 0.0f, false, false, false, 999, true, true, false},
        {"given up 10 s ago", 0, 90.0f, true, false, false, 999, false, false, false},
        {"given up 20 s ago", 0, 80.0f, true, false, false, 999, true, true, false},
        {"held by a creature", 1, 0.0f, true, true, false, 999, false, true, false},
        {"fading", 1, 0.0f, true, false, true, 999, false, true, true},
        {"stock at the cap", 1, 0.0f, true, false, false, 0, false, true, true},
    };
    for (const Case& c : cases) {
        world->dynamicObjects.clear();
        MonstersManager::Instance()->creatures.clear();
        GameSettings::Instance()->maxResourcesCount = c.stockCap;
        Creature* imp = AddCreature(0x414, vec2<int>(1, 0));
        // This second creature stands in the same cell as the imp and differs in its kind only, so
        // its missing record shows that the kind decides who collects.
        Creature* other = AddCreature(0x8C03, vec2<int>(1, 0));
        DynamicEntity* item = AddItem(vec2<int>(4, 0));
        item->active = c.active;
        item->stampTime = c.stamp;
        item->resting = c.resting;
        item->fading = c.fading;
        if (c.heldByCreature) item->creature = other;
        board->BuildCandidates(board->candidates);
        EXPECT_EQ(RecordsOf(imp), c.record ? 1 : 0) << c.what;
        EXPECT_EQ(RecordsOf(other), 0) << c.what;
        EXPECT_EQ(item->active != 0, c.activeAfter) << c.what;
        EXPECT_EQ(item->fading, c.fadingAfter) << c.what;
        if (c.record) {
            // The other creature gets no records and there is no dwarf, so the imp's record must
            // be the first. The distance is 4 - 1 = 3 columns, squared 9, and unlike a dwarf's
            // record it carries no extra 5, so the cost is 3.
            const Pair& pair = board->candidates[0];
            EXPECT_EQ(pair.worker, nullptr) << c.what;
            EXPECT_EQ(pair.item.Get(), item) << c.what;
            // Squared distance 9, less the ore's value 6.
            EXPECT_EQ(pair.cost, 9 - 6) << c.what;
        }
        item->creature = nullptr;
    }
}

TEST_F(CreatureCollectTest, YetisCollectOnlyOnTheirPlanetSettledItemsThatAreAvailable) {
    struct Case {
        int planet;
        uint8_t active;
        bool resting;
        bool record;
    };
    // The first case meets all three conditions and each other case breaks one: another planet, an
    // item given up, an item not yet at rest. An imp would take the item in the air, a yeti does
    // not.
    const Case cases[] = {{5, 1, true, true}, {4, 1, true, false}, {5, 0, true, false}, {5, 1, false, false}};
    for (const Case& c : cases) {
        world->dynamicObjects.clear();
        MonstersManager::Instance()->creatures.clear();
        LevelConfig::Instance()->planetId = c.planet;
        Creature* yeti = AddCreature(0x426, vec2<int>(0, 0));
        DynamicEntity* item = AddItem(vec2<int>(2, 0));
        item->active = c.active;
        item->resting = c.resting;
        // Given up long ago: the imps' wait does not free it for a yeti.
        item->stampTime = -100.0f;
        board->BuildCandidates(board->candidates);
        EXPECT_EQ(RecordsOf(yeti), c.record ? 1 : 0) << c.planet << " " << int(c.active) << " " << c.resting;
        // For a yeti the pass only reads the active flag; it must not switch a given-up item back
        // on as it does for an imp.
        EXPECT_EQ(item->active, c.active);
    }
}

// With the ore's value of 6 taken off, the costs are 1 - 6 = -5 for near and a, 4 - 6 = -2 for far
// and b, 16 - 6 = 10 for near and b, and 25 - 6 = 19 for far and a. The two cheapest go out; the
// other two find their creature and item already taken.
TEST_F(CreatureCollectTest, EachCreatureAndEachItemIsHandedOutOnce) {
    Creature* near = AddCreature(0x414, vec2<int>(2, 0));
    Creature* far = AddCreature(0x414, vec2<int>(8, 0));
    DynamicEntity* a = AddItem(vec2<int>(3, 0));
    DynamicEntity* b = AddItem(vec2<int>(6, 0));
    board->DispatchCandidates();
    ASSERT_TRUE(near->takenCandidate);
    ASSERT_TRUE(far->takenCandidate);
    EXPECT_EQ(near->takenCandidate->item.Get(), a);
    EXPECT_EQ(far->takenCandidate->item.Get(), b);
    EXPECT_EQ(a->creature, near);
    EXPECT_EQ(b->creature, far);
    EXPECT_EQ(board->handedOut.size(), 2u);
    // Both items held: nothing more goes out.
    near->takenCandidate.reset();
    board->DispatchCandidates();
    EXPECT_FALSE(near->takenCandidate);
    // A creature that goes lets its item go.
    MonstersManager::Instance()->creatures.clear();
    EXPECT_EQ(b->creature, nullptr);
}

TEST_F(CreatureCollectTest, ADwarfFreshInItsStateWithOrdersLeavesItemsToTheImps) {
    Worker* dwarf = AddDwarf(1, vec2<int>(0, 0));
    AddItem(vec2<int>(3, 0));
    ASSERT_NE(board->AddDigFrontOrder(vec2<int>(5, 1)), nullptr);
    struct Case {
        bool imp;
        bool order;
        float inState;
        bool itemRecord;
    };
    // The dwarf leaves items alone only if all three hold: an imp is there, an order is open and
    // the dwarf entered its state a short time ago. One second is short, three are not. The other
    // cases each take away one condition and the item record comes back.
    const Case cases[] = {{true, true, 1.0f, false},
                          {true, true, 3.0f, true},
                          {false, true, 1.0f, true},
                          {true, false, 1.0f, true}};
    for (const Case& c : cases) {
        MonstersManager::Instance()->creatures.clear();
        if (c.imp) AddCreature(0x414, vec2<int>(9, 0));
        // A held order does not count as open work, so holding it stands for a board with no
        // orders without having to remove it.
        board->orders[0]->hold = c.order ? 0 : 1;
        dwarf->timeSinceAction = c.inState;
        board->BuildCandidates(board->candidates);
        bool itemRecord = false;
        // The dwarf may also have a record for the dig order, so only its records with an item are
        // counted.
        for (const Pair& pair : board->candidates) itemRecord = itemRecord || (pair.worker == dwarf && pair.item);
        EXPECT_EQ(itemRecord, c.itemRecord) << c.imp << c.order << c.inState;
    }
}

// The stamp is the start of the twenty seconds that imps wait for a given-up item. A fresh item is
// active and needs no wait. The second clock value shows that the stamp follows the clock and is
// not simply 0.
TEST_F(CreatureCollectTest, ADroppedItemIsStampedWithTheGameTimeAndFreeToCollect) {
    for (float now : {0.0f, 42.5f}) {
        GameClock = now;
        std::vector<DynamicEntity*> spawned;
        world->SpawnResourceAtCell(spawned, 2, 0, Resource("ore"));
        ASSERT_EQ(spawned.size(), 1u);
        EXPECT_FLOAT_EQ(spawned[0]->stampTime, now);
        EXPECT_EQ(spawned[0]->active, 1);
    }
}

// Build orders: the material is fetched from the warehouse that makes the
// dwarf's way and the site's way shortest together.
class BuildWarehouseTest : public AssignmentTest {
protected:
    BuildWarehouseTest() {
        Map({"..........", "ssssssssss"});
        world->ChangeResourceAmount(Resource("ore"), 5, false);
    }
    // The world holds plain pointers to the warehouses that stores owns, so its list must be
    // emptied before they are destroyed.
    ~BuildWarehouseTest() override {
        world->warehouses.clear();
        stores.clear();
    }
    void AddWarehouse(const vec2<int>& at) {
        // Each warehouse is allocated on its own, so the pointer given to the world stays valid
        // when the vector grows.
        stores.emplace_back(new ItemEntity());
        stores.back()->cell = at;
        world->warehouses.push_back(stores.back().get());
    }
    // Makes a finished search result by hand, so the choice of warehouse can be tested with exact
    // lengths and without running a path search.
    static Ref<PathContainer> Way(const vec2<int>& to, bool found, int length) {
        Ref<PathContainer> path(new PathContainer);
        path->goal = to;
        path->found = found ? 1 : 0;
        path->length = length;
        return path;
    }
    CharTask* AddBuild(const vec2<int>& at) {
        Ref<CharTask> order(new CharTask(at.x, at.y, CharTaskKind::Build, Resource("ore"), -1, nullptr));
        board->AddTask(order);
        return order.Get();
    }
    std::vector<std::unique_ptr<ItemEntity>> stores;
};

// The cost is the smaller of the squared distance from dwarf to site and the sum of the two ways,
// less 30. In the first case w1 needs 10 + 10 = 20 and w2 3 + 4 = 7, so w2 wins, but 7 is above
// the distance 4 and the cost is 4 - 30. In the second, w1 needs 1 + 1 = 2, which is below 4, so
// the cost is 2 - 30.
TEST_F(BuildWarehouseTest, TheWarehouseWithTheShortestTwoWaysWinsElseTheNearestByDistance) {
    const vec2<int> w1(0, 0), w2(9, 0);
    struct Case {
        const char* what;
        // In each pair the first number picks the warehouse, 0 for w1 and 1 for w2, and the second
        // is the length. An empty list means that no search has finished yet, which is not the
        // same as a search that found no way.
        std::vector<std::pair<int, int>> own;    // length to w1, w2; -1 not found
        std::vector<std::pair<int, int>> site;
        bool record;
        int cost;
        vec2<int> pickup;
        bool refresh;
        bool suspended;
    };
    // The dwarf stands at (4, 0), the site is (6, 0): squared distance 4.
    const Case cases[] = {
        {"w2 is shorter", {{0, 10}, {1, 3}}, {{0, 10}, {1, 4}}, true, 4 - 30, w2, false, false},
        {"the sum below the distance", {{0, 1}, {1, 1}}, {{0, 1}, {1, 9}}, true, 2 - 30, w1, false, false},
        {"a tie: the first found", {{0, 3}, {1, 3}}, {{0, 5}, {1, 5}}, true, 4 - 30, w1, false, false},
        {"the dwarf found none: the nearest by distance", {{0, -1}, {1, -1}}, {{0, 5}, {1, 5}}, true,
         (9 + 25) - 30, w2, false, false},
        {"the dwarf has no ways yet", {}, {{0, 5}, {1, 5}}, false, 0, {-1, -1}, true, false},
        {"the site reaches none", {{0, 3}, {1, 3}}, {{0, -1}, {1, -1}}, false, 0, {-1, -1}, false, true},
        {"a site search still missing", {{0, 3}, {1, 3}}, {{0, 5}}, false, 0, {-1, -1}, false, false},
    };
    AddWarehouse(w1);
    AddWarehouse(w2);
    Worker* dwarf = AddDwarf(1, vec2<int>(4, 0));
    for (const Case& c : cases) {
        board->orders.clear();
        CharTask* order = AddBuild(vec2<int>(6, 0));
        // Puts an entry on the exclusion list so that the suspended case can show that suspending
        // empties it; on a list that was empty from the start that check would prove nothing.
        order->Exclude(nullptr);
        dwarf->warehousePaths.clear();
        dwarf->warehouseRefresh = 0;
        const vec2<int> cells[2] = {w1, w2};
        for (const auto& p : c.own) dwarf->warehousePaths.push_back(Way(cells[p.first], p.second >= 0, p.second));
        for (const auto& p : c.site) order->warehousePaths.push_back(Way(cells[p.first], p.second >= 0, p.second));
        std::vector<vec2<int>> revealed;
        board->CollectRevealedWarehouses(revealed);
        Pair pair;
        ASSERT_EQ(board->PlanBuildCandidate(dwarf, order, revealed, pair), c.record) << c.what;
        if (c.record) {
            EXPECT_EQ(pair.worker, dwarf) << c.what;
            EXPECT_EQ(pair.order.Get(), order) << c.what;
            EXPECT_EQ(pair.cost, c.cost) << c.what;
            EXPECT_EQ(pair.pickup, c.pickup) << c.what;
            EXPECT_EQ(pair.bonus, 0) << c.what;
        }
        EXPECT_EQ(dwarf->warehouseRefresh != 0, c.refresh) << c.what;
        EXPECT_EQ(order->active == 0, c.suspended) << c.what;
        if (c.suspended) {
            EXPECT_TRUE(order->excluded.empty()) << c.what;
        }
    }
}

TEST_F(BuildWarehouseTest, TheCheckPassSearchesFromTheSiteToEachRevealedWarehouseNearestFirst) {
    Config::Instance()->pathcalcwarehousesmax = 3;
    Config::Instance()->pathcalciterations = 1000;
    AddWarehouse(vec2<int>(9, 0));
    AddWarehouse(vec2<int>(1, 0));
    AddWarehouse(vec2<int>(5, 0));
    // The warehouse at (5, 0) is the nearest to the site, but its cell is not revealed, so it must
    // be left out and only two remain.
    world->SetCellFlags(5, 0, CELL_UNREVEALED);
    CharTask* order = AddBuild(vec2<int>(6, 0));
    std::vector<vec2<int>> revealed;
    board->CollectRevealedWarehouses(revealed);
    EXPECT_EQ(revealed.size(), 2u);
    // Without a dwarf nothing is searched.
    board->StartWarehouseSearches(order, revealed);
    EXPECT_TRUE(board->pathsByOrder.requests.empty());
    AddDwarf(1, vec2<int>(0, 0));
    board->StartWarehouseSearches(order, revealed);
    ASSERT_EQ(board->pathsByOrder.requests.size(), 2u);
    EXPECT_EQ(board->pathsByOrder.limit, 3);
    // From the site at (6, 0) the squared distances are 9 to the warehouse at (9, 0) and 25 to the
    // one at (1, 0), so the first is searched first.
    EXPECT_EQ(board->pathsByOrder.requests[0]->maker->container->goal, vec2<int>(9, 0));
    EXPECT_EQ(board->pathsByOrder.requests[1]->maker->container->goal, vec2<int>(1, 0));
    // The searches run for the board's template dwarf and not for one on the roster, so they do
    // not depend on which dwarf will take the order.
    EXPECT_EQ(board->pathsByOrder.requests[0]->maker->owner, board->templateWorker.Get());
    // Pending: a second pass starts none.
    board->StartWarehouseSearches(order, revealed);
    EXPECT_EQ(board->pathsByOrder.requests.size(), 2u);
    // Each finished search hands its path to the order.
    for (int i = 0; i < 50 && board->pathsByOrder.requests.size() == 2; ++i) board->pathsByOrder.ProcessRequests();
    // The loop stops as soon as one search has left the list, and after 50 rounds at the latest,
    // so a search that never ends fails here instead of hanging the test.
    ASSERT_EQ(board->pathsByOrder.requests.size(), 1u);
    ASSERT_EQ(order->warehousePaths.size(), 1u);
    EXPECT_EQ(order->warehousePaths[0]->goal, vec2<int>(9, 0));
    // A removed order's searches end with it.
    board->pathsByOrder.requests.clear();
    // Both the pending searches and the finished path have to go, since either would count as a
    // search already made and its warehouse would not be searched again.
    order->warehousePaths.clear();
    board->StartWarehouseSearches(order, revealed);
    ASSERT_EQ(board->pathsByOrder.requests.size(), 2u);
    // The board's list is what keeps the order alive, so the pointer must not be used after this.
    board->RemoveTask(order);
    EXPECT_TRUE(board->pathsByOrder.requests.empty());
}

// The board makes this dwarf itself, as it is there right after the first call for the board. It
// serves as the owner of searches only, so monsters must not find it as a target and it must not
// light the map.
TEST(TemplateWorker, NeverOnTheRosterNorATargetNorALight) {
    AIManager* board = AIManager::Instance();
    ASSERT_TRUE(board->templateWorker);
    Worker* dwarf = board->templateWorker.Get();
    EXPECT_EQ(board->workers.Size(), 0);
    EXPECT_EQ(dwarf->name.hash, HashStringBase<32>("worker").hash);
    const auto& targets = EnemyManager::Instance()->byAddress;
    // The list holds pointers to the base class. A dwarf has several bases, and each may lie at
    // its own address within the object, so the pointer is cast to the right base before
    // comparing.
    EXPECT_EQ(std::find(targets.begin(), targets.end(), static_cast<IEnemyBase*>(dwarf)), targets.end());
    const auto& lights = DynamicLighting::Instance()->lights;
    EXPECT_EQ(std::find(lights.begin(), lights.end(), static_cast<DLight*>(dwarf)), lights.end());
    // No fixture cleans up after this test, so it clears the board itself; otherwise the next test
    // would start with this one.
    AIManager::ClearInstance();
}

}  // namespace

namespace {

TEST(SkillBonus, SingleRoundingOfEachProductCutsFiveToFour) {
    struct Case {
        float factor;
        float level;
        int bonus;
    };
    // Only the product of factor and level counts: 0.5 x 10 gives the same 64 as 1 x 5. The bonus
    // does not grow in proportion, as twice the level takes it from 64 to 324, and a 0 on either
    // side gives no bonus.
    const Case cases[] = {{1.0f, 5.0f, 64}, {1.0f, 7.0f, 196}, {1.0f, 10.0f, 324}, {0.5f, 10.0f, 64},
                          {0.0f, 50.0f, 0},  {1.0f, 0.0f, 0}};
    for (const Case& c : cases) EXPECT_EQ(AIManager::SkillBonus(c.factor, c.level), c.bonus) << c.factor * c.level;
}

}  // namespace
