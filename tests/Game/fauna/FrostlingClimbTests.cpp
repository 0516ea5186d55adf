// The frostling on rock walls: the path search that runs up and down beside
// a wall, the climb up with its pace and its way over the top, the way down
// over an edge, the walls that end or block the top, its animations by
// state, the cell test while it climbs and the gravity rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMaker.h"
#include "fauna/Frostling.h"
#include "framework/core/Random.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

void FinishClimbSearches(AI& agent) {
    for (int frame = 0; frame < 500 && agent.HasPendingRequests(); ++frame) {
        PathMaker::StartFrame();
        agent.ProcessRequests();
    }
}

// A wall four rows high on the left, its top at row 2; the ground at row 6.
const std::vector<std::string> kClimbWall = {"..........", "..........", "###.......", "###.......",
                                            "###.......", "###.......", "##########"};

class FrostlingClimbTest : public agenttest::AgentTest {
protected:
    FrostlingClimbTest() {
        CurrentWorld = world.Get();
        SeedRandom(5);
        PathMaker::ResetFrames();
    }

    // A frostling of 18 x 36 pixels standing in the cell.
    Ref<Frostling> Make(int x, int y, int climbSpeed) {
        Ref<Frostling> f = Standing<Frostling>("frostling", x, y);
        f->width = 18;
        f->height = 36;
        f->box.SetSize(18.0f, 0.65f * 36.0f);
        f->walkSpeed = 60;
        f->climbSpeed = climbSpeed;
        f->ladderClimbSpeed = climbSpeed;
        f->SetCell(x, y);
        f->PlaceBox();
        f->landed = 1;
        return f;
    }
    // Scripted climbing animations; the edge ones play once.
    static void GiveClimbAnimations(Frostling& f, bool ends) {
        for (int slot : {1, 2, int(Frostling::ANI_ROCK_CLIMB), int(Frostling::ANI_ROCK_CLIMB_DOWN)})
            agenttest::GiveAnimation(f, slot);
        if (ends)
            for (int slot : {int(Frostling::ANI_ROCK_CLIMB_END), int(Frostling::ANI_ROCK_CLIMB_DOWN_END)})
                agenttest::GiveAnimation(f, slot);
    }
    // Frames until the test holds or the time is out; an edge animation
    // ends the frame after it started.
    template <class Until>
    static std::vector<int> RunUntil(Frostling& f, float seconds, Until until) {
        std::vector<int> seen;
        const float dt = 1.0f / 60.0f;
        for (float t = 0.0f; t < seconds && !until(); t += dt) {
            f.Update(dt);
            if (seen.empty() || seen.back() != f.animationIndex) seen.push_back(f.animationIndex);
            if (f.animationIndex == Frostling::ANI_ROCK_CLIMB_END ||
                f.animationIndex == Frostling::ANI_ROCK_CLIMB_DOWN_END)
                if (auto* played = dynamic_cast<testsupport::ScriptedAnimation*>(f.AnimationAt(f.animationIndex)))
                    played->finished = true;
        }
        return seen;
    }
    static bool Saw(const std::vector<int>& seen, int index) {
        return std::find(seen.begin(), seen.end(), index) != seen.end();
    }
    // Walks the path the frostling is given up the left wall to its top.
    static void WalkUpTheWall(Frostling& f) {
        GivePath(f, {{4, 5}, {3, 5}, {3, 4}, {3, 3}, {3, 2}, {3, 1}, {2, 1}, {1, 1}});
        f.SetJob(AIAction::Wander);
        f.SetState(AIAction::Walk);
    }
};

// The search plans a climb up a bare wall only for a frostling that climbs;
// the plain agent's rules leave the top out of reach.
TEST_F(FrostlingClimbTest, ThePathRunsUpABareWallOnlyWithAClimbingSpeed) {
    Map(kClimbWall);
    for (const int speed : {40, 0}) {
        SCOPED_TRACE("climbing speed " + std::to_string(speed));
        Ref<Frostling> f = Make(4, 5, speed);
        PathMaker* maker = f->CreatePathMaker();
        f->AddRequest(maker, f->GetCell(), vec2<int>(1, 1), 1);
        FinishClimbSearches(*f);
        bool upTheWall = false;
        for (const Ref<PathPoint>& p : f->path->points) upTheWall = upTheWall || (p->x == 3 && p->y == 3);
        const bool reached = f->path->PointCount() > 0 && f->path->points.back()->Cell() == vec2<int>(1, 1);
        EXPECT_EQ(reached, speed > 0);
        EXPECT_EQ(upTheWall, speed > 0);
    }
}

// The wall marks of vertical steps: set beside the wall where a climb up
// starts from standing, carried up while the wall holds, none for a side
// step.
TEST_F(FrostlingClimbTest, TheWallMarksFollowTheWallAlongTheClimb) {
    Map(kClimbWall);
    Ref<Frostling> f = Make(3, 5, 40);
    Ref<PathPoint> ground(new PathPoint(3, 5));
    Ref<PathPoint> first(new PathPoint(3, 4));
    first->parent = ground.Get();
    EXPECT_EQ(Frostling::GetWallSides(*f, {3, 4}, {3, 5}, first.Get()), 1) << "up from the ground, wall on the left";
    first->moveFlags = 1;
    Ref<PathPoint> second(new PathPoint(3, 3));
    second->parent = first.Get();
    EXPECT_EQ(Frostling::GetWallSides(*f, {3, 3}, {3, 4}, second.Get()), 1) << "carried up the wall";
    first->moveFlags = 0;
    EXPECT_EQ(Frostling::GetWallSides(*f, {3, 3}, {3, 4}, second.Get()), 0) << "nothing to carry";
    Ref<PathPoint> aside(new PathPoint(4, 4));
    aside->parent = first.Get();
    EXPECT_EQ(Frostling::GetWallSides(*f, {4, 4}, {3, 4}, aside.Get()), 0);
}

// Up the wall in the climbing state at 0.85 of the downward speed, over the
// top with the edge animation and on along the path; a frostling without a
// climbing speed, or the one the player has selected, never starts it.
TEST_F(FrostlingClimbTest, AWallIsClimbedUpAtItsShareOfTheSpeedAndLeftOverTheTop) {
    Map(kClimbWall);
    Ref<Frostling> f = Make(4, 5, 40);
    GiveClimbAnimations(*f, true);
    WalkUpTheWall(*f);
    RunUntil(*f, 3.0f, [&] { return f->state == AIAction::Climb && f->velocity.y != 0.0f; });
    ASSERT_EQ(f->state, AIAction::Climb);
    EXPECT_EQ(f->climbPhase, 1);
    EXPECT_EQ(f->climbFacing, -1);
    EXPECT_FLOAT_EQ(f->velocity.y, -0.85f * 40.0f);
    EXPECT_FLOAT_EQ(f->position.x, 3 * 32 + 0.6f * 18) << "pressed against the wall";
    bool edge = false;
    const std::vector<int> seen = RunUntil(*f, 6.0f, [&] {
        edge = edge || f->climbPhase == 2;
        return f->GetCell() == vec2<int>(1, 1);
    });
    EXPECT_TRUE(edge);
    EXPECT_TRUE(Saw(seen, Frostling::ANI_ROCK_CLIMB));
    EXPECT_TRUE(Saw(seen, Frostling::ANI_ROCK_CLIMB_END));
    EXPECT_EQ(f->GetCell(), vec2<int>(1, 1)) << "on along the top";
    EXPECT_EQ(f->climbPhase, 0);
    EXPECT_NE(f->state, AIAction::Climb);

    // Down a wall the same speed counts whole.
    Ref<Frostling> down = Make(3, 3, 40);
    GiveClimbAnimations(*down, true);
    GivePath(*down, {{3, 3}, {3, 4}, {3, 5}, {4, 5}});
    down->SetJob(AIAction::Wander);
    down->SetState(AIAction::Climb);
    down->climbPhase = 1;
    down->climbFacing = -1;
    RunUntil(*down, 1.0f, [&] { return down->velocity.y != 0.0f; });
    EXPECT_FLOAT_EQ(down->velocity.y, 40.0f);

    const struct {
        const char* name;
        int speed;
        bool selected;
    } never[] = {{"no climbing speed", 0, false}, {"the player's selection", 40, true}};
    Game* game = Game::Instance();
    for (const auto& c : never) {
        SCOPED_TRACE(c.name);
        Ref<Frostling> g = Make(4, 5, c.speed);
        GiveClimbAnimations(*g, true);
        if (c.selected) game->selectedCreature = g.Get();
        WalkUpTheWall(*g);
        bool climbed = false;
        RunUntil(*g, 3.0f, [&] { return climbed = climbed || g->climbPhase != 0; });
        EXPECT_FALSE(climbed);
        game->selectedCreature.Reset();
    }
    Game::ClearInstance();
}

// At the top of a wall whose cell beyond the edge is blocked the edge
// animation never starts and the path goes on; a wall that ends beside the
// climber drops it back to walking.
TEST_F(FrostlingClimbTest, ABlockedTopStartsNoEdgeAnimationAndAnEndingWallDropsToWalking) {
    Map(kClimbWall);
    Ref<Frostling> f = Make(4, 5, 40);
    GiveClimbAnimations(*f, true);
    WalkUpTheWall(*f);
    RunUntil(*f, 3.0f, [&] { return f->state == AIAction::Climb; });
    ASSERT_EQ(f->climbPhase, 1);
    world->SetBlock(2, 1, world->FindBlockTypeIndex(HashStringBase<32>("stone")), false);
    const std::vector<int> seen = RunUntil(*f, 4.0f, [&] { return f->climbPhase == 2; });
    EXPECT_FALSE(Saw(seen, Frostling::ANI_ROCK_CLIMB_END));
    EXPECT_NE(f->climbPhase, 2);

    // The wall gives out halfway: the cell beside the climber is dug away.
    Map(kClimbWall);
    Ref<Frostling> g = Make(4, 5, 40);
    GiveClimbAnimations(*g, true);
    WalkUpTheWall(*g);
    RunUntil(*g, 3.0f, [&] { return g->state == AIAction::Climb; });
    ASSERT_EQ(g->climbPhase, 1);
    const vec2<int> at = g->GetCell();
    world->SetBlock(at.x - 1, at.y, -1, false);
    g->Update(1.0f / 60.0f);
    EXPECT_EQ(g->climbPhase, 0);
    EXPECT_NE(g->state, AIAction::Climb);
}

// Walking off the top of a drop with the wall beneath it turns it round to
// face the wall, lowers it over the edge with gravity off and climbs it down;
// without an edge animation the edge is passed at once.
TEST_F(FrostlingClimbTest, OffTheEdgeOfADropItTurnsToTheWallAndClimbsDown) {
    for (const bool ends : {true, false}) {
        SCOPED_TRACE(ends ? "with edge animations" : "without edge animations");
        Map({"..........", "..........", "###.......", "###.......", "###.......", "##########"});
        Ref<Frostling> f = Make(2, 1, 40);
        GiveClimbAnimations(*f, ends);
        GivePath(*f, {{1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {4, 4}, {5, 4}});
        f->path->index = 2;
        f->nextWaypoint = vec2<int>(3, 1);
        f->SetJob(AIAction::Wander);
        f->SetState(AIAction::Walk);
        f->facing = 1;
        f->position.x = 97.0f;
        f->Update(1.0f / 60.0f);
        ASSERT_EQ(f->state, AIAction::Climb);
        EXPECT_EQ(f->climbPhase, 2);
        EXPECT_EQ(f->facing, -1);
        EXPECT_EQ(f->falls, 0);
        EXPECT_EQ(f->edgeCell, vec2<int>(2, 2));
        EXPECT_FLOAT_EQ(f->edgeTarget.x, 96.0f);
        EXPECT_FLOAT_EQ(f->edgeTarget.y, 64.0f);
        bool climbingDown = false;
        const std::vector<int> seen = RunUntil(*f, 6.0f, [&] {
            climbingDown = climbingDown || (f->climbPhase == 1 && f->velocity.y > 0);
            return climbingDown && f->GetCell() == vec2<int>(5, 4);
        });
        EXPECT_EQ(Saw(seen, Frostling::ANI_ROCK_CLIMB_DOWN_END), ends);
        EXPECT_TRUE(climbingDown);
        EXPECT_EQ(f->GetCell(), vec2<int>(5, 4));
    }
}

// The species' own animations by state: a walk loops one of its three walk
// cycles and standing shows "stop"; a shot plays one of the two attacks
// once; on the wall the climb up or down loops; an own slot left over in
// any other state falls back to "stop". The shared choice takes over when
// the species has none of them.
TEST_F(FrostlingClimbTest, ItsOwnAnimationsFollowTheStateAndFallBackToStop) {
    Ground();
    Ref<Frostling> f = Make(4, 5, 40);
    GiveClimbAnimations(*f, true);
    for (int slot : {1, int(Frostling::ANI_MOVE1), int(Frostling::ANI_MOVE2), int(Frostling::ANI_MOVE3),
                     int(Frostling::ANI_ATTACK1), int(Frostling::ANI_ATTACK2), 8})
        agenttest::GiveAnimation(*f, slot);
    const auto shown = [&](int state, float vx, int8_t direction) {
        f->SetState(state);
        f->velocity.x = vx;
        f->climbDirection = direction;
        f->OnAnimationEvent(1.0f / 60.0f);
        return f->animationIndex;
    };
    f->climbPhase = 0;
    const int walk = shown(AIAction::Walk, 60.0f, 0);
    EXPECT_TRUE(walk >= Frostling::ANI_MOVE1 && walk <= Frostling::ANI_MOVE3) << walk;
    EXPECT_TRUE(dynamic_cast<testsupport::ScriptedAnimation*>(f->AnimationAt(walk))->looping);
    EXPECT_EQ(shown(AIAction::Walk, 60.0f, 0), walk) << "a running walk cycle is kept";
    EXPECT_EQ(shown(AIAction::Walk, 0.0f, 0), 2);
    const int attack = shown(AIAction::Attack, 0.0f, 0);
    EXPECT_TRUE(attack == Frostling::ANI_ATTACK1 || attack == Frostling::ANI_ATTACK2) << attack;
    EXPECT_FALSE(dynamic_cast<testsupport::ScriptedAnimation*>(f->AnimationAt(attack))->looping);
    f->climbPhase = 1;
    EXPECT_EQ(shown(AIAction::Climb, 0.0f, -1), Frostling::ANI_ROCK_CLIMB);
    EXPECT_EQ(shown(AIAction::Climb, 0.0f, 1), Frostling::ANI_ROCK_CLIMB_DOWN);
    f->climbPhase = 2;
    EXPECT_EQ(shown(AIAction::Climb, 0.0f, 1), Frostling::ANI_ROCK_CLIMB_DOWN_END);
    f->climbPhase = 0;
    EXPECT_LT(shown(AIAction::None, 0.0f, 0), Frostling::ANI_MOVE1) << "the shared choice after the fallback";

    // Without the species' walk cycles the shared walk plays.
    Ref<Frostling> plain = Make(6, 5, 40);
    agenttest::GiveAnimation(*plain, 1);
    agenttest::GiveAnimation(*plain, 2);
    plain->SetState(AIAction::Walk);
    plain->velocity.x = 60.0f;
    plain->OnAnimationEvent(1.0f / 60.0f);
    EXPECT_EQ(plain->animationIndex, 1);
}

// Entering any state but climbing turns gravity back on.
TEST_F(FrostlingClimbTest, EveryStateButClimbingTurnsGravityOn) {
    Ground();
    Ref<Frostling> f = Make(4, 5, 40);
    f->SetState(AIAction::Climb);
    f->falls = 0;
    f->SetState(AIAction::Climb);
    EXPECT_EQ(f->falls, 0);
    for (const int next : {AIAction::Walk, AIAction::Attack, AIAction::None}) {
        f->falls = 0;
        f->SetState(next);
        EXPECT_EQ(f->falls, 1) << next;
    }

    // Leaving the wall for anything but a pause ends the climb, so that a
    // later ladder climb is not taken for one up a wall.
    const struct {
        int next;
        int phase;
    } exits[] = {{AIAction::TimedAction, 1}, {AIAction::StepLeft, 1}, {AIAction::Attack, 0}, {AIAction::Fall, 0}};
    for (const auto& c : exits) {
        f->SetState(AIAction::Climb);
        f->climbPhase = 1;
        f->SetState(c.next);
        EXPECT_EQ(f->climbPhase, c.phase) << c.next;
    }
}

// Climbing up, a block in its own cell holds it (the body may overlap the
// wall); in any other state the agent's test answers.
TEST_F(FrostlingClimbTest, ClimbingUpABlockInItsOwnCellHoldsIt) {
    Map(kClimbWall);
    Ref<Frostling> f = Make(3, 4, 40);
    world->SetBlock(3, 4, world->FindBlockTypeIndex(HashStringBase<32>("stone")), false);
    f->SetState(AIAction::Climb);
    f->sensors.waypointAbove = true;
    EXPECT_TRUE(f->IsCellKind(3, 4));
    f->sensors.waypointAbove = false;
    EXPECT_FALSE(f->IsCellKind(3, 4)) << "climbing down";
    f->sensors.waypointAbove = true;
    f->SetState(AIAction::Walk);
    EXPECT_FALSE(f->IsCellKind(3, 4));
}

}  // namespace
