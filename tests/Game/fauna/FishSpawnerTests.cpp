// The fish spawner: the kinds and parameters the registry hands it, the
// range that switches it off, how many fish a pond takes from it and how
// many the pond check lets live, the one-row puddles, deep and shallow
// kinds, its two clocks and how a new fish appears.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "FishFixtures.h"
#include "LogLines.h"
#include "framework/core/engXml.h"

namespace {

using fishtest::FishTest;
using fishtest::Rect;

class FishSpawnerTest : public FishTest {};

// The "spawn" element named "fish" reaches the spawner when the registry
// is made, and the spawner lists the enabled fish kinds with their depth.
TEST_F(FishSpawnerTest, TheRegistryHandsTheFishElementToTheSpawnerWhichListsTheEnabledFishKinds) {
    EXPECT_EQ(FishSpawner::range, 5);
    EXPECT_FLOAT_EQ(FishSpawner::spawnTime, 10.0f);
    EXPECT_FLOAT_EQ(FishSpawner::countdown, 10.0f);
    ASSERT_EQ(FishSpawner::kinds.size(), 3u) << "the disabled eel and the chicken are not fish to spawn";
    EXPECT_EQ(FishSpawner::kinds[0].name, "perch");
    EXPECT_EQ(FishSpawner::kinds[0].deep, 0);
    EXPECT_EQ(FishSpawner::kinds[1].name, "carp");
    EXPECT_EQ(FishSpawner::kinds[2].name, "pike");
    EXPECT_EQ(FishSpawner::kinds[2].deep, 1);
}

// The capacities divide by the range: below 1 the spawner is off, says so
// once, and neither spawns nor checks.
TEST_F(FishSpawnerTest, ARangeBelowOneSwitchesTheSpawnerOffWithOneLogLine) {
    const struct {
        const char* what;
        const char* params;
    } cases[] = {
        {"range 0", "<range value='0'/><spawn_time value='1'/>"},
        {"range missing", "<spawn_time value='1'/>"},
        {"range negative", "<range value='-3'/><spawn_time value='1'/>"},
    };
    Level(20, 12, 2, {{4, 5, 6, 5}});
    ViewOn({7, 7});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MonstersManager::Instance()->creatures.clear();
        FishSpawner::Reset();
        testsupport::LogLines log;
        engXml doc;
        doc.Parse(std::string("<spawn name='fish'><params>") + c.params + "</params></spawn>");
        FishSpawner::LoadParams(doc.root);
        EXPECT_TRUE(FishSpawner::kinds.empty());
        EXPECT_EQ(log.CountContaining(L"FishSpawner"), 1u);
        for (int i = 0; i < 30; ++i) FishSpawner::Update(0.5f);
        EXPECT_TRUE(AllFish().empty());
        EXPECT_EQ(log.CountContaining(L"FishSpawner"), 1u) << "the ticks stay quiet";
    }
}

// A pond takes a fish from the spawner while it holds fewer than one per
// range cells, and never more than 10; the pond check lets one per range
// cells live, whatever the size.
TEST_F(FishSpawnerTest, APondTakesOneFishPerRangeCellsAtMostTenWhileTheCheckAllowsAllItsCellsPay) {
    const struct {
        const char* what;
        Rect pond;
        int spawned;  // after many spawns
        int placed;   // fish put in by hand for the check
        int survivors;
    } cases[] = {
        {"30 cells", {4, 4, 6, 5}, 6, 7, 6},
        {"30 cells, full", {4, 4, 6, 5}, 6, 6, 6},
        {"200 cells", {2, 4, 20, 10}, 10, 41, 40},
        {"200 cells, full", {2, 4, 20, 10}, 10, 40, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MonstersManager::Instance()->creatures.clear();
        Level(26, 16, 2, {c.pond});
        for (int i = 0; i < 20; ++i) FishSpawner::SpawnOne();
        EXPECT_EQ(LiveFish(), c.spawned);

        MonstersManager::Instance()->creatures.clear();
        std::vector<Fish*> placed;
        for (int i = 0; i < c.placed; ++i) {
            const vec2<int> at(c.pond.x + i % c.pond.w, c.pond.y + (i / c.pond.w) % c.pond.h);
            placed.push_back(MakeFish("perch", at));
            ASSERT_NE(placed.back(), nullptr);
        }
        FishSpawner::CheckPonds();
        EXPECT_EQ(LiveFish(), c.survivors);
        // The first of the list keep their places; the later ones die.
        for (int i = 0; i < c.placed; ++i)
            EXPECT_EQ(placed[static_cast<size_t>(i)]->state == AIAction::Dead, i >= c.survivors) << i;
    }
}

// Fish in two ponds are counted apart: each pond's own fish against its own
// cells.
TEST_F(FishSpawnerTest, ThePondCheckCountsEachPondApart) {
    Level(30, 12, 2, {{2, 4, 5, 2}, {12, 4, 10, 2}});
    std::vector<Fish*> small, large;
    for (int i = 0; i < 3; ++i) small.push_back(MakeFish("perch", {2 + i, 4}));
    for (int i = 0; i < 4; ++i) large.push_back(MakeFish("carp", {12 + i, 5}));
    FishSpawner::CheckPonds();
    int smallLive = 0, largeLive = 0;
    for (Fish* f : small) smallLive += f->state != AIAction::Dead;
    for (Fish* f : large) largeLive += f->state != AIAction::Dead;
    EXPECT_EQ(smallLive, 2) << "10 cells: two fish";
    EXPECT_EQ(largeLive, 4) << "20 cells: four fish";
}

// A puddle one row deep never receives a fish, and one in it dies at the
// next check, however long it is.
TEST_F(FishSpawnerTest, AOneRowPuddleGetsNoFishAndKillsItsOwnAtTheNextCheck) {
    Level(30, 12, 2, {{2, 5, 20, 1}});
    for (int i = 0; i < 10; ++i) FishSpawner::SpawnOne();
    EXPECT_TRUE(AllFish().empty());
    Fish* stranded = MakeFish("perch", {6, 5});
    ASSERT_NE(stranded, nullptr);
    FishSpawner::CheckPonds();
    EXPECT_EQ(stranded->state, AIAction::Dead);
}

// A pond whose top row lies 5 or more rows below the surface row gets only
// deep kinds; one at 4 rows or fewer only shallow ones.
TEST_F(FishSpawnerTest, DeepPondsGetDeepKindsAndShallowPondsShallowOnes) {
    const struct {
        int rowsBelow;
        bool deep;
    } cases[] = {{5, true}, {8, true}, {4, false}, {1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rowsBelow);
        MonstersManager::Instance()->creatures.clear();
        const int horizon = 3;
        Level(30, 24, horizon, {{4, horizon + c.rowsBelow, 10, 5}});
        std::set<std::string> kinds;
        for (int i = 0; i < 10; ++i) FishSpawner::SpawnOne();
        for (Fish* f : AllFish()) kinds.insert(f->name.text);
        EXPECT_EQ(AllFish().size(), 10u);
        if (c.deep) {
            EXPECT_EQ(kinds, std::set<std::string>({"pike"}));
        } else {
            EXPECT_EQ(kinds, std::set<std::string>({"perch", "carp"}));
        }
    }
}

// Without a kind of the pond's depth nothing comes.
TEST_F(FishSpawnerTest, APondWithoutAKindOfItsDepthGetsNothing) {
    Level(30, 24, 3, {{4, 10, 10, 5}});
    FishSpawner::kinds = {{"perch", 0}};
    for (int i = 0; i < 5; ++i) FishSpawner::SpawnOne();
    EXPECT_TRUE(AllFish().empty());
}

// A new fish lies inside the water of its pond, never in the rock of its
// floor or roof, and appears: still, fading and growing in over a second
// of a timed action of 1.5 s that returns it to its drift.
TEST_F(FishSpawnerTest, ANewFishLiesInTheWaterAndFadesInDuringATimedActionOfOneAndAHalfSeconds) {
    Level(20, 12, 2, {{4, 5, 10, 2}});
    FishSpawner::range = 2;
    for (int i = 0; i < 10; ++i) FishSpawner::SpawnOne();
    ASSERT_EQ(AllFish().size(), 10u);
    for (Fish* f : AllFish()) {
        const vec2<int> at = f->CellOfPoint(f->position);
        EXPECT_FALSE(world->IsBlocked(at.x, at.y, false, false, vec2<int>())) << at.x << "," << at.y;
        EXPECT_EQ(f->job, AIAction::TimedAction);
        EXPECT_EQ(f->state, AIAction::TimedAction);
        EXPECT_FLOAT_EQ(f->timedActionTimer, 1.5f);
        EXPECT_EQ(f->velocity.x, 0.0f);
        EXPECT_EQ(f->tint.a, 0);
    }
    Fish* first = AllFish().front();
    ViewOn(first->GetCell());
    Swim(*first, 1.45f);
    EXPECT_EQ(first->job, AIAction::TimedAction);
    EXPECT_EQ(first->GetColor().a, 255) << "faded in after a second";
    Swim(*first, 0.1f);
    EXPECT_EQ(first->job, AIAction::None);
}

// The spawn clock runs "spawn_time" seconds, the pond check every 4 s.
TEST_F(FishSpawnerTest, OneFishComesEverySpawnTimeAndThePondsAreCheckedEveryFourSeconds) {
    Level(20, 12, 2, {{4, 5, 6, 5}});
    FishSpawner::Update(9.9f);
    EXPECT_TRUE(AllFish().empty());
    FishSpawner::Update(0.2f);
    EXPECT_EQ(AllFish().size(), 1u);
    EXPECT_FLOAT_EQ(FishSpawner::countdown, 10.0f);

    MonstersManager::Instance()->creatures.clear();
    FishSpawner::checkTimer = 0.0f;
    for (int i = 0; i < 7; ++i) MakeFish("perch", {4 + i % 6, 5 + i / 6});
    FishSpawner::Update(3.9f);
    EXPECT_EQ(LiveFish(), 7);
    FishSpawner::Update(0.2f);
    EXPECT_EQ(LiveFish(), 6);
    EXPECT_FLOAT_EQ(FishSpawner::checkTimer, 0.0f);
}

}  // namespace
