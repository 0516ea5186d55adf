#include <gtest/gtest.h>

#include <memory>

#include "AgentFixtures.h"
#include "creatures/Creature.h"
#include "creatures/PathMaker.h"
#include "creatures/PathMakers.h"
#include "creatures/PathMan.h"

namespace {

class CreatureWalkTest : public agenttest::AgentTest {
protected:
    CreatureWalkTest() {
        CurrentWorld = world.Get();
        Config::Instance()->doagaintime = 4.0f;
        PathMaker::searchesThisFrame = PathMaker::searchesLastFrame = 0;
        Map({"##############",
             "#............#",
             "#............#",
             "##############"});
    }
    ~CreatureWalkTest() override { CurrentWorld = nullptr; }

    Ref<Creature> Sheep(int x, int y) {
        Ref<Creature> creature(new Creature(HashStringBase<32>("sheep"), {x, y}));
        creature->width = 20;
        creature->height = 46;
        creature->box.SetSize(20.0f, 0.65f * 46.0f);
        return creature;
    }

    // Polls the creature's queue frame by frame until it hands over a path.
    static std::unique_ptr<PathStruct> Poll(Creature& creature) {
        std::unique_ptr<PathStruct> result;
        bool done = false;
        for (int frame = 0; frame < 50 && !done; ++frame) {
            PathMaker::StartFrame();
            result = creature.pathMan->PollFront(done);
        }
        return result;
    }
};

TEST_F(CreatureWalkTest, ForcedWalksAlternateSides) {
    Ref<Creature> sheep = Sheep(6, 2);
    const int first = sheep->walkDirection;
    ASSERT_TRUE(first == 1 || first == -1);
    for (int walk = 0; walk < 3; ++walk) {
        SCOPED_TRACE(walk);
        const int side = walk % 2 == 0 ? first : -first;
        ASSERT_TRUE(sheep->WalkAround(3, 3, true));
        EXPECT_EQ(sheep->GetJob(), AIAction::Wander);
        EXPECT_EQ(sheep->GetState(), AIAction::WaitForPath);
        EXPECT_EQ(sheep->walkOrigin, vec2<int>(6, 2));
        ASSERT_EQ(sheep->pathMan->requests.size(), 1u);
        auto* request = static_cast<PathStructTyped<PathWalk>*>(sheep->pathMan->Front());
        EXPECT_EQ(request->maker->walkRange, 3 * side);
        Poll(*sheep);
        ASSERT_FALSE(sheep->path->points.empty());
        EXPECT_EQ(sheep->path->points.back()->Cell(), vec2<int>(6 + 3 * side, 2));
    }
}

TEST_F(CreatureWalkTest, DelaysRefuseUnforcedRequests) {
    Ref<Creature> sheep = Sheep(3, 2);
    ASSERT_TRUE(sheep->GoToCell({9, 2}, false));
    EXPECT_EQ(sheep->GetJob(), AIAction::Roam);
    EXPECT_EQ(sheep->GetState(), AIAction::WaitForPath);
    EXPECT_FLOAT_EQ(sheep->goToDelay, 4.0f);
    PathMan* queue = sheep->pathMan.Get();
    EXPECT_EQ(queue->Front()->goal, vec2<int>(9, 2));
    // Refused while the delay runs: nothing changes.
    EXPECT_FALSE(sheep->GoToCell({4, 2}, false));
    EXPECT_EQ(sheep->pathMan.Get(), queue);
    std::unique_ptr<PathStruct> found = Poll(*sheep);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(sheep->path->points.back()->Cell(), vec2<int>(9, 2));
    // Forced, a fresh queue replaces the old one.
    ASSERT_TRUE(sheep->GoToCell({4, 2}, true));
    EXPECT_EQ(sheep->pathMan->Front()->goal, vec2<int>(4, 2));

    ASSERT_TRUE(sheep->WalkAround(1, 2, false));
    EXPECT_FALSE(sheep->WalkAround(1, 2, false));
    sheep->walkDelay = 0.0f;
    EXPECT_TRUE(sheep->WalkAround(1, 2, false));
}

}  // namespace
