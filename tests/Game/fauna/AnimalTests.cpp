// The animal base: its identity and parameters, the cells it refuses (deep
// water from land, a dwarf's cell while fleeing, outside the level's rows,
// diagonals), its climb and drop limits, its flight with the cornered case,
// the kill experience, the jumps out of water and the give-way pause.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AnimalFixture.h"
#include "PlacedWorker.h"
#include "creatures/PathContainer.h"

namespace {

using animaltest::AnimalTest;

TEST_F(AnimalTest, AnAnimalIsAHarmlessHostileSideTargetOfItsKindAndFloats) {
    Ground();
    // Built directly and not through the registry, so no description is read and the values below
    // are the constructor's own defaults.
    Ref<Animal> plain(new Animal(HashStringBase<32>("beast"), {3, 5}));
    EXPECT_EQ(plain->GetKind(), 0x4000);
    EXPECT_EQ(plain->GetSide(), 2);
    EXPECT_EQ(plain->GetThreatClass(), 8);
    EXPECT_EQ(plain->swimCapable, 1) << "animals float at the surface";
    EXPECT_EQ(plain->diving, 0);
    EXPECT_EQ(plain->overHigh, 1);
    EXPECT_EQ(plain->jumpDown, 10000);
    Chicken* chicken = MakeChicken(4, 5);
    ASSERT_NE(chicken, nullptr);
    // The chicken's kind keeps the base bit 0x4000 and adds 0x0C04, so a mask test for animals
    // also matches it.
    EXPECT_EQ(chicken->GetKind(), 0x4C04);
    EXPECT_EQ(chicken->GetSide(), 2);
}

TEST_F(AnimalTest, ParametersComeFromTheDescriptionAndAMissingKeyReadsZero) {
    Ground();
    Chicken* chicken = MakeChicken(4, 5);
    ASSERT_NE(chicken, nullptr);
    EXPECT_EQ(chicken->overHigh, 1);
    EXPECT_EQ(chicken->jumpDown, 3);
    EXPECT_EQ(chicken->escapeDistance, 4);
    // The fixture's description has no image entry, so this name does not come from there.
    EXPECT_EQ(chicken->imageName, "gfx/characters/extra/heart_yellow");
    EXPECT_FALSE(chicken->CanClimbHere()) << "a one-cell climber holds on nowhere";
    // The sheep's description names neither climb nor drop.
    Creature* sheep = Make("sheep", 6, 5);
    ASSERT_NE(sheep, nullptr);
    // A key missing from the description overwrites the defaults 1 and 10000 with 0. A new animal
    // therefore has to state both limits to keep them.
    EXPECT_EQ(static_cast<Animal*>(sheep)->overHigh, 0);
    EXPECT_EQ(static_cast<Animal*>(sheep)->jumpDown, 0);
    EXPECT_EQ(static_cast<Animal*>(sheep)->escapeDistance, 5);
}

// Water three fifths deep: refused from land, open to one already in it.
TEST_F(AnimalTest, OnLandItRefusesDeepWaterInWaterItSwimsOn) {
    // The pond fills columns 3 to 5 of row 3, above a rock floor. The chicken starts on the dry
    // cell at column 2, right beside it.
    Map({"..........", "..........", "..........", "...333....", "##########"});
    world->horizonRow = 3;
    Chicken* chicken = MakeChicken(2, 3);
    ASSERT_NE(chicken, nullptr);
    EXPECT_FALSE(chicken->CanEnterCell(3, 3, {2, 3})) << "from land into water 3 fifths deep";
    EXPECT_TRUE(chicken->CanEnterCell(1, 3, {2, 3})) << "dry land";
    // Moves the animal into the pond without a walk. The same depth that was refused a moment ago
    // is now open, because the animal is already in the water.
    chicken->SetCell(3, 3);
    EXPECT_TRUE(chicken->CanEnterCell(4, 3, {3, 3})) << "already in the water";
}

TEST_F(AnimalTest, AFleeingAnimalNeverEntersADwarfsCell) {
    Ground();
    Chicken* chicken = MakeChicken(4, 5);
    ASSERT_NE(chicken, nullptr);
    Ref<testsupport::PlacedWorker> dwarf(new testsupport::PlacedWorker(77, {5, 5}));
    // The dwarf is entered in the AIManager's list directly, since no game session is there to do
    // it.
    AIManager::Instance()->workers.push_back(Ref<Worker>(dwarf.Get()));
    EXPECT_TRUE(chicken->CanEnterCell(5, 5, {4, 5})) << "not fleeing";
    // Setting the job is enough to change the answer: the dwarf's cell closes, while the free cell
    // on the other side stays open.
    chicken->SetJob(AIAction::Escape);
    EXPECT_FALSE(chicken->CanEnterCell(5, 5, {4, 5}));
    EXPECT_TRUE(chicken->CanEnterCell(3, 5, {4, 5}));
    // The list gives up its reference here, so the dwarf goes with the local one at the end of the
    // test.
    AIManager::Instance()->workers.clear();
}

TEST_F(AnimalTest, CellsOutsideTheLevelsRowBoundsAndDiagonalsAreRefused) {
    Ground();
    Chicken* chicken = MakeChicken(6, 5);
    ASSERT_NE(chicken, nullptr);
    LevelPrism* prism = new LevelPrism();
    LevelPrism::SetInstance(prism);
    prism->height = world->height;
    prism->width = world->width;
    // Each row gets the same bounds, columns 4 to 8, and both ends belong to the level: 4 and 8
    // are open, 3 and 9 are refused.
    prism->firstColumn.assign(static_cast<size_t>(world->height), 4);
    prism->lastColumn.assign(static_cast<size_t>(world->height), 8);
    struct Case {
        int x;
        bool open;
    };
    for (const Case& c : {Case{3, false}, Case{4, true}, Case{8, true}, Case{9, false}})
        EXPECT_EQ(chicken->CanEnterCell(c.x, 5, {6, 5}), c.open) << "column " << c.x;
    // The target comes first and the current cell second. Column 7 lies within the bounds, so
    // these two refusals come from the diagonal step and not from the edge of the level.
    EXPECT_FALSE(chicken->CanGoUp({7, 4}, {6, 5}));
    EXPECT_FALSE(chicken->CanGoDown({7, 6}, {6, 5}));
}

// One step up beside a wall; a second in a row and a climb without a wall
// are refused; a drop no deeper than jumpDown.
TEST_F(AnimalTest, ItClimbsOneCellBesideAWallAndDropsNoDeeperThanItMay) {
    // The single wall block stands at (3, 5) on the floor of row 6. It is beside the cell (2, 5)
    // but not beside (1, 5), which gives the two climbing cases.
    Map({"..........", "..........", "..........", "..........", "..........", "...#......", "##########"});
    world->horizonRow = 5;
    Chicken* chicken = MakeChicken(1, 5);
    ASSERT_NE(chicken, nullptr);
    // The water level is read from this context, which a frame would normally fill in, so the test
    // sets it before the cases on land.
    chicken->neighbourContext.currentWater = 0;
    EXPECT_TRUE(chicken->CanMoveUp({2, 4}, {2, 5})) << "the wall beside";
    EXPECT_FALSE(chicken->CanMoveUp({1, 4}, {1, 5})) << "no wall beside";
    // The climb limit is 1. At (2, 4) the animal is already one cell above the ground, so a second
    // step is refused.
    EXPECT_FALSE(chicken->CanMoveUp({2, 3}, {2, 4})) << "already one cell up";
    chicken->neighbourContext.currentWater = 4;
    // In water neither a wall nor ground below is needed: (1, 4) has neither, and the step up is
    // still allowed.
    EXPECT_TRUE(chicken->CanMoveUp({1, 3}, {1, 4})) << "swimming up";
    // From row 3 the free cells below are rows 4 and 5, with the floor at row 6. That depth of 2
    // is within the limit of 3 but beyond the limit of 1 set next.
    EXPECT_TRUE(chicken->CanDropTo({6, 4}, {6, 3})) << "two free cells below";
    chicken->jumpDown = 1;
    EXPECT_FALSE(chicken->CanDropTo({6, 4}, {6, 3}));
}

TEST_F(AnimalTest, AFlightOfOnePointEndsTheFlightAndCornersTheAnimal) {
    Ground();
    Chicken* chicken = MakeChicken(10, 5);
    ASSERT_NE(chicken, nullptr);
    // With a distance of 0 the start cell already meets the goal, so the path found has a single
    // point and leads nowhere.
    chicken->escapeDistance = 0;
    chicken->StartEscape(nullptr);
    // The job is set as soon as the flight begins. That it failed is known once the search has
    // been worked off.
    EXPECT_EQ(chicken->job, AIAction::Escape);
    FinishSearches(*chicken);
    EXPECT_EQ(chicken->job, AIAction::None);
    EXPECT_TRUE(chicken->IsCornered());
}

TEST_F(AnimalTest, AFlightCoversItsDistanceAwayFromTheThreatsCellAndWalks) {
    Ground();
    Chicken* chicken = MakeChicken(10, 5);
    ASSERT_NE(chicken, nullptr);
    // Both values are left over from an earlier state. A flight that succeeds must clear the
    // failure, so that the animal no longer counts as cornered, and put the speed back to 1.
    chicken->escapeFailed = 1;
    chicken->AI::speedFactor = 0.3f;
    // A pending wander is dropped without its callback.
    chicken->state = AIAction::Stopped;
    chicken->Wander();
    ASSERT_TRUE(chicken->IsPathPending(chicken));
    chicken->StartEscape(nullptr);
    // One request, not two: the search for the flight takes the place of the pending wander.
    ASSERT_EQ(chicken->requests.size(), 1u);
    FinishSearches(*chicken);
    ASSERT_GT(chicken->path->PointCount(), 1);
    // The distance is measured in columns from the start at 10, so the end must lie at 6 or less
    // or at 14 or more.
    EXPECT_GE(std::abs(chicken->path->points.back()->x - 10), 4);
    EXPECT_EQ(chicken->job, AIAction::Escape);
    EXPECT_EQ(chicken->state, AIAction::Walk);
    EXPECT_FALSE(chicken->IsCornered());
    EXPECT_FLOAT_EQ(chicken->AI::speedFactor, 1.0f);
    // A second threat while fleeing changes nothing.
    chicken->StartEscape(nullptr);
    EXPECT_FALSE(chicken->HasPendingRequests());
}

TEST_F(AnimalTest, TheEscapeSearchNeverEndsOnTheThreatsCell) {
    Ground();
    Chicken* chicken = MakeChicken(10, 5);
    ASSERT_NE(chicken, nullptr);
    Ref<testsupport::PlacedWorker> dwarf(new testsupport::PlacedWorker(78, {14, 5}));
    PathAnimalEscape search(chicken, chicken->path.Get(), dwarf.Get(), 4);
    // The goal check measures from the path's start, which has to be set here because no search is
    // run.
    chicken->path->start = vec2<int>(10, 5);
    PathPoint threatCell(14, 5), beside(6, 5), near(12, 5);
    // An accepted point is returned itself and a refused one gives null. Column 14 is 4 away, far
    // enough, and is refused because the dwarf stands there. Column 6 is equally far and free,
    // while column 12 is 2 away.
    EXPECT_EQ(search.CheckGoal(&threatCell, nullptr), nullptr);
    EXPECT_EQ(search.CheckGoal(&beside, nullptr), &beside);
    EXPECT_EQ(search.CheckGoal(&near, nullptr), nullptr) << "too close to the start";
}

TEST_F(AnimalTest, AKilledAnimalPaysKillExperienceOnceOneThatDiesOtherwiseNothing) {
    Ground();
    CharLevels* levels = CharLevels::Instance();
    levels->expRules.push_back(ExpRule{"kill_animal", 5, 5, true});
    Chicken* killed = MakeChicken(4, 5);
    Chicken* died = MakeChicken(8, 5);
    ASSERT_TRUE(killed && died);
    // Counts the posted lines that mention the experience, which is how a payment becomes visible
    // to the test.
    const auto gains = [] {
        int n = 0;
        for (const MessageEntry& line : Messager::Instance()->lines)
            n += line.text.find("experience obtained") != std::string::npos;
        return n;
    };
    killed->Kill();
    died->Die();
    // Several frames are run so that a payment repeated from frame to frame would show up as a
    // second line.
    for (int i = 0; i < 3; ++i) {
        killed->Update(1.0f / 60.0f);
        died->Update(1.0f / 60.0f);
    }
    EXPECT_EQ(gains(), 1);
    EXPECT_EQ(killed->killPaid, 1);
    EXPECT_EQ(died->killPaid, 0);
}

// The jumps out of water: up a bank by the water's level, or sideways onto
// dry ground, each scaled by 1.312 with a 0.2 s timer in state 6.
TEST_F(AnimalTest, ItJumpsOutOfTheWaterByTheWatersLevel) {
    Ground();
    struct Case {
        bool up;
        int level;
        float vx;
        float vy;
    };
    // The nearer the water is to the top, the weaker the jump up the bank: 190, 175 and 160 for
    // levels 3, 4 and 5. Negative values point upwards.
    for (const Case& c : {Case{true, 3, 30.0f, -190.0f}, Case{true, 4, 30.0f, -175.0f}, Case{true, 5, 30.0f, -160.0f},
                          Case{false, 2, 40.0f, -140.0f}}) {
        // A new chicken for each case, so that nothing from the previous jump carries over.
        Chicken* chicken = MakeChicken(6, 5);
        ASSERT_NE(chicken, nullptr);
        chicken->swimming = 1;
        chicken->state = AIAction::Walk;
        chicken->waterLevel = c.level;
        if (c.up)
            GivePath(*chicken, {{6, 4}, {7, 4}});
        else
            GivePath(*chicken, {{7, 5}, {8, 5}});
        // These sensor values would come from a frame's update. None is run here, so they are set
        // to agree with the path given above.
        chicken->sensors.waypointAbove = c.up;
        chicken->sensors.needHorizontal = !c.up;
        // A plank at (7, 5): the bank beside and the cell above it both
        // stand.
        if (c.up) world->CellAt(7, 5)->fg = static_cast<int16_t>(TypeIndex("plank"));
        chicken->JumpOutOfWater();
        // Takes the plank away again, so the sideways case finds the cell at (7, 5) open.
        world->CellAt(7, 5)->fg = -1;
        EXPECT_EQ(chicken->swimming, 0) << c.level;
        EXPECT_FLOAT_EQ(chicken->launch.x, c.vx) << c.level;
        // The factor applies to the vertical part alone: at level 3 this is -190 * 1.312 =
        // -249.28, while the sideways speed stays 30.
        EXPECT_FLOAT_EQ(chicken->launch.y, c.vy * 1.312f) << c.level;
        EXPECT_FLOAT_EQ(chicken->jumpTimer, 0.2f);
        EXPECT_EQ(chicken->jumpDirection, 1);
        // The animal may first line up with its cell before it leaps. In both cases the jump is
        // noted as the pending state.
        EXPECT_TRUE(chicken->state == AIAction::Jump || chicken->state == AIAction::AlignToCell);
        EXPECT_EQ(chicken->pendingState, AIAction::Jump);
    }
    // Sideways in water deeper than 2 fifths: no jump.
    Chicken* deep = MakeChicken(6, 5);
    deep->swimming = 1;
    deep->state = AIAction::Walk;
    // Level 3 is enough for a jump up a bank but too deep for one sideways, so the animal stays a
    // walking swimmer.
    deep->waterLevel = 3;
    GivePath(*deep, {{7, 5}, {8, 5}});
    deep->sensors.needHorizontal = true;
    deep->JumpOutOfWater();
    EXPECT_EQ(deep->swimming, 1);
    EXPECT_EQ(deep->state, AIAction::Walk);
}

TEST_F(AnimalTest, AnAnimalOnAPathGivesWayForSevenTenthsOfASecondToKinOnItsWay) {
    Ground();
    Chicken* behind = MakeChicken(5, 5);
    Chicken* ahead = MakeChicken(5, 5);
    ASSERT_TRUE(behind && ahead);
    // Both chickens share a cell, and the shift of 4 units puts one ahead in the direction of
    // travel. The box has to be placed again afterwards to follow the new position.
    ahead->position.x += 4.0f;
    ahead->PlaceBox();
    for (Chicken* c : {behind, ahead}) {
        c->state = AIAction::Walk;
        c->job = AIAction::Walk;
        c->velocity = vec2<float>(40.0f, 0.0f);
    }
    GivePath(*behind, {{5, 5}, {6, 5}, {7, 5}});
    behind->GiveWayToKin();
    EXPECT_EQ(behind->job, AIAction::TimedAction);
    EXPECT_EQ(behind->state, AIAction::TimedAction);
    EXPECT_FLOAT_EQ(behind->timedActionTimer, 0.7f);
    // The interrupted job and state are kept here, so the walk can go on once the 0.7 seconds are
    // over.
    EXPECT_EQ(behind->resumeJob, AIAction::Walk);
    EXPECT_EQ(behind->resumeState, AIAction::Walk);
    // Without a path there is nothing to give way on.
    Chicken* idle = MakeChicken(5, 5);
    idle->state = idle->job = AIAction::Walk;
    idle->velocity = vec2<float>(40.0f, 0.0f);
    idle->GiveWayToKin();
    EXPECT_EQ(idle->job, AIAction::Walk);
}

// Deep in a pond it searches its way out to the shore and walks it once
// found.
TEST_F(AnimalTest, AnAnimalInDeepWaterSearchesItsWayOutAndWalksIt) {
    // The pond covers columns 1 to 3, with a wall at its left end. The shore therefore begins at
    // column 4, and the way out leads to the right.
    Map({"..........", "..........", "..........", "#~~~......", "##########"});
    world->horizonRow = 3;
    Chicken* chicken = MakeChicken(2, 3);
    ASSERT_NE(chicken, nullptr);
    chicken->job = AIAction::Stopped;
    bool searched = false, walked = false;
    // At most 120 frames, two seconds of play. The path frame is opened before the update so that
    // the searches can proceed within it.
    for (int frame = 0; frame < 120 && !walked; ++frame) {
        PathMaker::StartFrame();
        chicken->Update(1.0f / 60.0f);
        searched = searched || (chicken->job == AIAction::EscapeFromCell && chicken->state == AIAction::WaitForPath);
        // Walking counts only after the search has been seen, so a chicken that happened to walk
        // off without looking for a way out would not pass.
        walked = searched && chicken->job == AIAction::EscapeFromCell && chicken->state == AIAction::Walk;
    }
    EXPECT_TRUE(searched) << "it never looked for a way out";
    EXPECT_TRUE(walked) << "it never walked the way out";
    ASSERT_GT(chicken->path->PointCount(), 1);
    EXPECT_GE(chicken->path->points.back()->x, 4) << "on the shore";
}

TEST_F(AnimalTest, AFleeingAnimalThatStoppedIsDoneFleeing) {
    Ground();
    Chicken* chicken = MakeChicken(5, 5);
    ASSERT_NE(chicken, nullptr);
    chicken->SetJob(AIAction::Escape);
    chicken->SetState(AIAction::Stopped);
    // The qualified name runs Animal's own Update without virtual dispatch, so a step added by the
    // chicken cannot affect the result. That update alone must clear both the job and the state.
    chicken->Animal::Update(1.0f / 60.0f);
    EXPECT_EQ(chicken->job, AIAction::None);
    EXPECT_EQ(chicken->state, AIAction::None);
}

}  // namespace
