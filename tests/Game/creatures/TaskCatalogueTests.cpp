// The creature task catalogue on the scripted creatures' manager: walking
// along the path found, with and without a path, digging nothing, a state set at once, stepping
// to an edge when stuck, and the cave god's growing ring of land.
#include <gtest/gtest.h>

#include "AgentFixtures.h"
#include "creatures/AI_Tasks.h"
#include "creatures/PathMaker.h"

namespace {

using agenttest::AgentTest;
using agenttest::TestAgent;

// Runs creature tasks on a small map, some through a manager that decides nothing itself and some
// by calling the task's own steps. Walk() queues a walk whose three callbacks count into the
// fixture's Calls. The walking tests then mix manager updates with path results or states set by
// hand, and read the counters, the owner's state and job, and the queue. The last two tests keep
// their task on the stack and set its clock or owner directly, so that task must not be given to a
// manager, which deletes what it finishes.
class IdleManager : public AI_TaskManagerV2 {
public:
    void Think() override {}
};

// Counts the calls of each callback.
struct Calls {
    void NoPath() { ++noPath; }
    void Arrived() { ++arrived; }
    void Failed() { ++failed; }
    int noPath = 0;
    int arrived = 0;
    int failed = 0;
};

// Takes the address of calls, so every callback counts in the fixture's own object. Method is
// deduced, which lets one helper serve all three counters.
template <class Method>
std::unique_ptr<IContainer> Bind(Calls& calls, Method method) {
    return std::make_unique<Container<Calls, Method>>(&calls, method);
}

class TaskCatalogueTest : public AgentTest {
protected:
    TaskCatalogueTest() {
        // Two open rows above a solid one, six columns wide: an owner in row 1 stands on the
        // ground, and the goals (4, 1) and (5, 1) lie on the same level inside the map.
        Map({"......",
             "......",
             "######"});
        agent = Agent(1, 1);
    }
    // A walk to the cell with its callbacks counted.
    AI_TaskGoto* Walk(const vec2<int>& goal) {
        auto* task = new AI_TaskGoto(agent.Get(), new PathMaker(agent.Get(), new PathContainer), goal, AIAction::Approach, 1);
        task->onNoPath = Bind(calls, &Calls::NoPath);
        task->onArrive = Bind(calls, &Calls::Arrived);
        task->onFail = Bind(calls, &Calls::Failed);
        // From here the manager owns the task and deletes it when it ends, so the returned pointer
        // must not be used after that.
        manager.AddTask(task);
        return task;
    }

    // Declared before the manager and so destroyed after it, because queued tasks work on this
    // owner.
    Ref<TestAgent> agent;
    IdleManager manager;
    Calls calls;
};

TEST_F(TaskCatalogueTest, AWalkWithoutAnyPathPointFailsInTheNextUpdate) {
    AI_TaskGoto* task = Walk({4, 1});
    manager.Update(0.1f);
    EXPECT_EQ(agent->GetState(), AIAction::WaitForPath);
    EXPECT_EQ(agent->GetJob(), AIAction::Approach);
    // With no points left, a negative path result means there is nowhere to walk at all; the
    // partial path test gives the same result with points and does walk.
    agent->path->points.clear();
    task->OnPathResult(false, nullptr);
    EXPECT_EQ(calls.noPath, 1);
    EXPECT_EQ(calls.failed, 0);
    EXPECT_EQ(agent->GetState(), AIAction::None);
    EXPECT_EQ(agent->GetJob(), AIAction::None);
    // OnPathResult reports only the missing path; the failure is counted, and the task removed,
    // through the manager's updates.
    manager.Update(0.1f);
    manager.Update(0.1f);
    EXPECT_EQ(calls.failed, 1);
    EXPECT_EQ(calls.arrived, 0);
    EXPECT_TRUE(manager.queue.empty());
}

// The path the search finds is the one the owner walks: the walk ends at
// the goal, not where the owner stood.
TEST_F(TaskCatalogueTest, AWalkWhoseSearchFindsThePathTakesTheOwnerToTheGoal) {
    Walk({4, 1});
    // The limit of 600 frames is ten seconds at this step, so a walk that never ends fails the
    // test and does not hang it.
    for (int frame = 0; frame < 600 && !manager.queue.empty(); ++frame) {
        PathMaker::StartFrame();
        manager.Update(1.0f / 60.0f);
        agent->Update(1.0f / 60.0f);
    }
    EXPECT_TRUE(manager.queue.empty());
    EXPECT_EQ(calls.arrived, 1);
    EXPECT_EQ(calls.noPath, 0);
    EXPECT_EQ(agent->GetCell(), vec2<int>(4, 1));
}

TEST_F(TaskCatalogueTest, AWalkAlongAPartialPathCompletesWhenTheOwnerStops) {
    AI_TaskGoto* task = Walk({5, 1});
    manager.Update(0.1f);
    // The points end at (3, 1), two cells short of the goal (5, 1).
    GivePath(*agent, {{1, 1}, {2, 1}, {3, 1}});
    task->OnPathResult(false, nullptr);
    EXPECT_EQ(calls.noPath, 0);
    EXPECT_EQ(agent->GetState(), AIAction::Walk);
    manager.Update(0.1f);
    EXPECT_EQ(manager.queue.size(), 1u);  // still walking
    // The agent itself is not updated here, so its stop is set by hand. The walk counts that as
    // arriving, although the goal was not reached.
    agent->SetState(AIAction::Stopped);
    manager.Update(0.1f);
    EXPECT_EQ(calls.arrived, 1);
    EXPECT_EQ(calls.failed, 0);
    EXPECT_TRUE(manager.queue.empty());
    EXPECT_EQ(agent->GetState(), AIAction::None);
}

TEST_F(TaskCatalogueTest, TasksThatAreOverAtOnceFireTheirFailureCallback) {
    auto* set = new AI_TaskSetState(agent.Get(), AIAction::Roam, AIAction::Stopped);
    set->onFail = Bind(calls, &Calls::Failed);
    manager.AddTask(set);
    manager.Update(0.1f);
    // Both values are in place after one update, and yet it is the failure callback that fires.
    EXPECT_EQ(calls.failed, 1);
    EXPECT_EQ(agent->GetJob(), AIAction::Roam);
    EXPECT_EQ(agent->GetState(), AIAction::Stopped);

    // Nothing to dig: the cell is open.
    auto* dig = new AI_TaskDig(1.0f, agent.Get(), {3, 1});
    dig->onFail = Bind(calls, &Calls::Failed);
    manager.AddTask(dig);
    manager.Update(0.1f);
    // The counter is shared with the task before: one failure from each. The digger also leaves
    // that task's Stopped state alone.
    EXPECT_EQ(calls.failed, 2);
    EXPECT_EQ(agent->GetState(), AIAction::Stopped);
    EXPECT_TRUE(manager.queue.empty());
}

TEST_F(TaskCatalogueTest, AStuckStepToTheEdgeSnapsInTheNextFrame) {
    const struct {
        int side;
        float x;
    } cases[] = {{0, 32.0f + 10.0f}, {1, 64.0f - 10.0f}, {2, 48.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        // Each case starts from the same place, since the one before moved the owner and left it
        // climbing.
        agent->position.x = 40.0f;
        agent->SetState(AIAction::None);
        AI_TaskGotoEdge task(agent.Get(), c.side);
        ASSERT_EQ(task.OnStart(), 1);
        // From 40 the targets 42, 54 and 48 are 2, 14 and 8 away. The first is within 5 and snaps
        // in its first update; the others need one update that only sets a velocity.
        if (std::fabs(c.x - 40.0f) > 5.0f) {
            EXPECT_EQ(task.OnUpdate(0.1f), 0);
            EXPECT_NE(agent->velocity.x, 0.0f);
        }
        // The owner did not move.
        EXPECT_EQ(task.OnUpdate(0.1f), 1);
        EXPECT_FLOAT_EQ(agent->position.x, c.x);
        EXPECT_EQ(agent->GetState(), AIAction::Climb);
        EXPECT_EQ(agent->velocity.x, 0.0f);
    }
}

TEST_F(TaskCatalogueTest, TheCaveGodsRingGrowsWithTimeAndTurnsSandToLand) {
    // Blocks and legend must be ready before Map() turns the letters into cells.
    LoadFixtureBlocks(std::string(agenttest::kAgentBlocks) +
                      "<block name='sand' file='gfx/sand' properties='sand'/>"
                      "<block name='loam' file='gfx/loam' properties='land'/>");
    legend['s'] = worldtest::MapSymbol{"sand", "", 0, 0};
    std::vector<std::string> rows(3, std::string(20, '.'));
    rows[1][8] = 's';  // six cells right of the god
    rows[1][9] = 's';  // seven
    rows.push_back(std::string(20, '#'));
    Map(rows);
    agent->SetCell(2, 1);
    AI_TaskCaveGodConvertToDirtAndTrees task(agent.Get(), 2, 10, 4.0f);
    ASSERT_EQ(task.OnStart(), 1);
    // Set by hand in place of waiting. Halfway through the 4 seconds the radius is 2 + (10 - 2) *
    // 2 / 4 = 6, which reaches column 8 from column 2 but not column 9.
    task.elapsed = 2.0f;
    EXPECT_EQ(task.OnUpdate(0.1f), 0);
    EXPECT_EQ(task.radius, 6);
    EXPECT_EQ(world->GetBlockIndexAt(8, 1), TypeIndex("loam"));
    EXPECT_EQ(world->GetBlockIndexAt(9, 1), TypeIndex("sand"));
    // At the full time the radius is 10, column 9 is covered and the task reports that it is done.
    task.elapsed = 4.0f;
    EXPECT_EQ(task.OnUpdate(0.1f), 1);
    EXPECT_EQ(task.radius, 10);
    EXPECT_EQ(world->GetBlockIndexAt(9, 1), TypeIndex("loam"));
}

}  // namespace
