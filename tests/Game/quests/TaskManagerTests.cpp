// The deferred tasks: each runs once a frame, a finished one gives its place
// to the next in the same frame, a runaway list is dropped, and the new-dwarf
// timer opens the home portal only once the portal is free. On a small world:
// a lamp watcher's water rows and the order a flood takes back, the night
// creature's portal, and the section of all three kinds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoardRelease.h"
#include "PlacedWorker.h"
#include "SaveTestKit.h"
#include "WorldFixtures.h"
#include "creatures/AI.h"
#include "creatures/Creature.h"
#include "data/Item.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "monsters/MonstersManager.h"
#include "objects/MainWarehouseEntity.h"
#include "quests/TaskManager.h"
#include "session/Effecter.h"
#include "world/water/Water.h"

namespace {

// Finishes after a number of its updates; writes its name to the log on each.
class CountingTask : public ITask {
public:
    // The task borrows `log_` and writes through it on each update, so the vector must outlive the
    // updates; a null log means nothing is recorded.
    CountingTask(std::string name_, int runs_, std::vector<std::string>* log_)
        : name(std::move(name_)), runs(runs_), log(log_) {}
    void Update(float dt) override {
        (void)dt;
        // The name goes in before the countdown, so the update that finishes the task is logged
        // too.
        if (log) log->push_back(name);
        // With runs 2 the first update leaves 1 and the second sets `finished`; a count of 0 or
        // less still finishes on the first update.
        if (--runs <= 0) finished = true;
    }
    std::string name;
    int runs;
    std::vector<std::string>* log;
};

struct TaskManagerTest : ::testing::Test {
    TaskManagerTest() : manager(new TaskManager()) {}
    // This body runs before the members are destroyed, so the singleton is cleared while `manager`
    // still holds its Ref.
    ~TaskManagerTest() override { TaskManager::ClearInstance(); }
    Ref<TaskManager> manager;
    std::vector<std::string> log;
};

// Tasks a, b and k end on their first update and c needs two, so the first frame must run all four
// and leave just c behind.
TEST_F(TaskManagerTest, AFinishedTaskGivesItsPlaceToTheNextInTheSameFrame) {
    manager->AddTask(new CountingTask("a", 1, &log));
    manager->AddTask(new CountingTask("b", 1, &log));
    manager->AddTask(new CountingTask("c", 2, &log));
    manager->AddTask(new CountingTask("k", 1, &log), "keyed");
    manager->Update(0.1f);
    // If removing a also moved on to the next index, b would slide into the empty place and be
    // missed, giving a, c, k. The keyed task comes after the plain list.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "k"}));
    ASSERT_EQ(manager->tasks.size(), 1u);
    EXPECT_EQ(static_cast<CountingTask*>(manager->tasks[0].Get())->name, "c");
    EXPECT_TRUE(manager->keyedTasks.empty()) << "an emptied key's list goes";
    manager->Update(0.1f);
    EXPECT_TRUE(manager->tasks.empty());
    EXPECT_EQ(manager->AddTask(nullptr), nullptr);
}

// The limit is inclusive: 1000 tasks all run, while 1001 empty the list with nothing logged. Each
// task needs five updates, so none finishes here and `runs` serves both as the log size and as the
// number left.
TEST_F(TaskManagerTest, MoreThanAThousandTasksAreDroppedBeforeAnyRuns) {
    const struct {
        size_t count;
        size_t runs;
    } cases[] = {{1000, 1000}, {1001, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        log.clear();
        // The first case leaves its 1000 unfinished tasks in the list; without this the second
        // would start from them and reach 2001.
        manager->tasks.clear();
        for (size_t i = 0; i < c.count; ++i) manager->AddTask(new CountingTask("t", 5, &log));
        manager->Update(0.1f);
        EXPECT_EQ(log.size(), c.runs);
        EXPECT_EQ(manager->tasks.size(), c.runs);
    }
}

TEST_F(TaskManagerTest, TheNewDwarfTimerWaitsForAFreePortal) {
    Ref<Item> home(new Item());
    Ref<MainWarehouseEntity> portal(new MainWarehouseEntity(home.Get()));
    portal->Update(0.0f);
    ASSERT_EQ(MainWarehouseEntity::Current(), portal.Get());

    // Of the 0.2 set here, the first step takes 0.1. The next step of 0.15 passes the end, so from
    // then on only the state of the portal holds the task back.
    Ref<TimerWorkerAddTask> timer(new TimerWorkerAddTask(0.2f));
    timer->Update(0.1f);
    EXPECT_FALSE(timer->IsFinished());
    EXPECT_EQ(portal->state, 0);
    // Busy with an arrival: asked again every frame.
    for (int busy : {1, 2}) {
        // The state is set by hand to each busy value, and the check below also proves that a
        // waiting timer leaves it untouched.
        portal->state = busy;
        timer->Update(0.15f);
        EXPECT_FALSE(timer->IsFinished()) << busy;
        EXPECT_EQ(portal->state, busy);
    }
    portal->state = 0;
    // So small a step is enough because the time ran out during the busy frames; a timer that
    // started over after being refused would not finish here.
    timer->Update(0.01f);
    EXPECT_TRUE(timer->IsFinished());
    EXPECT_EQ(portal->state, 1) << "a hidden portal shows itself with the arrival";
    EXPECT_EQ(portal->shown, 1);

    // Without a portal it waits too.
    portal.Reset();
    // Releasing the test's own Ref is expected to leave no current portal.
    EXPECT_EQ(MainWarehouseEntity::Current(), nullptr);
    // With no time to wait and a full 1.0 step, the missing portal is the one thing left that can
    // keep this task unfinished.
    Ref<TimerWorkerAddTask> lone(new TimerWorkerAddTask(0.0f));
    lone->Update(1.0f);
    EXPECT_FALSE(lone->IsFinished());
}

// ---- On a small world ------------------------------------------------------------------

class TaskWorldTest : public worldtest::WorldTest {
protected:
    TaskWorldTest() {
        // The resource is declared first because the lamp block below names it.
        LoadTables("<resource name='lampr'/>");
        LoadFixtureBlocks(
            "<block name='lamp' resource='lampr' through='true' draw_layer='front' properties='light=3,switch'/>");
        // In the maps below, l stands for a lamp in a cell flagged CELL_OPEN; the flood test later
        // clears that flag to stand for a lamp that has been lit.
        legend['l'] = worldtest::MapSymbol{"lamp", "", CELL_OPEN, 0};
        // The pointer is not kept: the tests reach this manager, and the water made after it,
        // through Instance().
        new TaskManager();
        new Water();
        board = AIManager::Instance();
    }
    ~TaskWorldTest() override {
        boardtest::DropBoard();
        TaskManager::ClearInstance();
        MonstersManager::ClearInstance();
        Effecter::ClearInstance();
    }
    // Counts the board's orders that match both cell and kind. A count rather than a yes or no
    // lets a doubled order show as 2, and the kind keeps a build order on the lamp's cell apart
    // from its light order.
    int OrdersAt(const vec2<int>& cell, int kind) const {
        int n = 0;
        for (const Ref<CharTask>& order : board->orders)
            if (order->cell == cell && order->kind == kind) ++n;
        return n;
    }
    // A borrowed pointer to the current board; after DropBoard it has to be fetched again before
    // use.
    AIManager* board = nullptr;
};

TEST_F(TaskWorldTest, ALampWatcherIsHeldOncePerCell) {
    Map({"l..l", "....", "####"});
    TaskManager* manager = TaskManager::Instance();
    ITask* first = manager->AddTask(new BurnLightTask(0, 0));
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(manager->AddTask(new BurnLightTask(0, 0)), nullptr) << "the second watcher of a cell is dropped";
    EXPECT_NE(manager->AddTask(new BurnLightTask(3, 0)), nullptr);
    ASSERT_EQ(manager->tasks.size(), 2u);
    // The refused duplicate must not have replaced the watcher already in the list.
    EXPECT_EQ(manager->tasks[0].Get(), first);
    // A keyed list takes what it is given.
    manager->AddTask(new BurnLightTask(0, 0), "apart");
    // The plain list still holds a watcher of cell 0, 0 at this point, so the check for duplicates
    // does not reach into keyed lists.
    EXPECT_EQ(manager->keyedTasks["apart"].size(), 1u);
}

TEST_F(TaskWorldTest, AWatcherLooksAtTheMiddleSubRowsOfItsCell) {
    // Five water sub-rows to a cell, counted from the bottom of the map.
    const struct {
        int height, y;
        int baseRow;
    } rows[] = {{3, 0, 10}, {3, 1, 5}, {6, 2, 15}, {6, 5, 0}};
    // The base row is five times the number of map rows below the cell: height 6 and y 2 leave
    // three rows below, so 15, and the bottom row y 5 gives 0.
    for (const auto& r : rows) {
        // The trace number packs both values, so 62 means height 6 and y 2.
        SCOPED_TRACE(r.height * 10 + r.y);
        std::vector<std::string> map(static_cast<size_t>(r.height), "...");
        Map(map);
        BurnLightTask watcher(1, r.y);
        EXPECT_EQ(watcher.column, 1);
        EXPECT_EQ(watcher.baseRow, r.baseRow);
    }
    // A loaded watcher takes its rows from the current world's height.
    Map({"...", "...", "...", "...", "..."});
    const std::string record = savetest::Bytes().I32(2).I32(1).U8(0).U8(0).data;
    // Built for cell 0, 0, this watcher starts with other values than the record's. Column 2 and
    // row 1 of five rows give (5 - 1 - 1) * 5 = 15, which can come only from Load.
    BurnLightTask loaded(0, 0);
    ASSERT_TRUE(loaded.Load(*Reading(record)));
    EXPECT_EQ(loaded.column, 2);
    EXPECT_EQ(loaded.baseRow, 15);

    // Water in the cell's sub-rows base + 2 or base + 3 covers the lamp;
    // below or above them it does not.
    const int base = 5;  // row 1 of 3
    const struct {
        int subRow;
        bool covered;
    } levels[] = {{base + 1, false}, {base + 2, true}, {base + 3, true}, {base + 4, false}};
    // With base 5 the sub-rows tried are 6, 7, 8 and 9; just 7 and 8 cover the lamp and keep the
    // order from being placed.
    for (const auto& l : levels) {
        SCOPED_TRACE(l.subRow);
        Map({"...", ".l.", "###"});
        Water::Instance()->SetSubLevel(1, l.subRow);
        Ref<BurnLightTask> watcher(new BurnLightTask(1, 1));
        board->workers.push_back(Ref<Worker>(new testsupport::PlacedWorker(91, vec2<int>(0, 1))));
        watcher->Update(0.1f);
        EXPECT_EQ(watcher->placed, l.covered ? 0 : 1);
        EXPECT_EQ(OrdersAt(vec2<int>(1, 1), CharTaskKind::Light), l.covered ? 0 : 1);
        // Orders and workers must not carry over: the light order from the dry sub-row 6 would
        // otherwise be counted in the covered case that follows.
        boardtest::DropBoard();
        board = AIManager::Instance();
    }
}

TEST_F(TaskWorldTest, AFloodTakesBackTheLightOrderAndLeavesABuildOrder) {
    Map({"...", ".l.", "###"});
    const vec2<int> lamp(1, 1);
    board->workers.push_back(Ref<Worker>(new testsupport::PlacedWorker(92, vec2<int>(0, 1))));
    Ref<BurnLightTask> watcher(new BurnLightTask(lamp.x, lamp.y));
    watcher->Update(0.1f);
    ASSERT_EQ(watcher->placed, 1);
    ASSERT_EQ(OrdersAt(lamp, CharTaskKind::Light), 1);
    // This order shares the lamp's cell and differs in kind, so a flood that cleared orders by
    // cell alone would remove it too.
    Ref<CharTask> build(new CharTask(lamp.x, lamp.y, CharTaskKind::Build));
    board->AddTask(build);
    ASSERT_EQ(OrdersAt(lamp, CharTaskKind::Build), 1);

    Water::Instance()->SetSubLevel(lamp.x, watcher->baseRow + 2);
    watcher->Update(0.1f);
    EXPECT_EQ(watcher->placed, 0);
    EXPECT_EQ(OrdersAt(lamp, CharTaskKind::Light), 0) << "the order the watcher placed goes";
    EXPECT_EQ(OrdersAt(lamp, CharTaskKind::Build), 1) << "another kind of order stays";
    // A flood takes back the order but not the watch, so the task stays alive.
    EXPECT_FALSE(watcher->IsFinished());
    // The lamp lit by other means ends the watch.
    world->ClearCellFlags(lamp.x, lamp.y, CELL_OPEN);
    // The water still stands at the covering sub-row, so a lit lamp ends the watch without the
    // cell having to dry first.
    watcher->Update(0.1f);
    EXPECT_TRUE(watcher->IsFinished());
}

TEST_F(TaskWorldTest, ANightCreatureComesThroughAPortalOnlyAtNight) {
    // The creature and template files must be in place before the loader is cleared and reads its
    // templates anew.
    PutFile("data/creatures.xml",
            "<creatures><creature name='imp'><params><ai value='imp'/></params></creature></creatures>");
    PutFile("data/templates.xml", "<templates><planets/></templates>");
    XmlLoader::ClearInstance();
    XmlLoader::Instance()->LoadTemplates();
    PutEffect("portal_telep");
    Map({"......", "......", "......", "######"});
    MonstersManager* monsters = MonstersManager::Instance();
    new Effecter();
    const vec2<int> cell(2, 2);

    const struct {
        const char* what;
        int dayPhase;
        float step;
        bool finished;
        size_t creatures;
    } cases[] = {
        {"by day it ends unused", 0, 0.1f, true, 0},
        {"at dusk it ends unused", 2, 0.1f, true, 0},
        {"at night it waits for its time", 3, 0.5f, false, 0},
        {"at night, once the time is out", 3, 1.0f, true, 1},
    };
    // Kept outside the loop because the two night cases share one task: 1.2 less 0.5 leaves 0.7,
    // and the 1.0 step then runs it out. A fresh task would still have 0.2 to go.
    Ref<TimerCreatureAddTask> waiting;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        world->dayPhase = c.dayPhase;
        monsters->creatures.clear();
        // Taken before the update, so the portal effect is measured as one slot more than whatever
        // was there.
        const size_t effects = Effecter::Instance()->slots.size();
        if (!waiting || waiting->IsFinished())
            waiting = Ref<TimerCreatureAddTask>(new TimerCreatureAddTask("imp", cell, 1.2f));
        waiting->Update(c.step);
        EXPECT_EQ(waiting->IsFinished(), c.finished);
        // An ASSERT, because the first creature is read below once the count is right.
        ASSERT_EQ(monsters->creatures.size(), c.creatures);
        if (!c.creatures) {
            EXPECT_EQ(Effecter::Instance()->slots.size(), effects);
            continue;
        }
        Creature& imp = *monsters->creatures[0];
        EXPECT_EQ(imp.GetCell(), cell);
        EXPECT_EQ(imp.state, AIAction::TimedAction) << "it fades in";
        EXPECT_FLOAT_EQ(imp.timedActionTimer, 1.5f);
        ASSERT_EQ(Effecter::Instance()->slots.size(), effects + 1);
        const EffectSlot& portal = Effecter::Instance()->slots.back();
        // Cells are 40 wide, so cell 2 has its middle at 2 * 40 + 20 = 100 on both axes.
        EXPECT_EQ(portal.position, vec2<float>(2 * 40 + 20, 2 * 40 + 20));
        EXPECT_EQ(portal.layer, 93);
        // The portal's stop time of 2.0 is longer than the 1.5 of the creature's timed action, so
        // it outlasts the fade.
        EXPECT_FLOAT_EQ(portal.stopTime, 2.0f);
        EXPECT_TRUE(portal.cull);
        EXPECT_TRUE(portal.lit);
    }
    // A saved cell off the world brings nothing, and the task still ends.
    world->dayPhase = 3;
    monsters->creatures.clear();
    // It is night and the timer is already at zero, so the cell outside the 6 by 4 map is the one
    // reason for no creature to come.
    Ref<TimerCreatureAddTask> lost(new TimerCreatureAddTask("imp", vec2<int>(60, -4), 0.0f));
    lost->Update(0.1f);
    EXPECT_TRUE(lost->IsFinished());
    EXPECT_TRUE(monsters->creatures.empty());
}

TEST_F(TaskWorldTest, TheSectionKeepsAllThreeKindsInOrderAndALoadThatFailsKeepsNone) {
    Map({"l...", "....", "####"});
    TaskManager* manager = TaskManager::Instance();
    manager->AddTask(new TimerCreatureAddTask("imp", vec2<int>(3, 1), 4.5f));
    manager->AddTask(new BurnLightTask(0, 0));
    manager->AddTask(new TimerWorkerAddTask(2.0f));
    const std::string bytes = Written([&](engFile& f) { manager->Save(f); });
    savetest::Bytes expected;
    // The section is a count, then each task in list order as its type name followed by its own
    // fields. The lamp's record holds column and map row, not the water base row.
    expected.I32(3)
        .Str("TimerCreatureAddTask")
        .Str("imp")
        .F32(4.5f)
        .I32(3)
        .I32(1)
        .U8(0)
        .Str("BurnLightTask")
        .I32(0)
        .I32(0)
        .U8(0)
        .U8(0)
        .Str("TimerWorkerAddTask")
        .F32(2.0f)
        .U8(0);
    EXPECT_EQ(bytes, expected.data);

    // A new manager takes the load, so none of the tasks found below can be left over from the one
    // that saved.
    TaskManager::ClearInstance();
    TaskManager* loaded = TaskManager::Instance();
    ASSERT_TRUE(loaded->Load(*Reading(bytes)));
    ASSERT_EQ(loaded->tasks.size(), 3u);
    auto* creature = dynamic_cast<TimerCreatureAddTask*>(loaded->tasks[0].Get());
    ASSERT_NE(creature, nullptr);
    EXPECT_EQ(creature->typeName, "imp");
    EXPECT_FLOAT_EQ(creature->timer, 4.5f);
    EXPECT_EQ(creature->cell, vec2<int>(3, 1));
    auto* lamp = dynamic_cast<BurnLightTask*>(loaded->tasks[1].Get());
    ASSERT_NE(lamp, nullptr);
    // Worked out again on loading from row 0 of a map three rows high: (3 - 1 - 0) * 5 = 10.
    EXPECT_EQ(lamp->baseRow, 10);
    EXPECT_NE(dynamic_cast<TimerWorkerAddTask*>(loaded->tasks[2].Get()), nullptr);
    // Saving what was loaded must give the same bytes, which covers the fields not compared one by
    // one above.
    EXPECT_EQ(Written([&](engFile& f) { loaded->Save(f); }), bytes);
    // Loaded into a day: the creature's timer ends without a creature.
    world->dayPhase = 0;
    // The timer still has about 4.4 to go, so it is the day that ends the task here, not the time.
    creature->Update(0.1f);
    EXPECT_TRUE(creature->IsFinished());
    EXPECT_TRUE(!MonstersManager::PeekInstance() || MonstersManager::PeekInstance()->creatures.empty());

    // A record of a type no task has, after good ones: its fields cannot be
    // skipped, so the section is refused and the good ones go too.
    const std::string unknown = savetest::Bytes().I32(3).Raw(bytes.substr(4)).data;
    // Dropping the first four bytes removes the old count, so a count of 4 can stand before the
    // three good records and the added one.
    const std::string tail = savetest::Bytes().I32(4).Raw(bytes.substr(4)).Str("RainTask").F32(1.0f).U8(0).data;
    // The manager held three tasks before this call. Both those and the good records read ahead of
    // the bad one must be gone, so `creature` and `lamp` may not be used from here on.
    EXPECT_FALSE(loaded->Load(*Reading(tail)));
    EXPECT_TRUE(loaded->tasks.empty());
    // A forward save's end word where the count stands is no count.
    EXPECT_FALSE(loaded->Load(*Reading(savetest::Bytes().I32(0x7fffffff).data)));
    EXPECT_TRUE(loaded->tasks.empty());
    // `unknown` is the count 3 before the same three records, equal to `bytes`; it shows that a
    // manager which has refused two sections can still load a good one.
    EXPECT_TRUE(loaded->Load(*Reading(unknown)));
    EXPECT_EQ(loaded->tasks.size(), 3u);
}

}  // namespace
