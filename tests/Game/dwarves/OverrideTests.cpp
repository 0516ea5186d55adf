// The dwarf's answers to the agent: the cells its path may enter (enemies,
// siege, unrevealed cells), what a state or cell change does, the reset of
// each job, the timed-action end, and the pass through a magic portal.
#include <gtest/gtest.h>

#include "DwarfWorkFixtures.h"
#include "EnemyStub.h"
#include "creatures/PathMaker.h"
#include "objects/MPortal.h"
#include "session/Effecter.h"
#include "session/Game.h"

namespace {

class OverrideTest : public dwarftest::DwarfWorkTest {
protected:
    OverrideTest() {
        LoadFixtureBlocks();
        Map({"##############",
             "#............#",
             "#............#",
             "#.....?......#",
             "#............#",
             "##############"});
    }
};

// A living known enemy keeps the path three cells off (squared distance 9),
// except while the dwarf escapes or holds; a dead one leaves the list.
TEST_F(OverrideTest, KnownEnemiesKeepThePathThreeCellsOff) {
    struct Case {
        const char* name;
        vec2<int> target;
        bool alive;
        int job;
        bool enters;
    };
    const Case cases[] = {
        {"beside the enemy", {6, 1}, true, AIAction::None, false},
        {"squared distance 9", {8, 1}, true, AIAction::None, false},
        {"squared distance 10", {8, 2}, true, AIAction::None, true},
        {"escaping", {6, 1}, true, AIAction::Escape, true},
        {"a dead enemy", {6, 1}, false, AIAction::None, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Dwarf({2, 1});
        Ref<EnemyStub> enemy(new EnemyStub());
        enemy->cell = {5, 1};
        enemy->alive = c.alive;
        dwarf->AddTarget(enemy.Get());
        dwarf->job = c.job;
        EXPECT_EQ(dwarf->CanEnterCell(c.target.x, c.target.y, {c.target.x - 1, c.target.y}), c.enters);
        EXPECT_EQ(dwarf->memory.size(), c.alive ? 1u : 0u);
        AIManager::Instance()->workers.clear();
    }
}

// In siege mode a dwarf near home stays near home, one outside may walk
// back in (or anywhere); the goal worked from beside may lie outside.
TEST_F(OverrideTest, SiegeKeepsDwarvesNearHomeButLetsThemBackIn) {
    Game* game = StartPlaying();
    world->trackedCell = {3, 2};
    struct Case {
        const char* name;
        int siege;
        vec2<int> from;
        vec2<int> to;
        uint8_t pathFlags;
        bool enters;
    };
    const Case cases[] = {
        {"no siege, far out", 0, {3, 2}, {12, 2}, 1, true},
        {"inside, stepping out", 1, {3, 2}, {8, 2}, 1, false},
        {"inside, staying in", 1, {3, 2}, {4, 2}, 1, true},
        {"inside, a goal worked from beside", 1, {6, 2}, {8, 2}, 2, true},
        {"outside, walking in", 1, {12, 2}, {4, 2}, 1, true},
        {"outside, walking on", 1, {12, 2}, {11, 2}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game->siegeMode = c.siege;
        Ref<Worker> dwarf = Dwarf(c.from);
        dwarf->path->flags = c.pathFlags;
        const vec2<int> step(c.to.x - (c.to.x > c.from.x ? 1 : -1), c.to.y);
        EXPECT_EQ(dwarf->CanEnterCell(c.to.x, c.to.y, c.pathFlags & 2 ? vec2<int>(c.to.x - 1, c.to.y) : step),
                  c.enters);
        AIManager::Instance()->workers.clear();
    }
    AIManager::ClearInstance();
}

// Unrevealed cells are never entered, lava low in the world only from lava.
TEST_F(OverrideTest, UnrevealedCellsAreNeverEntered) {
    Ref<Worker> dwarf = Dwarf({5, 3});
    EXPECT_FALSE(dwarf->CanEnterCell(6, 3, {5, 3}));
    EXPECT_TRUE(dwarf->CanEnterCell(6, 2, {5, 2}));
    dwarf->job = AIAction::Escape;
    EXPECT_FALSE(dwarf->CanEnterCell(6, 3, {5, 3}));
}

// Set onto a block while clearing cells, the dwarf destroys it; a climb
// (state 9) keeps blocks where they are.
TEST_F(OverrideTest, SetOntoABlockWhileClearingCellsDestroysIt) {
    struct Case {
        const char* name;
        int state;
        bool destroyed;
    };
    for (const Case& c : {Case{"walking", AIAction::Walk, true}, Case{"climbing", AIAction::Climb, false}}) {
        SCOPED_TRACE(c.name);
        world->CellAt(9, 1)->fg = static_cast<int16_t>(TypeIndex("stone"));
        Ref<Worker> dwarf = Dwarf({8, 1});
        dwarf->SetState(c.state);
        dwarf->SetCell(9, 1);
        EXPECT_EQ(world->GetBlockIndexAt(9, 1) == -1, c.destroyed);
        EXPECT_EQ(dwarf->cell, vec2<int>(9, 1));
        AIManager::Instance()->workers.clear();
    }
}

// Leaving work at a station frees the station cell, also when the work is
// cancelled; going to walk marks the cell changed and clears the edge mark.
TEST_F(OverrideTest, StateChangesFreeTheStationAndMarkTheWalk) {
    for (bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "finished");
        Ref<Worker> dwarf = Dwarf({4, 1});
        dwarf->SetJob(AIAction::Rodad);
        dwarf->SetState(AIAction::Rodad);
        world->SetCellFlags(4, 1, CELL_OPEN);
        if (cancelled)
            dwarf->CancelCurrentTask();
        else
            dwarf->SetState(AIAction::None);
        EXPECT_FALSE(world->TestCellFlag(4, 1, CELL_OPEN));
        AIManager::Instance()->workers.clear();
    }
    Ref<Worker> dwarf = Dwarf({4, 1});
    dwarf->edgeFlags[1] = true;
    dwarf->cellChanged = 0;
    dwarf->SetState(AIAction::Walk);
    EXPECT_FALSE(dwarf->edgeFlags[1]);
    EXPECT_EQ(dwarf->cellChanged, 1);
    // A climb left while moving: the first edge mark without a climb phase,
    // the second with one; the fall so far is forgotten.
    for (int phase : {0, 13}) {
        dwarf->edgeFlags[1] = dwarf->edgeFlags[2] = false;
        dwarf->SetState(AIAction::Climb);
        dwarf->timedActionKind = phase;
        dwarf->velocity.y = -30.0f;
        dwarf->fallDistance = 50.0f;
        dwarf->SetState(AIAction::None);
        EXPECT_EQ(dwarf->edgeFlags[1], phase == 0);
        EXPECT_EQ(dwarf->edgeFlags[2], phase != 0);
        EXPECT_EQ(dwarf->fallDistance, 0.0f);
    }
    dwarf->SetState(AIAction::Attack);
    EXPECT_EQ(dwarf->attackState, 1);
    dwarf->SetState(AIAction::Walk);
    EXPECT_EQ(dwarf->attackState, 0);
}

TEST_F(OverrideTest, ResetReplansByJob) {
    // Idle: a search out of the cell.
    Ref<Worker> idle = Dwarf({3, 1}, 71);
    idle->Reset();
    EXPECT_EQ(idle->job, AIAction::EscapeFromCell);
    EXPECT_EQ(idle->state, AIAction::WaitForPath);
    // A dig without its path record: the work is cancelled.
    Ref<Worker> digger = Dwarf({5, 1}, 72);
    digger->job = AIAction::Dig;
    digger->state = AIAction::Walk;
    digger->Reset();
    EXPECT_EQ(digger->job, AIAction::None);
    // Going to bed during a timed action of its own: only the request stays.
    Ref<Worker> sleeper = Dwarf({7, 1}, 73);
    sleeper->job = AIAction::GoSleep;
    sleeper->state = AIAction::TimedAction;
    sleeper->timedActionKind = 5;
    sleeper->Reset();
    EXPECT_EQ(sleeper->sleepRequested, 1);
    EXPECT_EQ(sleeper->job, AIAction::GoSleep);
    // Roaming with an order pending: the flags go, nothing else.
    Ref<Worker> roamer = Dwarf({9, 1}, 74);
    roamer->job = AIAction::Roam;
    roamer->state = AIAction::Walk;
    roamer->holdFlag = roamer->orderPending = 1;
    roamer->Reset();
    EXPECT_EQ(roamer->holdFlag, 0);
    EXPECT_EQ(roamer->orderPending, 0);
    EXPECT_EQ(roamer->state, AIAction::Walk);
    // Any other job: nothing.
    Ref<Worker> waver = Dwarf({11, 1}, 75);
    waver->job = AIAction::WaveAlert;
    waver->state = AIAction::WaveAlert;
    waver->Reset();
    EXPECT_EQ(waver->job, AIAction::WaveAlert);
    EXPECT_EQ(waver->state, AIAction::WaveAlert);
}

TEST_F(OverrideTest, TimedActionsEndExceptDuringDigAndBuild) {
    struct Case {
        int state;
        int following;
        bool ends;
    };
    const Case cases[] = {
        {AIAction::None, 0, true},
        {AIAction::Dig, 0, false},
        {AIAction::Build, 0, false},
        {AIAction::AlignToCell, AIAction::Dig, false},
        {AIAction::StepRight, AIAction::Build, false},
        {AIAction::StepLeft, AIAction::Walk, true},
        {AIAction::Walk, AIAction::Dig, true},
    };
    Ref<Worker> dwarf = Dwarf({3, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        dwarf->state = c.state;
        dwarf->pendingState = c.following;
        EXPECT_EQ(dwarf->CanEndTimedAction(), c.ends);
    }
}

TEST_F(OverrideTest, InactiveOutOfReachAndInterruptible) {
    Ref<Worker> dwarf = Dwarf({3, 1});
    EXPECT_FALSE(dwarf->IsInactive());
    EXPECT_FALSE(dwarf->IsOutOfReach());
    dwarf->state = AIAction::Climb;
    EXPECT_TRUE(dwarf->IsOutOfReach());
    dwarf->state = AIAction::None;
    dwarf->timedActionKind = 5;
    EXPECT_TRUE(dwarf->IsOutOfReach());
    dwarf->job = AIAction::TimedAction;
    EXPECT_FALSE(dwarf->IsInactive());
    EXPECT_FALSE(dwarf->CanBeInterrupted());
    dwarf->interruptible = 1;
    EXPECT_TRUE(dwarf->CanBeInterrupted());
    dwarf->timedActionKind = 11;
    EXPECT_TRUE(dwarf->IsInactive());
    // Held by an object, the dwarf heads for its route's end.
    dwarf->timedActionKind = 5;
    EXPECT_EQ(dwarf->GetHeadingCell(), vec2<int>(3, 1));
    dwarf->heldRoute = {{3, 1}, {6, 1}};
    EXPECT_EQ(dwarf->GetHeadingCell(), vec2<int>(6, 1));
}

TEST_F(OverrideTest, ReactionEndsOnlyInItsOwnState) {
    Ref<Worker> dwarf = Dwarf({3, 1});
    dwarf->job = AIAction::WaveAlert;
    dwarf->state = AIAction::Walk;
    dwarf->EndReaction();
    EXPECT_EQ(dwarf->job, AIAction::WaveAlert);
    dwarf->state = AIAction::WaveAlertAlt;
    dwarf->EndReaction();
    EXPECT_EQ(dwarf->job, AIAction::None);
    EXPECT_EQ(dwarf->state, AIAction::None);
}

// Through a portal: a 2.0 s timed action of kind 11 with a 1.0 s fade-out
// and "portal_small"; the dwarf counts as away meanwhile and a second pass
// or a missing portal does nothing.
TEST_F(OverrideTest, PassingAPortalIsATwoSecondTimedActionWithFadeOut) {
    PutEffect("portal_small");
    Ref<Worker> dwarf = Dwarf({3, 1});
    dwarf->job = AIAction::Walk;
    dwarf->state = AIAction::Walk;
    dwarf->velocity.x = 80.0f;
    dwarf->PassPortal(nullptr, {9, 1});
    EXPECT_EQ(dwarf->timedActionKind, 0);
    // A linked pair: the passage costs both ends once.
    Ref<MPortal> portal(new MPortal(nullptr));
    Ref<MPortal> exit(new MPortal(nullptr));
    portal->cell = {3, 1};
    exit->cell = {9, 1};
    MPortal::Link(portal.Get(), exit.Get());
    dwarf->PassPortal(portal.Get(), {9, 1});
    EXPECT_FLOAT_EQ(portal->drainTotal, -MPortal::MIN_DECREASE_TIME);
    EXPECT_FLOAT_EQ(exit->drainTotal, -MPortal::MIN_DECREASE_TIME);
    EXPECT_EQ(dwarf->timedActionKind, 11);
    EXPECT_EQ(dwarf->job, AIAction::TimedAction);
    EXPECT_EQ(dwarf->state, AIAction::TimedAction);
    EXPECT_FLOAT_EQ(dwarf->timedActionTimer, 2.0f);
    EXPECT_EQ(dwarf->resumeJob, AIAction::Walk);
    EXPECT_EQ(dwarf->velocity.x, 0.0f);
    EXPECT_EQ(dwarf->nextWaypoint, vec2<int>(9, 1));
    EXPECT_TRUE(dwarf->IsInactive());
    ASSERT_EQ(dwarf->animations.Size(), 1);
    bool effect = false;
    for (const EffectSlot& slot : Effecter::Instance()->slots) effect |= slot.emitter && slot.layer == 93;
    EXPECT_TRUE(effect);
    dwarf->PassPortal(portal.Get(), {9, 1});
    EXPECT_FLOAT_EQ(portal->drainTotal, -MPortal::MIN_DECREASE_TIME) << "no second passage";
    // Half way the fade has taken the dwarf out of sight.
    for (int i = 0; i < 60; ++i) dwarf->UpdateAnimations(dwarftest::kStep);
    EXPECT_LT(dwarf->GetColor().a, 10);
}

TEST_F(OverrideTest, StopAndCancelStopsAMovingDwarf) {
    struct Case {
        const char* name;
        int state;
        float vx;
        bool stopped;
    };
    const Case cases[] = {
        {"walking", AIAction::Walk, 0.0f, true},
        {"drifting while idle", AIAction::None, 20.0f, true},
        {"standing", AIAction::None, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Dwarf({3, 1});
        dwarf->state = c.state;
        dwarf->velocity.x = c.vx;
        dwarf->StopAndCancel();
        EXPECT_EQ(dwarf->state == AIAction::CantDo, c.stopped);
        AIManager::Instance()->workers.clear();
    }
}

}  // namespace

namespace {

// Out of a cell: a found way is walked (climbed when the dwarf hung), a
// pending request leaves the dwarf alone. Away from a tornado: the escape
// job waits for its own search, and a second alarm starts none.
TEST_F(OverrideTest, EscapesOutOfACellAndAwayFromATornado) {
    struct Case {
        const char* name;
        int state;
        int expected;
    };
    for (const Case& c : {Case{"standing", AIAction::None, AIAction::Walk}, Case{"hanging", AIAction::Hang, AIAction::Climb}}) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Dwarf({3, 4});
        dwarf->state = c.state;
        dwarf->EscapeFromCell();
        EXPECT_EQ(dwarf->state, c.expected);
        AIManager::Instance()->workers.clear();
    }
    Ref<Worker> dwarf = Dwarf({3, 1});
    dwarf->job = AIAction::Dig;
    dwarf->state = AIAction::Walk;
    dwarf->FleeTornado();
    EXPECT_EQ(dwarf->job, AIAction::Escape);
    EXPECT_EQ(dwarf->state, AIAction::WaitForPath);
    ASSERT_EQ(dwarf->requests.size(), 1u);
    EXPECT_TRUE(dwarf->IsPathPending(dwarf.Get()));
    dwarf->FleeTornado();
    EXPECT_EQ(dwarf->requests.size(), 1u);
    // With a request pending the escape out of the cell waits.
    dwarf->state = AIAction::None;
    dwarf->EscapeFromCell();
    EXPECT_EQ(dwarf->state, AIAction::None);
}

}  // namespace
