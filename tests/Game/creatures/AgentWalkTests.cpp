// Searched paths walked by an agent under gravity: across a gap, up a step
// and a ladder, down a drop and through a pool; swimming, and catching hold
// while falling.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "creatures/PathMaker.h"
#include "framework/core/Random.h"

namespace {

using agenttest::AgentTest;

// A dwarf-sized agent: its box nine tenths of a cell wide.
class Walker : public agenttest::TestAgent {
public:
    explicit Walker(World* w) : TestAgent(w) {
        width = 36;
        box.SetSize(36.0f, 0.65f * 46.0f);
    }
};

// The game's 40-pixel cells, for which the launches are made.
class AgentWalkTest : public AgentTest {
protected:
    AgentWalkTest() { world->blockSize = 40; }
    ~AgentWalkTest() override { PathMaker::searchesThisFrame = PathMaker::searchesLastFrame = 0; }

    // Searches the agent's path to the goal frame by frame; true when found.
    static bool Search(AI& agent, const vec2<int>& goal) {
        agent.path->SetRequest(goal, 1);
        for (int frame = 0; frame < 200; ++frame) {
            PathMaker::StartFrame();
            bool ended = false;
            const bool found = agent.StartPath(&ended, agent.cell);
            if (ended) return found;
        }
        return false;
    }
    // Walks the path; the states it passed through.
    static std::set<int> Walk(AI& agent, float seconds) {
        agent.SetJob(AIAction::Walk);
        agent.SetState(AIAction::Walk);
        std::set<int> states;
        const float dt = 1.0f / 60.0f;
        for (float t = 0.0f; t < seconds && agent.state != AIAction::Stopped; t += dt) {
            agent.Update(dt);
            states.insert(agent.state);
        }
        return states;
    }
    static std::string Cells(const AI& agent) {
        std::string text;
        for (const Ref<PathPoint>& p : agent.path->points)
            text += "(" + std::to_string(p->x) + "," + std::to_string(p->y) + ")";
        return text;
    }
};

TEST_F(AgentWalkTest, SearchedPathOverGapStepLadderDropAndPoolIsWalked) {
    Map({"###################",
         "#.................#",
         "#.......H.........#",
         "#.......H###......#",
         "#.......H###......#",
         "#.......H###......#",
         "#.....########~~###",
         "###.###############",
         "###################"});
    Ref<Walker> agent = Agent<Walker>(1, 6);
    const vec2<int> goal(17, 5);
    ASSERT_TRUE(Search(*agent, goal));
    const std::string route = Cells(*agent);
    SCOPED_TRACE(route);
    for (const char* cell : {"(3,6)", "(8,3)", "(12,4)", "(14,6)"})  // gap, ladder, drop, pool
        EXPECT_NE(route.find(cell), std::string::npos) << cell;
    const std::set<int> states = Walk(*agent, 30.0f);
    EXPECT_EQ(agent->cell, goal);
    EXPECT_EQ(agent->state, AIAction::Stopped);
    EXPECT_TRUE(states.count(AIAction::Arrive));
    EXPECT_TRUE(states.count(AIAction::JumpAcross));  // over the gap
    EXPECT_TRUE(states.count(AIAction::Jump));        // up the step
    EXPECT_TRUE(states.count(AIAction::Climb));       // the ladder
    EXPECT_TRUE(states.count(AIAction::Fall));        // the drop
    EXPECT_FALSE(agent->IsDead());
    EXPECT_FLOAT_EQ(agent->health, agent->maxHealth);  // the drop is within its fall height
}

TEST_F(AgentWalkTest, SwimmerFloatsAcrossADeepPoolAndClimbsOut) {
    Map({"############",
         "#..........#",
         "#..........#",
         "##~~~~~~####",
         "##~~~~~~####",
         "############"});
    Ref<Walker> agent = Agent<Walker>(1, 2);
    agent->swimCapable = 1;
    const vec2<int> goal(9, 2);
    ASSERT_TRUE(Search(*agent, goal));
    SCOPED_TRACE(Cells(*agent));
    Walk(*agent, 30.0f);
    EXPECT_EQ(agent->cell, goal);
    EXPECT_EQ(agent->state, AIAction::Stopped);
    EXPECT_FALSE(agent->IsDead());
}

TEST_F(AgentWalkTest, FallingAgentCatchesHoldAtItsFallTarget) {
    struct Case {
        int chanceOfBreak;
        bool caught;
    };
    for (const Case& c : {Case{1, false}, Case{1000, true}}) {
        SCOPED_TRACE(c.chanceOfBreak);
        Map({"#####",
             "#...#",
             "#.#.#",
             "#.#b#",
             "#.#.#",
             "#.#.#",
             "#####"});
        Config::Instance()->chanceofbreak = c.chanceOfBreak;
        SeedRandom(7u);
        Ref<Walker> agent = Agent<Walker>(3, 1);
        agent->fallTarget = 1;
        agent->fallTargetCell = vec2<int>(3, 3);  // the cell with a back wall
        for (int frame = 0; frame < 120; ++frame) agent->Update(1.0f / 60.0f);
        if (c.caught) {
            EXPECT_EQ(agent->cell, vec2<int>(3, 3));
            EXPECT_EQ(agent->state, AIAction::Hang);
        } else {
            EXPECT_EQ(agent->cell, vec2<int>(3, 5));
        }
        EXPECT_EQ(agent->fallTarget, 0);
    }
}

}  // namespace
