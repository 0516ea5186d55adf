// The fish: its kind and target registration, the gate that keeps a fish
// far from the view and the dwarves still, the drift, death on land and
// its fade, the hook, the swim to a fishing line through water cells and
// the wait there, the bubbles, and its draw angle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "FishFixtures.h"
#include "IEngine.h"
#include "PlacedWorker.h"
#include "ScriptedAnimation.h"
#include "creatures/IEnemyBase.h"
#include "creatures/PathContainer.h"
#include "session/Effecter.h"

namespace {

using fishtest::FishTest;
using fishtest::Rect;

class FishBehaviourTest : public FishTest {
protected:
    // A pond of 12 x 4 cells deep in the rock; the fish in its middle.
    Fish* PondFish() {
        Level(24, 18, 2, {{4, 10, 12, 4}});
        return MakeFish("perch", {9, 12});
    }
    // Steps until the test holds or the seconds run out; false then.
    template <class Test>
    static bool SwimUntil(Fish& fish, float seconds, Test test) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
            if (test()) return true;
            fish.Update(1.0f / 60.0f);
        }
        return test();
    }
};

TEST_F(FishBehaviourTest, APiranhaIsAFishOfItsOwnKindThatNothingTargets) {
    Level(20, 10, 2, {{4, 4, 6, 3}});
    Fish* fish = MakeFish("perch", {5, 5});
    ASSERT_NE(fish, nullptr);
    EXPECT_NE(dynamic_cast<Piranha*>(fish), nullptr) << "\"fish\" makes a piranha";
    EXPECT_EQ(fish->GetKind(), 0x2407);
    Ref<Fish> plain(new Fish(HashStringBase<32>("perch"), {5, 5}));
    EXPECT_EQ(plain->GetKind(), 0x2000);
    EXPECT_EQ(fish->GetThreatClass(), 8);
    EXPECT_EQ(fish->falls, 0) << "no gravity in water";
    EXPECT_TRUE(fish->IsWalkableCell(0, 0, true, true));
    for (const IEnemyBase* target : EnemyManager::Instance()->byAddress) EXPECT_NE(target, fish);
}

// Far from the view with no dwarf within 5 cells a fish does nothing at
// all; a dwarf close enough wakes it.
TEST_F(FishBehaviourTest, AFishFarFromViewWithNoDwarfWithinFiveCellsDoesNotMove) {
    const struct {
        const char* what;
        int dwarfOffset;  // columns from the fish; 0 none
        bool moves;
    } cases[] = {
        {"no dwarf", 0, false},
        {"a dwarf 6 cells away", 6, false},
        {"a dwarf 5 cells away", 5, true},
        {"a dwarf 3 cells away", 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MonstersManager::Instance()->creatures.clear();
        AIManager::Instance()->workers.clear();
        Fish* fish = PondFish();
        ASSERT_NE(fish, nullptr);
        ViewAway();
        Ref<testsupport::PlacedWorker> dwarf;
        if (c.dwarfOffset) {
            dwarf = new testsupport::PlacedWorker(900, {9 + c.dwarfOffset, 12});
            AIManager::Instance()->workers.push_back(Ref<Worker>(dwarf.Get()));
        }
        const vec2<float> before = fish->position;
        const float bubbles = fish->bubbleTimer;
        Swim(*fish, 2.0f);
        EXPECT_EQ(fish->position != before, c.moves);
        EXPECT_EQ(fish->bubbleTimer != bubbles, c.moves) << "not even its clocks run";
        AIManager::Instance()->workers.clear();
    }
}

// A drift goes 2 to 6 cells at the fish's speed give or take 10, in
// either direction, and ends where it has gone that far.
TEST_F(FishBehaviourTest, ADriftGoesTwoToSixCellsAtAboutItsSpeedAndThenAnotherBegins) {
    Fish* fish = PondFish();
    ASSERT_NE(fish, nullptr);
    ViewOn(fish->GetCell());
    std::vector<int> directions;
    for (int drift = 0; drift < 6; ++drift) {
        ASSERT_TRUE(SwimUntil(*fish, 1.0f, [&] { return fish->state == AIAction::Walk; }));
        const float speed = std::fabs(fish->velocity.x);
        EXPECT_GE(speed, 20.0f);
        EXPECT_LE(speed, 40.0f);
        EXPECT_EQ(fish->swimDistance % 32, 0);
        EXPECT_GE(fish->swimDistance, 64);
        EXPECT_LE(fish->swimDistance, 192);
        directions.push_back(fish->velocity.x > 0.0f ? 1 : -1);
        const float start = fish->startX;
        const int distance = fish->swimDistance;
        ASSERT_TRUE(SwimUntil(*fish, 12.0f, [&] { return fish->state != AIAction::Walk; }));
        // Either the whole way, or it ran into the pond's side.
        const float gone = std::fabs(fish->position.x - start);
        const vec2<int> at = fish->CellOfPoint(fish->position);
        EXPECT_TRUE(gone >= static_cast<float>(distance) || at.x == 4 || at.x == 15) << gone << " at " << at.x;
        EXPECT_GT(Water::Instance()->StateAt(at), 0) << "still in the pond";
    }
    EXPECT_NE(fish->state, AIAction::Dead);
    EXPECT_EQ(fish->job, AIAction::None);
    EXPECT_NE(std::count(directions.begin(), directions.end(), 1), 0) << "rightwards";
    EXPECT_NE(std::count(directions.begin(), directions.end(), -1), 0) << "leftwards";
}

// About once a second (one frame in the frame rate) a drifting fish turns
// up or down at a tenth of 10 to its speed; right under the surface, with
// no water above its fifth, only down.
TEST_F(FishBehaviourTest, ADriftingFishTurnsUpOrDownAboutOnceASecondButOnlyDownUnderTheSurface) {
    engine.engine.intValues[IEngine::VALUE_FPS] = 60;
    Fish* fish = PondFish();
    ASSERT_NE(fish, nullptr);
    ViewOn(fish->GetCell());
    // Just under the surface of the pond's top row.
    fish->position.y = 10.0f * 32.0f + 2.0f;
    const Water& water = *Water::Instance();
    int turns = 0, up = 0, down = 0, downOnlyTurns = 0;
    float last = fish->velocity.y;
    for (int frame = 0; frame < 60 * 60; ++frame) {
        fish->Update(1.0f / 60.0f);
        // A drift's end stops the fish, and the floor stops its sinking.
        if (fish->velocity.y == last || fish->velocity.y == 0.0f) {
            last = fish->velocity.y;
            continue;
        }
        last = fish->velocity.y;
        ++turns;
        const float speed = std::fabs(fish->velocity.y);
        EXPECT_GE(speed, 1.0f);
        EXPECT_LE(speed, 3.0f);
        const vec2<int> fifth = water.PixelToSubRow(fish->position);
        const bool roomAbove = water.TestSubLevel(fifth.x, fifth.y + 1, false);
        if (!roomAbove) {
            ++downOnlyTurns;
            EXPECT_GT(fish->velocity.y, 0.0f) << "frame " << frame << ": no water above, no way up";
        }
        (fish->velocity.y < 0.0f ? up : down) += 1;
    }
    EXPECT_GE(turns, 30) << "about once a second over a minute";
    EXPECT_LE(turns, 95);
    EXPECT_GT(up, 0);
    EXPECT_GT(down, 0);
    EXPECT_GT(downOnlyTurns, 0) << "some turns came right under the surface";
}

// On land a fish lives a little more than a second, then fades out and is
// taken away.
TEST_F(FishBehaviourTest, AFishOnLandDiesAfterALittleMoreThanASecondAndFadesOut) {
    Level(24, 12, 5, {{4, 8, 6, 3}});
    Fish* fish = MakeFish("perch", {15, 5});
    ASSERT_NE(fish, nullptr);
    ViewOn(fish->GetCell());
    fish->job = fish->state = AIAction::None;
    Swim(*fish, 1.0f);
    EXPECT_NE(fish->state, AIAction::Dead) << "still alive after 1.0 s";
    Swim(*fish, 0.1f);
    EXPECT_EQ(fish->state, AIAction::Dead) << "dead by 1.1 s";
    EXPECT_FALSE(fish->removed) << "it fades first";
    Swim(*fish, 1.1f);
    EXPECT_TRUE(fish->removed);
    EXPECT_LT(fish->GetColor().a, 10);
}

// Hooked, a fish hangs on the line for 0.5 s, in view or not, before it
// returns to idle, unless the dwarf has taken it by then.
TEST_F(FishBehaviourTest, AHookedFishStaysOnTheLineHalfASecondThenReturnsToIdle) {
    for (bool inView : {true, false}) {
        SCOPED_TRACE(inView ? "in view" : "out of view");
        MonstersManager::Instance()->creatures.clear();
        Fish* fish = PondFish();
        ASSERT_NE(fish, nullptr);
        if (inView)
            ViewOn(fish->GetCell());
        else
            ViewAway();
        fish->velocity = vec2<float>(30.0f, 3.0f);
        const vec2<float> line(300.0f, 170.0f);
        fish->Hook(line);
        EXPECT_EQ(fish->state, AIAction::FishState);
        EXPECT_EQ(fish->position, line);
        EXPECT_EQ(fish->velocity, vec2<float>());
        EXPECT_EQ(fish->dryTimer, 0.0f);
        int frames = 0;
        while (fish->state == AIAction::FishState && frames < 120) {
            fish->Update(1.0f / 60.0f);
            ++frames;
            if (fish->state == AIAction::FishState) {
                EXPECT_EQ(fish->position, line) << "on the line it does not move";
            }
        }
        // Half a second of frames, give or take the rounding of their sum.
        EXPECT_GE(frames, 30);
        EXPECT_LE(frames, 31);
        EXPECT_EQ(fish->state, AIAction::None);
        EXPECT_EQ(fish->job, AIAction::None);
    }
}

// A fishing line calls the fish: it swims a path of water cells (around
// rock and past a puddle too shallow) to the line's cell, waits there 4 s
// and drifts again.
TEST_F(FishBehaviourTest, ACalledFishSwimsThroughWaterToTheLineAndWaitsThereFourSeconds) {
    // Below the band of rows where the sea counts as water everywhere.
    Rows({"..................",
          "..................",
          "..................",
          "##################",
          "##################",
          "##################",
          "##################",
          "##################",
          "##################",
          "##~~~~~~~~~~~~~~##",
          "##~~x####~~~~~~~##",
          "##~~~####~~~~~~~##",
          "##################"},
         2);
    Fish* fish = MakeFish("perch", {3, 11});
    ASSERT_NE(fish, nullptr);
    ViewOn({8, 10});
    const vec2<int> goal(12, 11);
    fish->SwimTo(goal);
    fish->SwimTo(goal);
    EXPECT_EQ(fish->requests.size(), 1u) << "one request while one is pending";
    ASSERT_TRUE(SwimUntil(*fish, 2.0f, [&] { return fish->job == AIAction::Walk; }));
    ASSERT_NE(fish->path, nullptr);
    for (const Ref<PathPoint>& p : fish->path->points) {
        EXPECT_TRUE(Water::Instance()->HasLevel(p->Cell(), 2)) << p->x << "," << p->y;
        EXPECT_NE(p->Cell(), vec2<int>(4, 10)) << "one fifth of water is too shallow";
    }
    ASSERT_TRUE(SwimUntil(*fish, 20.0f, [&] { return fish->job == AIAction::TimedAction; }));
    EXPECT_EQ(fish->CellOfPoint(fish->position), goal);
    EXPECT_EQ(fish->velocity, vec2<float>());
    Swim(*fish, 3.9f);
    EXPECT_EQ(fish->job, AIAction::TimedAction) << "waiting at the line";
    Swim(*fish, 0.2f);
    EXPECT_EQ(fish->job, AIAction::None) << "drifting again";
}

// The search's answer: a found path, or a partial one of more than one
// point, sends the fish along it.
TEST_F(FishBehaviourTest, APathOfMoreThanOnePointOrAFoundOneSendsTheFishAlongIt) {
    const struct {
        bool found;
        int points;
        bool swims;
    } cases[] = {{true, 1, true}, {false, 2, true}, {false, 1, false}, {false, 0, false}};
    Level(20, 10, 2, {{4, 4, 6, 3}});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.found << " " << c.points);
        MonstersManager::Instance()->creatures.clear();
        Fish* fish = MakeFish("perch", {5, 5});
        fish->job = fish->state = AIAction::None;
        fish->path->points.clear();
        for (int i = 0; i < c.points; ++i) fish->path->points.push_back(new PathPoint(5 + i, 5));
        fish->OnSwimPathBuilt(c.found);
        EXPECT_EQ(fish->job, c.swims ? AIAction::Walk : AIAction::None);
        EXPECT_EQ(fish->state, c.swims ? AIAction::Walk : AIAction::None);
    }
}

// The answer comes frames after the call: a fish that died or was hooked
// meanwhile is not sent off, so a dying one still fades out and goes.
TEST_F(FishBehaviourTest, AFishThatDiedOrWasHookedBeforeItsPathCameStaysSo) {
    Level(20, 10, 2, {{4, 4, 6, 3}});
    for (bool hooked : {false, true}) {
        SCOPED_TRACE(hooked ? "hooked" : "dead");
        MonstersManager::Instance()->creatures.clear();
        Fish* fish = MakeFish("perch", {5, 5});
        ASSERT_NE(fish, nullptr);
        ViewOn(fish->GetCell());
        fish->SwimTo({8, 5});
        if (hooked)
            fish->Hook(fish->position);
        else
            fish->Die();
        const int before = fish->state;
        fish->path->points.clear();
        for (int i = 0; i < 3; ++i) fish->path->points.push_back(new PathPoint(5 + i, 5));
        fish->OnSwimPathBuilt(true);
        EXPECT_EQ(fish->state, before);
        EXPECT_NE(fish->job, AIAction::Walk);
        if (!hooked) {
            Swim(*fish, 1.2f);
            EXPECT_TRUE(fish->removed) << "faded out and gone";
        }
    }
}

// Bubbles come every 5 to 15 s while the fish is in view, the first wait
// without any, and follow the fish's nose while they last.
TEST_F(FishBehaviourTest, BubblesComeEveryFiveToFifteenSecondsInViewAndFollowTheFish) {
    PutEffect("bubbles");
    Fish* fish = PondFish();
    ASSERT_NE(fish, nullptr);
    ViewOn(fish->GetCell());
    fish->job = fish->state = AIAction::None;
    Swim(*fish, 1.0f / 60.0f);
    EXPECT_EQ(fish->bubbleEffect, -1) << "the first wait starts without bubbles";
    EXPECT_GE(fish->bubbleTimer, 5.0f - 1.0f / 60.0f);
    EXPECT_LT(fish->bubbleTimer, 15.0f);
    fish->bubbleTimer = 0.01f;
    Swim(*fish, 2.0f / 60.0f);
    ASSERT_GE(fish->bubbleEffect, 0);
    const EffectSlot& slot = Effecter::Instance()->slots[static_cast<size_t>(fish->bubbleEffect)];
    EXPECT_EQ(slot.layer, Fish::BUBBLE_LAYER);
    EXPECT_GE(slot.scale, 1.0f);
    EXPECT_LT(slot.scale, 3.0f);
    const float side = fish->velocity.x < 0.0f ? -1.0f : 1.0f;
    EXPECT_FLOAT_EQ(slot.position.x, fish->position.x + side * 14.0f);
    EXPECT_FLOAT_EQ(slot.position.y, fish->position.y);
    EXPECT_GE(fish->bubbleTimer, 5.0f - 2.0f / 60.0f);

    // Out of view none come; the clock waits below zero.
    Effecter::Instance()->slots.clear();
    fish->bubbleEffect = -1;
    ViewAway();
    fish->bubbleTimer = -0.5f;
    AIManager::Instance()->workers.push_back(
        Ref<Worker>(new testsupport::PlacedWorker(901, fish->GetCell() + vec2<int>(0, -3))));
    Swim(*fish, 0.5f);
    EXPECT_EQ(fish->bubbleEffect, -1);
    EXPECT_LT(fish->bubbleTimer, -0.5f);
    AIManager::Instance()->workers.clear();
}

// The draw angle is the slope of the fish's motion: its nose goes down
// when it sinks forward, up when it rises forward.
TEST_F(FishBehaviourTest, TheDrawAngleIsTheSlopeOfItsMotion) {
    const struct {
        vec2<float> velocity;
        float angle;
    } cases[] = {
        {{30.0f, 0.0f}, 0.0f},    {{0.0f, 20.0f}, 0.0f},    {{0.0f, 0.0f}, 0.0f},
        {{10.0f, 10.0f}, -45.0f}, {{10.0f, -10.0f}, 45.0f}, {{-10.0f, 10.0f}, 45.0f},
        {{-10.0f, -10.0f}, -45.0f}, {{3.0f, 4.0f}, -53.1301f}, {{-30.0f, 3.0f}, 5.7106f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.velocity.x << "," << c.velocity.y);
        EXPECT_NEAR(Fish::DrawRotation(c.velocity), c.angle, 0.001f);
    }
    Level(20, 10, 2, {{4, 4, 6, 3}});
    Fish* fish = MakeFish("perch", {5, 5});
    fish->velocity = vec2<float>(10.0f, -10.0f);
    fish->DrawEffects(vec2<float>());
    EXPECT_NEAR(fish->rotation, 45.0f, 0.001f);
}

// Hooked, the fish is drawn hanging from the line: its "stop" animation
// turned by 90 degrees at its point, half its width over when mirrored.
TEST_F(FishBehaviourTest, AHookedFishIsDrawnTurnedNinetyDegrees) {
    Level(20, 10, 2, {{4, 4, 6, 3}});
    Fish* fish = MakeFish("perch", {5, 5});
    ASSERT_NE(fish, nullptr);
    fish->animationTable.assign(3, nullptr);
    testsupport::ScriptedAnimation* hanging = agenttest::GiveAnimation(*fish, 2);
    fish->Hook(vec2<float>(200.0f, 100.0f));
    for (int facing : {1, -1}) {
        SCOPED_TRACE(facing);
        fish->facing = static_cast<int8_t>(facing);
        hanging->draws = 0;
        fish->DrawEffects(vec2<float>(-50.0f, -20.0f));
        EXPECT_EQ(hanging->draws, 1);
        EXPECT_EQ(hanging->drawnAngle, 90);
        EXPECT_EQ(hanging->drawnMirrored, facing < 0);
        EXPECT_FLOAT_EQ(hanging->drawnAt.x, 150.0f + (facing < 0 ? 14.0f : 0.0f));
        EXPECT_FLOAT_EQ(hanging->drawnAt.y, 80.0f);
    }
}

}  // namespace
