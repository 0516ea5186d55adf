// The agent's states, jobs, timed actions and the bookkeeping of its update.
#include <gtest/gtest.h>

#include "AgentFixtures.h"
#include "session/Sounds.h"

namespace {

using agenttest::AgentTest;

// Puts one agent on a small level and checks how its state, job and clock react to single calls. A
// test makes its agent with Agent(column, row), sets it up by hand or through SetJob and SetState,
// then advances it with Update, Run or, for the bookkeeping alone, UpdateBookkeeping. Job and
// state are separate fields, so both are checked where an action should end. The bottom row is
// solid, and agents in row 1 stand on it.
class AgentStateTest : public AgentTest {
protected:
    AgentStateTest() {
        Map({"......",
             "......",
             "######"});
    }
};

// The two guards are independent: a dead agent still accepts the job Leave, and only then does the
// job refuse Sleep.
TEST_F(AgentStateTest, DeadStateAndLeaveJobAreFinal) {
    Ref<agenttest::TestAgent> agent = Agent(2, 1);
    agent->SetState(AIAction::Dead);
    agent->SetState(AIAction::Walk);
    EXPECT_EQ(agent->state, AIAction::Dead);
    agent->SetJob(AIAction::Leave);
    agent->SetJob(AIAction::Sleep);
    EXPECT_EQ(agent->job, AIAction::Leave);
    EXPECT_TRUE(agent->IsInactive());
}

TEST_F(AgentStateTest, DeathSoundUnlessLeaving) {
    const struct {
        int from;
        bool plays;
    } cases[] = {{AIAction::Leave, false}, {AIAction::Walk, true}, {AIAction::None, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        Ref<agenttest::TestAgent> agent = Agent(2, 1);
        agent->SetState(c.from);
        agent->sounds[AI::SOUND_DIE] = new SoundInstance();
        // Starting from STOPPED means that PLAYING afterwards can only come from the
        // SetState(Dead) below.
        agent->sounds[AI::SOUND_DIE]->state = SoundInstance::STOPPED;
        agent->SetState(AIAction::Dead);
        EXPECT_EQ(agent->sounds[AI::SOUND_DIE]->state == SoundInstance::PLAYING, c.plays);
    }
}

// Seven pixels off centre to either side is too far and goes through AlignToCell; five is close
// enough to be moved straight to the centre. The wanted state lands in pendingState in both cases.
TEST_F(AgentStateTest, SwitchStateAlignsFromAwayOrSnaps) {
    const struct {
        float offset;
        int state;
    } cases[] = {{7.0f, AIAction::AlignToCell}, {-7.0f, AIAction::AlignToCell}, {5.0f, AIAction::Walk}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        Ref<agenttest::TestAgent> agent = Agent(2, 1);
        const float centre = agent->position.x;
        agent->position.x += c.offset;
        agent->SwitchState(AIAction::Walk);
        EXPECT_EQ(agent->state, c.state);
        EXPECT_EQ(agent->pendingState, AIAction::Walk);
        EXPECT_EQ(agent->position.x, c.state == AIAction::Walk ? centre : centre + c.offset);
    }
}

TEST_F(AgentStateTest, AlignmentEntersThePendingStateAtTheCentre) {
    Ref<agenttest::TestAgent> agent = Agent(2, 1);
    agent->position.x += 10.0f;
    agent->SwitchState(AIAction::Sleep);
    Run(*agent, 1.0f);
    EXPECT_EQ(agent->state, AIAction::Sleep);
    // Column 2 of 32-pixel cells has its centre at 64 + 16 = 80. The comparison is exact, so
    // alignment has to end on the centre and not merely near it.
    EXPECT_EQ(agent->position.x, 2 * 32 + 16);
}

TEST_F(AgentStateTest, TimedActionReturnsToWhatWasRemembered) {
    Ref<agenttest::TestAgent> agent = Agent(2, 1);
    agent->SetJob(AIAction::Dig);
    agent->SetState(AIAction::Dig);
    agent->StartTimedAction(1.0f, AIAction::Dig, AIAction::Dig, false);
    // A nested action asking to resume 29 keeps the outer job.
    agent->StartTimedAction(0.5f, AIAction::TimedAction, AIAction::TimedAction, false);
    EXPECT_EQ(agent->resumeJob, AIAction::Dig);
    EXPECT_EQ(agent->resumeState, AIAction::Dig);
    // 0.6 seconds outlast the nested 0.5 but not the outer 1.0, so Dig is back by now only if the
    // nested duration replaced the outer one.
    Run(*agent, 0.6f);
    EXPECT_EQ(agent->job, AIAction::Dig);
    EXPECT_EQ(agent->state, AIAction::Dig);

    // Both remembered as 29: back to nothing.
    Ref<agenttest::TestAgent> other = Agent(3, 1);
    // With 29 already in both fields, keeping the remembered values would resume the timed action
    // itself, so None has to take their place.
    other->resumeJob = AIAction::TimedAction;
    other->resumeState = AIAction::TimedAction;
    other->StartTimedAction(0.1f, AIAction::TimedAction, AIAction::TimedAction, false);
    Run(*other, 0.2f);
    EXPECT_EQ(other->job, AIAction::None);
    EXPECT_EQ(other->state, AIAction::None);
}

// Update caps its step, so a test that needs half a second must make several calls.
TEST_F(AgentStateTest, LongFramesCountAsATenthOfASecond) {
    Ref<agenttest::TestAgent> agent = Agent(2, 1);
    agent->Update(0.5f);
    EXPECT_FLOAT_EQ(agent->age, 0.1f);
}

TEST_F(AgentStateTest, FarAboveTheWorldDiesAndIsPulledBack) {
    Ref<agenttest::TestAgent> agent = Agent(2, 1);
    agent->position.y = -1200.0f;
    agent->UpdateBookkeeping(1.0f / 60.0f);
    EXPECT_TRUE(agent->IsDead());
    EXPECT_TRUE(agent->removalReady);
    EXPECT_EQ(agent->position.y, -500.0f);
}

TEST_F(AgentStateTest, CrushedInsideABlockDiesButNotInAClosedDoor) {
    // A closed door is a block too, yet agents stand in door cells all the
    // time: only a solid block crushes.
    const struct {
        const char* block;
        bool dies;
    } cases[] = {{"stone", true}, {"door", false}};
    for (const auto& c : cases) {
        Ref<agenttest::TestAgent> agent = Agent(2, 1);
        world->CellAt(2, 1)->fg = static_cast<int16_t>(TypeIndex(c.block));
        // The operator ~ widens to int, hence the cast back to 16 bits. Without CELL_OPEN the door
        // case is a closed door.
        world->CellAt(2, 1)->flags &= static_cast<uint16_t>(~CELL_OPEN);
        agent->Update(1.0f / 60.0f);
        EXPECT_EQ(agent->IsDead(), c.dies) << c.block;
    }
}

TEST_F(AgentStateTest, EscapeWaitWithoutSearchGivesUp) {
    Ref<agenttest::TestAgent> agent = Agent(2, 1);
    // Job and state are set without ReplanPath, so no search will end the wait; a single update
    // has to clear both.
    agent->SetJob(AIAction::EscapeFromCell);
    agent->SetState(AIAction::WaitForPath);
    agent->Update(1.0f / 60.0f);
    EXPECT_EQ(agent->job, AIAction::None);
    EXPECT_EQ(agent->state, AIAction::None);
}

TEST_F(AgentStateTest, OneEscapeSearchInThreeSeconds) {
    Ref<agenttest::TestAgent> agent = Agent(2, 1);
    EXPECT_TRUE(agent->ReplanPath(nullptr));
    PathMaker* first = agent->pathMaker.Get();
    EXPECT_FALSE(agent->ReplanPath(nullptr));
    EXPECT_EQ(agent->pathMaker.Get(), first);
    EXPECT_EQ(agent->job, AIAction::EscapeFromCell);
    EXPECT_EQ(agent->state, AIAction::WaitForPath);
    agent->escapeCooldown = 0.0f;
    EXPECT_TRUE(agent->ReplanPath(nullptr));
}

TEST_F(AgentStateTest, DrowningRates) {
    Water::Instance()->waterBlock = TypeIndex("glass");
    const struct {
        uint8_t water;
        bool waterBlock, swimming;
        float perSecond;
    } cases[] = {
        {0x1f, false, false, 1.0f},  // full water: maximum health over the drowning time
        {0x07, false, false, 1.0f},  // three sub-levels drown a walker
        {0x07, false, true, 0.0f},   // but not a swimmer
        {0x03, false, false, 0.0f},  // two do not
        {0x00, true, false, 3.0f},   // the water block: three times as fast
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.water) << " block " << c.waterBlock);
        // A fresh level per case keeps the water and glass of the case before out of this one.
        Map({"......",
             "......",
             "######"});
        world->CellAt(2, 1)->water = c.water;
        if (c.waterBlock) world->CellAt(2, 1)->fg = static_cast<int16_t>(TypeIndex("glass"));
        Ref<agenttest::TestAgent> agent = Agent(2, 1);
        // Health 10 over a drowning time of 10 loses 1 per second, so the 0.1 second step costs
        // 0.1, and 0.3 in the water block.
        agent->drowningTime = 10.0f;
        agent->swimming = c.swimming;
        agent->falls = 0;
        agent->UpdateBookkeeping(0.1f);
        EXPECT_NEAR(10.0f - agent->health, c.perSecond * 0.1f, 1e-4f);
    }
}

}  // namespace
