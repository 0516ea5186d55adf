// The sheep: its description, the wool that grows over game time (off screen
// at once, on screen through its skin-change animation), grazing on grass,
// its slow pace there, the walks it plans (a fenced one never leaves its
// fence), what it does when no grass is found, its death drops and its
// record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "SheepFixture.h"
#include "creatures/PathMakers.h"
#include "data/XmlLoader.h"
#include "fauna/CaveBeast.h"
#include "fauna/Sheep.h"
#include "fauna/SheepPaths.h"
#include "fauna/Yak.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "world/World.h"

namespace {

using faunatest::SheepTest;

// --- the description ---

TEST_F(SheepTest, TheFactoryMakesTheThreeAnimalsOfTheirKinds) {
    Ground();
    struct Case {
        const char* type;
        int kind;
    } cases[] = {{"sheep", 0x4C05}, {"yak", 0x4C06}, {"cave_beast", 0x4C1D}};
    // The kind codes also fix the class chain. 0x4C05 must be neither Yak nor CaveBeast, 0x4C06 a
    // Yak only, and 0x4C1D both, while all three pass the cast to Sheep. A new base class for one
    // of them would show up here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const vec2<int> at(4, 5);
        Creature* made = MonstersManager::Instance()->CreateCreature(HashStringBase<32>(c.type), &at, 0);
        ASSERT_NE(made, nullptr);
        EXPECT_NE(dynamic_cast<Sheep*>(made), nullptr);
        EXPECT_EQ(made->GetKind(), c.kind);
        EXPECT_EQ(dynamic_cast<Yak*>(made) != nullptr, c.kind != 0x4C05);
        EXPECT_EQ(dynamic_cast<CaveBeast*>(made) != nullptr, c.kind == 0x4C1D);
    }
}

TEST_F(SheepTest, ItReadsItsGrowthGrazingAndSkins) {
    Ground();
    // The clock is set before the sheep is made, because a new sheep takes the current game time
    // as the start of its wool growth. With the order reversed the growthClock check would read an
    // older time.
    GameClock = 12.5f;
    Ref<Sheep> sheep = Make("sheep", 4, 5);
    EXPECT_EQ(sheep->stageMax, 2);
    EXPECT_EQ(sheep->stage, 1);
    EXPECT_FLOAT_EQ(sheep->grazing, 3.0f);
    EXPECT_FLOAT_EQ(sheep->growthClock, 12.5f);
    EXPECT_EQ(sheep->woolSkins[0], "shorn");
    EXPECT_EQ(sheep->woolSkins[1], "half");
    EXPECT_EQ(sheep->woolSkins[2], "full");
    EXPECT_EQ(sheep->shownStage, 1);
    // The period is jittered to 100 x (1.2 - 0.4 r): within (80, 120].
    float low = 1000.0f, high = 0.0f;
    // A draw of r = 0 gives 120 and r close to 1 comes near 80, so the upper bound is inclusive
    // and the lower one is not. Each seed makes a new sheep, since the period is drawn while it is
    // made.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SeedRandom(seed);
        const float period = Make("sheep", 4, 5)->growingTime;
        EXPECT_GT(period, 80.0f);
        EXPECT_LE(period, 120.0f);
        low = std::min(low, period);
        high = std::max(high, period);
    }
    // Bounds alone would also pass with a constant period of 100, so the forty periods must spread
    // over more than half of the 40 wide range.
    EXPECT_GT(high - low, 20.0f) << "the jitter varies";
}

TEST_F(SheepTest, DescriptionsOutsideThreeSkinsOrWithoutAPeriodAreMended) {
    Ground();
    // This description asks for five stages. The value is cut to 2, the last index of woolSkins,
    // and the cut is logged once rather than refused, so the sheep is still usable.
    Ref<Sheep> woolly = Make("woolly", 4, 5);
    EXPECT_EQ(woolly->stageMax, 2) << "a stage indexes one of three skins";
    EXPECT_EQ(log->CountContaining(L"growing_stage_max 5 is outside 0..2"), 1u);
    Ref<Sheep> bare = Make("bare", 4, 5);
    EXPECT_GT(bare->growingTime, 0.0f);
    EXPECT_EQ(log->CountContaining(L"growing_time must be a positive number"), 1u);
    EXPECT_EQ(bare->stageMax, 0) << "without the key no wool grows";
    // Skins default to "default".
    EXPECT_EQ(bare->woolSkins[2], "default");
}

// --- wool ---

// Off screen the sheep grows every whole period since its clock at once,
// up to its maximum, and keeps the part of the running period.
TEST_F(SheepTest, OffScreenItGrowsTheWholePeriodsAtOnceAndKeepsTheRest) {
    Ground();
    struct Case {
        // Whole periods move the clock even when the cap leaves them no wool to grow. At 35 with a
        // period of 10 the clock goes to 30, not 20, although only two stages were gained. At 15
        // it goes to 10, so the 5 already waited count towards the next stage.
        int stage;
        int stageMax;
        float now;
        int grown;
        float clock;
    } cases[] = {
        {0, 2, 35.0f, 2, 30.0f},  // three periods, capped at two stages
        {0, 2, 15.0f, 1, 10.0f},  // one period and a half
        {0, 2, 9.0f, 0, 0.0f},    // not yet one
        {2, 2, 50.0f, 2, 0.0f},   // full wool: the clock stands
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        Ref<Sheep> sheep = Make("sheep", 4, 5);
        // The fields are written after Make so that they replace the jittered period and the clock
        // taken at creation. The sums in the table hold only with a period of exactly 10 and a
        // start at 0.
        sheep->stage = c.stage;
        sheep->stageMax = c.stageMax;
        sheep->growingTime = 10.0f;
        sheep->growthClock = 0.0f;
        GameClock = c.now;
        Step(*sheep);
        EXPECT_EQ(sheep->stage, c.grown);
        EXPECT_FLOAT_EQ(sheep->growthClock, c.clock);
        EXPECT_EQ(sheep->shownStage, c.grown) << "the skin of the stage is on";
        EXPECT_NE(sheep->mode, Sheep::MODE_CHANGE_SKIN);
    }
}

TEST_F(SheepTest, OnScreenItGrowsOnTheSkinChangeEventAndWalksOnAfterIt) {
    Ground();
    // Being in view is what sends growth through the animation. The same due period without this
    // call grows at once, as the off screen test shows.
    InView();
    Ref<Sheep> sheep = Make("sheep", 4, 5);
    // The scripted animation does nothing by itself: the test sets its event and its end by hand,
    // so the three phases of the change can be checked one step at a time.
    testsupport::ScriptedAnimation* change = agenttest::GiveAnimation(*sheep, Sheep::SLOT_CHANGE_SKIN);
    sheep->stage = 0;
    sheep->growingTime = 10.0f;
    sheep->growthClock = 0.0f;
    // One period of 10 has passed at 12, so growth is due, but this step only starts the
    // animation. Stage and clock wait for the event, which keeps the skin from switching before
    // the picture is ready for it.
    GameClock = 12.0f;
    Step(*sheep);
    EXPECT_EQ(sheep->mode, Sheep::MODE_CHANGE_SKIN);
    EXPECT_EQ(sheep->animationIndex, Sheep::SLOT_CHANGE_SKIN);
    EXPECT_EQ(change->plays, 1);
    EXPECT_EQ(sheep->stage, 0) << "not before the event";
    change->event = "change_skin";
    Step(*sheep);
    EXPECT_EQ(sheep->stage, 1);
    // The clock moves by the one period used, from 0 to 10, and not to the present 12. The 2 left
    // over are kept, just as off screen.
    EXPECT_FLOAT_EQ(sheep->growthClock, 10.0f);
    EXPECT_EQ(sheep->shownStage, 1);
    EXPECT_EQ(sheep->mode, Sheep::MODE_CHANGE_SKIN) << "until the animation ends";
    // The event and the end are separate signals. Leaving the mode on the event would cut off the
    // rest of the animation, so only the end releases the sheep.
    change->finished = true;
    Step(*sheep);
    EXPECT_NE(sheep->mode, Sheep::MODE_CHANGE_SKIN);
    EXPECT_NE(sheep->animationIndex, Sheep::SLOT_CHANGE_SKIN);
}

// Without a skin-change animation it grows at once and goes back to its
// walks instead of waiting for an end that never comes.
TEST_F(SheepTest, OnScreenWithoutASkinChangeAnimationItGrowsAndWalksOn) {
    Ground();
    InView();
    Ref<Sheep> sheep = Make("sheep", 4, 5);
    // The test is about the missing slot, so it stops here if the description ever gains this
    // animation; otherwise the checks below would fail for a misleading reason.
    ASSERT_FALSE(sheep->HasAnimation(Sheep::SLOT_CHANGE_SKIN));
    sheep->stage = 0;
    sheep->growingTime = 10.0f;
    sheep->growthClock = 0.0f;
    // Two whole periods fit into 25, so both stages come in one step and the clock stands at 20.
    // With an animation the sheep would have entered the skin change mode instead.
    GameClock = 25.0f;
    Step(*sheep);
    EXPECT_EQ(sheep->stage, 2);
    EXPECT_FLOAT_EQ(sheep->growthClock, 20.0f);
    EXPECT_NE(sheep->mode, Sheep::MODE_CHANGE_SKIN);
    Step(*sheep, 5);
    EXPECT_NE(sheep->mode, Sheep::MODE_CHANGE_SKIN);
}

TEST_F(SheepTest, ShearingTakesTheWoolAndStartsItsClockAgain) {
    Ground();
    Ref<Sheep> sheep = Make("sheep", 4, 5);
    sheep->stage = 2;
    // Readiness needs both full wool and a farm animal. Each of the two is taken away in turn
    // while the other holds, so neither condition can be dropped unnoticed.
    sheep->farmAnimal = 1;
    EXPECT_TRUE(sheep->IsReadyToShear());
    sheep->stage = 1;
    EXPECT_FALSE(sheep->IsReadyToShear()) << "not full";
    sheep->stage = 2;
    sheep->farmAnimal = 0;
    EXPECT_FALSE(sheep->IsReadyToShear()) << "not on a farm";
    // Shear takes the time as an argument and makes it the new growthClock. It does not ask
    // IsReadyToShear first: the sheep is off the farm here and still loses its wool, so a caller
    // has to check readiness itself.
    sheep->Shear(40.0f);
    EXPECT_EQ(sheep->stage, 0);
    EXPECT_FLOAT_EQ(sheep->growthClock, 40.0f);
    // One second is far below the shortest period of 80, so no wool grows in this step. It only
    // brings the shown skin in line with stage 0.
    GameClock = 41.0f;
    Step(*sheep);
    EXPECT_EQ(sheep->shownStage, 0);
}

TEST_F(SheepTest, KilledBeforeFullWoolItsWoolDropsAreCappedAtHalf) {
    Ground();
    const int wool = Resource("wool");
    const int bone = Resource("bone");
    struct Case {
        int stage;
        // The wool chance is 80 at full growth, and below that the lower of 80 and 50 counts.
        // Stages 0 and 1 get the same cap: it depends on the wool being full, not on how much
        // there is.
        int woolChance;
    } cases[] = {{0, 50}, {1, 50}, {2, 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        Ref<Sheep> sheep = Make("sheep", 4, 5);
        sheep->stage = c.stage;
        sheep->Die();
        // The cap changes a chance and removes nothing, so both drops must be there at every
        // stage. The loop below would pass silently over a missing one.
        ASSERT_EQ(sheep->drops.size(), 2u);
        for (const ResourceDrop& drop : sheep->drops) {
            if (drop.type == wool) {
                EXPECT_EQ(drop.chance, c.woolChance);
            }
            if (drop.type == bone) {
                EXPECT_EQ(drop.chance, 100) << "other drops keep theirs";
            }
        }
    }
}

// --- grazing and pace ---

TEST_F(SheepTest, OnGrassItGrazesWhenTheDrawIsFiveCheckedEveryHalfSecond) {
    Meadow();
    int grazed = 0;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        Ref<Sheep> sheep = Make("sheep", 4, 5);
        sheep->mode = Sheep::MODE_ON_GRASS;
        sheep->SetState(AIAction::Walk);
        // The check has 0.01 left and the update takes 0.02, so it falls due within this single
        // update, and exactly one grazing draw is made.
        sheep->grazeCheck = 0.01f;
        // The generator is seeded twice with the same value: once to foresee the draw, then again
        // so that Update gets the same one. This works only while the grazing draw is the first
        // random number Update takes. Seeding comes after Make, which uses random numbers itself.
        SeedRandom(seed);
        const bool five = RandomRange(0, 9) == 5;
        SeedRandom(seed);
        sheep->Update(0.02f);
        // The interval starts again at a full half second whatever was drawn, and the 0.01
        // overshoot is not carried over.
        EXPECT_FLOAT_EQ(sheep->grazeCheck, 0.5f);
        EXPECT_EQ(sheep->mode == Sheep::MODE_GRAZE, five);
        if (!five) continue;
        ++grazed;
        // The timer is filled from the grazing time of the description, 3 seconds, and the state
        // goes to None so that the sheep stands still while it eats.
        EXPECT_FLOAT_EQ(sheep->grazeTimer, 3.0f);
        EXPECT_EQ(sheep->state, AIAction::None);
    }
    // If none of the thirty seeds drew a five, the checks on a started grazing would never have
    // run, and the test would pass without proving them.
    EXPECT_GT(grazed, 0);
    // Not before the check is due.
    Ref<Sheep> sheep = Make("sheep", 4, 5);
    sheep->mode = Sheep::MODE_ON_GRASS;
    sheep->SetState(AIAction::Walk);
    sheep->grazeCheck = 0.4f;
    sheep->Update(0.1f);
    EXPECT_NEAR(sheep->grazeCheck, 0.3f, 1e-5f);
    EXPECT_EQ(sheep->mode, Sheep::MODE_ON_GRASS);
}

TEST_F(SheepTest, AGrazingEndsWhenItsTimeIsUpAndItsAnimationHasEnded) {
    Meadow();
    Ref<Sheep> sheep = Make("sheep", 4, 5);
    testsupport::ScriptedAnimation* stop = agenttest::GiveAnimation(*sheep, 2);
    sheep->mode = Sheep::MODE_GRAZE;
    // The first update of 0.1 uses up the 0.05 left, yet the mode stays: a spent timer alone does
    // not cut the animation short.
    sheep->grazeTimer = 0.05f;
    sheep->Update(0.1f);
    EXPECT_EQ(sheep->mode, Sheep::MODE_GRAZE) << "the animation runs";
    stop->finished = true;
    // Slot 2 is made current again, so the animation that has ended is the one the sheep is
    // playing when the second update asks.
    sheep->SetAnimationIndex(2);
    sheep->Update(0.1f);
    EXPECT_EQ(sheep->mode, Sheep::MODE_ON_GRASS);
}

TEST_F(SheepTest, OnGrassItWalksAtThreeTenthsOfItsSpeed) {
    Ground();
    Ref<Sheep> sheep = Make("sheep", 4, 5);
    // A factor other than 1 shows that the grass pace multiplies the sheep's own speed: 0.8 x 0.3
    // = 0.24. The loop relies on MODE_START and MODE_CHANGE_SKIN being the first and last of the
    // mode values.
    sheep->AI::speedFactor = 0.8f;
    for (int mode = Sheep::MODE_START; mode <= Sheep::MODE_CHANGE_SKIN; ++mode) {
        sheep->mode = mode;
        EXPECT_FLOAT_EQ(sheep->GetSpeed(), mode == Sheep::MODE_ON_GRASS ? 0.8f * 0.3f : 0.8f) << mode;
    }
}

// --- the walks it plans ---

TEST_F(SheepTest, AFencedSheepPlansOnlyOverFenceCellsInEverySearch) {
    Map({"............",
         "............",
         ".ffffff.....",
         "#GGGGGGGGGGG"});
    // Only outside the fence is there grass.
    for (int x = 1; x <= 6; ++x) world->ClearCellFlags(x, 3, CELL_MARK);
    Ref<Sheep> sheep = Make("sheep", 3, 2);
    sheep->farmAnimal = 1;
    // Every node the search visited is checked, not just the final path, because a search that
    // looks past the fence could later choose a way out. The least count keeps a search that
    // visited nothing from passing.
    const auto onFence = [&](PathMaker& maker, int leastNodes) {
        ASSERT_TRUE(Search(maker, sheep->cell));
        int nodes = 0;
        maker.ForEachNode([&](PathPoint* p) {
            ++nodes;
            EXPECT_EQ(p->y, 2) << p->x;
            EXPECT_GE(p->x, 1);
            EXPECT_LE(p->x, 6);
        });
        EXPECT_GE(nodes, leastNodes);
        for (const Ref<PathPoint>& p : maker.container->points) EXPECT_NE(world->GetBlockTypeAt(p->x, p->y), nullptr);
    };
    Ref<PathMaker> grass(new PathSheepGoGrass(sheep.Get(), new PathContainer));
    onFence(*grass, 6);
    EXPECT_FALSE(grass->container->found) << "the grass lies outside";
    for (int direction : {-1, 1}) {
        Ref<PathMaker> walk(new PathSheepWalk(sheep.Get(), new PathContainer, direction));
        // From x = 3 a walk to the left covers 3, 2 and 1, three nodes, and one to the right
        // covers 3 to 6, four nodes. The grass search above looks both ways and so has all six.
        onFence(*walk, direction < 0 ? 3 : 4);
        EXPECT_EQ(walk->container->points.back()->x, direction < 0 ? 1 : 6);
        Ref<PathMaker> onGrass(new PathSheepWalkOnGrass(sheep.Get(), new PathContainer, direction));
        // No grass under the fence: it ends where it stands.
        onFence(*onGrass, 1);
    }
    // Unfenced it finds the grass beyond.
    sheep->farmAnimal = 0;
    Ref<PathMaker> free(new PathSheepGoGrass(sheep.Get(), new PathContainer));
    ASSERT_TRUE(Search(*free, sheep->cell));
    EXPECT_TRUE(free->container->found);
    EXPECT_EQ(free->container->points.back()->Cell(), vec2<int>(7, 2));
}

TEST_F(SheepTest, AWalkOnGrassEndsAtTheLastGrassCellAndAPlainWalkAtTheFarthest) {
    Meadow();
    Ref<Sheep> sheep = Make("sheep", 6, 5);
    struct Case {
        bool onGrass;
        int direction;
        int endX;
    } cases[] = {{true, 1, 12}, {true, -1, 2}, {false, 1, 19}, {false, -1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endX);
        Ref<PathMaker> maker(c.onGrass ? static_cast<PathMaker*>(
                                             new PathSheepWalkOnGrass(sheep.Get(), new PathContainer, c.direction))
                                       : new PathSheepWalk(sheep.Get(), new PathContainer, c.direction));
        ASSERT_TRUE(Search(*maker, sheep->cell));
        ASSERT_FALSE(maker->container->points.empty());
        EXPECT_EQ(maker->container->points.back()->Cell(), vec2<int>(c.endX, 5));
        // No node may lie behind the start. To the left, x = 2 gives (2 - 6) x -1 = 4, which
        // passes, while x = 7 would give -1 and fail.
        maker->ForEachNode([&](PathPoint* p) { EXPECT_GE((p->x - 6) * c.direction, 0) << p->x; });
    }
}

TEST_F(SheepTest, EachModeQueuesItsOwnSearch) {
    Meadow();
    Ref<Sheep> sheep = Make("sheep", 6, 5);
    sheep->mode = Sheep::MODE_GO_TO_GRASS;
    EXPECT_TRUE(sheep->RequestPath());
    EXPECT_NE(Queued<PathSheepGoGrass>(*sheep), nullptr);
    EXPECT_EQ(sheep->state, AIAction::WaitForPath);
    EXPECT_TRUE(sheep->RequestPath()) << "pending: nothing more";
    EXPECT_EQ(sheep->requests.size(), 1u);
    // The queue is emptied between modes, because RequestPath adds nothing while a request is
    // pending and the next check would still see the old search.
    sheep->PurgeFinished();
    sheep->mode = Sheep::MODE_ON_GRASS;
    sheep->direction = -1;
    sheep->RequestPath();
    ASSERT_NE(Queued<PathSheepWalkOnGrass>(*sheep), nullptr);
    EXPECT_EQ(Queued<PathSheepWalkOnGrass>(*sheep)->direction, -1);
    sheep->PurgeFinished();
    sheep->mode = Sheep::MODE_PLAIN_WALK;
    sheep->RequestPath();
    EXPECT_NE(Queued<PathSheepWalk>(*sheep), nullptr);
    // The queued walk must not be the kind that stops at the edge of the grass, or a plain walk
    // would never get beyond the meadow.
    EXPECT_EQ(dynamic_cast<PathSheepWalkOnGrass*>(Queued<PathSheepWalk>(*sheep)), nullptr);
    sheep->PurgeFinished();
    // Off the grass a walk on grass becomes a search for grass.
    Ref<Sheep> away = Make("sheep", 16, 5);
    away->mode = Sheep::MODE_ON_GRASS;
    away->RequestPath();
    EXPECT_EQ(away->mode, Sheep::MODE_GO_TO_GRASS);
    EXPECT_NE(Queued<PathSheepGoGrass>(*away), nullptr);
}

TEST_F(SheepTest, AFailedGrassSearchWalksOnAndLooksAgainAfterTenSeconds) {
    Meadow();
    Ref<Sheep> sheep = Make("sheep", 6, 5);
    sheep->mode = Sheep::MODE_GO_TO_GRASS;
    sheep->OnGoGrassPathBuilt(false);
    EXPECT_EQ(sheep->mode, Sheep::MODE_PLAIN_WALK);
    EXPECT_EQ(sheep->state, AIAction::Pause);
    EXPECT_EQ(sheep->lastGrassResult, 0);
    // The next update plans the walk in its direction, and it walks.
    sheep->direction = 1;
    // A path is requested, built and taken up over several frames. The limit of five keeps a walk
    // that never starts from hanging the test.
    for (int frame = 0; frame < 5 && sheep->state != AIAction::Walk; ++frame) Frame(*sheep);
    EXPECT_EQ(sheep->state, AIAction::Walk);
    ASSERT_FALSE(sheep->path->points.empty());
    EXPECT_EQ(sheep->path->points.back()->Cell(), vec2<int>(19, 5));
    // Each walk's end turns it round, until ten seconds of walking are
    // spent: then it looks for grass again.
    sheep->walkTimer = 10.0f;
    // Every round feigns a walk that has just ended, with the job still Walk and the state
    // Stopped, then lets one second pass. The timer falls from 10 to 0 in ten rounds: nine turn
    // the sheep round, and the tenth sends it for grass and refills the timer.
    for (int second = 1; second <= 10; ++second) {
        SCOPED_TRACE(second);
        sheep->PurgeFinished();
        sheep->SetJob(AIAction::Walk);
        sheep->SetState(AIAction::Stopped);
        const int before = sheep->direction;
        Frame(*sheep, 1.0f);
        if (second < 10) {
            EXPECT_EQ(sheep->mode, Sheep::MODE_PLAIN_WALK);
            EXPECT_EQ(sheep->direction, -before);
            EXPECT_NE(Queued<PathSheepWalk>(*sheep), nullptr);
        } else {
            EXPECT_EQ(sheep->mode, Sheep::MODE_GO_TO_GRASS);
            EXPECT_FLOAT_EQ(sheep->walkTimer, 10.0f);
            for (int frame = 0; frame < 5 && sheep->state == AIAction::WaitForPath; ++frame) Frame(*sheep);
            EXPECT_EQ(sheep->lastGrassResult, 1) << "on the meadow it finds grass";
        }
    }
}

TEST_F(SheepTest, TheSearchResultsDecideTheNextMode) {
    Meadow();
    Ref<Sheep> sheep = Make("sheep", 6, 5);
    GivePath(*sheep, {{6, 5}, {7, 5}});
    sheep->OnGoGrassPathBuilt(true);
    EXPECT_EQ(sheep->state, AIAction::Walk);
    EXPECT_EQ(sheep->job, AIAction::Walk);
    EXPECT_EQ(sheep->lastGrassResult, 1);
    // A walk on grass of one point turns it when it faces its direction;
    // else it walks plainly.
    GivePath(*sheep, {{6, 5}});
    sheep->mode = Sheep::MODE_ON_GRASS;
    // With the direction equal to the facing, the first failure turns the walk round and keeps the
    // mode. The facing itself has not changed, so on the second call the two differ, the other
    // side counts as tried, and the sheep leaves for a plain walk.
    sheep->direction = sheep->facing;
    const int facing = sheep->facing;
    sheep->OnGrassPathBuilt(false);
    EXPECT_EQ(sheep->direction, -facing);
    EXPECT_EQ(sheep->state, AIAction::Pause);
    EXPECT_EQ(sheep->mode, Sheep::MODE_ON_GRASS);
    sheep->OnGrassPathBuilt(false);
    EXPECT_EQ(sheep->mode, Sheep::MODE_PLAIN_WALK);
    EXPECT_TRUE(sheep->direction == 1 || sheep->direction == -1);
    // A lost request: waiting with nothing pending starts over.
    sheep->SetState(AIAction::WaitForPath);
    sheep->PurgeFinished();
    // The grazing mode is set only so that the fall back to MODE_START can be seen. Without this
    // recovery a sheep whose request was lost would wait for ever.
    sheep->mode = Sheep::MODE_GRAZE;
    Step(*sheep);
    EXPECT_EQ(sheep->mode, Sheep::MODE_START);
    EXPECT_EQ(sheep->job, AIAction::None);
}

// --- the record ---

TEST_F(SheepTest, TheRecordHoldsStageFromVersion191AndClockFromVersion197) {
    Ground();
    Ref<Sheep> saved = Make("sheep", 4, 5);
    saved->stage = 2;
    saved->growthClock = 42.5f;
    const std::string bytes = Written([&](engFile& f) { saved->Save(f); });
    // The first eight bytes are the sheep's own head, a four byte stage and a four byte clock. The
    // creature's record follows them.
    ASSERT_GT(bytes.size(), 8u);
    {
        Ref<Sheep> loaded = Make("sheep", 4, 5);
        auto stream = Reading(bytes);
        ASSERT_TRUE(loaded->Load(*stream));
        EXPECT_EQ(loaded->stage, 2);
        EXPECT_FLOAT_EQ(loaded->growthClock, 42.5f);
        EXPECT_EQ(loaded->shownStage, 2);
    }
    const std::string creature = bytes.substr(8);
    struct Case {
        int version;
        std::string record;
        int stage;
        float clock;
    } cases[] = {
        {190, creature, 1, 7.0f},              // neither: stage 1, the clock starts now
        {191, bytes.substr(0, 4) + creature, 2, 7.0f},
        {196, bytes.substr(0, 4) + creature, 2, 7.0f},
        {197, bytes, 2, 42.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        SaveVersion = c.version;
        Ref<Sheep> loaded = Make("sheep", 4, 5);
        // Records below 197 carry no clock, so growth starts from the game time at loading, 7
        // here. The versions on both sides of each change are tried, since a wrong comparison
        // would shift every byte read after it.
        GameClock = 7.0f;
        auto stream = Reading(c.record);
        loaded->Load(*stream);
        EXPECT_EQ(loaded->stage, c.stage);
        EXPECT_FLOAT_EQ(loaded->growthClock, c.clock);
    }
    // SaveVersion is shared state that Load reads, so the loop's last value must not stay behind.
    SaveVersion = SAVE_FORMAT_VERSION;
}

TEST_F(SheepTest, ARecordWithAStageBeyondTheSkinsOrABadClockIsRefused) {
    Ground();
    Ref<Sheep> saved = Make("sheep", 4, 5);
    const std::string bytes = Written([&](engFile& f) { saved->Save(f); });
    // The creature part is kept intact, so the refusal can only come from the head put before it.
    const std::string rest = bytes.substr(8);
    struct Case {
        int32_t stage;
        float clock;
        const char* line;
    } cases[] = {
        {3, 0.0f, "refused a record with wool stage 3"},
        {-1, 0.0f, "refused a record with wool stage -1"},
        {1, std::nanf(""), "growth clock is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string head = Written([&](engFile& f) {
            WriteInt32(f, c.stage);
            WriteFloat(f, c.clock);
        });
        Ref<Sheep> loaded = Make("sheep", 4, 5);
        auto stream = Reading(head + rest);
        EXPECT_FALSE(loaded->Load(*stream));
        EXPECT_EQ(log->CountContaining(testsupport::Wide(c.line)), 1u);
        EXPECT_EQ(loaded->stage, 1) << "unchanged";
    }
    // Cut short inside the head.
    Ref<Sheep> cut = Make("sheep", 4, 5);
    // Six bytes hold the whole stage but only half of the clock, so the read fails in the middle
    // of a value.
    auto stream = Reading(bytes.substr(0, 6));
    EXPECT_FALSE(cut->Load(*stream));
}

}  // namespace
