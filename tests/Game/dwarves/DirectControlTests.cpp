// The dwarf the player steers: what the steering input becomes (dropped
// input, jumps, wall climbs), how the job follows it, and the magic pyramid
// that takes the control away, and the magic portal a side key steps into.
#include <gtest/gtest.h>

#include "DwarfWorkFixtures.h"
#include "EnemyStub.h"
#include "data/Config.h"
#include "objects/MPortal.h"
#include "objects/PyramidSpawnerEntity.h"
#include "session/Helper.h"

namespace {

class DirectControlTest : public dwarftest::DwarfWorkTest {
protected:
    // The blocks are loaded before the map is built, which makes the pyramid type available by
    // name. In the map the stone at (4, 2) hangs over cell (4, 3), the one at (0, 4) is a wall
    // beside cell (1, 4), and row 5 is the floor under (6, 4). A speed ratio of 1 leaves walking
    // speeds as they are until a test sets another.
    DirectControlTest() {
        LoadFixtureBlocks("<block name='pyramid' file='gfx/p' properties='pyramid_block'/>");
        Map({"..........",
             "..........",
             "....#.....",
             "..........",
             "#.........",
             "##########"});
        Config::Instance()->directcontrolspeedratio = 1.0f;
    }
    // A steered dwarf standing in the cell.
    Ref<Worker> Steered(const vec2<int>& at) {
        // Control is switched on by the flag alone, without going through a selection. The dwarf
        // counts as landed, since a jump from the ground needs that. The three speeds differ, so a
        // result shows which of them was used.
        Ref<Worker> dwarf = Dwarf(at);
        dwarf->directControl = 1;
        dwarf->landed = 1;
        dwarf->walkSpeed = 80;
        dwarf->climbSpeed = 60;
        dwarf->ladderClimbSpeed = 90;
        return dwarf;
    }
};

TEST_F(DirectControlTest, UpUnderABlockedCellDropsTheVerticalInput) {
    // The cell above (4, 3) is stone, so the upward part of the input is dropped there: (1, -1)
    // becomes (1, 0), a plain step right, and the jump that the pair would have started is gone. A
    // downward input is not touched by the stone above, and under open air the upward one stays.
    const struct {
        const char* name;
        vec2<int> at, input, kept;
    } cases[] = {
        {"up under stone", {4, 3}, {0, -1}, {0, 0}},
        {"up under open air", {6, 3}, {0, -1}, {0, -1}},
        {"up and right under stone: no jump left", {4, 3}, {1, -1}, {1, 0}},
        {"down under stone is kept", {4, 3}, {0, 1}, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Steered(c.at);
        dwarf->wantedDirection = c.input;
        dwarf->UpdateDirectControl(dwarftest::kStep);
        // The filtered input is written back into wantedDirection and also remembered as
        // lastInput, so both have to agree.
        EXPECT_EQ(dwarf->wantedDirection, c.kept);
        EXPECT_EQ(dwarf->lastInput, c.kept);
        EXPECT_NE(dwarf->state, AIAction::JumpUpAcross);
        // The board keeps the dwarves it is given, so it is emptied after each case and the next
        // one starts with a single dwarf.
        AIManager::Instance()->workers.clear();
    }
}

TEST_F(DirectControlTest, UpWithASideKeyJumps) {
    // The sideways launch speed is a magnitude and the direction carries the sign: walking left
    // gives 140 with direction -1. Standing gives 70, half of that. A jump off a wall starts
    // lower, at -131.2 instead of -275.52, and has no delay, where the jumps from the ground wait
    // 0.2 s. In the air or during a jump the input starts nothing.
    const struct {
        const char* name;
        bool landed;
        int state, phase, facing;
        vec2<int> input;
        float vx;
        bool jumps;
        vec2<float> launch;
        int direction, facingAfter;
        float delay;
    } cases[] = {
        {"standing, right", true, AIAction::None, 0, 1, {1, -1}, 0.0f, true, {70.0f, -275.52f}, 1, 1, 0.2f},
        {"walking left", true, AIAction::Walk, 0, -1, {-1, -1}, -100.0f, true, {140.0f, -275.52f}, -1, -1, 0.2f},
        // Pushing away from the wall held on the right: off the wall, turned round.
        {"off a wall", false, AIAction::Climb, 13, 1, {-1, -1}, 0.0f, true, {150.0f, -131.2f}, -1, -1, 0.0f},
        {"in the air", false, AIAction::Fall, 0, 1, {1, -1}, 0.0f, false, {0.0f, 0.0f}, 0, 1, 0.0f},
        {"already jumping", true, AIAction::JumpUpAcross, 0, 1, {1, -1}, 0.0f, false, {0.0f, 0.0f}, 0, 1, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Steered({6, 4});
        dwarf->landed = c.landed;
        dwarf->state = c.state;
        dwarf->timedActionKind = c.phase;
        dwarf->facing = static_cast<int8_t>(c.facing);
        dwarf->velocity.x = c.vx;
        // Both are set beforehand because a jump has to forget them. The checks below would prove
        // nothing on values that were already false.
        dwarf->edgeFlags[1] = true;
        dwarf->ladderMemory = true;
        // Cells are 40 pixels wide, so the border to column 7 is at 280 and the climbing dwarf
        // hangs 12 pixels before it, at 268. The centre of its own cell would be 260.
        if (c.phase == 13) dwarf->position.x = 7.0f * 40.0f - 12.0f;
        // A wall on the right of the climbing case.
        if (c.phase == 13) world->CellAt(7, 4)->fg = static_cast<int16_t>(TypeIndex("stone"));
        // The input is set last and consumed by the single update that follows, so each case
        // measures one step.
        dwarf->wantedDirection = c.input;
        dwarf->UpdateDirectControl(dwarftest::kStep);
        // The map is shared by the cases, so the wall is taken away again before the next one.
        // Here -1 stands for no foreground block.
        world->CellAt(7, 4)->fg = -1;
        if (!c.jumps) {
            // A refused jump leaves the launch speed at its initial zero. The remaining checks
            // describe a jump and are skipped, but the board still has to be emptied first.
            EXPECT_EQ(dwarf->launch, vec2<float>());
            AIManager::Instance()->workers.clear();
            continue;
        }
        EXPECT_EQ(dwarf->state, AIAction::JumpUpAcross);
        // The jump is entered in the current and in the pending state alike, so a check of one
        // alone would miss a half-made change.
        EXPECT_EQ(dwarf->pendingState, AIAction::JumpUpAcross);
        EXPECT_NEAR(dwarf->launch.x, c.launch.x, 1e-3f);
        EXPECT_NEAR(dwarf->launch.y, c.launch.y, 1e-3f);
        EXPECT_EQ(dwarf->jumpDirection, c.direction);
        EXPECT_EQ(dwarf->facing, c.facingAfter);
        EXPECT_FLOAT_EQ(dwarf->jumpTimer, c.delay);
        EXPECT_FALSE(dwarf->edgeFlags[1]);
        EXPECT_FALSE(dwarf->ladderMemory);
        AIManager::Instance()->workers.clear();
    }
}

TEST_F(DirectControlTest, WalkingAndStoppingFollowTheSideKeys) {
    Ref<Worker> dwarf = Steered({6, 4});
    // The speed is the product of three factors and the direction: -1 * 0.5 * 1.4 * 80 = -56. The
    // speed factor is named through its base class AI.
    dwarf->AI::speedFactor = 0.5f;
    Config::Instance()->directcontrolspeedratio = 1.4f;
    dwarf->wantedDirection = vec2<int>(-1, 0);
    dwarf->UpdateDirectControl(dwarftest::kStep);
    EXPECT_EQ(dwarf->state, AIAction::Walk);
    EXPECT_FLOAT_EQ(dwarf->velocity.x, -0.5f * 1.4f * 80.0f);
    EXPECT_EQ(dwarf->facing, -1);
    // The aim is the neighbouring cell on the side of the key: one to the left of (6, 4).
    EXPECT_EQ(dwarf->aimCell, vec2<int>(5, 4));

    // Walking is job 4, which ends once the dwarf stands.
    dwarf->job = AIAction::Walk;
    // No key at all is the zero vector. In a single update it stops the movement and clears both
    // the state and the job.
    dwarf->wantedDirection = vec2<int>();
    dwarf->UpdateDirectControl(dwarftest::kStep);
    EXPECT_EQ(dwarf->velocity.x, 0.0f);
    EXPECT_EQ(dwarf->state, AIAction::None);
    EXPECT_EQ(dwarf->job, AIAction::None);
}

TEST_F(DirectControlTest, StuckAgainstAWallTheSideKeyClimbsIt) {
    // The counter has to reach 2 before the side key turns into a climb; at 1 the dwarf still
    // walks against the wall. Climbing is state Climb with phase 13, and climbFacing takes the
    // side of the wall. With stone overhead the dwarf has nowhere to go, so it neither climbs nor
    // walks.
    const struct {
        const char* name;
        vec2<int> at;
        int input, stuck;
        int state, phase, climbFacing;
    } cases[] = {
        {"stuck against the wall on the left", {1, 4}, -1, 2, AIAction::Climb, 13, -1},
        {"not yet stuck: walks", {1, 4}, -1, 1, AIAction::Walk, 0, 0},
        {"stone over the head: stays", {4, 3}, 1, 2, AIAction::None, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Steered(c.at);
        // The case under the stone also needs a wall to be stuck against, which the map lacks at
        // (5, 3). With the wall there, it is the stone at (4, 2) that prevents the climb.
        if (c.at == vec2<int>(4, 3)) world->CellAt(5, 3)->fg = static_cast<int16_t>(TypeIndex("stone"));
        dwarf->walkStuck = c.stuck;
        dwarf->wantedDirection = vec2<int>(c.input, 0);
        dwarf->UpdateDirectControl(dwarftest::kStep);
        world->CellAt(5, 3)->fg = -1;
        EXPECT_EQ(dwarf->state, c.state);
        EXPECT_EQ(dwarf->timedActionKind, c.phase);
        EXPECT_EQ(dwarf->climbFacing, c.climbFacing);
        AIManager::Instance()->workers.clear();
    }
}

TEST_F(DirectControlTest, AnAttackEndsWhenTheTargetIsOutOfTheWeaponsReach) {
    // A steered dwarf does not follow its target, so the attack lasts only while the weapon
    // reaches: five cells still count for a ranged weapon and six do not, while a melee weapon has
    // already lost its target at three. A dead target ends the attack even from the next cell.
    const struct {
        const char* name;
        bool ranged;
        int distance;
        bool alive, keeps;
    } cases[] = {
        {"melee beside", false, 1, true, true},
        {"melee three cells away", false, 3, true, false},
        {"ranged five cells away", true, 5, true, true},
        {"ranged six cells away", true, 6, true, false},
        {"ranged, dead target", true, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Steered({1, 3});
        Ref<EnemyStub> enemy(new EnemyStub());
        // The enemy's cell and pixel position have to agree. At distance 5 it stands in cell (6,
        // 3), with its centre at (6 + 0.5) * 40 = 260 and at 140 vertically, the middle of row 3.
        enemy->cell = vec2<int>(1 + c.distance, 3);
        enemy->position = vec2<float>((static_cast<float>(enemy->cell.x) + 0.5f) * 40.0f, 140.0f);
        enemy->alive = c.alive;
        dwarf->target = enemy.Get();
        dwarf->ranged = c.ranged;
        // The dwarf starts with its back to the enemy, which stands on its right, so facing 1
        // afterwards proves the turn. It turns to a living target even when the attack is then
        // dropped.
        dwarf->facing = -1;
        dwarf->job = dwarf->state = AIAction::Attack;
        dwarf->UpdateDirectControl(dwarftest::kStep);
        EXPECT_EQ(dwarf->job, c.keeps ? AIAction::Attack : AIAction::None);
        EXPECT_EQ(dwarf->state, c.keeps ? AIAction::Attack : AIAction::None);
        if (c.alive) {
            EXPECT_EQ(dwarf->facing, 1) << "turns to the target";
        }
        // The target is let go before the enemy's own reference ends with the loop body.
        dwarf->target.Reset();
        AIManager::Instance()->workers.clear();
    }
}

TEST_F(DirectControlTest, WalkingAwayFromADigGivesTheOrderUp) {
    Ref<Worker> dwarf = Steered({6, 4});
    Ref<CharTask> order = Order({8, 4}, CharTaskKind::Dig);
    // The order and the dwarf are linked in both directions, as for a dig under way. The order
    // lies two cells to the right, so the left key leads away from it.
    order->worker = dwarf.Get();
    dwarf->currentOrder = order;
    dwarf->job = AIAction::Dig;
    dwarf->wantedDirection = vec2<int>(-1, 0);
    dwarf->UpdateDirectControl(dwarftest::kStep);
    // The order leaves the board altogether and does not stay there waiting for another dwarf.
    // Which job follows is left open; it must just not be the dig.
    EXPECT_EQ(AIManager::Instance()->orders.Size(), 0);
    EXPECT_NE(dwarf->job, AIAction::Dig);
}

TEST_F(DirectControlTest, AMagicPyramidTakesTheControlAway) {
    // Turns the first three floor blocks into pyramid. The treasury below covers the same cells,
    // columns 0 to 2 of row 5.
    for (int x = 0; x < 3; ++x) world->CellAt(x, 5)->fg = static_cast<int16_t>(TypeIndex("pyramid"));
    Ref<PyramidSpawnerEntity> spawner = new PyramidSpawnerEntity(nullptr);
    spawner->SetTreasury(3, 0, 5, 3, 1);
    // Being in the pyramid reaches above its blocks: (1, 2) is three rows over the mass and still
    // counts, while (9, 1) does not. Inside, it takes either present control or a forced request
    // to be refused; a dwarf with neither is left alone.
    const struct {
        const char* name;
        vec2<int> at;
        bool controlled, force, refused;
    } cases[] = {
        {"steered in the pyramid", {1, 2}, true, false, true},
        {"asked for, in the pyramid", {1, 2}, false, true, true},
        {"not steered, not asked", {1, 2}, false, false, false},
        {"steered well away", {9, 1}, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Dwarf(c.at);
        dwarf->directControl = c.controlled;
        dwarf->job = AIAction::Walk;
        EXPECT_EQ(dwarf->LeaveControlInPyramid(c.force), c.refused);
        // Control survives only where it was on before and was not refused. A forced request does
        // not switch it on.
        EXPECT_EQ(dwarf->directControl != 0, c.controlled && !c.refused);
        if (c.refused) {
            EXPECT_EQ(dwarf->job, AIAction::None) << "the task is cancelled";
        }
        AIManager::Instance()->workers.clear();
    }
    // Steered onto a new cell inside, the dwarf stops being steered.
    Ref<Worker> dwarf = Dwarf({1, 2});
    // The same check is now reached through the steering update, with the dwarf marked as having
    // entered a new cell. The right key held in that step must not set it walking any more.
    dwarf->directControl = 1;
    dwarf->cellChanged = 1;
    dwarf->wantedDirection = vec2<int>(1, 0);
    dwarf->UpdateDirectControl(dwarftest::kStep);
    EXPECT_EQ(dwarf->directControl, 0);
    EXPECT_EQ(dwarf->velocity.x, 0.0f);
}

// A side key into a linked, open portal takes the dwarf through it to the
// other end; a removed or unlinked one, a diagonal input, a key away from
// it or a climb over an edge leave the dwarf steering as usual.
TEST_F(DirectControlTest, ASideKeyIntoAnOpenPortalPassesIt) {
    // Passing needs all of these at once: a portal in the cell aimed at, not removed, with a
    // linked other end, a purely sideways input and a dwarf not busy in phase 14. Each refused
    // case breaks one of these conditions.
    const struct {
        const char* name;
        vec2<int> input;
        bool closing, linked;
        int phase;
        bool passes;
    } cases[] = {
        {"right into the portal", {1, 0}, false, true, 0, true},
        {"into a removed portal", {1, 0}, true, true, 0, false},
        {"into an unlinked portal", {1, 0}, false, false, 0, false},
        {"up and right: no single aim cell", {1, -1}, false, true, 0, false},
        {"left, away from it", {-1, 0}, false, true, 0, false},
        {"pulling over an edge", {1, 0}, false, true, 14, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<MPortal> portal(new MPortal(nullptr));
        // The portal stands directly to the right of the dwarf at (6, 4), so the right key aims
        // exactly at its cell. The exit lies far from there, at (2, 1), and cannot be mistaken for
        // a walking target.
        portal->cell = {7, 4};
        Ref<MPortal> exit(new MPortal(nullptr));
        exit->cell = {2, 1};
        if (c.linked) MPortal::Link(portal.Get(), exit.Get());
        // Set after the linking, so the removed portal still has its other end and is refused for
        // the removal alone.
        portal->removed = c.closing;
        Ref<Worker> dwarf = Steered({6, 4});
        dwarf->timedActionKind = c.phase;
        dwarf->wantedDirection = c.input;
        dwarf->UpdateDirectControl(dwarftest::kStep);
        if (c.passes) {
            // The passage is not an instant jump: the dwarf gets a timed action of kind 11, and
            // the cell it will come out at waits in nextWaypoint.
            EXPECT_EQ(dwarf->timedActionKind, 11);
            EXPECT_EQ(dwarf->job, AIAction::TimedAction);
            EXPECT_EQ(dwarf->nextWaypoint, vec2<int>(2, 1)) << "out at the linked end";
            EXPECT_EQ(dwarf->velocity.x, 0.0f);
            EXPECT_EQ(dwarf->lastInput, vec2<int>(0, 0)) << "the step ends before the input is taken";
        } else {
            EXPECT_NE(dwarf->timedActionKind, 11);
            EXPECT_NE(dwarf->job, AIAction::TimedAction);
        }
        AIManager::Instance()->workers.clear();
    }
    // The portals of each case were held by references inside the loop, so by now all of them are
    // gone. A lookup that still found one would return a dangling pointer.
    EXPECT_EQ(MPortal::FindAt({7, 4}), nullptr) << "a destroyed portal is no longer found";
}

}  // namespace
