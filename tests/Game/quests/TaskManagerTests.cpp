// The deferred tasks: each runs once a frame, a finished one gives its place
// to the next in the same frame, a runaway list is dropped, and the new-dwarf
// timer opens the home portal only once the portal is free.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/Item.h"
#include "objects/MainWarehouseEntity.h"
#include "quests/TaskManager.h"

namespace {

// Finishes after a number of its updates; writes its name to the log on each.
class CountingTask : public ITask {
public:
    CountingTask(std::string name_, int runs_, std::vector<std::string>* log_)
        : name(std::move(name_)), runs(runs_), log(log_) {}
    void Update(float dt) override {
        (void)dt;
        if (log) log->push_back(name);
        if (--runs <= 0) finished = true;
    }
    std::string name;
    int runs;
    std::vector<std::string>* log;
};

struct TaskManagerTest : ::testing::Test {
    TaskManagerTest() : manager(new TaskManager()) {}
    ~TaskManagerTest() override { TaskManager::ClearInstance(); }
    Ref<TaskManager> manager;
    std::vector<std::string> log;
};

TEST_F(TaskManagerTest, AFinishedTaskGivesItsPlaceToTheNextInTheSameFrame) {
    manager->AddTask(new CountingTask("a", 1, &log));
    manager->AddTask(new CountingTask("b", 1, &log));
    manager->AddTask(new CountingTask("c", 2, &log));
    manager->AddTask(new CountingTask("k", 1, &log), "keyed");
    manager->Update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "k"}));
    ASSERT_EQ(manager->tasks.size(), 1u);
    EXPECT_EQ(static_cast<CountingTask*>(manager->tasks[0].Get())->name, "c");
    EXPECT_TRUE(manager->keyedTasks.empty()) << "an emptied key's list goes";
    manager->Update(0.1f);
    EXPECT_TRUE(manager->tasks.empty());
    EXPECT_EQ(manager->AddTask(nullptr), nullptr);
}

TEST_F(TaskManagerTest, MoreThanAThousandTasksAreDroppedBeforeAnyRuns) {
    const struct {
        size_t count;
        size_t runs;
    } cases[] = {{1000, 1000}, {1001, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        log.clear();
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

    Ref<TimerWorkerAddTask> timer(new TimerWorkerAddTask(0.2f));
    timer->Update(0.1f);
    EXPECT_FALSE(timer->IsFinished());
    EXPECT_EQ(portal->state, 0);
    // Busy with an arrival: asked again every frame.
    for (int busy : {1, 2}) {
        portal->state = busy;
        timer->Update(0.15f);
        EXPECT_FALSE(timer->IsFinished()) << busy;
        EXPECT_EQ(portal->state, busy);
    }
    portal->state = 0;
    timer->Update(0.01f);
    EXPECT_TRUE(timer->IsFinished());
    EXPECT_EQ(portal->state, 1) << "a hidden portal shows itself with the arrival";
    EXPECT_EQ(portal->shown, 1);

    // Without a portal it waits too.
    portal.Reset();
    EXPECT_EQ(MainWarehouseEntity::Current(), nullptr);
    Ref<TimerWorkerAddTask> lone(new TimerWorkerAddTask(0.0f));
    lone->Update(1.0f);
    EXPECT_FALSE(lone->IsFinished());
}

}  // namespace
