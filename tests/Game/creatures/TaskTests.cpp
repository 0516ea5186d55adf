// Creature task queues: the scripted creatures' manager with its pushes,
// batches and clears from within an update, the older manager of kinds and
// handlers, and the weighted choice of a text.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "creatures/AI_Task.h"
#include "framework/core/Random.h"

namespace {

// A task whose steps the test scripts; it writes what happened to a log.
class ScriptedTask : public AI_TaskInterface {
public:
    // The log is held by reference, so the line written by the destructor can still be read once
    // the task is gone.
    ScriptedTask(std::string name_, std::vector<std::string>& log_) : name(std::move(name_)), log(log_) {}
    ~ScriptedTask() override { log.push_back(name + " deleted"); }
    int OnStart() override {
        log.push_back(name + " start");
        return start;
    }
    int OnUpdate(float) override {
        log.push_back(name + " update");
        // Runs before the result is returned, which puts the hook's calls to the manager in the
        // middle of the manager's own update.
        if (duringUpdate) duringUpdate();
        return update;
    }
    void OnFail() override { log.push_back(name + " failed"); }
    void OnComplete() override { log.push_back(name + " done"); }

    std::string name;
    std::vector<std::string>& log;
    // By default a task starts at the first request and then keeps running until the test changes
    // its result.
    int start = 1;
    int update = 0;
    std::function<void()> duringUpdate;
};

class CountingManager : public AI_TaskManagerV2 {
public:
    void Think() override { ++thoughts; }
    int thoughts = 0;
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        // The cast is unchecked: this manager may hold nothing but ScriptedTasks. Pending tasks
        // are not listed.
        for (AI_TaskInterface* task : queue) names.push_back(static_cast<ScriptedTask*>(task)->name);
        return names;
    }
};

class TaskTest : public ::testing::Test {
protected:
    // The caller hands the task to a manager, which deletes it. The log belongs to the fixture and
    // so outlives managers local to a test.
    ScriptedTask* Task(const char* name) { return new ScriptedTask(name, log); }
    std::vector<std::string> log;
};

TEST_F(TaskTest, AStartThatWaitsIsAskedEveryFrameAndThinkRunsEveryHalfSecond) {
    CountingManager manager;
    ScriptedTask* waiting = Task("a");
    waiting->start = 0;
    manager.AddTask(waiting);
    for (int i = 0; i < 6; ++i) manager.Update(0.2f);
    EXPECT_EQ(log, std::vector<std::string>(6, "a start"));
    // Time spent waiting for a start does not count as the task's own.
    EXPECT_EQ(waiting->elapsed, 0.0f);
    // At 0, then after the timer ran down from 0.5 over three steps.
    EXPECT_EQ(manager.thoughts, 2);

    waiting->start = 1;
    // One step to start and one to update; only one of the two adds to the elapsed time, hence 0.2
    // and not 0.4.
    manager.Update(0.2f);
    manager.Update(0.2f);
    EXPECT_EQ(log.back(), "a update");
    EXPECT_FLOAT_EQ(waiting->elapsed, 0.2f);
}

TEST_F(TaskTest, TasksEndByTheirResults) {
    struct Case {
        int start;
        int update;
        std::vector<std::string> log;
    };
    // A result of 1 completes and 2 fails, from the start as well as from an update. Another
    // non-zero value, here 7, ends the task with neither callback. The deletion comes last, so
    // callbacks run on a live task.
    const Case cases[] = {
        {1, 1, {"t start", "t update", "t done", "t deleted"}},
        {1, 2, {"t start", "t update", "t failed", "t deleted"}},
        {1, 7, {"t start", "t update", "t deleted"}},
        {2, 0, {"t start", "t failed", "t deleted"}},
    };
    for (const Case& c : cases) {
        log.clear();
        CountingManager manager;
        ScriptedTask* task = Task("t");
        task->start = c.start;
        task->update = c.update;
        manager.AddTask(task);
        manager.Update(0.1f);
        // For the task that fails in its start this update finds an empty queue and must add
        // nothing to the log.
        manager.Update(0.1f);
        EXPECT_EQ(log, c.log) << c.start << " " << c.update;
        EXPECT_TRUE(manager.queue.empty());
    }
}

TEST_F(TaskTest, PushesGoInFrontLastFirstInAndOutsideAnUpdate) {
    CountingManager outside;
    outside.AddTask(Task("rest"));
    outside.PushFrontTask(Task("A"));
    outside.PushFrontTask(Task("B"));
    EXPECT_EQ(outside.Names(), (std::vector<std::string>{"B", "A", "rest"}));

    CountingManager inside;
    ScriptedTask* running = Task("run");
    inside.AddTask(running);
    inside.Update(0.1f);
    // Pushes made during an update are held back, so the queue does not change under the running
    // task. They join it when the update is over, in the same order as pushes from outside, and
    // the running task stays queued behind them.
    running->duringUpdate = [&] {
        inside.PushFrontTask(Task("A"));
        inside.PushFrontTask(Task("B"));
        EXPECT_EQ(inside.Names(), std::vector<std::string>{"run"});
    };
    inside.Update(0.1f);
    EXPECT_EQ(inside.Names(), (std::vector<std::string>{"B", "A", "run"}));
}

TEST_F(TaskTest, ABatchOfAddsEndsInFrontInCallOrder) {
    CountingManager manager;
    manager.AddTask(Task("old"));
    // While this is set, AddTask collects into pending and leaves the queue alone. Setting it back
    // to 0 merges nothing; that takes MergePending, which keeps the order of the calls, unlike
    // repeated front pushes.
    manager.frontBatch = 1;
    manager.AddTask(Task("1"));
    manager.AddTask(Task("2"));
    manager.AddTask(Task("3"));
    manager.frontBatch = 0;
    EXPECT_EQ(manager.Names(), std::vector<std::string>{"old"});
    manager.MergePending();
    EXPECT_EQ(manager.Names(), (std::vector<std::string>{"1", "2", "3", "old"}));
    EXPECT_TRUE(manager.pending.empty());
}

TEST_F(TaskTest, ClearingFromAnUpdateFailsEveryQueuedTaskOnce) {
    CountingManager manager;
    ScriptedTask* clearer = Task("c");
    manager.AddTask(clearer);
    manager.AddTask(Task("x"));
    manager.Update(0.1f);
    // The clear has to wait until the update returns, since this function belongs to the task that
    // would be deleted. The running task then fails even though its result was 0, and "x" fails
    // without ever having started.
    clearer->duringUpdate = [&] { manager.ClearTasks(); };
    log.clear();
    manager.Update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"c update", "c failed", "c deleted", "x failed", "x deleted"}));
    EXPECT_TRUE(manager.queue.empty());

    // Outside an update at once, pending tasks staying.
    manager.AddTask(Task("y"));
    // Put in directly, to show that a clear empties the queue only.
    manager.pending.push_back(Task("p"));
    log.clear();
    manager.ClearTasks();
    EXPECT_EQ(log, (std::vector<std::string>{"y failed", "y deleted"}));
    EXPECT_EQ(manager.pending.size(), 1u);
}

class Goblin : public AI_TaskManager {
public:
    Goblin() {
        // A handler is found by its kind number. It returns true when its task is finished and
        // false to be called again.
        AddHandler(1, this, &Goblin::Walk);
        AddHandler(2, this, &Goblin::Wait);
    }
    void Think() override {}
    bool Walk(AI_TaskInstance& task) {
        ran.push_back("walk " + std::to_string(task.state));
        return walked;
    }
    bool Wait(AI_TaskInstance& task) {
        ran.push_back("wait " + std::to_string(task.state));
        // Finishes by time alone, after one second; the steps of this test are too short for that.
        return task.elapsed >= 1.0f;
    }
    std::vector<std::string> ran;
    bool walked = false;
};

TEST_F(TaskTest, TheOlderManagerRunsHandlersByKind) {
    Goblin goblin;
    goblin.AddTask(9);
    goblin.AddTask(1);
    // No handler: dropped in its first update.
    goblin.Update(0.1f);
    ASSERT_EQ(goblin.queue.size(), 1u);
    EXPECT_TRUE(goblin.ran.empty());
    goblin.Update(0.1f);
    goblin.Update(0.1f);
    // The state tells a handler its phase: 0 in the first call, 1 in later ones.
    EXPECT_EQ(goblin.ran, (std::vector<std::string>{"walk 0", "walk 1"}));

    // An inserted record goes in front once the front one goes on.
    goblin.InsertTask(2, {});
    goblin.InsertTask(2, {EntityMessage()});
    EXPECT_EQ(goblin.queue.size(), 1u);
    goblin.Update(0.1f);
    ASSERT_EQ(goblin.queue.size(), 3u);
    // The record with an argument was inserted last and now leads, so inserts stack up in front
    // like pushes, with the walk moved to index 2.
    EXPECT_EQ(goblin.queue[0].arguments.size(), 1u);
    EXPECT_EQ(goblin.queue[2].kind, 1);

    goblin.ran.clear();
    goblin.CancelAll();
    // Cancelling calls each handler once more with state 2, front to back. The records go although
    // the handlers return false.
    EXPECT_EQ(goblin.ran, (std::vector<std::string>{"wait 2", "wait 2", "walk 2"}));
    EXPECT_TRUE(goblin.queue.empty());
}

TEST(PickWeightedText, TheDrawWalksTheSortedWeights) {
    // Weights 3 and 1 sort to 0.25 ("b") then 0.75 ("a").
    const std::vector<std::pair<std::string, float>> entries = {{"a", 3.0f}, {"b", 1.0f}};
    // The first running sum greater than the draw wins. The comparison is strict: 0.2499 is below
    // 0.25 and gives "b", while exactly 0.25 passes on to "a".
    const std::pair<double, const char*> cases[] = {{0.0, "b"}, {0.2499, "b"}, {0.25, "a"}, {0.9999, "a"}};
    for (const auto& [r, picked] : cases) EXPECT_EQ(PickWeightedText(entries, r), picked) << r;
    // No running sum exceeds r: the largest weight, the first of equals.
    EXPECT_EQ(PickWeightedText({{"x", 0.0f}, {"y", 0.0f}}, 0.5), "x");
    EXPECT_EQ(PickWeightedText({}, 0.5), "");
    // The overload without a draw takes its own random number; the seed makes it the same in each
    // run.
    SeedRandom(5489u);
    EXPECT_FALSE(PickWeightedText(entries).empty());
}

}  // namespace
