/*
 * Runs path searches with special aims (a walk to one side, grazing, monsters at doors) and the
 * queue that schedules requests. Each test draws a level as text, puts an agent in it, then drives
 * one maker directly or hands requests to a PathMan and polls it. Makers take the agent by raw
 * pointer, so the agent is declared first and destroyed last. Cells count from the top left
 * corner, border included.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PathTestAgent.h"
#include "creatures/PathMakers.h"
#include "creatures/PathMan.h"

namespace {

using pathtest::GridAgent;

class PathVariantsTest : public pathtest::PathWorldTest {
protected:
    PathVariantsTest() {
        // E and F share the value 0x8 but only E names a door, so the monster test can show that
        // the value alone adds no cost.
        legend['G'] = worldtest::MapSymbol{"dirt", "", 0x10, 0};
        legend['E'] = worldtest::MapSymbol{"door", "", 0x8, 0};
        legend['F'] = worldtest::MapSymbol{"", "", 0x8, 0};
        Config::Instance()->pathcalccount = 100;
    }
};

TEST_F(PathVariantsTest, WalkStaysOnItsSideWithinItsRange) {
    Level({"############",
           "#..........#",
           "#..........#",
           "############"});
    GridAgent agent(world.Get());
    agent.cell = {6, 2};
    // The range is signed: -3 from column 6 means leftwards, to column 3.
    Ref<PathWalk> walk(new PathWalk(&agent, new PathContainer, -3));
    // Starts true, so the false checked below must have been written by the run.
    bool found = true;
    ASSERT_TRUE(RunToEnd(*walk, agent.cell, &found));
    EXPECT_FALSE(found);
    walk->ForEachNode([&](PathPoint* p) { EXPECT_LE(p->x, 6) << p->x; });
    const PathContainer& path = *walk->container;
    ASSERT_FALSE(path.points.empty());
    EXPECT_EQ(path.points.back()->Cell(), vec2<int>(3, 2));
    EXPECT_EQ(path.goal, vec2<int>(3, 2));  // the end of a goal-less walk becomes its goal
}

TEST_F(PathVariantsTest, GrazingEndsOnTheFirstGrassNode) {
    Level({"##########",
           "#........#",
           "###dG#####"});
    GridAgent agent(world.Get());
    agent.cell = {1, 1};
    Ref<PathSheepGoGrass> graze(new PathSheepGoGrass(&agent, new PathContainer));
    // No goal cell is known beforehand; CheckGoal picks the end. The G is in row 2, column 4, and
    // the sheep stands above it, so the path ends at (4, 1).
    graze->container->SetRequest(vec2<int>(), 1);
    bool found = false;
    ASSERT_TRUE(RunToEnd(*graze, agent.cell, &found));
    EXPECT_TRUE(found);
    ASSERT_FALSE(graze->container->points.empty());
    EXPECT_EQ(graze->container->points.back()->Cell(), vec2<int>(4, 1));
    EXPECT_EQ(graze->container->points.front()->Cell(), vec2<int>(1, 1));
    PathPoint plain(3, 1);
    EXPECT_EQ(graze->CheckGoal(&plain, graze->goalNode.Get()), nullptr);  // dirt without the grass flag
}

TEST_F(PathVariantsTest, MonstersPayForTheDoorsThePlayerBuilt) {
    Level({"#######",
           "#.EDF.#",
           "#######"});
    GridAgent agent(world.Get());
    Ref<PathMonster> monster(new PathMonster(&agent, new PathContainer));
    Ref<PathMaker> plain(new PathMaker(&agent, new PathContainer));
    PathPoint from(1, 1);
    struct Case {
        vec2<int> to;
        int extra;
    };
    const Case cases[] = {{{2, 1}, 200}, {{3, 1}, 0}, {{4, 1}, 0}, {{5, 1}, 0}};
    for (const Case& c : cases) {
        // Both makers price the same pair of points, so the ordinary cost cancels out and only the
        // monster's surcharge is left.
        PathPoint to(c.to.x, c.to.y);
        EXPECT_EQ(monster->StepCost(&from, &to) - plain->StepCost(&from, &to), c.extra) << c.to.x;
    }
}

class PathQueueTest : public PathVariantsTest {};

TEST_F(PathQueueTest, EmptyQueue) {
    Level({"#####", "#...#", "#####"});
    GridAgent agent(world.Get());
    Ref<PathMan> queue(new PathMan(&agent));
    bool done = false;
    // An empty queue reports done with a null result, so a caller must test the pointer as well as
    // the flag.
    EXPECT_EQ(queue->PollFront(done), nullptr);
    EXPECT_TRUE(done);
    EXPECT_EQ(queue->Front(), nullptr);
    EXPECT_EQ(queue->TotalPoints(), 0);
    EXPECT_TRUE(queue->RunAll());
}

TEST_F(PathQueueTest, SortKeepsEqualDistancesInOrder) {
    Level({"##########", "#........#", "##########"});
    GridAgent agent(world.Get());
    Ref<PathMan> queue(new PathMan(&agent));
    PathStruct* far = queue->RequestPath({1, 1}, {8, 1});
    PathStruct* left = queue->RequestPath({4, 1}, {2, 1});
    PathStruct* right = queue->RequestPath({4, 1}, {6, 1});
    PathStruct* near = queue->RequestPath({1, 1}, {1, 1});
    EXPECT_EQ(queue->TotalPoints(), 0);  // nothing has run
    // The squared distances are 49, 4, 4 and 0 in request order. The sort must be stable to keep
    // left ahead of right.
    queue->SortByDistance();
    const std::vector<PathStruct*> expected = {near, left, right, far};
    EXPECT_EQ(queue->requests, expected);
    EXPECT_EQ(left->distanceSq, 4);
}

TEST_F(PathQueueTest, PollingHandsOverAFoundPathAndDropsAFailedOne) {
    Level({"##########",
           "#...#....#",
           "##########"});
    GridAgent agent(world.Get());
    agent.cell = {1, 1};
    Ref<PathMan> queue(new PathMan(&agent));
    queue->RequestPath({1, 1}, {6, 1});  // behind the wall
    queue->RequestPath({1, 1}, {3, 1});
    std::unique_ptr<PathStruct> result;
    bool done = false;
    // The limit of 20 frames keeps a search that never ends from hanging the test.
    for (int frame = 0; frame < 20 && !result; ++frame) {
        PathMaker::StartFrame();
        result = queue->PollFront(done);
    }
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(done);
    EXPECT_EQ(result->goal, vec2<int>(3, 1));
    EXPECT_TRUE(queue->requests.empty());
    // The agent follows the latest search that ended.
    EXPECT_EQ(agent.path.Get(), result->container.Get());
    EXPECT_EQ(agent.path->found, 1);
    EXPECT_EQ(agent.path->points.back()->Cell(), vec2<int>(3, 1));
}

TEST_F(PathQueueTest, RunAllAdvancesEveryRequest) {
    Level({"##########",
           "#........#",
           "##########"});
    GridAgent agent(world.Get());
    agent.cell = {1, 1};
    Ref<PathMan> queue(new PathMan(&agent));
    queue->RequestPath({1, 1}, {3, 1});
    queue->RequestPath({1, 1}, {8, 1});
    PathMaker::StartFrame();
    EXPECT_FALSE(queue->RunAll());  // they finish in this pass: not yet all finished
    for (PathStruct* r : queue->requests) EXPECT_TRUE(r->finished);
    // Only a pass that finds every request already finished returns true, so a caller has to ask
    // once more. Finished requests stay queued, and TotalPoints still counts them.
    EXPECT_TRUE(queue->RunAll());
    EXPECT_GT(queue->TotalPoints(), 0);
}

}  // namespace
