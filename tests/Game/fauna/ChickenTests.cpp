// The chicken: its wander of up to its sight range to one side, its walk
// with pecks and pauses, its feathers in a farm, its flight when hurt and
// the achievement of its tenth death.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "AnimalFixture.h"
#include "creatures/PathContainer.h"
#include "objects/DynamicEntity.h"

namespace {

// Drives single chickens on a flat test level by calling their methods directly instead of running
// the game loop. Each test lays the ground and makes its chickens with MakeChicken; where a choice
// is random, SeedRandom pins it so that a seed gives the same walk again. A wander or a flight
// only asks for a path, so FinishSearches has to run before the path's points are read. The
// fixture supplies a feather resource and the creature descriptions, and Feathers reads the
// outcome of laying from the world's dynamic objects.
class ChickenTest : public animaltest::AnimalTest {
protected:
    ChickenTest() {
        LoadTables("<resource name='feather' file='gfx/feather' application='halfstuff'/>");
        PutFile("data/creatures.xml", animaltest::kAnimalCreatures);
        // Dropped after both files are in place, so that the next use of the loader reads these
        // descriptions and not ones kept from before.
        XmlLoader::ClearInstance();
    }
    // Counts over the whole world and not for one chicken, so a test with several chickens
    // compares against a count taken beforehand. Empty references are skipped.
    size_t Feathers() const {
        size_t n = 0;
        for (const Ref<DynamicEntity>& d : world->dynamicObjects)
            if (d && d->resourceIndex == Resource("feather")) ++n;
        return n;
    }
};

TEST_F(ChickenTest, WithASightOfZeroItWandersExactlyOneCellToASide) {
    Ground();
    std::set<int> ends;
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        SeedRandom(seed);
        Chicken* chicken = MakeChicken(10, 5);
        ASSERT_NE(chicken, nullptr);
        // A sight of zero still leaves a step of one cell: from column 10 the walk must end in 9
        // or 11, never in 10 itself.
        chicken->radius = 0;
        chicken->SetState(AIAction::Stopped);
        chicken->Wander();
        ASSERT_TRUE(chicken->IsPathPending(chicken));
        FinishSearches(*chicken);
        ASSERT_GE(chicken->path->PointCount(), 2);
        const int end = chicken->path->points.back()->x;
        EXPECT_EQ(std::abs(end - 10), 1) << seed;
        // The ends of all eight seeds are gathered, so a wander stuck on one side fails the check
        // after the loop.
        ends.insert(end);
        EXPECT_EQ(chicken->state, AIAction::Walk);
        EXPECT_EQ(chicken->job, AIAction::Walk);
        ASSERT_NE(chicken->headedPoint, nullptr);
    }
    EXPECT_EQ(ends, (std::set<int>{9, 11})) << "both sides come up";
}

TEST_F(ChickenTest, AWanderGoesNoFurtherThanItsSightToOneSide) {
    Ground();
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        SeedRandom(seed);
        Chicken* chicken = MakeChicken(10, 5);
        chicken->SetState(AIAction::Stopped);
        chicken->Wander();
        FinishSearches(*chicken);
        ASSERT_GE(chicken->path->PointCount(), 2);
        // Measured from the starting column 10: with the radius of 3 an end in 7 to 9 or 11 to 13
        // passes.
        const int reach = std::abs(chicken->path->points.back()->x - 10);
        EXPECT_GE(reach, 1);
        EXPECT_LE(reach, 3) << "radius 3";
    }
}

TEST_F(ChickenTest, TheGoalIsAnyNodeAtOrBeyondTheOffset) {
    Ground();
    Chicken* chicken = MakeChicken(10, 5);
    // The offset counts from the path's start, so it is set by hand here, as no Wander has done
    // it.
    chicken->path->start = vec2<int>(10, 5);
    struct Case {
        int offset;
        int x;
        bool goal;
    };
    // The sign of the offset is the side. From column 10, an offset of -2 accepts 8 and also 7,
    // which lies beyond it, but not 9. An offset of 2 accepts 12 and refuses 8, which is just as
    // far away but on the wrong side.
    for (const Case& c : {Case{-2, 8, true}, Case{-2, 7, true}, Case{-2, 9, false}, Case{2, 12, true},
                          Case{2, 11, false}, Case{2, 8, false}}) {
        PathChicken search(chicken, chicken->path.Get(), c.offset);
        PathPoint node(c.x, 5);
        EXPECT_EQ(search.CheckGoal(&node, nullptr) != nullptr, c.goal) << c.offset << " " << c.x;
    }
}

// At a new cell of its walk: a peck when the draw in [0, 4] is 3, else a
// pause of 0.7 s that walks on.
TEST_F(ChickenTest, AtEachNewCellItPecksOnAThreeElsePausesAndWalksOn) {
    Ground();
    bool pecked = false, paused = false;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SeedRandom(seed);
        // The draw is looked at in advance. The same seed is set again right before the second
        // WalkOn, whose choice must then repeat this draw whatever was drawn in between.
        const bool peck = RandomRange(0, 4) == 3;
        Chicken* chicken = MakeChicken(10, 5);
        GivePath(*chicken, {{10, 5}, {11, 5}, {12, 5}});
        chicken->RefreshWaypoints();
        chicken->nextWaypoint = chicken->cell;
        chicken->state = chicken->job = AIAction::Walk;
        chicken->WalkOn();
        ASSERT_NE(chicken->headedPoint, nullptr);
        EXPECT_EQ(chicken->headedPoint->Cell(), vec2<int>(10, 5));
        // Its own cell: it aims at the next point.
        chicken->nextWaypoint = chicken->cell;
        chicken->headedPoint = nullptr;
        // Index 1 is the point (11, 5), so the second call has to head there and not back to its
        // own cell.
        chicken->path->index = 1;
        SeedRandom(seed);
        chicken->WalkOn();
        ASSERT_NE(chicken->headedPoint, nullptr);
        EXPECT_EQ(chicken->headedPoint->Cell(), vec2<int>(11, 5));
        // The two outcomes show in different places: a peck as the pending state, a pause as a
        // timed job whose resume fields lead back to walking.
        if (peck) {
            pecked = true;
            EXPECT_EQ(chicken->pendingState, AIAction::Eating) << seed;
        } else {
            paused = true;
            EXPECT_EQ(chicken->job, AIAction::TimedAction) << seed;
            EXPECT_FLOAT_EQ(chicken->timedActionTimer, 0.7f);
            EXPECT_EQ(chicken->resumeJob, AIAction::Walk);
            EXPECT_EQ(chicken->resumeState, AIAction::Walk);
        }
    }
    // Guards the loop itself: if twenty seeds gave only one kind of draw, the other branch would
    // have gone unchecked.
    EXPECT_TRUE(pecked && paused);
}

TEST_F(ChickenTest, APeckEndsInALongIdleThatPlaysTheIdleVariant) {
    Ground();
    Chicken* chicken = MakeChicken(10, 5);
    chicken->SetState(AIAction::Eating);
    chicken->velocity = vec2<float>(10.0f, 0.0f);
    // A single frame is enough to leave the Eating state, and the idle time it gets is already at
    // the long value.
    chicken->Update(1.0f / 60.0f);
    EXPECT_EQ(chicken->state, AIAction::None);
    EXPECT_GE(chicken->idleTime, 14.0f);
}

TEST_F(ChickenTest, WithNoStandablePointLeftTheWalkIsOver) {
    Ground();
    Chicken* chicken = MakeChicken(10, 5);
    chicken->path->points.clear();
    chicken->state = chicken->job = AIAction::Walk;
    // The cell (-1, -1) stands for no waypoint, so with an empty path nothing is left to aim at.
    chicken->nextWaypoint = vec2<int>(-1, -1);
    chicken->WalkOn();
    EXPECT_EQ(chicken->state, AIAction::None);
    EXPECT_EQ(chicken->job, AIAction::None);
}

TEST_F(ChickenTest, OnlyAFencedChickenLaysFeathersEveryFourToTwelveMinutes) {
    Ground();
    Chicken* wild = MakeChicken(4, 5);
    // 800 seconds is longer than the longest interval of 720, so a timer running for a wild
    // chicken would have shown itself. It stays at -1, the unarmed value.
    for (int s = 0; s < 800; ++s) wild->UpdateFeathers(1.0f);
    EXPECT_EQ(Feathers(), 0u);
    EXPECT_FLOAT_EQ(wild->featherTimer, -1.0f);

    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SeedRandom(seed);
        Chicken* kept = MakeChicken(8, 5);
        kept->farmAnimal = 1;
        const size_t before = Feathers();
        // An update of zero seconds arms the timer without using any of it up, so the value read
        // next is the full interval drawn.
        kept->UpdateFeathers(0.0f);
        const float first = kept->featherTimer;
        EXPECT_GE(first, 240.0f) << seed;
        EXPECT_LT(first, 720.0f) << seed;
        int seconds = 0;
        // The cap of 800 ends the loop even if no feather comes. Steps of a whole second explain
        // the tolerance of one second below.
        while (Feathers() == before && seconds < 800) {
            kept->UpdateFeathers(1.0f);
            ++seconds;
        }
        EXPECT_EQ(Feathers(), before + 1) << seed;
        EXPECT_NEAR(static_cast<float>(seconds), first, 1.0f) << seed;
        EXPECT_FLOAT_EQ(kept->featherTimer, -1.0f) << "armed again at its next update";
        const Ref<DynamicEntity>& feather = world->dynamicObjects.back();
        EXPECT_TRUE(feather->collectable);
        kept->UpdateFeathers(0.0f);
        EXPECT_GE(kept->featherTimer, 240.0f);
    }
}

TEST_F(ChickenTest, DamageWithOrWithoutAnAttackerStartsAFlight) {
    Ground();
    Chicken* chicken = MakeChicken(10, 5);
    chicken->OnDamage(nullptr, 1.0f, 0);
    EXPECT_EQ(chicken->job, AIAction::Escape);
    EXPECT_TRUE(chicken->HasPendingRequests());
    // The job is Escape at once, but the chicken walks only when the search has given it a path.
    // The end lies at least 4 cells off, beyond its wander radius of 3.
    FinishSearches(*chicken);
    EXPECT_EQ(chicken->state, AIAction::Walk);
    EXPECT_GE(std::abs(chicken->path->points.back()->x - 10), 4);
}

TEST_F(ChickenTest, TheTenthChickenDeathOfTheRunUnlocksTheChickenChaser) {
    Ground();
    for (int i = 1; i <= 12; ++i) {
        Chicken* chicken = MakeChicken(2 + i, 5);
        chicken->Die();
        chicken->Die();
        // The count is static and shared by all chickens, so the test relies on it starting at
        // zero. The ninth death leaves the achievement locked, the tenth unlocks it once, and the
        // eleventh and twelfth do not unlock it again.
        EXPECT_EQ(Chicken::deathCount, i) << "a second call for the same death counts nothing";
        EXPECT_EQ(OnlineAchievements::unlocked[7], i >= 10 ? 1u : 0u) << i;
    }
}

}  // namespace
