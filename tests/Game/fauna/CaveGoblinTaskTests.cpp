// The cave goblin's work cycle: what the half-second decision queues, and
// the task handlers for idling, patrolling with torches, exploring digs,
// carrying loose resources home, mourning and shearing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "CaveGoblinFixture.h"
#include "ScriptedAnimation.h"
#include "objects/DynamicEntity.h"
#include "session/EventsManager.h"
#include "world/DynamicLighting.h"

namespace {

using goblintest::CaveGoblinTest;

// Drives a goblin's half-second decision and its task handlers by hand on small text maps, then
// checks the queue, job, state and world they leave behind. Most tests call Think or a single
// handler directly; a few run whole frames so that queueing, path search and animation work
// together. A handler returns true when its task is over and false while it must go on, and the
// task's NEW or RUNNING state tells it whether to start or continue. Random choices are made
// repeatable by seeding just before the call under test. Settlements, creatures and events live
// outside the fixture, so cases clear them before building their own.
class CaveGoblinTaskTest : public CaveGoblinTest {
protected:
    CaveGoblinTaskTest() { Config::Instance()->pathcalccount = 100; }
    // The digging test points the shared Frustum at this fixture's world. The pointer is dropped
    // here because Frustum outlives the world and would otherwise be left dangling for the next
    // test.
    ~CaveGoblinTaskTest() override {
        EventsManager::ClearInstance();
        Frustum::Instance()->world = nullptr;
    }

    // A loose resource at rest on the cell.
    DynamicEntity* Drop(const char* resource, const vec2<int>& at) {
        DynamicEntity* loose = world->CreateDroppedResource(ResourceIndex(resource), -1);
        const float size = static_cast<float>(world->blockSize);
        loose->SetPosition((static_cast<float>(at.x) + 0.5f) * size, (static_cast<float>(at.y) + 0.5f) * size);
        loose->resting = true;
        return loose;
    }
    int ResourceIndex(const char* name) const { return world->FindResourceIndex(HashStringBase<32>(name)); }
    // Counts only the foreground layer, over the whole map, so blocks already drawn on the map are
    // included and callers must compare with what the map started with.
    int CountBlocks(const char* name) const {
        const int type = world->FindBlockTypeIndex(HashStringBase<32>(name));
        int n = 0;
        for (int y = 0; y < world->height; ++y)
            for (int x = 0; x < world->width; ++x) n += world->CellAt(x, y)->fg == type;
        return n;
    }
    static bool Queued(const CaveGoblin& goblin, int32_t kind) {
        for (const AI_TaskInstance& task : goblin.queue)
            if (task.kind == kind) return true;
        return false;
    }
    // Reads the target cell from the first argument, which holds a point in cell units. The casts
    // cut toward zero, which is right only for cells at or above 0, and at() throws if the task
    // has no argument.
    static vec2<int> CellOf(const AI_TaskInstance& task) {
        const vec2<float> p = task.arguments.at(0).GetPoint();
        return vec2<int>(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    // A seed whose first RandomUnit draw lies above the patrol's explore chance.
    static uint32_t SeedWithoutExplore() {
        for (uint32_t seed = 1; seed < 1000; ++seed) {
            SeedRandom(seed);
            if (RandomUnit() > 0.2f) return seed;
        }
        return 0;
    }
};

// Runs the decision with 90 different seeds for each kind of settlement and tallies what was
// queued, so both the set of activities and their rough balance are checked. A warrior gets the
// same two activities on a farm or at a grave as a common goblin does at a barrack.
TEST_F(CaveGoblinTaskTest, EachSettlementKindDrawsItsOwnActivities) {
    Map({"####################", "#..................#", "#..................#", "####################"});
    // Stands for an empty queue in the tally, so that a draw which queues nothing is counted like
    // any other outcome.
    constexpr int32_t NOTHING = -1;
    struct Case {
        int32_t kind;
        int32_t specialization;
        std::set<int32_t> drawn;
    } cases[] = {
        {CAVE_GOBLIN_BARRACK, CAVE_GOBLIN_COMMON, {CAVE_GOBLIN_TASK_IDLE, CAVE_GOBLIN_TASK_PATROL}},
        // Shear without sheep on the farm queues nothing.
        {CAVE_GOBLIN_FARM, CAVE_GOBLIN_COMMON, {NOTHING, CAVE_GOBLIN_TASK_IDLE, CAVE_GOBLIN_TASK_PATROL}},
        {CAVE_GOBLIN_GRAVE,
         CAVE_GOBLIN_COMMON,
         {CAVE_GOBLIN_TASK_MOURN, CAVE_GOBLIN_TASK_IDLE, CAVE_GOBLIN_TASK_PATROL}},
        {CAVE_GOBLIN_FARM, CAVE_GOBLIN_WARRIOR, {CAVE_GOBLIN_TASK_IDLE, CAVE_GOBLIN_TASK_PATROL}},
        {CAVE_GOBLIN_GRAVE, CAVE_GOBLIN_WARRIOR, {CAVE_GOBLIN_TASK_IDLE, CAVE_GOBLIN_TASK_PATROL}},
    };
    // The settlement list is static, so the one from the previous case has to go before a new one
    // is set up.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " specialization " << c.specialization);
        CaveGoblinSpawner::settlements.clear();
        CaveGoblin* goblin = Goblin(5, 2, c.specialization);
        Settle(c.kind, {5, 2}, {1.0f, 1.0f}, {18.0f, 2.0f}, goblin);
        std::map<int32_t, int> counts;
        for (uint32_t seed = 1; seed <= 90; ++seed) {
            // Without emptying the queue the previous seed's task would still be there, and the
            // size and front checks below would read the wrong draw.
            goblin->queue.clear();
            SeedRandom(seed);
            goblin->Think();
            ASSERT_LE(goblin->queue.size(), 1u);
            ++counts[goblin->queue.empty() ? NOTHING : goblin->queue.front().kind];
        }
        std::set<int32_t> drawn;
        for (const auto& [kind, n] : counts) {
            drawn.insert(kind);
            // The bound is half of an even share, in whole numbers. With two activities 90 / 2 / 2
            // gives 22, so each must come up at least 23 times; with three, 90 / 3 / 2 gives 15,
            // so at least 16 times.
            EXPECT_GT(n, 90 / static_cast<int>(c.drawn.size()) / 2) << "drawn alike: " << kind;
        }
        EXPECT_EQ(drawn, c.drawn);
        EXPECT_EQ(goblin->homeCell, vec2<int>(5, 2)) << "the home cell comes from the settlement";
    }
}

// Goes through the conditions that decide whether an activity is drawn at all: a home, a job that
// is not a fight or flight, and an empty bag when the goblin is idle. The seed is the same for all
// cases, so differences in the queue come from the conditions and not from the draw.
TEST_F(CaveGoblinTaskTest, NoHomeOrAFightQueuesNothingAndAFullBagGoesHome) {
    Map({"####################", "#..................#", "#..................#", "####################"});
    struct Case {
        bool settled;
        int32_t job;
        int32_t state;
        bool carrying;
        int32_t queued;
    } cases[] = {
        {false, AIAction::None, AIAction::None, false, -1},
        {true, AIAction::Attack, AIAction::None, false, -1},
        {true, AIAction::Escape, AIAction::None, false, -1},
        {true, AIAction::EscapeFromCell, AIAction::None, false, -1},
        {true, AIAction::None, AIAction::None, true, CAVE_GOBLIN_TASK_GO_HOME},
        // Not idle: an activity even with something in the bag.
        {true, AIAction::None, AIAction::Stopped, true, CAVE_GOBLIN_TASK_PATROL},
    };
    // With this seed the two-way draw at a barrack lands on the patrol, as the last case shows.
    // The carrying case uses it too and still gets the way home, so the bag is looked at before
    // anything is drawn.
    const uint32_t patrolSeed = SeedGiving(2, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "job " << c.job << " state " << c.state << (c.settled ? "" : " homeless"));
        CaveGoblinSpawner::settlements.clear();
        CaveGoblin* goblin = Goblin(5, 2);
        // A null goblin still creates the settlement but leaves it without this goblin, so the
        // homeless case shows that a settlement merely existing nearby is not enough.
        Settle(CAVE_GOBLIN_BARRACK, {5, 2}, {1.0f, 1.0f}, {18.0f, 2.0f}, c.settled ? goblin : nullptr);
        goblin->job = c.job;
        goblin->state = c.state;
        if (c.carrying) goblin->bag = {ResourceIndex("wood")};
        SeedRandom(patrolSeed);
        goblin->Think();
        if (c.queued < 0) {
            EXPECT_TRUE(goblin->queue.empty());
        } else {
            ASSERT_EQ(goblin->queue.size(), 1u);
            EXPECT_EQ(goblin->queue[0].kind, c.queued);
        }
    }
    // A removed settlement leaves a cached home: still nothing new.
    CaveGoblin* goblin = Goblin(6, 2);
    // The id and home cell are set by hand to mimic a goblin that has already looked up its home.
    // With the list emptied, the id no longer leads to a settlement, and the remembered cell alone
    // must not keep the work cycle going.
    goblin->settlementId = SETTLEMENT_ID;
    goblin->homeCell = vec2<int>(5, 2);
    CaveGoblinSpawner::settlements.clear();
    goblin->Think();
    EXPECT_TRUE(goblin->queue.empty());
}

// Covers two special paths through the decision. A goblin in WaitForPath with no search running
// would otherwise wait forever, so the decision resets its job and draws again in the same call.
// An invader skips both collecting and drawing, even when it carries a settlement id.
TEST_F(CaveGoblinTaskTest, AGoblinLeftWaitingForNoPathIsFreedAndAnInvaderOnlyHeadsForItsTarget) {
    Map({"####################", "#..................#", "#..................#", "####################"});
    CaveGoblin* goblin = Goblin(5, 2);
    Settle(CAVE_GOBLIN_BARRACK, {5, 2}, {1.0f, 1.0f}, {18.0f, 2.0f}, goblin);
    goblin->job = AIAction::Roam;
    goblin->state = AIAction::WaitForPath;
    SeedRandom(SeedGiving(2, 0));
    goblin->Think();
    EXPECT_EQ(goblin->job, AIAction::None);
    ASSERT_EQ(goblin->queue.size(), 1u);
    EXPECT_EQ(goblin->queue[0].kind, CAVE_GOBLIN_TASK_IDLE) << "and the cycle goes on";

    // An invader of the settlement picks up nothing and draws nothing.
    CaveGoblin* invader = Goblin(6, 2, CAVE_GOBLIN_INVASION);
    invader->settlementId = SETTLEMENT_ID;
    // The wood lies one cell away, unreserved and at rest, so nothing about the resource itself
    // keeps the invader from taking it.
    DynamicEntity* loose = Drop("wood", {7, 2});
    invader->Think();
    EXPECT_TRUE(invader->queue.empty());
    EXPECT_EQ(loose->reservedBy, 0u);
    EXPECT_EQ(invader->job, AIAction::None);
    // With a target cell it sets off there.
    invader->cellPair = vec2<int>(15, 2);
    invader->Think();
    // Either outcome is accepted: the invader may start walking within this call or queue the walk
    // for later. What matters is that it moves toward the target and still leaves the wood alone.
    EXPECT_TRUE(invader->job == AIAction::Roam || Queued(*invader, CAVE_GOBLIN_TASK_GO_TO));
    EXPECT_EQ(loose->reservedBy, 0u);
}

// Lays out one resource that qualifies and four that each fail for a different reason. The good
// one is created last, so the search has to pass over the others and go on.
TEST_F(CaveGoblinTaskTest, ALooseResourceNearHomeIsReservedAndFetched) {
    Map({"##############################", "#............................#", "#............................#",
         "##############################"});
    CaveGoblin* goblin = Goblin(5, 2);
    // The radius is counted from home and includes its edge: with home at x = 5, the wood at x =
    // 11 is 6 cells away and is taken, while the one at x = 12 is 7 away and is left.
    goblin->digRadius = 6;
    Settle(CAVE_GOBLIN_BARRACK, {5, 2}, {1.0f, 1.0f}, {28.0f, 2.0f}, goblin);
    DynamicEntity* far = Drop("wood", {12, 2});
    DynamicEntity* falling = Drop("wood", {6, 2});
    falling->resting = false;
    DynamicEntity* taken = Drop("wood", {7, 2});
    taken->reservedBy = 12345;
    DynamicEntity* setAside = Drop("wood", {8, 2});
    setAside->active = 0;
    DynamicEntity* near = Drop("wood", {11, 2});
    goblin->Think();
    // Both tasks are queued together, the walk in front of the collecting, and the reservation is
    // made at once. It keeps other goblins from setting out for the same piece while this one is
    // still walking.
    ASSERT_EQ(goblin->queue.size(), 2u);
    EXPECT_EQ(goblin->queue[0].kind, CAVE_GOBLIN_TASK_GO_TO);
    EXPECT_EQ(CellOf(goblin->queue[0]), vec2<int>(11, 2));
    EXPECT_EQ(goblin->queue[1].kind, CAVE_GOBLIN_TASK_COLLECT);
    EXPECT_EQ(near->reservedBy, goblin->id);
    EXPECT_EQ(far->reservedBy, 0u) << "beyond the dig radius of home";
    EXPECT_EQ(falling->reservedBy, 0u) << "not yet on the ground";
    EXPECT_EQ(taken->reservedBy, 12345u);
    EXPECT_EQ(setAside->reservedBy, 0u) << "not to be collected now";

    // With something in the bag it goes home first and sets nothing aside.
    goblin->CancelAll();
    // The reservation is cleared by hand so that the last check depends only on the second
    // decision and not on what the abort released.
    near->reservedBy = 0;
    goblin->bag = {ResourceIndex("wood")};
    goblin->Think();
    ASSERT_EQ(goblin->queue.size(), 1u);
    EXPECT_EQ(goblin->queue[0].kind, CAVE_GOBLIN_TASK_GO_HOME);
    EXPECT_EQ(near->reservedBy, 0u);
}

// Calls the collect handler directly with several pieces reserved, to show which one it takes and
// what becomes of the reservations that are left. The piece out of reach is created first, so the
// pass must skip it rather than stop at it.
TEST_F(CaveGoblinTaskTest, OneResourceATripAndAnAbortReleasesTheRest) {
    Map({"############", "#..........#", "#..........#", "############"});
    CaveGoblin* goblin = Goblin(5, 2);
    DynamicEntity* beyond = Drop("wood", {8, 2});
    DynamicEntity* first = Drop("wood", {5, 2});
    DynamicEntity* second = Drop("wool", {6, 2});
    DynamicEntity* other = Drop("wood", {5, 2});
    for (DynamicEntity* loose : {beyond, first, second}) loose->reservedBy = goblin->id;
    // This piece lies on the goblin's own cell, so distance cannot be what protects it; only the
    // foreign reservation does.
    other->reservedBy = 777;

    AI_TaskInstance collect = Task(CAVE_GOBLIN_TASK_COLLECT, AI_TaskInstance::NEW);
    EXPECT_TRUE(goblin->TaskCollect(collect));
    EXPECT_EQ(goblin->bag, std::vector<int32_t>{ResourceIndex("wood")});
    EXPECT_EQ(first->active, 0);
    EXPECT_TRUE(first->fading) << "it fades and goes";
    EXPECT_TRUE(first->IsAnimating()) << "gliding into the goblin's hands";
    EXPECT_EQ(second->active, 1) << "the pass stops with one in the bag";
    EXPECT_EQ(beyond->active, 1) << "too far to pick up";
    EXPECT_EQ(other->reservedBy, 777u);

    // A full bag picks up nothing more.
    EXPECT_TRUE(goblin->TaskCollect(collect));
    EXPECT_EQ(goblin->bag.size(), 1u);

    // The task is put into the queue first so that CancelAll has a collect task to abort.
    // Releasing goes by the goblin's id, which is why the two pieces it still holds come free and
    // the one reserved by 777 does not.
    goblin->AddTask(CAVE_GOBLIN_TASK_COLLECT);
    goblin->CancelAll();
    EXPECT_EQ(second->reservedBy, 0u);
    EXPECT_EQ(beyond->reservedBy, 0u);
    EXPECT_EQ(other->reservedBy, 777u) << "another's reservation stays";
}

// Follows a trip home through two handlers: going home only queues a walk to the home cell, and it
// is the end of that walk that empties the bag into the stock. The handlers are called directly,
// so the test also stands in for the frame loop that would serve the path search.
TEST_F(CaveGoblinTaskTest, TheBagGoesIntoTheStockAtHome) {
    Map({"############", "#..........#", "#..........#", "############"});
    CaveGoblin* goblin = Goblin(5, 2);
    CaveGoblinSettlement& home = Settle(CAVE_GOBLIN_BARRACK, {5, 2}, {1.0f, 1.0f}, {10.0f, 2.0f}, goblin);
    home.stock = {ResourceIndex("wool")};
    // The home cell is normally filled in by the decision, which this test never calls.
    goblin->homeCell = home.anchor;
    goblin->bag = {ResourceIndex("wood")};

    AI_TaskInstance goHome = Task(CAVE_GOBLIN_TASK_GO_HOME, AI_TaskInstance::NEW);
    EXPECT_TRUE(goblin->TaskGoHome(goHome));
    ASSERT_EQ(goblin->queue.size(), 1u);
    // A copy is taken because the handler is called with this task directly, outside the queue,
    // and its state is changed by hand below.
    AI_TaskInstance walk = goblin->queue[0];
    EXPECT_EQ(CellOf(walk), home.anchor);

    EXPECT_FALSE(goblin->TaskGoTo(walk));
    EXPECT_EQ(goblin->job, AIAction::Roam);
    EXPECT_EQ(goblin->state, AIAction::WaitForPath);
    // Serves the path search frame by frame. The limit of five keeps a search that never ends from
    // hanging the test; the checks after it would then fail instead.
    for (int i = 0; i < 5 && goblin->HasPendingRequests(); ++i) {
        PathMaker::StartFrame();
        goblin->ProcessRequests();
    }
    walk.state = AI_TaskInstance::RUNNING;
    EXPECT_TRUE(goblin->TaskGoTo(walk));
    // The wood is added behind the wool that was already there, so unloading appends and does not
    // replace the stock.
    EXPECT_EQ(home.stock, (std::vector<int32_t>{ResourceIndex("wool"), ResourceIndex("wood")}));
    EXPECT_TRUE(goblin->bag.empty());
    EXPECT_EQ(goblin->job, AIAction::None);
    EXPECT_EQ(goblin->state, AIAction::None);

    // Away from home the bag stays full.
    goblin->bag = {ResourceIndex("wood")};
    goblin->SetCell(8, 2);
    // A stopped goblin with the roam job looks like one whose walk has just ended. The walk is
    // therefore over even though cell (8, 2) is not its target, but nothing is unloaded because
    // this is not home.
    goblin->SetState(AIAction::Stopped);
    goblin->SetJob(AIAction::Roam);
    EXPECT_TRUE(goblin->TaskGoTo(walk));
    EXPECT_EQ(goblin->bag.size(), 1u);
    // Without a cell to go to it is over at once.
    AI_TaskInstance nowhere = Task(CAVE_GOBLIN_TASK_GO_TO, AI_TaskInstance::NEW, {EntityMessage::FromInt(4)});
    EXPECT_TRUE(goblin->TaskGoTo(nowhere));
}

// Runs idling and mourning through the same life cycle: start, just before the end, and the end.
// They differ in that mourning first queues a walk to a gravestone and works there, while idling
// clears job and state at once.
TEST_F(CaveGoblinTaskTest, IdleAndMournLastTenToTwentySeconds) {
    Map({"############", "#..........#", "#..+.......#", "############"});
    CaveGoblin* goblin = Goblin(7, 2);
    Settle(CAVE_GOBLIN_GRAVE, {5, 2}, {1.0f, 1.0f}, {10.0f, 2.0f}, goblin);
    std::set<int> durations;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SeedRandom(seed);
        // Draws the length in advance. The generator is seeded again with the same number before
        // the handler runs, so the handler's own first draw must give the same value; an extra
        // draw ahead of it there would break the comparison.
        const int expected = RandomRange(10, 20);
        for (const int32_t kind : {CAVE_GOBLIN_TASK_IDLE, CAVE_GOBLIN_TASK_MOURN}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " task " << kind);
            goblin->queue.clear();
            goblin->SetCell(7, 2);
            goblin->SetJob(AIAction::Roam);
            goblin->SetState(AIAction::Stopped);
            AI_TaskInstance task = Task(kind, AI_TaskInstance::NEW);
            goblin->PlaceBox();
            SeedRandom(seed);
            const bool mourn = kind == CAVE_GOBLIN_TASK_MOURN;
            EXPECT_FALSE(mourn ? goblin->TaskMourn(task) : goblin->TaskIdle(task));
            EXPECT_FLOAT_EQ(task.duration, static_cast<float>(expected));
            durations.insert(expected);
            if (mourn) {
                ASSERT_EQ(goblin->queue.size(), 1u);
                EXPECT_EQ(goblin->queue[0].kind, CAVE_GOBLIN_TASK_GO_TO);
                EXPECT_EQ(CellOf(goblin->queue[0]), vec2<int>(3, 2));
                // Puts the goblin on the gravestone in place of the queued walk, since a mourner
                // that is not standing on it would end early.
                goblin->SetCell(3, 2);
            } else {
                EXPECT_EQ(goblin->job, AIAction::None);
                EXPECT_EQ(goblin->state, AIAction::None);
            }
            task.state = AI_TaskInstance::RUNNING;
            // Checks both sides of the limit: 0.05 seconds short of the duration the task goes on,
            // and with elapsed equal to the duration it is over.
            task.elapsed = task.duration - 0.05f;
            EXPECT_FALSE(mourn ? goblin->TaskMourn(task) : goblin->TaskIdle(task));
            if (mourn) {
                EXPECT_EQ(goblin->state, AIAction::Rodad);
            }
            task.elapsed = task.duration;
            EXPECT_TRUE(mourn ? goblin->TaskMourn(task) : goblin->TaskIdle(task));
            EXPECT_EQ(goblin->job, AIAction::None);
        }
    }
    // Both ends must turn up among the 40 seeds, which shows that the range includes 10 as well as
    // 20.
    EXPECT_EQ(*durations.begin(), 10);
    EXPECT_EQ(*durations.rbegin(), 20);

    // Off the gravestone the mourning ends at once, still at work.
    goblin->SetCell(7, 2);
    AI_TaskInstance mourning = Task(CAVE_GOBLIN_TASK_MOURN, AI_TaskInstance::RUNNING);
    mourning.duration = 15.0f;
    EXPECT_TRUE(goblin->TaskMourn(mourning));
    EXPECT_EQ(goblin->state, AIAction::Rodad);
    // A goblin on the only gravestone leaves the others nowhere to mourn.
    Goblin(3, 2);
    goblin->queue.clear();
    AI_TaskInstance start = Task(CAVE_GOBLIN_TASK_MOURN, AI_TaskInstance::NEW);
    EXPECT_TRUE(goblin->TaskMourn(start));
    EXPECT_TRUE(goblin->queue.empty());
}

// Checks which sheep are counted and when there are enough. Two grown out of three, or two out of
// two, start a shearing; one out of three does not, and neither does a single sheep that is grown.
TEST_F(CaveGoblinTaskTest, AFarmIsShornOnceMoreThanHalfItsSheepHaveGrown) {
    Map({"####################", "#..................#", "#..................#", "####################"});
    struct Case {
        int fenced;
        int ready;
        bool readyOutside;
        bool shears;
    } cases[] = {
        {3, 1, false, false},
        {3, 2, false, true},
        {1, 1, false, false},
        {2, 2, false, true},
        // A grown sheep beyond the farm's box does not count.
        {3, 1, true, false},
    };
    // With this seed the farm's three-way draw lands on shearing. When too few sheep are grown the
    // queue stays empty, so the decision does not fall back to another activity.
    const uint32_t shearSeed = SeedGiving(3, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fenced << " fenced, " << c.ready << " grown");
        // Sheep from the previous case would still be counted, so the creatures are cleared before
        // the goblin and the new flock are made.
        MonstersManager::Instance()->creatures.clear();
        CaveGoblinSpawner::settlements.clear();
        CaveGoblin* goblin = Goblin(2, 2);
        // The box reaches over the floor row the sheep stand on.
        Settle(CAVE_GOBLIN_FARM, {2, 2}, {1.0f, 1.0f}, {10.0f, 3.0f}, goblin);
        std::vector<uint32_t> grown;
        for (int i = 0; i < c.fenced; ++i) {
            Sheep* sheep = MakeSheep(4 + i, 2, true, i < c.ready);
            if (i < c.ready) grown.push_back(sheep->id);
        }
        // Loose sheep and a sheep already being shorn are not the farm's.
        MakeSheep(7, 2, false, true);
        MakeSheep(8, 2, true, true)->busy = true;
        if (c.readyOutside) MakeSheep(16, 2, true, true);
        SeedRandom(shearSeed);
        goblin->Think();
        if (!c.shears) {
            EXPECT_TRUE(goblin->queue.empty());
            continue;
        }
        ASSERT_EQ(goblin->queue.size(), 2u);
        EXPECT_EQ(goblin->queue[0].kind, CAVE_GOBLIN_TASK_GO_TO);
        EXPECT_EQ(goblin->queue[1].kind, CAVE_GOBLIN_TASK_SHEAR);
        // The shear task carries the sheep's id and not a pointer, so the sheep is looked up again
        // when needed. Any of the grown ones may be chosen, but the walk must lead to the cell of
        // that same sheep.
        const uint32_t chosen = static_cast<uint32_t>(goblin->queue[1].arguments.at(0).GetInt(0));
        EXPECT_NE(std::find(grown.begin(), grown.end(), chosen), grown.end());
        IEnemyBase* sheep = EnemyManager::Instance()->FindTarget(chosen);
        ASSERT_NE(sheep, nullptr);
        EXPECT_EQ(CellOf(goblin->queue[0]), sheep->GetCell());
    }
}

// Takes one shear task through its stages by hand: sent to the sheep, started beside it, running,
// finished, then aborted or given an unusable target. The sheep's busy flag must be set only while
// it is being shorn, because the farm's decision passes over busy sheep.
TEST_F(CaveGoblinTaskTest, ShearingTakesItsTimeAndDropsTheCutResources) {
    Map({"############", "#..........#", "#..........#", "############"});
    CaveGoblin* goblin = Goblin(4, 2);
    Sheep* sheep = MakeSheep(7, 2, true, true);
    ASSERT_FALSE(sheep->cutDrops.empty());
    EntityMessage id;
    id.kind = EntityMessage::KIND_ID;
    id.SetIntAt(0, static_cast<int32_t>(sheep->id));

    // Away from the sheep: the walk goes first, the shearing starts anew.
    AI_TaskInstance shear = Task(CAVE_GOBLIN_TASK_SHEAR, AI_TaskInstance::NEW, {id});
    EXPECT_FALSE(goblin->TaskShear(shear));
    // The hold mark keeps the task from counting as started while the walk is done first. The next
    // call, now at the sheep, clears it and only then sets the duration and claims the sheep.
    EXPECT_EQ(shear.hold, 1);
    ASSERT_EQ(goblin->queue.size(), 1u);
    EXPECT_EQ(CellOf(goblin->queue[0]), vec2<int>(7, 2));
    EXPECT_FALSE(sheep->busy);

    goblin->SetCell(7, 2);
    // Gives the goblin a visible tool beforehand, so the later check proves that shearing puts it
    // away.
    goblin->SetTool("pick");
    EXPECT_FALSE(goblin->TaskShear(shear));
    EXPECT_EQ(shear.hold, 0);
    EXPECT_TRUE(sheep->busy);
    EXPECT_EQ(goblin->state, AIAction::Rodad);
    EXPECT_GE(shear.duration, 10.0f);
    EXPECT_LE(shear.duration, 20.0f);

    shear.state = AI_TaskInstance::RUNNING;
    shear.elapsed = shear.duration - 0.1f;
    EXPECT_FALSE(goblin->TaskShear(shear));
    EXPECT_TRUE(goblin->tools.shown.empty()) << "shears with no tool shown";
    const size_t before = world->dynamicObjects.size();
    // The clock is moved to a value that can be recognised, to show that growth starts again from
    // the moment of shearing and not from the start of the task.
    GameClock = 50.0f;
    shear.elapsed = shear.duration;
    EXPECT_TRUE(goblin->TaskShear(shear));
    EXPECT_EQ(sheep->stage, 0);
    EXPECT_FLOAT_EQ(sheep->growthClock, 50.0f);
    EXPECT_FALSE(sheep->busy);
    ASSERT_EQ(world->dynamicObjects.size(), before + 2) << "two wool at the goblin";
    EXPECT_EQ(world->dynamicObjects.back()->resourceIndex, ResourceIndex("wool"));
    EXPECT_EQ(goblin->state, AIAction::None);

    // An abort frees the sheep for the next shearer.
    sheep->busy = true;
    goblin->queue.clear();
    // As with collecting, the task must be queued for the abort to reach it. The sheep is found
    // through the id in the argument; without this release it would stay busy and be skipped by
    // later shearers.
    goblin->AddTask(CAVE_GOBLIN_TASK_SHEAR, {id});
    goblin->CancelAll();
    EXPECT_FALSE(sheep->busy);
    // Any other argument, or a sheep gone from the registry, ends it.
    AI_TaskInstance bad = Task(CAVE_GOBLIN_TASK_SHEAR, AI_TaskInstance::NEW, {EntityMessage::FromCell({7, 2})});
    EXPECT_TRUE(goblin->TaskShear(bad));
    id.SetIntAt(0, 99999);
    AI_TaskInstance gone = Task(CAVE_GOBLIN_TASK_SHEAR, AI_TaskInstance::NEW, {id});
    EXPECT_TRUE(goblin->TaskShear(gone));
}

// Ends a patrol by hand at cell (4, 2) and counts torches before and after. One is placed only if
// the cell is dark, no torch is near, and there is an empty cell above or beside the goblin. The
// torches on the maps stand 2, 3 and 4 cells away: the first two prevent a new one, the last does
// not, so the distance of three is included.
TEST_F(CaveGoblinTaskTest, APatrolEndingInTheDarkLightsATorchUnlessOneIsNear) {
    struct Case {
        std::vector<std::string> map;
        bool bright;
        int torchesAfter;
    } cases[] = {
        {{"##########", "#bbbbbbbb#", "#bbbbbbbb#", "##########"}, false, 1},
        {{"##########", "#bbbbbbbb#", "#bbbbbbbb#", "##########"}, true, 0},
        // A lit cell within three cells.
        {{"##########", "#bbbbbbbb#", "#bbbbbtbb#", "##########"}, false, 1},
        {{"##########", "#bbbbbbbb#", "#bbbbbbtb#", "##########"}, false, 1},
        {{"##########", "#bbbbbbbb#", "#bbbbbbbt#", "##########"}, false, 2},
        // No empty cell beside or above.
        {{"##########", "##########", "####b#####", "##########"}, false, 0},
    };
    // Cave cells have their back wall: what is built goes in front of it.
    legend['t'] = worldtest::MapSymbol{"torch", "back", 0, 0};
    const uint32_t seed = SeedWithoutExplore();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.bright ? "bright" : "dark") << " " << c.map[2]);
        Map(c.map);
        // No lamp of an earlier case lights this one.
        world->staticLightRecords.clear();
        world->RebuildStaticLights();
        world->horizonRow = 1;
        world->gameMode = true;
        world->dayLight = 0;
        world->darkLevel = 0;
        // With the day light at 0 this switch alone separates the bright case from the dark one on
        // the same map.
        NoLightingSwitch = c.bright;
        MonstersManager::Instance()->creatures.clear();
        CaveGoblin* goblin = Goblin(4, 2);
        const float point[2] = {goblin->position.x, goblin->position.y};
        const TBaseColor3<int> light = DynamicLighting::LightColorAt(*world, point, 0, -1);
        // Checks the setup before the patrol runs: dark means that the three channels average
        // below 20. It must also hold on the maps with a torch, so there the distance to the torch
        // decides and not the brightness of the cell.
        ASSERT_EQ((light.r + light.g + light.b) / 3 < 20, !c.bright) << light.r << " " << light.g << " " << light.b;
        const int torchesBefore = CountBlocks("torch");
        AI_TaskInstance patrol = Task(CAVE_GOBLIN_TASK_PATROL, AI_TaskInstance::RUNNING);
        // A stopped goblin with a running patrol has finished its walk, which is the moment the
        // torch is considered.
        goblin->SetState(AIAction::Stopped);
        SeedRandom(seed);
        EXPECT_TRUE(goblin->TaskPatrol(patrol));
        EXPECT_FALSE(Queued(*goblin, CAVE_GOBLIN_TASK_EXPLORE));
        EXPECT_EQ(CountBlocks("torch"), c.torchesAfter) << "before " << torchesBefore;
        EXPECT_EQ(goblin->job, AIAction::None);
        EXPECT_EQ(goblin->state, AIAction::None);
        if (c.torchesAfter > torchesBefore) {
            const int torch = world->FindBlockTypeIndex(HashStringBase<32>("torch"));
            const bool placed = world->CellAt(4, 1)->fg == torch || world->CellAt(5, 2)->fg == torch ||
                                world->CellAt(3, 2)->fg == torch;
            EXPECT_TRUE(placed) << "above or beside the goblin";
        }
    }
    NoLightingSwitch = false;
}

// The goblin is walled into a single cell, so its search yields no way to walk. The first frame
// leaves it waiting although the search is over; the second must take that as the end of the walk
// and free the goblin, or the patrol would block the queue.
TEST_F(CaveGoblinTaskTest, APatrolWhoseSearchFindsNowhereEndsLikeAWalk) {
    Map({"#####", "#####", "##.##", "#####"});
    CaveGoblin* goblin = Goblin(2, 2);
    CaveGoblinSettlement& home = Settle(CAVE_GOBLIN_BARRACK, {2, 2}, {1.0f, 1.0f}, {3.0f, 2.0f}, goblin);
    goblin->homeCell = home.anchor;
    goblin->AddTask(CAVE_GOBLIN_TASK_PATROL);
    Frames(*goblin, 1);
    ASSERT_FALSE(goblin->queue.empty());
    EXPECT_EQ(goblin->job, AIAction::Roam);
    EXPECT_EQ(goblin->state, AIAction::WaitForPath);
    EXPECT_FALSE(goblin->IsPathPending(goblin)) << "the search has ended";
    EXPECT_LE(goblin->path->PointCount(), 1);
    Frames(*goblin, 1);
    EXPECT_TRUE(goblin->queue.empty()) << "state " << goblin->state;
    EXPECT_EQ(goblin->job, AIAction::None);
    EXPECT_EQ(goblin->state, AIAction::None);
}

// Compares a warrior and a common goblin on the same ground. The warrior's task is over on the
// first call with no search started and job and state untouched, while the common goblin begins a
// path search for a dig.
TEST_F(CaveGoblinTaskTest, AWarriorNeverExplores) {
    Map({"############", "#####..#####", "#..........#", "############"});
    for (const int32_t specialization : {CAVE_GOBLIN_WARRIOR, CAVE_GOBLIN_COMMON}) {
        SCOPED_TRACE(specialization);
        CaveGoblin* goblin = Goblin(6, 2, specialization);
        goblin->homeCell = vec2<int>(5, 2);
        AI_TaskInstance explore = Task(CAVE_GOBLIN_TASK_EXPLORE, AI_TaskInstance::NEW);
        const bool warrior = specialization == CAVE_GOBLIN_WARRIOR;
        EXPECT_EQ(goblin->TaskExplore(explore), warrior);
        EXPECT_EQ(goblin->IsPathPending(goblin), !warrior);
        EXPECT_EQ(goblin->job, warrior ? AIAction::None : AIAction::Dig);
        EXPECT_EQ(goblin->state, warrior ? AIAction::None : AIAction::WaitForPath);
    }
}

// Standing on the home cell there is no direction away from home to follow, so the row is drawn.
// The walled-in cell has rock on all four sides, yet when no row is drawn nothing is dug, not even
// sideways.
TEST_F(CaveGoblinTaskTest, ExploringFromHomeDigsOnlyWhenARowWasDrawn) {
    Map({"#####", "#####", "##.##", "#####", "#####"});
    CaveGoblin* goblin = Goblin(2, 2);
    goblin->homeCell = vec2<int>(2, 2);
    int digs = 0, stays = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SeedRandom(seed);
        int dy = 0;
        // Repeats the handler's own draws in the same order, so a change in their number or order
        // there must be made here too. A first draw of 10 and a second of 2 give dy = 1 - 2 = -1,
        // a dig at (2, 1); a first draw of 80 leaves dy at 0 and the goblin stays.
        if (RandomRange(0, 99) < 70) dy = 1 - RandomRange(0, 2);
        goblin->queue.clear();
        goblin->SetState(AIAction::None);
        AI_TaskInstance explore = Task(CAVE_GOBLIN_TASK_EXPLORE, AI_TaskInstance::RUNNING);
        SeedRandom(seed);
        EXPECT_TRUE(goblin->TaskExplore(explore));
        if (dy == 0) {
            ++stays;
            EXPECT_TRUE(goblin->queue.empty()) << "seed " << seed;
            continue;
        }
        ++digs;
        ASSERT_EQ(goblin->queue.size(), 1u) << "seed " << seed;
        EXPECT_EQ(goblin->queue[0].kind, CAVE_GOBLIN_TASK_DIG_AT);
        EXPECT_EQ(CellOf(goblin->queue[0]), vec2<int>(2, 2 + dy));
    }
    EXPECT_GT(digs, 0);
    EXPECT_GT(stays, 0);
}

// The goblin stands one cell below home, so the dig goes on in that direction to (2, 3). Besides
// the target, the block in the goblin's own cell matters: with some blocks there the rock beneath
// is left alone.
TEST_F(CaveGoblinTaskTest, ExploringAwayFromHomeDigsTheBlockedCellItFaces) {
    // Home above: the dig goes down, with nothing drawn.
    struct Case {
        char target;
        char above;
        bool digs;
    } cases[] = {
        {'#', '.', true}, {'S', '.', false}, {'.', '.', false}, {'#', '+', false}, {'#', 'f', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "target " << c.target << " above " << c.above);
        Map({"#####", "#...#", "#...#", "#...#", "#####"});
        world->CellAt(2, 3)->fg = static_cast<int16_t>(c.target == '.' ? -1 : TypeIndex(legend[c.target].fg));
        // The cell above the target is the one the goblin stands in. A value of -1 means that no
        // block is there.
        world->CellAt(2, 2)->fg = static_cast<int16_t>(c.above == '.' ? -1 : TypeIndex(legend[c.above].fg));
        MonstersManager::Instance()->creatures.clear();
        CaveGoblin* goblin = Goblin(2, 2);
        goblin->homeCell = vec2<int>(2, 1);
        AI_TaskInstance explore = Task(CAVE_GOBLIN_TASK_EXPLORE, AI_TaskInstance::RUNNING);
        EXPECT_TRUE(goblin->TaskExplore(explore));
        EXPECT_EQ(Queued(*goblin, CAVE_GOBLIN_TASK_DIG_AT), c.digs);
        if (c.digs) {
            EXPECT_EQ(CellOf(goblin->queue[0]), vec2<int>(2, 3));
        }
    }
}

// Plays a whole dig in frames for several directions. Each case checks the strike, where a ladder
// is left, and how damage to the colony's own blocks is recorded. Such damage is counted whether
// or not it is seen, but the notice is sent only for a dig off screen.
TEST_F(CaveGoblinTaskTest, DiggingLeavesALadderToTheNewOpeningAndReportsTheColonysBlocks) {
    struct Case {
        vec2<int> dig;
        bool openAbove;
        bool built;
        bool onScreen;
        vec2<int> ladder;
    } cases[] = {
        // Upwards: at its own cell, or beside it toward the dig under a rock ceiling.
        {{3, 1}, false, true, false, {3, 2}},
        {{4, 1}, false, false, false, {4, 2}},
        {{4, 1}, true, false, false, {3, 2}},
        // Downwards: in the dug cell.
        {{3, 3}, false, true, true, {3, 3}},
        // Sideways: none.
        {{2, 2}, false, false, false, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dig " << c.dig.x << "," << c.dig.y);
        Map({"#######", "BBBBBBB", "BbBbbBB", "BBBBBBB", "#######"});
        // Opening the cell over the goblin changes where the ladder goes for the same dig at (4,
        // 1): with rock above it belongs at (4, 2), with the opening it stays in the goblin's own
        // cell (3, 2).
        if (c.openAbove) world->CellAt(3, 1)->fg = -1;
        if (c.built) world->CellAt(c.dig.x, c.dig.y)->flags |= CELL_BUILT;
        // The notice is for a dig the player cannot see.
        Frustum::Instance()->world = c.onScreen ? world.Get() : nullptr;
        world->scroll = vec2<float>();
        world->viewportSize = vec2<int>(world->width * world->blockSize, world->height * world->blockSize);
        EventsManager::ClearInstance();
        EventsManager::Instance()->enabled = true;
        MonstersManager::Instance()->creatures.clear();
        CaveGoblin* goblin = Goblin(3, 2);
        // The attack is high enough to break the block with one strike, so a single animation
        // event decides the dig.
        goblin->attack = 1.0e6f;
        testsupport::ScriptedAnimation* action = agenttest::GiveAnimation(*goblin, 8);
        goblin->AddTask(CAVE_GOBLIN_TASK_DIG_AT, {EntityMessage::FromCell(c.dig)});
        // Runs frames until the goblin is digging and the dig animation is showing; the limit of
        // 120 lets a goblin that never gets there fail the next check instead of looping forever.
        for (int i = 0; i < 120 && !(goblin->state == AIAction::Dig && goblin->animationIndex == 8); ++i)
            Frames(*goblin, 1);
        ASSERT_EQ(goblin->state, AIAction::Dig);
        EXPECT_EQ(goblin->job, AIAction::Dig);
        EXPECT_EQ(goblin->GetCell(), vec2<int>(3, 2));
        Frames(*goblin, 3);
        EXPECT_EQ(goblin->tools.shown, "pick");
        EXPECT_EQ(world->CellAt(c.dig.x, c.dig.y)->fg, TypeIndex("stone")) << "no strike yet";
        // The block is struck by the animation's event and not by time spent digging, as the three
        // frames before it show.
        action->event = "attack";
        Frames(*goblin, 1);
        // Tests for the stone being gone and not for an empty cell, because a downward dig leaves
        // its ladder in the very cell that was dug.
        EXPECT_NE(world->CellAt(c.dig.x, c.dig.y)->fg, TypeIndex("stone")) << "dug out";
        EXPECT_TRUE(goblin->queue.empty());
        EXPECT_EQ(goblin->job, AIAction::None);
        EXPECT_EQ(CountBlocks("cave_ladder"), c.ladder.IsZero() ? 0 : 1);
        if (!c.ladder.IsZero()) {
            EXPECT_EQ(world->CellAt(c.ladder.x, c.ladder.y)->fg, TypeIndex("cave_ladder"));
        }
        EXPECT_EQ(goblin->colonyAttack, c.built ? 1 : 0);
        int notices = 0;
        // Counts only notices of this kind at the dug cell, so other events do not matter, and a
        // repeated notice would show up as 2.
        for (const Ref<InfoEvent>& e : EventsManager::Instance()->events)
            notices += e && e->kind == INFO_EVENT_BUILDING_ATTACK && e->GetCell() == c.dig;
        EXPECT_EQ(notices, c.built && !c.onScreen ? 1 : 0);
    }
}

}  // namespace
