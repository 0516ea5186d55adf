// How an agent moves: the cell it counts as standing in, falls, climbing,
// stepping and walking a path under gravity.
#include <gtest/gtest.h>

#include "AgentFixtures.h"

namespace {

using agenttest::AgentTest;

TEST_F(AgentTest, CellSwitchesOnlyWithTheWholeBoxInside) {
    Map({"......",
         "......",
         "######"});
    Ref<agenttest::TestAgent> agent = Agent(2, 1);
    agent->box.SetSize(20.0f, 30.0f);
    agent->height = 0;
    // The box spans x ± 10: inside cell 3 (96..128) only from x = 106 on.
    const struct {
        float x;
        int cellX;
    } cases[] = {{95.0f, 2}, {100.0f, 2}, {105.9f, 2}, {106.0f, 3}, {117.0f, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        agent->cell = vec2<int>(2, 1);
        agent->position = vec2<float>(c.x, 1 * 32 + 16);
        agent->UpdateCell();
        EXPECT_EQ(agent->rawCell.x, static_cast<int>(c.x / 32));
        EXPECT_EQ(agent->cell.x, c.cellX);
    }
    // Standing on a floor, its own box ends on the cell's bottom edge,
    // whatever the rounding of its centre on that row.
    for (int row = 1; row <= 8; ++row) {
        SCOPED_TRACE(row);
        std::vector<std::string> rows(static_cast<size_t>(row + 1), "......");
        rows.push_back("######");
        Map(rows);
        Ref<agenttest::TestAgent> standing = Agent(2, row);
        Run(*standing, 0.5f);
        ASSERT_TRUE(standing->landed);
        standing->position.x = 112.0f;
        standing->UpdateCell();
        EXPECT_EQ(standing->cell, vec2<int>(3, row));
    }
}

TEST_F(AgentTest, LongFallHurtsAndStunsButNeverKills) {
    // Seven rows of drop: fall height 3 + 3 cells and a bit.
    std::vector<std::string> rows = {"...."};
    for (int i = 0; i < 7; ++i) rows.push_back("....");
    rows.push_back("####");
    const struct {
        float health;
        float left;
    } cases[] = {{10.0f, 7.5f}, {2.0f, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.health);
        Map(rows);
        Ref<agenttest::TestAgent> agent = Agent(1, 1);
        agent->health = c.health;
        agent->maxHealth = 10.0f;
        agent->position.y = 1 * 32 + 17;
        // The hard landing plays "fall_end" after "fall_fast", and holds
        // the flag while it lasts.
        agenttest::GiveAnimation(*agent, 21);
        agenttest::GiveAnimation(*agent, 22);
        Run(*agent, 3.0f);
        EXPECT_EQ(agent->cellsFallen, 6);
        EXPECT_FLOAT_EQ(agent->health, c.left);
        EXPECT_EQ(agent->state, AIAction::TimedAction);
        EXPECT_TRUE(agent->hardLanding);
        EXPECT_EQ(agent->animationIndex, 22);
        EXPECT_FALSE(agent->IsDead());
    }
}

// A fall breaks a pause off; landing goes back to the pause only while
// the pause is still its job, for only a timed job ever ends a timed state.
TEST_F(AgentTest, LandingReturnsToABrokenOffPauseOnlyWhileThePauseIsStillItsJob) {
    for (const bool jobMovedOn : {false, true}) {
        SCOPED_TRACE(jobMovedOn);
        Map({"....", "....", "....", "####"});
        Ref<agenttest::TestAgent> agent = Agent(1, 1);
        agent->StartTimedAction(60.0f, AIAction::None, AIAction::Walk, false);
        agent->stateBeforeFall = AIAction::TimedAction;
        agent->SetState(AIAction::Fall);
        if (jobMovedOn) agent->SetJob(AIAction::Attack);
        Run(*agent, 1.0f);
        ASSERT_TRUE(agent->landed);
        EXPECT_EQ(agent->state, jobMovedOn ? AIAction::None : AIAction::TimedAction);
    }
}

TEST_F(AgentTest, FallCostsAtMostAQuarterOfMaximumHealth) {
    std::vector<std::string> rows = {"...."};
    for (int i = 0; i < 10; ++i) rows.push_back("....");
    rows.push_back("####");
    Map(rows);
    Ref<agenttest::TestAgent> agent = Agent(1, 1);
    Run(*agent, 3.0f);
    EXPECT_GT(agent->cellsFallen, agent->fallHeight + 3);
    EXPECT_FLOAT_EQ(agent->health, 7.5f);
}

TEST_F(AgentTest, FallIntoDeepWaterIsHarmless) {
    std::vector<std::string> rows = {"...."};
    for (int i = 0; i < 6; ++i) rows.push_back("....");
    rows.push_back("#~~#");
    rows.push_back("#~~#");
    rows.push_back("####");
    Map(rows);
    Ref<agenttest::TestAgent> agent = Agent(1, 1);
    Run(*agent, 4.0f);
    EXPECT_FLOAT_EQ(agent->health, 10.0f);
    EXPECT_NE(agent->state, AIAction::TimedAction);
    EXPECT_TRUE(agent->inWater);
}

TEST_F(AgentTest, ClimbsUpSlowerThanDown) {
    Map({"......",
         "..H...",
         "..H...",
         "..H...",
         "######"});
    const struct {
        std::vector<vec2<int>> path;
        vec2<int> start;
        float speed;
    } cases[] = {
        {{vec2<int>(2, 3), vec2<int>(2, 2), vec2<int>(2, 1)}, vec2<int>(2, 3), -0.85f * 60.0f},
        {{vec2<int>(2, 1), vec2<int>(2, 2), vec2<int>(2, 3)}, vec2<int>(2, 1), 60.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        Ref<agenttest::TestAgent> agent = Agent(c.start.x, c.start.y);
        GivePath(*agent, c.path);
        agent->SetJob(AIAction::Walk);
        agent->SetState(AIAction::Walk);
        float seen = 0.0f;
        for (int i = 0; i < 30 && seen == 0.0f; ++i) {
            agent->Update(1.0f / 60.0f);
            if (agent->state == AIAction::Climb) seen = agent->velocity.y;
        }
        EXPECT_FLOAT_EQ(seen, c.speed);
    }
}

TEST_F(AgentTest, StepLeftStopsPastTheMargin) {
    Map({"......",
         "......",
         "######"});
    Ref<agenttest::TestAgent> agent = Agent(2, 1);
    agent->StartMoveLeft(AIAction::Sleep);
    Run(*agent, 1.0f);
    EXPECT_EQ(agent->state, AIAction::Sleep);
    // Left edge 64, margin 20 / 2 + 3, then 5 pixels.
    EXPECT_FLOAT_EQ(agent->position.x, 64.0f + 13.0f + 5.0f);
    agent->noMargin = 1;
    agent->StartMoveRight(AIAction::None);
    Run(*agent, 1.0f);
    EXPECT_FLOAT_EQ(agent->position.x, 96.0f - 5.0f);
}

TEST_F(AgentTest, WalksAFlatPathAndArrives) {
    Map({"........",
         "........",
         "########"});
    Ref<agenttest::TestAgent> agent = Agent(1, 1);
    GivePath(*agent, {vec2<int>(1, 1), vec2<int>(2, 1), vec2<int>(3, 1), vec2<int>(4, 1), vec2<int>(5, 1)});
    agent->SetJob(AIAction::Walk);
    agent->SetState(AIAction::Walk);
    Run(*agent, 3.0f);
    EXPECT_EQ(agent->cell, vec2<int>(5, 1));
    EXPECT_EQ(agent->state, AIAction::Stopped);
    EXPECT_FALSE(agent->IsDead());
}

}  // namespace
