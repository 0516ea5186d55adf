// A dwarf's own moves along its path: up a bare wall and over its ledge,
// the climbing speeds, the gap jumps, a lift that forbids them, and the
// body lifted above the floor when a climb ends sideways.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DwarfWorkFixtures.h"
#include "creatures/PathContainer.h"
#include "data/Config.h"
#include "objects/ElevatorEntity.h"

namespace {

using dwarftest::kStep;

// A dwarf whose animation choice plays the move over an edge while it
// makes one and ends it after a few frames, as the shipped animation does.
class EdgeDwarf : public testsupport::PlacedWorker {
public:
    EdgeDwarf(World* level, const vec2<int>& at) : PlacedWorker(71, at, level) {}
    void OnAnimationEvent(float dt) override {
        if (timedActionKind == 14 && state == AIAction::Climb) {
            if (animationIndex != 55 && animationIndex != 56) {
                animationIndex = 55;
                edgeFrames = 0;
            }
            if (++edgeFrames >= 8 && animation) animation->finished = true;
            return;
        }
        if (animation) animation->finished = false;
        PlacedWorker::OnAnimationEvent(dt);
    }
    testsupport::ScriptedAnimation* animation = nullptr;
    int edgeFrames = 0;
};

class ClimbTest : public dwarftest::DwarfWorkTest {
protected:
    ClimbTest() {
        LoadFixtureBlocks(
            "<block name='ladder' file='gfx/ladder' through='true' properties='ladder'/>"
            "<block name='ladder2' file='gfx/ladder' through='true' properties='ladder=2'/>"
            "<block name='ladderf' file='gfx/ladder' through='true' properties='ladder=1.5'/>");
        legend['H'] = worldtest::MapSymbol{"ladder", "", 0, 0};
        legend['2'] = worldtest::MapSymbol{"ladder2", "", 0, 0};
        legend['f'] = worldtest::MapSymbol{"ladderf", "", 0, 0};
        Config::Instance()->waterslowdown = 0.5f;
    }

    // A dwarf body sized and tuned as the "worker" description makes it,
    // its animation a plain sprite driven by the test.
    template <class T = testsupport::PlacedWorker>
    Ref<T> Body(Ref<T> dwarf) {
        dwarf->health = dwarf->maxHealth = 10.0f;
        dwarf->width = 20;
        dwarf->height = 46;
        dwarf->walkSpeed = 80;
        dwarf->climbSpeed = 60;
        dwarf->ladderClimbSpeed = 60;
        dwarf->box.SetSize(20.0f, 0.65f * 46.0f);
        dwarf->PlaceBox();
        AIManager::Instance()->workers.push_back(Ref<Worker>(dwarf.Get()));
        return dwarf;
    }

    Ref<EdgeDwarf> EdgeBody(const vec2<int>& at) {
        Ref<EdgeDwarf> dwarf = Body(Ref<EdgeDwarf>(new EdgeDwarf(world.Get(), at)));
        dwarf->animation = Animation(*dwarf);
        dwarf->animation->skeletal = false;
        return dwarf;
    }

    struct Trace {
        std::set<int> states;
        std::set<int> phases;
    };
    static Trace Run(Worker& dwarf, float seconds) {
        Trace trace;
        for (float t = 0.0f; t < seconds && dwarf.state != AIAction::Stopped; t += kStep) {
            dwarf.Update(kStep);
            trace.states.insert(dwarf.state);
            trace.phases.insert(dwarf.timedActionKind);
        }
        return trace;
    }
    static void Walking(Worker& dwarf) {
        dwarf.job = AIAction::Walk;
        dwarf.SetState(AIAction::Walk);
    }
};

// The wall is three cells high; the dwarf climbs it and pulls itself over.
TEST_F(ClimbTest, DwarfClimbsAThreeCellWallAndPullsOverItsLedge) {
    Map({"########", "#......#", "#......#", "#..#####", "#..#####", "#..#####", "########"});
    Ref<EdgeDwarf> dwarf = EdgeBody({2, 5});
    GivePath(*dwarf, {{2, 5}, {2, 4}, {2, 3}, {2, 2}, {3, 2}, {4, 2}});
    Walking(*dwarf);
    const Trace trace = Run(*dwarf, 20.0f);
    EXPECT_EQ(dwarf->cell, vec2<int>(4, 2));
    EXPECT_EQ(dwarf->state, AIAction::Stopped);
    EXPECT_TRUE(trace.states.count(AIAction::Climb));
    EXPECT_TRUE(trace.phases.count(13));  // on the wall
    EXPECT_TRUE(trace.phases.count(14));  // over the ledge
    EXPECT_EQ(dwarf->timedActionKind, 0);
    EXPECT_FALSE(dwarf->IsDead());
}

// At the top, a blocked cell where the ledge was makes the dwarf re-plan
// instead of pulling up into it.
TEST_F(ClimbTest, WallTopUnderABlockedCellReplansInsteadOfPullingUp) {
    struct Case {
        const char* name;
        bool roofOverLedge;
    };
    for (const Case& c : {Case{"open ledge", false}, Case{"roof over the ledge", true}}) {
        SCOPED_TRACE(c.name);
        Map({"########", "#......#", c.roofOverLedge ? "#..#####" : "#......#", "#..#####", "#..#####", "########"});
        Ref<EdgeDwarf> dwarf = EdgeBody({2, 4});
        // Climbing the wall, the head at the top of the wall's last cell.
        dwarf->state = AIAction::Climb;
        dwarf->timedActionKind = 13;
        dwarf->climbFacing = 1;
        dwarf->facing = 1;
        GivePath(*dwarf, {{2, 4}, {2, 3}, {2, 2}, {3, 2}, {4, 2}});
        dwarf->path->index = 2;
        dwarf->cell = dwarf->rawCell = {2, 3};
        dwarf->position = {2 * 40 + 28.0f, 3 * 40 + 20.0f};
        dwarf->RefreshWaypoints();
        dwarf->nextWaypoint = {2, 2};
        dwarf->UpdateSensors();
        dwarf->UpdateMovement();
        if (c.roofOverLedge) {
            EXPECT_NE(dwarf->timedActionKind, 14);
            EXPECT_EQ(dwarf->job, AIAction::EscapeFromCell);  // a fresh search from here
        } else {
            EXPECT_EQ(dwarf->timedActionKind, 14);
            EXPECT_EQ(dwarf->climbTargetCell, vec2<int>(3, 3));
            EXPECT_EQ(dwarf->climbTargetPoint, vec2<float>(120.0f, 120.0f));
        }
    }
}

// The body passes the top line of the wall's last cell in the frame the
// move over the ledge begins: the open cell beside it there is the ledge
// itself, not the end of the wall, and the dwarf pulls over.
TEST_F(ClimbTest, BodyPastTheWallsTopLineStillPullsOverTheLedge) {
    Map({"########", "#......#", "#......#", "#..#####", "#..#####", "########"});
    Ref<EdgeDwarf> dwarf = EdgeBody({2, 4});
    dwarf->state = AIAction::Climb;
    dwarf->timedActionKind = 13;
    dwarf->climbFacing = 1;
    dwarf->facing = 1;
    GivePath(*dwarf, {{2, 4}, {2, 3}, {2, 2}, {3, 2}, {4, 2}});
    dwarf->path->index = 2;
    // Its cell still the wall's last, its middle already in the row above.
    dwarf->cell = {2, 3};
    dwarf->rawCell = {2, 2};
    dwarf->position = {2 * 40 + 28.0f, 3 * 40 - 0.5f};
    dwarf->RefreshWaypoints();
    dwarf->nextWaypoint = {2, 2};
    dwarf->UpdateSensors();
    dwarf->UpdateMovement();
    EXPECT_EQ(dwarf->state, AIAction::Climb);
    EXPECT_EQ(dwarf->timedActionKind, 14);
    EXPECT_EQ(dwarf->climbTargetCell, vec2<int>(3, 3));
    EXPECT_EQ(dwarf->climbTargetPoint, vec2<float>(120.0f, 120.0f));
}

// Upwards a dwarf climbs at 0.85 of its downward speed, on a wall and on a
// ladder; a ladder's value of 2 (an int) doubles it, 1.5 (a float) is taken
// as it is, none leaves it.
TEST_F(ClimbTest, ClimbingSpeedsUpDownAndByTheLaddersValue) {
    struct Case {
        const char* name;
        char column;
        int direction;
        float expected;
    };
    const Case cases[] = {
        {"wall up", '.', -1, -60.0f * 0.85f},       {"wall down", '.', 1, 60.0f},
        {"ladder up", 'H', -1, -60.0f * 0.85f},     {"ladder of value 2 up", '2', -1, -120.0f * 0.85f},
        {"ladder of value 2 down", '2', 1, 120.0f}, {"ladder of value 1.5 down", 'f', 1, 90.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string column = std::string("#") + c.column + "#####";
        Map({"######", column, column, column, "######"});
        Ref<testsupport::PlacedWorker> dwarf =
            Body(Ref<testsupport::PlacedWorker>(new testsupport::PlacedWorker(72, {1, 2}, world.Get())));
        Animation(*dwarf)->skeletal = false;
        dwarf->job = AIAction::Walk;
        dwarf->state = AIAction::Climb;
        dwarf->timedActionKind = 13;
        dwarf->climbFacing = 1;
        dwarf->facing = 1;
        const vec2<int> next(1, 2 + c.direction);
        GivePath(*dwarf, {{1, 2}, next});
        dwarf->path->index = 1;
        dwarf->RefreshWaypoints();
        dwarf->nextWaypoint = next;
        dwarf->UpdateSensors();
        dwarf->UpdateMovement();
        EXPECT_FLOAT_EQ(dwarf->velocity.y, c.expected);
    }
}

// Jumping across a one-cell gap to the wall beyond it: slower out of water;
// a lift at the next waypoint prevents it, as it prevents the wall climb
// and the descent over an edge.
TEST_F(ClimbTest, GapJumpsOnLandAndOutOfWaterAndNoneAtALift) {
    struct Case {
        const char* name;
        bool water;
        bool lift;
        vec2<float> launch;
    };
    const Case cases[] = {
        {"on land", false, false, {170.0f, -100.0f * 1.312f}},
        {"out of water", true, false, {130.0f, -60.0f * 1.312f}},
        {"lift in the gap", false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map({"#######", "#.....#", "#.....#", "#..####", "##.####", "#######"});
        Ref<testsupport::PlacedWorker> dwarf =
            Body(Ref<testsupport::PlacedWorker>(new testsupport::PlacedWorker(73, {1, 3}, world.Get())));
        Animation(*dwarf)->skeletal = false;
        Ref<ElevatorEntity> lift;
        if (c.lift) {
            lift = new ElevatorEntity(nullptr);
            lift->cell = {2, 3};
            lift->shaftLength = 1;
        }
        GivePath(*dwarf, {{1, 3}, {2, 3}, {2, 2}, {3, 2}});
        dwarf->path->index = 1;
        dwarf->RefreshWaypoints();
        dwarf->nextWaypoint = {2, 3};
        Walking(*dwarf);
        dwarf->landed = 1;
        dwarf->inWater = c.water ? 1 : 0;
        dwarf->UpdateSensors();
        dwarf->UpdateMovement();
        if (c.lift) {
            EXPECT_NE(dwarf->pendingState, AIAction::JumpAcross);
            EXPECT_EQ(dwarf->timedActionKind, 0);
            continue;
        }
        EXPECT_EQ(dwarf->state, AIAction::StepRight);
        EXPECT_EQ(dwarf->pendingState, AIAction::JumpAcross);
        EXPECT_EQ(dwarf->jumpDirection, 1);
        EXPECT_FLOAT_EQ(dwarf->launch.x, c.launch.x);
        EXPECT_FLOAT_EQ(dwarf->launch.y, c.launch.y);
        EXPECT_EQ(dwarf->timedActionKind, 13);
        EXPECT_EQ(dwarf->climbFacing, 1);
    }
}

// A climb that ends sideways, on a wall or on a ladder, leaves the body's
// bottom 4 px above its floor line.
TEST_F(ClimbTest, ClimbEndingSidewaysLiftsTheBodyAboveTheFloor) {
    for (int phase : {13, 0}) {
        SCOPED_TRACE(phase);
        Map({"#####", "#...#", "#...#", "##..#", "#####"});
        Ref<testsupport::PlacedWorker> dwarf =
            Body(Ref<testsupport::PlacedWorker>(new testsupport::PlacedWorker(74, {2, 3}, world.Get())));
        Animation(*dwarf)->skeletal = false;
        dwarf->job = AIAction::Walk;
        dwarf->state = AIAction::Climb;
        dwarf->timedActionKind = phase;
        dwarf->climbFacing = -1;
        dwarf->facing = -1;
        dwarf->position.y = 150.0f;  // the feet 13 px under the floor line
        GivePath(*dwarf, {{2, 3}, {3, 3}});
        dwarf->path->index = 1;
        dwarf->RefreshWaypoints();
        dwarf->nextWaypoint = {3, 3};
        dwarf->UpdateSensors();
        dwarf->UpdateMovement();
        EXPECT_EQ(dwarf->state, AIAction::Walk);
        EXPECT_EQ(dwarf->timedActionKind, 0);
        EXPECT_FLOAT_EQ(dwarf->position.y + 23.0f, 160.0f - 4.0f);
    }
}

// Walking on, the dwarf starts up the wall beside it or lowers itself over
// the edge into the wall below; a lift at the next waypoint prevents both.
TEST_F(ClimbTest, WallClimbAndEdgeDescentStartUnlessALiftStandsThere) {
    struct Case {
        const char* name;
        bool up;
        bool lift;
    };
    const Case cases[] = {
        {"up the wall", true, false},
        {"up the wall, a lift there", true, true},
        {"over the edge", false, false},
        {"over the edge, a lift there", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map({"######", "#....#", "#.#..#", "#.#..#", "#....#", "######"});
        const vec2<int> start = c.up ? vec2<int>(1, 4) : vec2<int>(2, 1);
        Ref<testsupport::PlacedWorker> dwarf =
            Body(Ref<testsupport::PlacedWorker>(new testsupport::PlacedWorker(75, start, world.Get())));
        Animation(*dwarf)->skeletal = false;
        const std::vector<vec2<int>> route = c.up ? std::vector<vec2<int>>{{1, 4}, {1, 3}, {1, 2}, {1, 1}, {2, 1}}
                                                  : std::vector<vec2<int>>{{2, 1}, {3, 1}, {3, 2}, {3, 3}, {3, 4}};
        Ref<ElevatorEntity> lift;
        if (c.lift) {
            lift = new ElevatorEntity(nullptr);
            lift->cell = route[1];
            lift->shaftLength = 1;
        }
        GivePath(*dwarf, route);
        dwarf->path->index = 1;
        dwarf->RefreshWaypoints();
        dwarf->nextWaypoint = route[1];
        Walking(*dwarf);
        dwarf->facing = 1;
        if (!c.up) {
            dwarf->position.x = 121.0f;  // the body over the edge, its cell still the last
            dwarf->rawCell = {3, 1};
        }
        dwarf->UpdateSensors();
        dwarf->UpdateMovement();
        if (c.lift) {
            EXPECT_EQ(dwarf->timedActionKind, 0);
            EXPECT_NE(dwarf->pendingState, AIAction::Climb);
            EXPECT_NE(dwarf->state, AIAction::Climb);
        } else if (c.up) {
            // The world's edge on the left is the first wall it takes.
            EXPECT_EQ(dwarf->state, AIAction::StepLeft);
            EXPECT_EQ(dwarf->pendingState, AIAction::Climb);
            EXPECT_EQ(dwarf->timedActionKind, 13);
            EXPECT_EQ(dwarf->climbFacing, -1);
        } else {
            EXPECT_EQ(dwarf->state, AIAction::Climb);
            EXPECT_EQ(dwarf->timedActionKind, 14);
            EXPECT_EQ(dwarf->facing, -1);
            EXPECT_EQ(dwarf->climbTargetCell, vec2<int>(2, 2));
            EXPECT_EQ(dwarf->climbTargetPoint, vec2<float>(120.0f, 80.0f));
            EXPECT_EQ(dwarf->cellClearing, 0);
        }
    }
}

// Stepping out to the column where a climb starts (state 12), the dwarf
// grabs the wall at the corner of its cell, or when it stays stuck short
// of it; a step out that is no climb drops the climb phase.
TEST_F(ClimbTest, SteppingOutGrabsTheWallAtTheCorner) {
    struct Case {
        const char* name;
        int facing;
        float x;
        int stuck;
        float vx;
        bool grabs;
        float cornerX;
    };
    const Case cases[] = {
        {"facing right, at the corner", 1, 107.0f, 0, 50.0f, true, 3 * 40 - 10.0f},
        {"facing right, short of it", 1, 100.0f, 0, 50.0f, false, 0.0f},
        {"facing right, stuck short of it", 1, 100.0f, 10, 50.0f, true, 3 * 40 - 10.0f},
        {"facing left, at the corner", -1, 94.0f, 0, -50.0f, true, 2 * 40 + 10.0f},
        {"facing left, short of it", -1, 96.0f, 0, -50.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map({"#####", "#...#", "#...#", "#####"});
        Ref<testsupport::PlacedWorker> dwarf =
            Body(Ref<testsupport::PlacedWorker>(new testsupport::PlacedWorker(77, {2, 2}, world.Get())));
        Animation(*dwarf)->skeletal = false;
        dwarf->job = AIAction::Walk;
        dwarf->state = AIAction::Fall;
        dwarf->timedActionKind = 13;
        dwarf->facing = static_cast<int8_t>(c.facing);
        dwarf->position.x = c.x;
        dwarf->velocity.x = c.vx;
        dwarf->walkStuck = c.stuck;
        dwarf->UpdateMovement();
        EXPECT_EQ(dwarf->timedActionKind, 13);
        if (c.grabs) {
            EXPECT_EQ(dwarf->state, AIAction::Climb);
            EXPECT_FLOAT_EQ(dwarf->position.x, c.cornerX);
            EXPECT_EQ(dwarf->velocity.x, 0.0f);
        } else {
            EXPECT_EQ(dwarf->state, AIAction::Fall);
            EXPECT_FLOAT_EQ(dwarf->position.x, c.x);
        }
    }
    // Not moving, or not on its way to a climb: no climb phase is left.
    for (const auto& [phase, vx] : {std::pair<int, float>{13, 0.0f}, std::pair<int, float>{14, 50.0f}}) {
        Ref<testsupport::PlacedWorker> dwarf =
            Body(Ref<testsupport::PlacedWorker>(new testsupport::PlacedWorker(77, {2, 2}, world.Get())));
        dwarf->state = AIAction::Fall;
        dwarf->timedActionKind = phase;
        dwarf->velocity.x = vx;
        dwarf->position.x = 110.0f;
        dwarf->UpdateMovement();
        EXPECT_EQ(dwarf->timedActionKind, 0);
        EXPECT_EQ(dwarf->state, AIAction::Fall);
    }
}

// Climbing up a hole, the dwarf hangs at its edge once its hands reach it
// (only where the cell above gives no hold, and never into rock), and
// when the pull-up ends it walks on with a fresh search from there.
TEST_F(ClimbTest, AHoleClimbHangsAtTheEdgeAndPullsUpOutOfIt) {
    struct Case {
        const char* name;
        char above;
        float y;
        int phase;
        int state;
    };
    const Case cases[] = {
        {"hands below the edge", '.', 100.0f, 0, AIAction::Climb},
        {"hands at the edge", '.', 80.0f, 15, AIAction::Climb},
        {"a back wall above to climb on", 'b', 80.0f, 0, AIAction::Climb},
        {"rock above", '#', 80.0f, 0, AIAction::Walk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map({"#######", std::string("#..") + c.above + "..#", "###b###", "###b###", "#######"});
        world->horizonRow = 1000;  // open air is sky: only the back wall gives a hold
        Ref<testsupport::PlacedWorker> dwarf =
            Body(Ref<testsupport::PlacedWorker>(new testsupport::PlacedWorker(78, {3, 2}, world.Get())));
        Animation(*dwarf);  // skeletal, its points at the body's centre
        dwarf->job = AIAction::Walk;
        dwarf->state = AIAction::Climb;
        dwarf->timedActionKind = 0;
        dwarf->position = {140.0f, c.y};
        GivePath(*dwarf, {{3, 3}, {3, 2}, {3, 1}, {4, 1}});
        dwarf->path->index = 2;
        dwarf->RefreshWaypoints();
        dwarf->nextWaypoint = {3, 1};
        dwarf->UpdateSensors();
        dwarf->UpdateMovement();
        EXPECT_EQ(dwarf->timedActionKind, c.phase);
        EXPECT_EQ(dwarf->state, c.state);
        if (c.phase == 15) {
            EXPECT_EQ(dwarf->climbTargetPoint, vec2<float>(140.0f, 80.0f));
            EXPECT_EQ(dwarf->velocity, vec2<float>());
            EXPECT_EQ(dwarf->cellClearing, 0);
        } else if (c.state == AIAction::Climb) {
            EXPECT_LT(dwarf->velocity.y, 0.0f);  // still climbing up
        }
    }

    // The pull-up: held at the edge while it plays, then on foot.
    Map({"#######", "#.....#", "###b###", "###b###", "#######"});
    Ref<testsupport::PlacedWorker> dwarf =
        Body(Ref<testsupport::PlacedWorker>(new testsupport::PlacedWorker(78, {3, 2}, world.Get())));
    testsupport::ScriptedAnimation* pullUp = Animation(*dwarf);
    dwarf->job = AIAction::Walk;
    dwarf->state = AIAction::Climb;
    dwarf->timedActionKind = 15;
    dwarf->animationIndex = 57;
    dwarf->climbTargetPoint = {140.0f, 80.0f};
    dwarf->position = {133.0f, 95.0f};
    GivePath(*dwarf, {{3, 3}, {3, 2}, {3, 1}, {4, 1}});
    dwarf->path->index = 2;
    dwarf->RefreshWaypoints();
    dwarf->nextWaypoint = {3, 1};
    dwarf->UpdateSensors();
    dwarf->UpdateMovement();
    EXPECT_EQ(dwarf->position, vec2<float>(140.0f, 80.0f));
    EXPECT_EQ(dwarf->timedActionKind, 15);
    EXPECT_EQ(dwarf->state, AIAction::Climb);
    pullUp->finished = true;
    dwarf->UpdateMovement();
    EXPECT_EQ(dwarf->timedActionKind, 0);
    EXPECT_EQ(dwarf->state, AIAction::Walk);
    EXPECT_EQ(dwarf->cellClearing, 1);
    EXPECT_EQ(dwarf->dropThrough, 1);  // a fresh search from the hole's top
    EXPECT_EQ(dwarf->dropThroughCell, vec2<int>(3, 2));
}

// The path graph's wall test: a step without a parent reads its own wall
// marks only, one whose parent is beside it takes any wall.
TEST_F(ClimbTest, WallBesideAPathPointAndTheClimbUpStep) {
    Map({"#####", "#...#", "##..#", "#..b#", "#####"});
    world->horizonRow = 1000;  // open air is sky: only the back wall gives a hold
    Ref<testsupport::PlacedWorker> dwarf =
        Body(Ref<testsupport::PlacedWorker>(new testsupport::PlacedWorker(76, {2, 3}, world.Get())));
    struct Case {
        const char* name;
        int flags;
        int parentX;  // -1: no parent
        bool wall;
    };
    const Case cases[] = {
        {"no parent, held on the left", 1, -1, true}, {"no parent, held on the right", 2, -1, false},
        {"no parent, no marks", 0, -1, false},        {"parent below, held on the left", 1, 2, true},
        {"parent below, no marks", 0, 2, false},      {"parent beside, no marks", 0, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathPoint parent(c.parentX, 3);
        PathPoint point(2, 2);
        point.moveFlags = c.flags;
        point.parent = c.parentX < 0 ? nullptr : &parent;
        EXPECT_EQ(dwarf->HasWallBeside(&point, {2, 2}), c.wall);
    }
    EXPECT_FALSE(dwarf->HasWallBeside(nullptr, {2, 2}));
    // The climb-up step: straight up out of a cell that gives no hold.
    PathPoint below(2, 3), above(2, 2), beside(3, 3), onBackWall(3, 3), overBackWall(3, 2);
    EXPECT_TRUE(dwarf->IsClimbUpStep(&below, &above));
    EXPECT_FALSE(dwarf->IsClimbUpStep(&above, &below));
    EXPECT_FALSE(dwarf->IsClimbUpStep(&below, &beside));
    EXPECT_FALSE(dwarf->IsClimbUpStep(&onBackWall, &overBackWall));  // held by the back wall
    EXPECT_FALSE(dwarf->IsClimbUpStep(nullptr, &above));
    {
        // A closed door beside the point is held from the point's own cell,
        // wherever the dwarf stands now (here right above the door).
        Map({"#####", "#...#", "#D..#", "#...#", "#####"});
        dwarf->cell = dwarf->rawCell = {1, 1};
        PathPoint byDoor(2, 2);
        byDoor.moveFlags = 1;
        EXPECT_TRUE(dwarf->HasWallBeside(&byDoor, {2, 2}));
    }
}

}  // namespace
