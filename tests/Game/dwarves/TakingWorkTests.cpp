// How a dwarf stops and starts work: the cancel, set-job, the wake rule,
// the requests a steered dwarf refuses, the job history, taking a candidate
// and the take-over between dwarves; and the clicks and keys that reach
// the dwarves.
#include <gtest/gtest.h>

#include "DwarfWorkFixtures.h"
#include "creatures/PathMan.h"
#include "data/PropertyKeywords.h"
#include "framework/ui/engInput.h"
#include "objects/ElevatorEntity.h"
#include "world/water/Water.h"
#include "world/water/WaterPond.h"
#include "session/Game.h"
#include "ui/FastPanelDialog.h"

namespace {

using dwarftest::DwarfWorkTest;

// A shared stage for the tests below: each one sets the dwarf's fields by hand, makes one or a few
// calls and reads the fields back. Few tests let the game run by itself, so the state before a
// call is exactly what the test wrote, plus what the fixture's Dwarf, Order and GivePath set up.
class TakingWorkTest : public DwarfWorkTest {
protected:
    TakingWorkTest() {
        LoadFixtureBlocks();
        // Ten columns by four rows, with cells written as column, row and rows counted downward.
        // Row 3 is the floor, so a dwarf or order at {x, 2} is at walking height; tests that need
        // a wall, a pond or a pit load their own map over this one.
        Map({"..........",
             "..........",
             "..........",
             "##########"});
    }

    // The dwarf took the order from the board and waits for its search; the
    // search runs until it ends (or the frames run out).
    static void SearchFor(Worker& dwarf, const Ref<CharTask>& order, int flags, int frames) {
        Pair candidate;
        candidate.order = order;
        candidate.target = order->cell;
        dwarf.taken = new ExPair(candidate, &dwarf);
        dwarf.job = dwarf.state = AIAction::WaitForPath;
        dwarf.AddPathLeg(dwarf.cell, order->cell, flags);
        // The loop stops on the frame that changes the job, so a test reads the result of the
        // search before anything later can alter it. The frame limit makes a search that never
        // ends show up as a failed expectation instead of a hang.
        for (int i = 0; i < frames && dwarf.job == AIAction::WaitForPath; ++i) dwarf.UpdateTaskSearch();
    }
};

// An object's hold, timed action kind 5, outranks the cancel: order, worker link and job all stay.
// In the other cases all three go. While climbing, the timed kind picks the mark: 0 sets
// edgeFlags[1], 13 sets edgeFlags[2], and a walking dwarf gets neither.
TEST_F(TakingWorkTest, ACancelLeavesAHeldDwarfAloneAndMarksTheLedgeOfAClimb) {
    const struct {
        const char* name;
        int state, timedKind;
        bool orderKept, up, sideways;
    } cases[] = {
        {"held by an object", AIAction::TimedAction, 5, true, false, false},
        {"climbing up", AIAction::Climb, 0, false, true, false},
        {"climbing sideways", AIAction::Climb, 13, false, false, true},
        {"walking", AIAction::Walk, 0, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Dwarf({2, 2});
        Ref<CharTask> order = Order({5, 2}, CharTaskKind::Dig);
        // The order and the dwarf point at each other, and both ends are set here because the
        // cancel must clear both. An order that kept its worker after the dwarf let go would still
        // look taken.
        dwarf->currentOrder = order;
        order->worker = dwarf.Get();
        dwarf->job = AIAction::Dig;
        dwarf->state = c.state;
        dwarf->timedActionKind = c.timedKind;
        dwarf->CancelCurrentTask();
        EXPECT_EQ(dwarf->currentOrder.Get() != nullptr, c.orderKept);
        EXPECT_EQ(order->worker != nullptr, c.orderKept);
        EXPECT_EQ(dwarf->job, c.orderKept ? AIAction::Dig : AIAction::None);
        EXPECT_EQ(dwarf->edgeFlags[1], c.up);
        EXPECT_EQ(dwarf->edgeFlags[2], c.sideways);
        // The flag must be down again on every way out, the refused cancel included, because
        // SetJob reads it and would skip the next real cancel.
        EXPECT_EQ(dwarf->cancelling, 0);
    }
}

// SetJob has three paths. Job None drops the work through a cancel, unless one is already running;
// another job replaces the number and leaves currentOrder alone; and a dwarf whose job is Leave
// ignores the call, so it keeps both job and order.
TEST_F(TakingWorkTest, SetJobCancelsOnlyOutsideACancelAndNeverLeavesJob28) {
    const struct {
        const char* name;
        int job, to;
        uint8_t cancelling;
        int jobAfter;
        bool orderKept;
    } cases[] = {
        {"job 0 cancels", AIAction::Dig, AIAction::None, 0, AIAction::None, false},
        {"job 0 inside a cancel does not cancel again", AIAction::Dig, AIAction::None, 1, AIAction::None, true},
        {"another job keeps the work", AIAction::Dig, AIAction::Build, 0, AIAction::Build, true},
        {"job 28 is final", AIAction::Leave, AIAction::Walk, 0, AIAction::Leave, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Dwarf({2, 2});
        dwarf->currentOrder = Order({5, 2}, CharTaskKind::Dig);
        dwarf->job = c.job;
        // Preset to 1, this imitates a SetJob call made from inside a cancel. The job still
        // becomes None, but the order survives, which is how the test sees that no second cancel
        // ran.
        dwarf->cancelling = c.cancelling;
        dwarf->SetJob(c.to);
        EXPECT_EQ(dwarf->job, c.jobAfter);
        EXPECT_EQ(dwarf->currentOrder.Get() != nullptr, c.orderKept);
    }
}

// The ten seconds run from the first request and are not renewed by the second. With gaps 0, 1 and
// 9.5 the third request comes 9.5 seconds after the second but 10.5 after the first, and the dwarf
// sleeps on. With gaps 0, 1 and 1 it comes after 2 seconds and wakes it.
TEST_F(TakingWorkTest, ASleepingDwarfWakesOnTheThirdRequestWithinTenSecondsOrAForcedOne) {
    const struct {
        const char* name;
        std::vector<float> gaps;
        bool forcedLast;
        bool awake;
    } cases[] = {
        {"two requests", {0.0f, 1.0f}, false, false},
        {"three within the window", {0.0f, 1.0f, 1.0f}, false, true},
        {"the third after the window", {0.0f, 1.0f, 9.5f}, false, false},
        {"one forced", {0.0f}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Dwarf({2, 2});
        dwarf->state = AIAction::Sleep;
        dwarf->drawLayer = 79;
        for (size_t i = 0; i < c.gaps.size(); ++i) {
            // Time passes by lowering the window directly instead of running frames, so nothing
            // else about the sleeping dwarf changes between two requests.
            dwarf->wakeWindow -= c.gaps[i];
            // The force goes with the last request alone. In the forced case that is also the
            // first one, so a single call is enough without any counting.
            dwarf->StopSleeping(c.forcedLast && i + 1 == c.gaps.size());
        }
        EXPECT_EQ(dwarf->state == AIAction::None, c.awake);
        if (c.awake) {
            // Waking starts the count afresh, so the next sleep again needs three requests. It
            // also sets a rest time of 30 seconds, and while restTimer runs RequestSleep turns
            // down an unforced request, so a dwarf just woken is not sent straight back to bed.
            EXPECT_EQ(dwarf->wakeCounter, 0);
            EXPECT_FLOAT_EQ(dwarf->restTimer, 30.0f);
        }
        // Checked for each case, not just the waking ones: a request that leaves the dwarf asleep
        // still brings its layer from 79 to 83.
        EXPECT_EQ(dwarf->drawLayer, 83);
    }
    // Outside sleep nothing is counted.
    Ref<Worker> awake = Dwarf({3, 2});
    // A dwarf that is not asleep answers 0 and keeps its counter at 0, so clicks on a working
    // dwarf cannot add up and wake it early the next time it sleeps.
    EXPECT_EQ(awake->StopSleeping(false), 0);
    EXPECT_EQ(awake->wakeCounter, 0);
}

// Direct control wins even over force, which is passed as true to both GoUnload and RequestSleep.
// The unchanged job alone would not prove the refusal, since a job may start and end within one
// call; the empty history shows that none was started.
TEST_F(TakingWorkTest, ASteeredDwarfCannotBeSentToUnloadSleepOrReplan) {
    Ref<Worker> dwarf = Dwarf({2, 2});
    dwarf->directControl = 1;
    dwarf->job = AIAction::Dig;
    EXPECT_FALSE(dwarf->GoUnload(true));
    EXPECT_FALSE(dwarf->RequestSleep(true));
    EXPECT_FALSE(dwarf->ReplanPath(nullptr));
    EXPECT_EQ(dwarf->job, AIAction::Dig);
    EXPECT_TRUE(dwarf->jobHistory.empty());
}

// Two separate gates. The rest time stops an unforced request and leaves no trace of it, while a
// running timed action stops even a forced one but notes it in sleepRequested for later. A request
// that starts the job leaves no such note.
TEST_F(TakingWorkTest, ASleepAskedDuringATimedActionIsRememberedAndCooldownsNeedForce) {
    const struct {
        const char* name;
        int state, timedKind;
        float restTimer;
        bool force, started, remembered;
    } cases[] = {
        {"free", AIAction::None, 0, 0.0f, false, true, false},
        {"resting, not forced", AIAction::None, 0, 3.0f, false, false, false},
        {"resting, forced", AIAction::None, 0, 3.0f, true, true, false},
        {"in a timed action", AIAction::TimedAction, 1, 0.0f, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Dwarf({2, 2});
        dwarf->state = c.state;
        dwarf->timedActionKind = c.timedKind;
        dwarf->restTimer = c.restTimer;
        dwarf->RequestSleep(c.force);
        // Without a bed the job ends at once; the history shows it started.
        EXPECT_EQ(!dwarf->jobHistory.empty() && dwarf->jobHistory.back() == AIAction::GoSleep, c.started);
        EXPECT_EQ(dwarf->sleepRequested != 0, c.remembered);
    }
}

// RecordJobStart trims before it appends and only when more than twenty entries are there. The
// 21st start finds twenty and just appends, giving 21. The 22nd finds 21, drops the ten oldest to
// leave 11, and appends to make 12.
TEST_F(TakingWorkTest, TheJobHistoryDropsItsTenOldestPastTwentyAndCountsTheRecentDigs) {
    Ref<Worker> dwarf = Dwarf({2, 2});
    for (int i = 0; i < 21; ++i) {
        // Eighteen builds and then three digs, so the digs sit at the recent end and outlive the
        // trimming, which takes entries from the old end.
        dwarf->job = i < 18 ? AIAction::Build : AIAction::Dig;
        dwarf->RecordJobStart();
    }
    EXPECT_EQ(dwarf->jobHistory.size(), 21u);
    EXPECT_EQ(dwarf->CountRecentDigs(0), 3);
    // The argument caps the answer: three digs are there, 0 sets no cap and gives 3, while 2 gives
    // 2.
    EXPECT_EQ(dwarf->CountRecentDigs(2), 2);
    dwarf->job = AIAction::Dig;
    dwarf->RecordJobStart();
    EXPECT_EQ(dwarf->jobHistory.size(), 12u);
    EXPECT_EQ(dwarf->CountRecentDigs(0), 4);
    dwarf->job = AIAction::Build;
    dwarf->RecordJobStart();
    // Only the unbroken run at the end counts. The four digs are still in the history, but the
    // build recorded after them ends the run and brings the answer to 0.
    EXPECT_EQ(dwarf->CountRecentDigs(0), 0);
}

// Each dwarf that cannot dig puts itself on the order's excluded list. When the list holds every
// living dwarf it is emptied, since a full list would shut the order off from all of them for
// good. Here that moment is the second dwarf's refusal, with the first already listed.
TEST_F(TakingWorkTest, ADigOrderEveryLivingDwarfRefusedForWantOfAToolEmptiesItsRefusals) {
    Ref<Worker> first = Dwarf({1, 2}, 71);
    Ref<Worker> second = Dwarf({2, 2}, 72);
    Ref<CharTask> order = Order({5, 2}, CharTaskKind::Dig, -1, TypeIndex("stone"));
    Pair candidate;
    candidate.order = order;
    candidate.target = order->cell;
    // Nobody carries a digging tool.
    first->TakeCandidate(candidate);
    EXPECT_EQ(first->job, AIAction::None);
    EXPECT_EQ(order->excluded, std::vector<Worker*>{first.Get()});
    // The same dwarf may be offered the order again. If it were listed twice, a count of two would
    // pass for both dwarves and the list would be emptied before the second had been asked.
    first->TakeCandidate(candidate);
    EXPECT_EQ(order->excluded.size(), 1u) << "a dwarf is listed once";
    second->TakeCandidate(candidate);
    EXPECT_TRUE(order->excluded.empty());
}

// TakeCandidate only starts the search: no frame runs here, so job and state both stay at
// WaitForPath and the one request still lies in the taken pair with the candidate's target as its
// goal. The order is a Light one, which gets a single leg.
TEST_F(TakingWorkTest, ATakenCandidateWaitsForItsPathsAndTheDigGetsAPath) {
    Ref<Worker> dwarf = Dwarf({1, 2});
    Ref<CharTask> order = Order({5, 2}, CharTaskKind::Light);
    Pair candidate;
    candidate.worker = dwarf.Get();
    candidate.order = order;
    candidate.target = vec2<int>(5, 2);
    dwarf->TakeCandidate(candidate);
    EXPECT_EQ(dwarf->job, AIAction::WaitForPath);
    EXPECT_EQ(dwarf->state, AIAction::WaitForPath);
    ASSERT_TRUE(dwarf->taken);
    ASSERT_EQ(dwarf->taken->paths->requests.size(), 1u);
    EXPECT_EQ(dwarf->taken->paths->requests[0]->goal, vec2<int>(5, 2));
    // Ignored while a timed action runs.
    Ref<Worker> busy = Dwarf({2, 2}, 72);
    // The timed kind alone makes the dwarf busy; its state is left as the fixture made it. The
    // refusal happens before a pair is built, so taken stays empty.
    busy->timedActionKind = 1;
    busy->TakeCandidate(candidate);
    EXPECT_FALSE(busy->taken);
}

// When the search succeeds, UpdateTaskSearch does everything in one go: the order's kind becomes
// the job, order and dwarf are linked both ways, the found path becomes the dwarf's own and the
// dwarf starts walking.
TEST_F(TakingWorkTest, AFoundPathTurnsTheOrderKindIntoItsJob) {
    Ref<Worker> dwarf = Dwarf({1, 2});
    Ref<CharTask> order = Order({5, 2}, CharTaskKind::Dig, -1, TypeIndex("stone"));
    SearchFor(*dwarf, order, 2, 120);
    EXPECT_EQ(dwarf->job, AIAction::Dig);
    EXPECT_EQ(dwarf->currentOrder.Get(), order.Get());
    EXPECT_EQ(order->worker, dwarf.Get());
    ASSERT_TRUE(dwarf->path);
    EXPECT_TRUE(dwarf->path->found);
    EXPECT_EQ(dwarf->state, AIAction::Walk);
}

// The wall in column 3 reaches from the top row to the floor, so no path leads from column 1 to
// column 6. The failed search lists the dwarf as refusing and gives up the job, and as it is the
// whole roster the list is emptied at once.
TEST_F(TakingWorkTest, AnUnreachableOrderIsRefusedByEachDwarfAndThenForgotten) {
    Map({"...#......",
         "...#......",
         "...#......",
         "##########"});
    Ref<Worker> dwarf = Dwarf({1, 2});
    Ref<CharTask> order = Order({6, 2}, CharTaskKind::Light);
    SearchFor(*dwarf, order, 1, 200);
    EXPECT_EQ(dwarf->job, AIAction::None);
    // The only living dwarf failed: the list is emptied, the order waits.
    EXPECT_TRUE(order->excluded.empty());
    // As the excluded list is empty again, it no longer shows that the search failed. The reserved
    // mark does, and the empty worker shows that the dwarf kept no hold on the order.
    EXPECT_EQ(order->reserved, 1);
    EXPECT_EQ(order->worker, nullptr);
}

// The walk lengths matter only against a dwarf that is collecting: one that digs gives way even to
// a longer walk, 30 points against 20. Of a collector's 8 points 7 lie ahead, too few whatever the
// own length. Of 20 points 19 lie ahead: an own walk of 5 wins, but 13 does not, although it is
// shorter than 19, so the newcomer must be nearer by a margin.
TEST_F(TakingWorkTest, ACollectorIsTakenOverOnlyBeyondSevenPointsStillToWalk) {
    const struct {
        const char* name;
        int otherJob, otherPoints, ownLength;
        bool takesOver;
    } cases[] = {
        {"not collecting", AIAction::Dig, 20, 30, true},
        {"seven points ahead", AIAction::Steal, 8, 0, false},
        {"far, and this one nearer", AIAction::Steal, 20, 5, true},
        {"far, but this one farther", AIAction::Steal, 20, 13, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> self = Dwarf({1, 2}, 71);
        Ref<Worker> other = Dwarf({8, 2}, 72);
        other->job = c.otherJob;
        other->state = AIAction::Walk;
        std::vector<vec2<int>> cells;
        // The remainder keeps the cells within the map's ten columns. A path of 20 points runs
        // through the row twice, which does no harm as the test needs its number of points, not
        // its shape.
        for (int i = 0; i < c.otherPoints; ++i) cells.push_back(vec2<int>(i % 10, 2));
        GivePath(*other, cells);
        Pair candidate;
        self->taken = new ExPair(candidate, self.Get());
        auto* leg = new PathStructTyped<PathWorker>(self.Get(), self->cell, vec2<int>(5, 2));
        // The leg gets its points by hand and is never searched, so its length is exactly the
        // case's number; 0 leaves it empty. These columns may lie beyond the map for the longer
        // cases.
        for (int i = 0; i < c.ownLength; ++i) leg->container->points.push_back(new PathPoint(i, 2));
        self->taken->paths->requests.push_back(leg);
        EXPECT_EQ(self->MayTakeOverFrom(other.Get()), c.takesOver);
        // A dwarf that gives up its walk stands.
        if (c.takesOver && c.otherJob == AIAction::Steal) {
            // The question has an effect: a yes puts the collector out of its walk at once. Call
            // MayTakeOverFrom only when the take-over will really follow, or the other dwarf stops
            // for nothing.
            EXPECT_EQ(other->state, AIAction::CantDo);
        }
    }
    Ref<Worker> alone = Dwarf({1, 2}, 73);
    // With nobody to take from there is nothing to compare, so a null dwarf gives a yes and
    // callers may pass an order's empty worker.
    EXPECT_TRUE(alone->MayTakeOverFrom(nullptr));
}

// A creature of a chosen kind that dwarves hunt.
class Quarry : public Battle {
public:
    Quarry(World* level, int kindValue) : Battle(level, "quarry"), kindValue(kindValue) {}
    int GetKind() override { return kindValue; }
    // Threat class and side are fixed for all cases, so the kind is the one thing about the
    // creature that can change the result.
    int GetThreatClass() override { return 8; }
    int GetSide() override { return 0; }
    int kindValue;
};

// Two conditions must hold together for the counter to go back to 0: the dwarf's job is Attack,
// and the target's kind is one of the huntable ones. The last two cases each break one of them and
// find the counter untouched.
TEST_F(TakingWorkTest, CancellingAHuntFreesAnAnimalOrMonsterToBeChosenAgain) {
    const struct {
        const char* name;
        int job, kind;
        bool freed;
    } cases[] = {
        {"an animal", AIAction::Attack, 0x4000, true},
        {"a monster of the listed kinds", AIAction::Attack, 0xC09, true},
        {"another creature", AIAction::Attack, 0x2, false},
        {"an animal, but not hunting", AIAction::Dig, 0x4000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Dwarf({1, 2});
        Ref<Quarry> quarry(new Quarry(world.Get(), c.kind));
        // A counter that is not 0 beforehand, so that a reset to 0 can be told from no change at
        // all.
        quarry->candidateCounter = 3;
        dwarf->target = quarry.Get();
        dwarf->job = c.job;
        dwarf->state = AIAction::Walk;
        dwarf->CancelCurrentTask();
        EXPECT_EQ(quarry->candidateCounter, c.freed ? 0 : 3);
        // The dwarf lets go of its target while the local quarry still holds the creature. The
        // roster is emptied too, so that the next case meets its own dwarf and no earlier one.
        dwarf->target.Reset();
        AIManager::Instance()->workers.clear();
    }
}

// A fishing order is not walked to directly. TakeCandidate gathers the pond around the order's
// cell and asks for two paths, one to each end of the pond's upper row, so the search can choose
// between the shores.
TEST_F(TakingWorkTest, AFishingDwarfHeadsForBothUpperShoresOfThePond) {
    Map({"..........",
         "..........",
         "#........#",
         "#........#",
         "##########"});
    Water* water = Water::Instance();
    uint8_t full = 0;
    // Finds a water byte that the water code itself reads as state 5, so the test does not depend
    // on how the byte is laid out. The counter is an int because a uint8_t would wrap before 256
    // and never end the loop; 0 is left out as it means that none was found.
    for (int byte = 1; byte < 256 && !full; ++byte) {
        world->CellAt(4, 3)->water = static_cast<uint8_t>(byte);
        if (water->StateAt({4, 3}) == 5) full = static_cast<uint8_t>(byte);
    }
    ASSERT_NE(full, 0);
    // A pond two rows deep, its upper row from column 3 to 6.
    for (int x = 3; x <= 6; ++x) world->CellAt(x, 2)->water = full;
    // The lower row is wider, columns 2 to 7 against 3 to 6, so that the two rows have different
    // ends. This loop also overwrites the trial byte left in cell (4, 3).
    for (int x = 2; x <= 7; ++x) world->CellAt(x, 3)->water = full;
    Ref<Worker> dwarf = Dwarf({1, 1});
    Ref<CharTask> order = Order({5, 3}, CharTaskKind::Fishing);
    Pair candidate;
    candidate.worker = dwarf.Get();
    candidate.order = order;
    candidate.target = order->cell;
    dwarf->TakeCandidate(candidate);
    ASSERT_TRUE(dwarf->taken);
    ASSERT_EQ(dwarf->taken->paths->requests.size(), 2u);
    // The ends of row 2, not those of the wider row 3 and not the order's own cell (5, 3).
    EXPECT_EQ(dwarf->taken->paths->requests[0]->goal, vec2<int>(3, 2));
    EXPECT_EQ(dwarf->taken->paths->requests[1]->goal, vec2<int>(6, 2));
    ASSERT_TRUE(dwarf->path);
    // The dwarf already has a path, the first of the two, before any frame of the search has run.
    EXPECT_EQ(dwarf->path->goal, vec2<int>(3, 2));
    ASSERT_TRUE(dwarf->pond);
    // Four cells in the upper row and six in the lower one: the whole pond is collected, not just
    // the row the dwarf heads for.
    EXPECT_EQ(dwarf->pond->cells.size(), 10u);
}

// CanTakeOrder is asked three times about the same hanging order. Only the lift and the dwarf's
// job differ, so the yes in the second case comes from the shaft, and the no in the third from the
// Escape job, which rules the order out though the shaft is there.
TEST_F(TakingWorkTest, ALiftBesideAnOrderMakesItReachableExceptToAFleeingDwarf) {
    // The order hangs in the air over a pit: no cell around it can be
    // stood on, but a lift shaft runs beside it.
    Map({"..........",
         "..........",
         "..........",
         "..........",
         "..........",
         "#.########"});
    const struct {
        const char* name;
        bool lift;
        int job;
        bool takes;
    } cases[] = {
        {"no lift", false, AIAction::None, false},
        {"a lift beside", true, AIAction::None, true},
        {"a lift, but fleeing", true, AIAction::Escape, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<ElevatorEntity> lift;
        if (c.lift) {
            lift = new ElevatorEntity(nullptr);
            // The shaft stands in column 5 and starts at row 0, so with a length of 5 it covers
            // rows 0 to 4 and passes right beside the order at (6, 1).
            lift->cell = {5, 0};
            // Down to the floor row with its platform there: its solid
            // cells give a place to stand only there, away from the order.
            lift->shaftLength = 5;
            lift->floor = 4;
        }
        Ref<Worker> dwarf = Dwarf({2, 4});
        dwarf->job = c.job;
        Ref<CharTask> order = Order({6, 1}, CharTaskKind::Light);
        EXPECT_EQ(dwarf->CanTakeOrder(order.Get()), c.takes);
        // Orders and dwarves of one case would otherwise still be on the board in the next and
        // could be counted there.
        AIManager::Instance()->orders.clear();
        AIManager::Instance()->workers.clear();
    }
}

// The dwarf sent for an item takes the ones lying beside it on the same
// walk, as many as it has room for; and when no dwarf reaches an item,
// the ones lying with it wait too.
class ItemsTogetherTest : public TakingWorkTest {
protected:
    // The item is entered in the world's own list as well as handed back, because the dwarf finds
    // the neighbours through the world while the test needs a hold on each. It is marked as
    // resting by hand, as no world frame runs to let it settle.
    Ref<DynamicEntity> Item(const vec2<int>& at) {
        Ref<DynamicEntity> item(new DynamicEntity(0, -1));
        item->cell = at;
        item->resting = true;
        world->dynamicObjects.push_back(item);
        return item;
    }
    // Hands the dwarf the item as the board does and runs its search.
    static void Search(Worker& dwarf, DynamicEntity* item) {
        Pair candidate;
        candidate.item = item;
        candidate.target = item->cell;
        dwarf.taken = new ExPair(candidate, &dwarf);
        dwarf.job = dwarf.state = AIAction::WaitForPath;
        dwarf.AddPathLeg(dwarf.cell, item->cell, 1);
        for (int i = 0; i < 200 && dwarf.job == AIAction::WaitForPath; ++i) dwarf.UpdateTaskSearch();
    }
};

// The neighbours are reserved at the moment the search succeeds, and a neighbour is a cell at most
// one column and one row away. Fading and suspended items are passed over and use up no room, so
// the two that qualify, at (6, 2) and (6, 1), fill it.
TEST_F(ItemsTogetherTest, TheCollectorReservesItemsBesideTheTakenOneAsFarAsItsRoomGoes) {
    Ref<Worker> dwarf = Dwarf({1, 2});
    dwarf->carried.push_back(0);  // room for two more
    Ref<Worker> digger(new testsupport::PlacedWorker(72, {8, 2}, world.Get()));
    digger->job = AIAction::Dig;
    digger->state = AIAction::Walk;
    Ref<DynamicEntity> taken = Item({5, 2});
    const struct {
        const char* name;
        vec2<int> at;
        bool fading, suspended, heldByDigger, reserved;
    } cases[] = {
        {"two columns away", {7, 2}, false, false, false, false},
        {"fading beside", {4, 2}, true, false, false, false},
        {"suspended beside", {4, 1}, false, true, false, false},
        {"beside, held by a dwarf on other work", {6, 2}, false, false, true, true},
        {"diagonal", {6, 1}, false, false, false, true},
        {"beside, but no room left", {5, 1}, false, false, false, false},
    };
    std::vector<Ref<DynamicEntity>> items;
    for (const auto& c : cases) {
        Ref<DynamicEntity> item = Item(c.at);
        if (c.fading) item->FadeOutAndRemove(0.0f, 1.0f);
        if (c.suspended) item->active = 0;
        // The holder digs, so by the rule of MayTakeOverFrom it gives way without any comparing of
        // walks.
        if (c.heldByDigger) item->worker = digger.Get();
        items.push_back(item);
    }
    Search(*dwarf, taken.Get());
    ASSERT_EQ(dwarf->job, AIAction::Steal);
    EXPECT_EQ(taken->worker, dwarf.Get());
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(items[i]->worker == dwarf.Get(), cases[i].reserved);
    }
    // The dwarf whose item was taken from it stopped its work.
    EXPECT_EQ(digger->job, AIAction::None);
}

// The failure of one item is spread to those lying with it, since a dwarf that cannot reach one
// cell will hardly reach the next. They are suspended and stamped like the item itself, which
// saves a vain search for each.
TEST_F(ItemsTogetherTest, AnItemNoDwarfReachesSetsAsideTheItemsLyingWithIt) {
    Map({"...#......",
         "...#......",
         "...#......",
         "##########"});
    // Any time other than 0 will do: an item's stamp is 0 until it is set aside, so 12.5 tells the
    // stamped ones from the untouched.
    GameClock = 12.5f;
    Ref<Worker> dwarf = Dwarf({1, 2});
    // Holds an item by the unreachable one; not on the roster, so the only
    // living dwarf's failure is everybody's.
    Ref<Worker> holder(new testsupport::PlacedWorker(72, {8, 2}, world.Get()));
    holder->job = AIAction::Steal;
    holder->state = AIAction::Walk;
    Ref<DynamicEntity> unreachable = Item({6, 2});
    const struct {
        const char* name;
        vec2<int> at;
        bool fading, held, setAside;
    } cases[] = {
        {"beside", {7, 2}, false, false, true},
        {"diagonal, held by a collector", {5, 1}, false, true, true},
        {"fading beside", {6, 1}, true, false, false},
        {"two columns away", {8, 2}, false, false, false},
    };
    std::vector<Ref<DynamicEntity>> items;
    for (const auto& c : cases) {
        Ref<DynamicEntity> item = Item(c.at);
        if (c.fading) item->FadeOutAndRemove(0.0f, 1.0f);
        if (c.held) item->worker = holder.Get();
        items.push_back(item);
    }
    Search(*dwarf, unreachable.Get());
    EXPECT_EQ(dwarf->job, AIAction::None);
    // The dwarf's refusal completed the list and so emptied it, as with orders. For an item the
    // waiting is kept in active and stampTime instead.
    EXPECT_TRUE(unreachable->excluded.empty());
    EXPECT_EQ(unreachable->active, 0);
    EXPECT_FLOAT_EQ(unreachable->stampTime, 12.5f);
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // The collector's hold does not protect its item, but a fading one is left alone, and so
        // is one two columns away.
        EXPECT_EQ(items[i]->active == 0, cases[i].setAside);
        EXPECT_FLOAT_EQ(items[i]->stampTime, cases[i].setAside ? 12.5f : 0.0f);
    }
    // The collector of a set-aside item gave its work up.
    EXPECT_EQ(holder->job, AIAction::None);
}

// The value is a bonus with its sign turned round, and the sum with the dwarf's own bonus decides:
// 10 and -10 give 0 and it yields, 5 and -10 give -5 and it keeps the order. Before that, the
// order must be the very one it is searching for and its job must still be WaitForPath.
TEST_F(TakingWorkTest, ASearchingDwarfYieldsItsOrderOnlyToABetterBonus) {
    const struct {
        const char* name;
        int job;
        bool sameOrder;
        int bonus, value;
        bool yields;
    } cases[] = {
        {"an equal bonus", AIAction::WaitForPath, true, 10, -10, true},
        {"a worse bonus", AIAction::WaitForPath, true, 5, -10, false},
        {"another order", AIAction::WaitForPath, false, 10, -10, false},
        {"already working", AIAction::Dig, true, 10, -10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Dwarf({1, 2});
        Ref<CharTask> order = Order({5, 2}, CharTaskKind::Light);
        Ref<CharTask> other = Order({6, 2}, CharTaskKind::Light);
        Pair candidate;
        candidate.order = order;
        candidate.bonus = c.bonus;
        dwarf->taken = new ExPair(candidate, dwarf.Get());
        // A leg has to be waiting, or the check that yielding empties the requests would pass
        // without anything being done.
        dwarf->AddPathLeg(dwarf->cell, order->cell, 1);
        dwarf->job = c.job;
        dwarf->state = AIAction::WaitForPath;
        dwarf->currentOrder = order;
        dwarf->YieldCandidate(c.sameOrder ? order.Get() : other.Get(), c.value);
        EXPECT_EQ(dwarf->job == AIAction::None, c.yields);
        // Yielding clears the searches but leaves the taken pair itself in place, so it can still
        // be read here.
        EXPECT_EQ(dwarf->taken->paths->requests.empty(), c.yields);
        EXPECT_EQ(!dwarf->currentOrder, c.yields);
    }
}

// StartJob looks at the path's length and the goal's side. A path of several points is walked. A
// path of one point is the dwarf's own cell, so there is nowhere to walk, and it steps toward the
// block: from column 4, a block in column 3 is to the left and one in column 5 to the right.
TEST_F(TakingWorkTest, AStartedDigWalksToItsBlockOrStepsTowardItWhenThere) {
    const struct {
        const char* name;
        std::vector<vec2<int>> path;
        vec2<int> block;
        int state;
    } cases[] = {
        {"far away", {{1, 2}, {2, 2}, {3, 2}}, {4, 2}, AIAction::Walk},
        // Beside its block the search leaves the dwarf's own cell.
        {"beside it, on the left", {{4, 2}}, {3, 2}, AIAction::StepLeft},
        {"beside it, on the right", {{4, 2}}, {5, 2}, AIAction::StepRight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Dwarf(c.path.front());
        GivePath(*dwarf, c.path, 2);
        // The goal is set apart from the points because a dig path ends beside its block: the
        // first case walks to column 3 for a block in column 4.
        dwarf->path->goal = c.block;
        dwarf->job = AIAction::Dig;
        EXPECT_TRUE(dwarf->StartJob());
        EXPECT_EQ(dwarf->state, c.state);
        EXPECT_EQ(dwarf->jobHistory, std::vector<int32_t>{AIAction::Dig});
        // The walk starts from the path's first point, which the walker advances.
        EXPECT_EQ(dwarf->path->index, 0);
    }
}

// Beside its block on the way, the dwarf keeps its dig until its path's
// arrival has been handled; only then does the dig begin.
TEST_F(TakingWorkTest, ADigBeginsOnlyOnceTheDwarfStandsAtItsPathsEnd) {
    const struct {
        const char* name;
        int state;
        int job;
    } cases[] = {
        {"walking past the last point", AIAction::Walk, AIAction::Dig},
        {"stepping toward the block", AIAction::StepRight, AIAction::Dig},
        {"arriving", AIAction::Arrive, AIAction::Dig},
    };
    // The block lies in the floor, diagonally below the dwarf at (3, 2), so the dwarf is already
    // within reach while its walk is still unfinished.
    const vec2<int> block(4, 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Dwarf({3, 2});
        // The order names the block that really is at the cell, so a mismatch between the two
        // cannot be what ends the job.
        Ref<CharTask> order = Order(block, CharTaskKind::Dig, -1, world->GetBlockIndexAt(block.x, block.y));
        order->layer = 1;
        order->worker = dwarf.Get();
        dwarf->currentOrder = order;
        GivePath(*dwarf, {{1, 2}, {2, 2}, {3, 2}}, 2);
        dwarf->path->goal = block;
        // Index 2 is the last of the three points and also the dwarf's cell. One update from here
        // is the moment at which a dig begun too early would show as a changed job or a lost
        // order.
        dwarf->path->index = 2;
        dwarf->job = AIAction::Dig;
        dwarf->state = c.state;
        dwarf->pendingState = AIAction::Arrive;
        dwarf->Update(dwarftest::kStep);
        EXPECT_EQ(dwarf->job, c.job);
        EXPECT_TRUE(dwarf->currentOrder);
    }
}

// Once a craft order is taken, the other orders with its requestId leave the board. With group 9
// the one at (6, 2) goes, and the taken one and group 77 stay, which makes 2. A group of 0 means
// none: the second order has 0 too, but nothing is removed, so all 3 stay and the error is logged.
TEST_F(TakingWorkTest, ACraftOrderWithoutAGroupIsLoggedAndOthersOfItsGroupGo) {
    const struct {
        const char* name;
        int group;
        bool logged;
        int ordersLeft;
    } cases[] = {{"no group", 0, true, 3}, {"a group", 9, false, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LogLines log;
        AIManager::Instance()->orders.clear();
        Ref<Worker> dwarf = Dwarf({1, 2});
        Ref<CharTask> order = Order({4, 2}, CharTaskKind::Craft);
        order->requestId = c.group;
        Order({6, 2}, CharTaskKind::Craft)->requestId = c.group;
        Order({7, 2}, CharTaskKind::Craft)->requestId = 77;
        SearchFor(*dwarf, order, 1, 120);
        EXPECT_EQ(dwarf->job, AIAction::Rodad);
        EXPECT_EQ(log.Has(L"ERROR: Crafting task has empty group guid.", 2), c.logged);
        EXPECT_EQ(AIManager::Instance()->orders.Size(), c.ordersLeft);
    }
}

// ClearWishes(false) drops the bubbles marked 1 and answers how many are left; true drops the rest
// as well. If the last bubble fills each freed slot, the marks 1 1 0 1 become 1 1 0, then 0 1,
// then 0. A loop that moved on after each removal would skip the bubble just moved in and end with
// two.
TEST_F(TakingWorkTest, ClearingWishesKeepsThoseNotAskedForAndTestsTheMovedOneAgain) {
    Ref<Worker> dwarf = Dwarf({1, 2});
    const uint32_t idleOnly[] = {1, 1, 0, 1};
    for (uint32_t mark : idleOnly) {
        Ref<WishEntity> bubble(new WishEntity(nullptr, 0, true, -1));
        bubble->values[0] = mark;
        dwarf->wishBubbles.push_back(bubble);
    }
    EXPECT_EQ(dwarf->ClearWishes(false), 1);
    EXPECT_EQ(dwarf->wishBubbles[0]->values[0], 0u);
    EXPECT_EQ(dwarf->ClearWishes(true), 0);
}

// OrderDigAt needs no search: it makes the order, puts it on the board, links it to the dwarf and
// starts the job in one call. The Build order on the cell above does not stand in its way. Reach
// includes the diagonal, from (4, 2) to (5, 3), but not five columns.
TEST_F(TakingWorkTest, ASteeredDwarfDigsTheCellItStandsBeside) {
    Ref<Worker> dwarf = Dwarf({4, 2});
    dwarf->directControl = 1;
    Order({5, 2}, CharTaskKind::Build, 0);
    EXPECT_TRUE(dwarf->OrderDigAt(5, 3));
    ASSERT_TRUE(dwarf->currentOrder);
    EXPECT_EQ(dwarf->currentOrder->param2, TypeIndex("stone"));
    EXPECT_EQ(dwarf->currentOrder->layer, 1);
    EXPECT_EQ(dwarf->currentOrder->worker, dwarf.Get());
    EXPECT_EQ(dwarf->job, AIAction::Dig);
    EXPECT_EQ(AIManager::Instance()->FindTaskAt({5, 3}, CharTaskKind::Dig), dwarf->currentOrder.Get());
    // Out of reach: nothing.
    EXPECT_FALSE(dwarf->OrderDigAt(9, 3));
}

// Clicks and keys reach the dwarves through the Game.
class DwarfInputTest : public TakingWorkTest {
protected:
    DwarfInputTest() {
        LoadTables("<resource name='stone' application='block' build='stone'/>"
                   "<resource name='bread' application='food' properties='satiety=2'/>");
        // The resource and the block share a name but are not yet tied together, so the link that
        // building needs is made by hand.
        ResourceType& stone = world->resources[static_cast<size_t>(Resource("stone"))];
        stone.buildBlockIndex = TypeIndex("stone");
        stone.buildBlockType = world->GetBlockType(stone.buildBlockIndex);
        game = StartPlaying();
    }
    // The input object is a singleton and outlives the test. A control key left down would turn
    // the next test's plain keys into Ctrl keys.
    ~DwarfInputTest() override { engInput::Instance()->control = 0; }
    // Turns a cell into the point at its middle, with 40 units to a cell: cell (4, 2) gives (180,
    // 100). Hitting the middle keeps a rounding at the edge from choosing a neighbour.
    bool Click(int x, int y) { return game->OnWorldClick(x * 40 + 20, y * 40 + 20); }
    Game* game = nullptr;
};

// A dwarf whose body fills its cell, so the pointer finds it.
class BigDwarf : public testsupport::PlacedWorker {
public:
    explicit BigDwarf(const vec2<int>& at) : PlacedWorker(77, at) {}
    BBox GetBoundingBox() override { return BBox(position, vec2<float>(40.0f, 40.0f)); }
};

TEST_F(DwarfInputTest, TwoClicksLeaveASleepingDwarfAsleepAndAThirdWithinTenSecondsWakesIt) {
    Ref<Worker> dwarf(new BigDwarf({4, 2}));
    // A dwarf built directly is not on the roster, unlike one from Dwarf(), and the game can only
    // find it by a click once it is there.
    AIManager::Instance()->workers.push_back(dwarf);
    dwarf->state = AIAction::Sleep;
    Click(4, 2);
    Click(4, 2);
    EXPECT_EQ(dwarf->state, AIAction::Sleep);
    Click(4, 2);
    EXPECT_EQ(dwarf->state, AIAction::None);
}

// The armed resource decides what a click means to a steered dwarf. Stone becomes a build: one
// piece goes from the stock, 3 to 2, straight into its load, with an order at the clicked cell.
// Bread is also handled, so the click returns true, but the dwarf gets neither job nor load.
TEST_F(DwarfInputTest, ASteeredDwarfBuildsTheSelectedWallBesideItButPutsFoodOnTheTable) {
    Ref<Worker> dwarf = Dwarf({4, 2});
    dwarf->directControl = 1;
    game->selectedCreature = dwarf.Get();
    const int stone = Resource("stone");
    world->resources[static_cast<size_t>(stone)].stock = 3;
    game->hud->armed = stone;
    EXPECT_TRUE(Click(5, 2));
    EXPECT_EQ(dwarf->job, AIAction::Build);
    EXPECT_EQ(dwarf->carried, std::vector<int32_t>{stone});
    EXPECT_EQ(world->GetResourceAmount(stone), 2);
    ASSERT_TRUE(dwarf->currentOrder);
    EXPECT_EQ(dwarf->currentOrder->cell, vec2<int>(5, 2));

    // Food is no build: the steered dwarf is left alone.
    Ref<Worker> other = Dwarf({7, 2}, 78);
    other->directControl = 1;
    game->selectedCreature = other.Get();
    const int bread = Resource("bread");
    world->resources[static_cast<size_t>(bread)].stock = 3;
    game->hud->armed = bread;
    EXPECT_TRUE(Click(8, 2));
    EXPECT_EQ(other->job, AIAction::None);
    EXPECT_TRUE(other->carried.empty());
}

// Plain R concerns the selected dwarf whatever its health. Ctrl+R ignores the selection and goes
// by health, but passes over dwarves that are asleep or on their way to bed, though both here have
// a health of only 1.
TEST_F(DwarfInputTest, RSendsTheSelectedDwarfToBedAndCtrlRTheTiredOnes) {
    Ref<Worker> selected = Dwarf({1, 2}, 71);
    Ref<Worker> hurt = Dwarf({2, 2}, 72);
    Ref<Worker> healthy = Dwarf({3, 2}, 73);
    Ref<Worker> asleep = Dwarf({4, 2}, 74);
    Ref<Worker> going = Dwarf({5, 2}, 75);
    hurt->health = 6.9f;
    asleep->health = 1.0f;
    asleep->state = AIAction::Sleep;
    going->health = 1.0f;
    going->job = AIAction::GoSleep;
    // The history is read instead of the job because without a bed the sleep job ends as soon as
    // it starts.
    const auto started = [](const Ref<Worker>& w) {
        return !w->jobHistory.empty() && w->jobHistory.back() == AIAction::GoSleep;
    };
    game->hud->selected = Ref<AI>(selected.Get());
    game->OnKey('R', true);
    EXPECT_TRUE(started(selected));
    EXPECT_FALSE(started(hurt));

    // Emptied so that the first key's entry is not taken for an effect of the second.
    selected->jobHistory.clear();
    engInput::Instance()->control = 1;
    game->OnKey('R', true);
    EXPECT_FALSE(started(selected));
    EXPECT_TRUE(started(hurt));
    EXPECT_FALSE(started(healthy));
    EXPECT_FALSE(started(asleep));
    // Its job was set directly, without a record, so an entry here could only mean that the key
    // had started the job again.
    EXPECT_TRUE(going->jobHistory.empty());
}

}  // namespace
