// The goblins' tour walk: a number of columns in one direction, no goal
// cell. The search ends at the node of the smallest estimate above 0, so a
// walk stops one column short of its distance, and one of no distance
// finds no path at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../creatures/PathTestAgent.h"
#include "creatures/PathContainer.h"
#include "fauna/PathGoblinWalk.h"

namespace {

class PathGoblinWalkTest : public pathtest::PathWorldTest {
protected:
    PathGoblinWalkTest() { Config::Instance()->pathcalccount = 100; }
};

TEST_F(PathGoblinWalkTest, ItWalksItsColumnsInItsDirectionOnly) {
    struct Case {
        int distance;
        int lowest;
        int highest;
        int end;
    } cases[] = {
        {3, 6, 9, 8},
        {-2, 4, 6, 5},
        // No distance keeps it in its own column.
        {0, 6, 6, -1},
        // The wall ends a longer walk.
        {20, 6, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        Level({"############", "#..........#", "#..........#", "############"});
        pathtest::GridAgent agent(world.Get());
        agent.cell = {6, 2};
        Ref<PathGoblinWalk> walk(new PathGoblinWalk(&agent, new PathContainer, c.distance));
        bool found = true;
        ASSERT_TRUE(RunToEnd(*walk, agent.cell, &found));
        EXPECT_FALSE(found);
        walk->ForEachNode([&](PathPoint* p) {
            EXPECT_GE(p->x, c.lowest);
            EXPECT_LE(p->x, c.highest);
        });
        const PathContainer& path = *walk->container;
        if (c.end < 0) {
            EXPECT_TRUE(path.points.empty());
            continue;
        }
        ASSERT_FALSE(path.points.empty());
        EXPECT_EQ(path.points.back()->Cell(), vec2<int>(c.end, 2));
    }
}

TEST_F(PathGoblinWalkTest, FartherColumnsScoreLower) {
    Level({"######", "#....#", "######"});
    pathtest::GridAgent agent(world.Get());
    agent.cell = {2, 1};
    PathGoblinWalk walk(&agent, new PathContainer, -4);
    PathPoint here(2, 1), one(1, 1), three(5, 1);
    EXPECT_EQ(walk.Heuristic(&here, nullptr), 4);
    EXPECT_EQ(walk.Heuristic(&one, nullptr), 3);
    EXPECT_EQ(walk.Heuristic(&three, nullptr), 1);
    EXPECT_EQ(walk.CheckGoal(&one, nullptr), nullptr);
}

}  // namespace
