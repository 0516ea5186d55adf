// The imp: its description and the live count, the fetch cycle from a
// dropped object to a warehouse, the give-up of an unreachable object and
// its neighbours, the delivery retry, leaving when its catches or its life
// run out, crowding, its flight rules and its record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "creatures/IEnemyBase.h"
#include "creatures/PathMaker.h"
#include "data/Config.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "fauna/Imp.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/MonstersManager.h"
#include "net/OnlineAchievements.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "world/World.h"
#include "world/WorldCell.h"

namespace {

// Three ways to describe an imp: with every value given, with the imp's own values left out so
// that the defaults apply, and with elements that are there but carry no value, which read as
// zero. The last one leaves out cargo_speed altogether, so that speed still takes its default of
// 40.
const char* kImpCreatures =
    "<creatures>"
    "<creature name='imp'><params><ai value='imp'/><height value='20'/><width value='18'/><healt value='20'/>"
    "<empty_speed value='120'/><cargo_speed value='80'/><catch_count value='3'/><life_time value='50'/>"
    "</params></creature>"
    "<creature name='plain_imp'><params><ai value='imp'/><healt value='20'/></params></creature>"
    "<creature name='blank_imp'><params><ai value='imp'/><healt value='20'/><empty_speed/><catch_count/>"
    "<life_time/></params></creature>"
    "</creatures>";

// Gives each test a small world of its own and the creature registry filled from the descriptions
// above. Tests move the imp by calling its Update directly, so nothing else in the world advances
// unless a test asks for it.
class ImpTest : public agenttest::AgentTest {
protected:
    ImpTest() {
        LoadTables("<resource name='pebble' file='gfx/pebble'/><resource name='plank' file='gfx/plank'/>");
        PutFile("data/items.xml", "<items><item name='store' properties='warehouse'/></items>");
        world->LoadItems("data/items.xml");
        PutFile("data/creatures.xml", kImpCreatures);
        XmlLoader::ClearInstance();
        CurrentWorld = world.Get();
        // The imp's speeds are varied at random when it is made; a fixed seed makes each run draw
        // the same ones.
        SeedRandom(11);
        PathMaker::ResetFrames();
        // This is the wait between two searches for a warehouse. The retry test counts on it:
        // after one frame of 1/60 second about 3.98 of the 4 seconds are left.
        Config::Instance()->doagaintime = 4.0f;
        MonstersManager::Instance();
        SaveVersion = SAVE_FORMAT_VERSION;
    }
    // The managers, the achievements, the theft count and the save version are global and outlive
    // a test, so whatever a test may have changed is put back here. A new global touched by a test
    // needs its line here too.
    ~ImpTest() override {
        world->warehouses.clear();
        world->dynamicObjects.clear();
        MonstersManager::ClearInstance();
        AIManager::ClearInstance();
        EnemyManager::ClearInstance();
        Frustum::ClearInstance();
        OnlineAchievements::ClearState();
        Worker::thefts = 0;
        SaveVersion = SAVE_FORMAT_VERSION;
    }
    // Open air over a floor at the last row; the whole map in view.
    void Open(int w, int h) {
        // With a height of 10 the floor is row 9 and the lowest open row is 8, which is why stores
        // and dropped objects are mostly placed one row above the floor.
        std::vector<std::string> rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
        rows.back() = std::string(static_cast<size_t>(w), '#');
        Map(rows);
        Frustum::Instance()->world = world.Get();
        world->scroll = vec2<float>();
        world->viewportSize = vec2<int>(w * world->blockSize, h * world->blockSize);
        // The used area is stretched to both corners of the map. Its top row is what the imp's
        // flight limit is measured from.
        world->ExtendUsedArea(0, 0);
        world->ExtendUsedArea(w - 1, h - 1);
    }
    // Goes through the registry, so the imp gets the values of its description; a creature of
    // another class comes back as null. The manager holds the imp: clearing the manager destroys
    // it, and the pointer must not be used after that.
    Imp* Make(int x, int y, const char* name = "imp") {
        const vec2<int> at(x, y);
        return dynamic_cast<Imp*>(MonstersManager::Instance()->CreateCreature(HashStringBase<32>(name), &at, 0));
    }
    DynamicEntity* Drop(const char* resource, const vec2<int>& at) {
        std::vector<DynamicEntity*> made;
        world->SpawnResourceAtCell(made, at.x, at.y, Resource(resource));
        EXPECT_EQ(made.size(), 1u);
        // The spawned object may be given a push; it is stopped so that it starts at rest in the
        // cell the test chose.
        made[0]->velocity = vec2<float>();
        return made[0];
    }
    ItemEntity* Store(const vec2<int>& at) {
        ItemEntity* made = world->CreateEntity(world->FindItem(HashStringBase<32>("store")), at);
        EXPECT_NE(made, nullptr);
        // The imp looks for its destination in the world's warehouse list, so the store is entered
        // there by hand.
        world->warehouses.push_back(made);
        return made;
    }
    // Builds what the task board would hand over. The target is the object's cell at this moment
    // and does not follow the object if it moves later.
    static Pair PairFor(Imp* imp, DynamicEntity* item) {
        Pair pair;
        pair.creature = imp;
        pair.item = item;
        pair.target = item->cell;
        return pair;
    }
    // Frames of the imp alone at 60 a second, until done answers true.
    template <class Done>
    static bool StepUntil(Imp& imp, float seconds, Done done) {
        // The condition is tested after each update, so at least one frame runs. A condition that
        // stays false simply lets the time pass: 0.2 seconds is about 12 frames. The path maker's
        // frame is opened before each update because the imp waits on it for its path.
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f) {
            PathMaker::StartFrame();
            imp.Update(1.0f / 60.0f);
            if (done()) return true;
        }
        return false;
    }
    int& Stock(const char* name) { return world->resources[static_cast<size_t>(Resource(name))].stock; }
};

TEST_F(ImpTest, ItsDescriptionGivesSpeedsCatchesAndLifeWithDefaultsAndZeroForAnEmptyValue) {
    Open(20, 10);
    const struct {
        const char* name;
        float emptySpeed, cargoSpeed, life;
        int catches;
    } cases[] = {
        {"imp", 120.0f, 80.0f, 50.0f, 3},
        {"plain_imp", 40.0f, 40.0f, 300.0f, 10},
        {"blank_imp", 0.0f, 40.0f, 0.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Imp* imp = Make(5, 5, c.name);
        ASSERT_NE(imp, nullptr);
        EXPECT_EQ(imp->GetKind(), 0x414);
        EXPECT_EQ(imp->cargo, -1);
        EXPECT_EQ(imp->catchesLeft, c.catches);
        EXPECT_FLOAT_EQ(imp->life, c.life);
        EXPECT_FLOAT_EQ(imp->lifeTime, -1.0f) << "the creature's day clock never ends an imp";
        // Each speed is varied on its own by up to a fifth.
        EXPECT_GE(imp->emptySpeed, c.emptySpeed * 0.8f);
        // With 120 given, the speed may lie anywhere from 96 to 144. For the description with an
        // empty value both bounds are 0, so the speed must be exactly 0.
        EXPECT_LE(imp->emptySpeed, c.emptySpeed * 1.2f);
        EXPECT_GE(imp->cargoSpeed, c.cargoSpeed * 0.8f);
        EXPECT_LE(imp->cargoSpeed, c.cargoSpeed * 1.2f);
        EXPECT_EQ(imp->drawLayer, 79);
        EXPECT_FLOAT_EQ(imp->syncInterval, 0.2f);
    }
}

TEST_F(ImpTest, TheLiveCountFollowsConstructionAndDestruction) {
    const int before = Imp::liveCount;
    {
        // The count is compared with its value before the block, as it is shared by every imp in
        // the process. Leaving the block drops the last references, which destroys both imps.
        Ref<Imp> one(new Imp(Imp::KIND_NAME, {3, 3}));
        Ref<Imp> two(new Imp(Imp::KIND_NAME, {4, 3}));
        EXPECT_EQ(Imp::liveCount, before + 2);
    }
    EXPECT_EQ(Imp::liveCount, before);
}

// Follows one whole cycle: taking the pair reserves the object and asks for a path, the grab turns
// the object into a resource index in cargo, and the delivery adds one to the stock and takes one
// of the three catches.
TEST_F(ImpTest, AnImpFetchesADroppedObjectToTheWarehouseAndSpendsACatch) {
    Open(24, 10);
    const vec2<int> store(18, 8);
    Store(store);
    Imp* imp = Make(4, 4);
    DynamicEntity* pebble = Drop("pebble", {10, 8});
    EXPECT_TRUE(imp->IsReadyToCollect());
    imp->TakeCandidate(PairFor(imp, pebble));
    EXPECT_EQ(pebble->creature, imp) << "reserved for the imp";
    EXPECT_EQ(imp->job, AIAction::WaitForPath);
    EXPECT_FALSE(imp->IsReadyToCollect());

    const int before = Stock("pebble");
    ASSERT_TRUE(StepUntil(*imp, 30.0f, [&] { return imp->cargo == Resource("pebble"); })) << "never grabbed";
    // The object is not gone at the moment of the grab. It fades out, already inactive, while the
    // load lives on only in the imp's cargo.
    EXPECT_EQ(pebble->state, 3);
    EXPECT_TRUE(pebble->fading);
    EXPECT_EQ(pebble->active, 0);
    ASSERT_TRUE(StepUntil(*imp, 30.0f, [&] { return imp->cargo == -1; })) << "never delivered";
    EXPECT_EQ(imp->GetCell(), store);
    EXPECT_EQ(Stock("pebble"), before + 1);
    EXPECT_EQ(imp->catchesLeft, 2);
    // The cargo can be empty a little before the job has ended, so a few more frames run before
    // the imp is checked for being idle.
    StepUntil(*imp, 0.2f, [] { return false; });
    EXPECT_EQ(imp->job, AIAction::None);
    EXPECT_EQ(imp->state, AIAction::None);
    EXPECT_TRUE(imp->IsReadyToCollect()) << "idle again for the next object";
}

TEST_F(ImpTest, AnUnreachableObjectAndItsNeighboursAreLeftAloneForAWhile) {
    Open(24, 12);
    // A closed box of stone around (15, 5).
    for (int x = 13; x <= 17; ++x)
        for (int y = 3; y <= 7; ++y)
            if (x == 13 || x == 17 || y == 3 || y == 7) world->SetBlock(x, y, TypeIndex("stone"), false);
    Imp* imp = Make(4, 4);
    // The box has an inner space of 3 by 3 cells with the target in its middle, and the second
    // pebble lies in a corner of the same space. The third is at a squared distance of 121 + 25 =
    // 146, far enough to stay on offer.
    DynamicEntity* target = Drop("pebble", {15, 5});
    DynamicEntity* beside = Drop("pebble", {16, 6});
    DynamicEntity* away = Drop("pebble", {4, 10});
    // A value the clock would not have by chance, so the stamp checked below can only have been
    // taken from it when the imp gave up.
    GameClock = 123.0f;
    imp->TakeCandidate(PairFor(imp, target));
    ASSERT_TRUE(StepUntil(*imp, 20.0f, [&] { return imp->job == AIAction::None; }));
    EXPECT_EQ(imp->state, AIAction::None);
    EXPECT_EQ(target->creature, nullptr) << "the reservation is given back";
    EXPECT_EQ(target->active, 0);
    EXPECT_FLOAT_EQ(target->stampTime, 123.0f);
    EXPECT_EQ(beside->active, 0) << "squared distance 2";
    EXPECT_EQ(away->active, 1);
    EXPECT_FALSE(imp->currentPair);
}

TEST_F(ImpTest, WithoutAWarehouseTheCargoStaysAndTheSearchWaitsForTheRetryTime) {
    Open(20, 10);
    Imp* imp = Make(5, 5);
    // The load is put in by hand, with no object and no grab before it, so the imp starts out idle
    // but laden and has to look for a warehouse.
    imp->cargo = Resource("plank");
    imp->Update(1.0f / 60.0f);
    EXPECT_EQ(imp->cargo, Resource("plank"));
    EXPECT_EQ(imp->state, AIAction::None);
    EXPECT_GT(imp->retryTimer, 3.9f);
    const float first = imp->retryTimer;
    StepUntil(*imp, 1.0f, [] { return false; });
    EXPECT_LT(imp->retryTimer, first) << "not restarted while it runs";
    // A warehouse appears: once the timer has run out the imp flies there.
    Store({12, 8});
    // About three seconds of the wait are still to run when the store appears, so the ten seconds
    // cover both that wait and the flight of seven columns.
    ASSERT_TRUE(StepUntil(*imp, 10.0f, [&] { return imp->cargo == -1; }));
    EXPECT_EQ(imp->GetCell(), vec2<int>(12, 8));
    // No grab took place in this test, and still 3 catches became 2: it is the delivery that
    // spends one.
    EXPECT_EQ(imp->catchesLeft, 2);
}

TEST_F(ImpTest, ItLeavesWhenIdleWithNoCatchesOrNoLifeButFinishesADeliveryFirst) {
    Open(60, 12);
    const struct {
        const char* name;
        int catches;
        float life;
        int job;
        bool leaves;
    } cases[] = {
        {"no catches, life left", 0, 100.0f, AIAction::None, true},
        {"life over, idle", 2, 0.001f, AIAction::None, true},
        {"life over while delivering", 2, 0.001f, Imp::JOB_DELIVER, false},
        {"catches and life left", 2, 100.0f, AIAction::None, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The drop is counted by the size of this list, so the object left by the case before has
        // to go first.
        world->dynamicObjects.clear();
        Imp* imp = Make(30, 6);
        imp->catchesLeft = c.catches;
        // A life of 0.001 seconds is shorter than the single frame of about 0.017 run below, so it
        // ends within that update.
        imp->life = c.life;
        imp->cargo = Resource("pebble");
        imp->job = c.job;
        imp->state = c.job == AIAction::None ? AIAction::None : AIAction::Walk;
        // Holds back the warehouse search, so an idle imp with a load does not start a delivery
        // instead of leaving.
        imp->retryTimer = 5.0f;
        imp->Update(1.0f / 60.0f);
        EXPECT_EQ(imp->job == AIAction::Leave, c.leaves);
        if (c.leaves) {
            EXPECT_EQ(imp->cargo, -1) << "the load is dropped where it is";
            EXPECT_EQ(world->dynamicObjects.size(), 1u);
        }
    }
}

TEST_F(ImpTest, ALeavingImpFliesUpAndIsRemovedOnceOffScreenOrFaded) {
    Open(60, 12);
    Imp* imp = Make(30, 9);
    imp->catchesLeft = 0;
    // Only the imp is updated here, not its manager, so once it is marked for removal it still
    // exists and can be examined.
    ASSERT_TRUE(StepUntil(*imp, 30.0f, [&] { return imp->removalReady != 0; }));
    EXPECT_LE(imp->GetCell().y, 3) << "it went up before it vanished";
    EXPECT_TRUE(imp->fadeStarted);
}

TEST_F(ImpTest, ALeavingImpOutOfViewIsRemovedAtOnceWithoutAFade) {
    Open(60, 12);
    Imp* imp = Make(30, 9);
    // The view a cell wide at the top left corner.
    world->viewportSize = vec2<int>(world->blockSize, world->blockSize);
    ASSERT_FALSE(imp->IsOnScreen());
    imp->catchesLeft = 0;
    imp->cargo = Resource("pebble");
    // Leaving takes two updates: the first one decides on it, and the second finds the imp out of
    // view and marks it for removal without waiting for a fade.
    imp->Update(1.0f / 60.0f);
    EXPECT_EQ(imp->job, AIAction::Leave);
    imp->Update(1.0f / 60.0f);
    EXPECT_NE(imp->removalReady, 0);
    EXPECT_FALSE(imp->fadeStarted);
    EXPECT_EQ(imp->cargo, -1);
    EXPECT_EQ(world->dynamicObjects.size(), 1u) << "its load stays behind";
}

TEST_F(ImpTest, OfTwoIdleImpsOnOneCellTheOneIdleLongerMovesAway) {
    Open(20, 10);
    Imp* first = Make(8, 5);
    Imp* second = Make(8, 5);
    first->retryTimer = second->retryTimer = 100.0f;
    // Twenty frames are a third of a second for both imps. After that only the first is updated,
    // so it alone gathers idle time and must give way within twenty frames more, that is before
    // two thirds of a second.
    for (int frame = 0; frame < 20; ++frame) {
        first->Update(1.0f / 60.0f);
        second->Update(1.0f / 60.0f);
    }
    EXPECT_EQ(first->job, AIAction::None) << "a third of a second is not crowding yet";
    for (int frame = 0; frame < 20 && first->job != AIAction::EscapeFromCell; ++frame) first->Update(1.0f / 60.0f);
    EXPECT_EQ(first->job, AIAction::EscapeFromCell);
    ASSERT_TRUE(StepUntil(*first, 10.0f, [&] { return first->GetCell() != vec2<int>(8, 5); }));
}

TEST_F(ImpTest, ItFliesThroughOpenCellsButNotIntoCollidingOnesNorFarAboveTheUsedArea) {
    Open(20, 12);
    world->SetBlock(6, 5, TypeIndex("stone"), false);
    Imp* imp = Make(5, 6);
    // The limit is relative to the used area, so the two height cases are built from this row and
    // not from a fixed number.
    const vec2<int> top = world->GetUsedAreaMin();
    EXPECT_TRUE(imp->IsCellBlocked(6, 5, true, {5, 5}));
    EXPECT_FALSE(imp->IsCellBlocked(5, 5, true, {5, 6}));
    EXPECT_TRUE(imp->IsWalkableCell(5, 5, true, true)) << "a flyer holds anywhere open";
    EXPECT_FALSE(imp->IsWalkableCell(6, 5, true, true));
    const struct {
        const char* name;
        vec2<int> cand, cur;
        bool up, goUp, goDown;
    } cases[] = {
        {"open diagonal", {4, 5}, {5, 6}, true, true, true},
        {"stone above the current cell", {7, 5}, {6, 6}, true, false, false},
        {"stone beside the current cell", {6, 4}, {5, 5}, true, false, false},
        {"two rows above the used area", {5, top.y - 2}, {5, top.y - 1}, true, true, true},
        {"three rows above the used area", {5, top.y - 3}, {5, top.y - 2}, false, false, true},
    };
    // The cases show which rule each check applies. CanMoveTo minds only the height limit,
    // CanGoDown only a stone at either corner of a diagonal step, and CanGoUp both. From (6,6) to
    // (7,5) the stone at (6,5) is such a corner. Dropping and jumping are not restricted in any of
    // these cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(imp->CanMoveTo(c.cand, c.cur), c.up);
        EXPECT_EQ(imp->CanGoUp(c.cand, c.cur), c.goUp);
        EXPECT_EQ(imp->CanGoDown(c.cand, c.cur), c.goDown);
        EXPECT_TRUE(imp->CanDropTo(c.cand, c.cur));
        EXPECT_TRUE(imp->CanJumpTo(c.cand, c.cur));
    }
}

TEST_F(ImpTest, TheVisitedListKeepsFiveTargetsAndARevisitDoesNotResetTheWaypointTimer) {
    Open(20, 10);
    Imp* imp = Make(2, 5);
    std::vector<vec2<int>> cells;
    for (int x = 2; x <= 9; ++x) cells.push_back({x, 5});
    GivePath(*imp, cells);
    // Six passes aim at columns 3 to 8 in turn. The timer is set to 1 before each, so a 0
    // afterwards proves that a new target restarted it. With five targets kept, columns 4 to 8
    // remain in the list.
    for (int x = 2; x <= 7; ++x) {
        imp->rawCell = {x, 5};
        imp->path->index = x - 2;
        imp->moveTimer1 = 1.0f;
        imp->UpdateTargetPoint();
        EXPECT_EQ(imp->nextWaypoint, vec2<int>(x + 1, 5));
        EXPECT_FLOAT_EQ(imp->moveTimer1, 0.0f) << "a new target at " << x;
    }
    ASSERT_EQ(imp->visited.size(), 5u);
    EXPECT_EQ(imp->visited.front(), vec2<int>(4, 5)) << "the oldest two dropped";
    // Back to a cell whose target is still in the list.
    imp->rawCell = {6, 5};
    // Index 6 belongs to column 8, yet the imp stands in column 6. The waypoint still comes out as
    // column 7, so it is worked out from the imp's cell and not from the old index.
    imp->path->index = 6;
    imp->moveTimer1 = 1.0f;
    imp->UpdateTargetPoint();
    EXPECT_EQ(imp->nextWaypoint, vec2<int>(7, 5));
    EXPECT_FLOAT_EQ(imp->moveTimer1, 1.0f);
    // The last point only sets the index.
    imp->rawCell = {9, 5};
    // Column 9 is the last of eight path cells, index 7, so there is no further cell to aim at.
    imp->UpdateTargetPoint();
    EXPECT_EQ(imp->path->index, 7);
}

TEST_F(ImpTest, ItsRecordKeepsCargoAndCatchesAndAnOlderSaveKeepsTheDescriptionsValues) {
    Open(20, 10);
    Imp* imp = Make(5, 5);
    imp->cargo = Resource("plank");
    // Four differs from the 3 of the description, so the two cases below can tell a value read
    // from the record from one left as it was.
    imp->catchesLeft = 4;
    engMemoryFile out;
    imp->Save(out);

    const struct {
        const char* name;
        int32_t version;
        int cargo, catches;
    } cases[] = {
        {"current", SAVE_FORMAT_VERSION, Resource("plank"), 4},
        {"version 108", 108, -1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Load goes by this global to decide what the record holds, so it has to be set before the
        // call.
        SaveVersion = c.version;
        // The same bytes: an older save does not read the first eight as the
        // load and the catches (the rest of its record is not checked here).
        engMemoryFile in(out.Bytes());
        Imp* loaded = Make(5, 5);
        const bool loads = loaded->Load(in);
        if (c.version == SAVE_FORMAT_VERSION) {
            EXPECT_TRUE(loads);
        }
        EXPECT_EQ(loaded->cargo, c.cargo);
        EXPECT_EQ(loaded->catchesLeft, c.catches);
    }
}

TEST_F(ImpTest, ARecordThatIsShortOrCarriesNoKnownResourceIsRefused) {
    Open(20, 10);
    // Writes the two leading fields of the record, four bytes each. Cut to four bytes, it has a
    // cargo but no catches; that cargo, 1, is a valid index, so it is the length that gets the
    // record refused.
    const auto record = [](int32_t cargo, int32_t catches) {
        engMemoryFile out;
        WriteInt32(out, cargo);
        WriteInt32(out, catches);
        return out.Bytes();
    };
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"four bytes", record(1, 2).substr(0, 4)},
        {"cargo below -1", record(-2, 2)},
        {"cargo past the resources", record(static_cast<int32_t>(world->resources.size()), 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engMemoryFile in(c.bytes);
        Imp* imp = Make(5, 5);
        EXPECT_FALSE(imp->Load(in));
        // A refused record must leave no load behind, even when its cargo could be read. The
        // accepted range runs from -1, for no load, to one less than the number of resources.
        EXPECT_EQ(imp->cargo, -1);
    }
}

TEST_F(ImpTest, DyingDropsTheLoadAndGivesBackTheReservation) {
    Open(20, 10);
    Imp* imp = Make(5, 5);
    DynamicEntity* pebble = Drop("pebble", {10, 8});
    imp->TakeCandidate(PairFor(imp, pebble));
    imp->cargo = Resource("plank");
    // Taken after the pebble was dropped, so the one extra object counted below is the load that
    // fell out.
    const size_t before = world->dynamicObjects.size();
    imp->Die();
    EXPECT_EQ(imp->cargo, -1);
    ASSERT_EQ(world->dynamicObjects.size(), before + 1);
    EXPECT_EQ(world->dynamicObjects.back()->resourceIndex, Resource("plank"));
    // Gone, it no longer holds the object.
    MonstersManager::ClearInstance();
    EXPECT_EQ(pebble->creature, nullptr);
}

TEST_F(ImpTest, TheHundredthTheftOfAnImpUnlocksTheThiefAndLaterOnesCallItAgain) {
    Open(24, 10);
    StartNetworkGame();
    const struct {
        int before;
        bool unlocked;
    } cases[] = {{98, false}, {99, true}, {100, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        // Unlocking is looked at afresh in each case. Without this, the third would pass on the
        // second one's unlock and would not show that a count of 101 still calls it.
        OnlineAchievements::ClearState();
        Worker::thefts = c.before;
        Imp* imp = Make(10, 7);
        DynamicEntity* pebble = Drop("pebble", {10, 8});
        // An owner other than the imp's own side makes the grab count as a theft. The count goes
        // up at the grab, so no warehouse is needed here.
        pebble->owner = 7;
        imp->TakeCandidate(PairFor(imp, pebble));
        ASSERT_TRUE(StepUntil(*imp, 20.0f, [&] { return imp->cargo != -1; }));
        EXPECT_EQ(Worker::thefts, c.before + 1);
        EXPECT_EQ(OnlineAchievements::unlocked[53] == 1, c.unlocked);
    }
}

}  // namespace

namespace {

TEST_F(ImpTest, InANetworkGameItKeepsOutOfTheOtherSidesDoors) {
    // The door type has to be loaded before the map is built and before its index is looked up.
    LoadFixtureBlocks(std::string(agenttest::kAgentBlocks) +
                      "<block name='door' file='gfx/door' through='true' properties='door'/>");
    Open(20, 10);
    world->SetBlock(8, 5, TypeIndex("door"), false);
    world->CellAt(8, 5)->flags |= CELL_OPEN;
    Imp* imp = Make(7, 5);
    // Asks the base class directly, past the imp's own version, so that the door rule can be told
    // apart from the ordinary rules for entering a cell.
    const bool base = imp->Creature::CanEnterCell(8, 5, {7, 5});
    ASSERT_TRUE(base) << "an open door lets a flyer through";
    world->CellAt(8, 5)->owner = 1;
    EXPECT_EQ(imp->CanEnterCell(8, 5, {7, 5}), base) << "alone every door is the colony's";
    StartNetworkGame();
    Game::PeekInstance()->world = world;
    const struct {
        const char* name;
        uint8_t owner;
        bool enters;
    } cases[] = {{"own door", 0, base}, {"the other side's door", 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world->CellAt(8, 5)->owner = c.owner;
        EXPECT_EQ(imp->CanEnterCell(8, 5, {7, 5}), c.enters);
    }
    world->CellAt(8, 5)->owner = 1;
    // The imp would be leaving the other side's door here. What counts is the cell being entered,
    // so the answer is again that of the base class.
    EXPECT_EQ(imp->CanEnterCell(9, 5, {8, 5}), imp->Creature::CanEnterCell(9, 5, {8, 5})) << "no door there";
}

TEST_F(ImpTest, ItsAnimationFollowsItsStateAndItsLoad) {
    Open(20, 10);
    Imp* imp = Make(5, 5);
    // The imp's own animations are replaced by scripted ones, which record whether they are
    // playing and looping.
    imp->animationTable.clear();
    for (int index : {1, 2, 8, 16, 25}) agenttest::GiveAnimation(*imp, index);
    const struct {
        int state;
        bool carrying;
        int animation;
        bool loops;
    } cases[] = {
        {AIAction::None, false, 16, true},    {AIAction::None, true, 2, true},
        {AIAction::Stopped, false, 16, true}, {AIAction::Arrive, true, 2, true},
        {AIAction::Walk, false, 25, true},    {AIAction::Walk, true, 1, true},
        {Imp::STATE_GRAB, false, 25, true},   {Imp::STATE_LIFT, true, 8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << (c.carrying ? " carrying" : " empty"));
        // Cleared so that the index found afterwards was chosen in this case and not left over
        // from the one before.
        imp->animationIndex = 0;
        imp->state = c.state;
        imp->cargo = c.carrying ? Resource("pebble") : -1;
        // The choice is made from state and load together: at rest 16 empty or 2 laden, flying 25
        // or 1. The grab shares 25 with empty flight, and the lift plays 8 once without looping.
        imp->OnAnimationEvent(0.0f);
        ASSERT_EQ(imp->animationIndex, c.animation);
        auto* playing = static_cast<testsupport::ScriptedAnimation*>(imp->AnimationAt(c.animation));
        EXPECT_TRUE(playing->playing);
        EXPECT_EQ(playing->looping, c.loops);
        // The cases run on one imp, so this also proves that changing to a new animation stops the
        // one before it.
        for (int other : {1, 2, 8, 16, 25})
            if (other != c.animation) {
                EXPECT_FALSE(static_cast<testsupport::ScriptedAnimation*>(imp->AnimationAt(other))->playing) << other;
            }
    }
}

}  // namespace
