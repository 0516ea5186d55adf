// The dwarves as a group: the run to shelter in a siege, the horn's rally,
// the walk to a point with its arrival callback, the refresh of the ways to
// the warehouses, and the dwarf's own search kinds for a firing position and
// for getting out of a worm's way.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DwarfWorkFixtures.h"
#include "creatures/PathMakers.h"
#include "objects/ItemEntity.h"
#include "objects/MHorn.h"
#include "session/Game.h"
#include "world/houses/Houses.h"
#include "world/water/Water.h"

namespace {

// Fixture on a level 20 cells wide whose row 5 is solid, so a dwarf in row 4 stands on the ground,
// with home at (2, 4). It owns the horns and stores it makes, while the world only holds plain
// pointers to the stores. Search counters and game clock are shared by the whole program and are
// put back here.
class ShelterAndHornTest : public dwarftest::DwarfWorkTest {
protected:
    ShelterAndHornTest() {
        PutFile("data/items.xml", "<items><item name='horn' properties='magic_horn'/><item name='store'/></items>");
        world->LoadItems("data/items.xml");
        LoadFixtureBlocks();
        Map({"....................", "....................", "....................", "....................",
             "....................", "####################"});
        world->trackedCell = vec2<int>(2, 4);
        // The warehouse test writes other limits into the shared Config, so the limit is set anew
        // for each test.
        Config::Instance()->pathcalcwarehousesmax = 4;
        // Both counters are static and would otherwise carry the searches of one test into the
        // next.
        PathMaker::searchesThisFrame = PathMaker::searchesLastFrame = 0;
    }
    ~ShelterAndHornTest() override {
        horns.clear();
        // The world's list points into stores, so it is emptied before the stores are destroyed.
        world->warehouses.clear();
        stores.clear();
        GameClock = 0.0f;
        PathMaker::searchesThisFrame = PathMaker::searchesLastFrame = 0;
    }

    // The returned pointer stays owned by horns and is dead after horns.clear().
    MHorn* Horn(const vec2<int>& at) {
        horns.emplace_back(new MHorn(world->FindItem(HashStringBase<32>("horn"))));
        horns.back()->cell = at;
        return horns.back().get();
    }
    // Adds to the end of the world's list, so the order of the calls is the order
    // RefreshWarehousePaths meets before it sorts by distance.
    void Warehouse(const vec2<int>& at) {
        stores.emplace_back(new ItemEntity(world->FindItem(HashStringBase<32>("store"))));
        stores.back()->cell = at;
        world->warehouses.push_back(stores.back().get());
    }
    // Answers null for no request and also for two or more, so a non-null result proves that
    // exactly one search is pending. The request still belongs to the dwarf and must not be used
    // after ProcessRequests has removed it.
    static const PathInstance* OnlyRequest(const Worker& dwarf) {
        return dwarf.requests.size() == 1 ? dwarf.requests[0].Get() : nullptr;
    }

    std::vector<std::unique_ptr<MHorn>> horns;
    std::vector<std::unique_ptr<ItemEntity>> stores;
};

// Flag 0 stands for the run to shelter and flag 1 for being there. One dwarf starts 10 cells from
// home and the other 2, so the same call sends the first off and only marks the second. With no
// shelter to choose, the target falls back to the home cell.
TEST_F(ShelterAndHornTest, InASiegeADwarfWithoutHousesRunsHomeAndOneThereOnlyKnowsIt) {
    Game* game = StartPlaying();
    game->siegeMode = 1;
    Ref<Worker> far = Dwarf({12, 4}, 71);
    Ref<Worker> near = Dwarf({4, 4}, 72);
    Animation(*far);
    Animation(*near);
    EXPECT_TRUE(far->ChooseShelter().IsZero()) << "no houses and no earlier end: no shelter";

    near->UpdateSiege(dwarftest::kStep);
    EXPECT_FALSE(near->siegeFlags[0]);
    EXPECT_TRUE(near->siegeFlags[1]);
    EXPECT_TRUE(near->requests.empty());

    far->UpdateSiege(dwarftest::kStep);
    EXPECT_TRUE(far->siegeFlags[0]);
    EXPECT_FALSE(far->siegeFlags[1]);
    EXPECT_EQ(far->shelterTarget, vec2<int>(2, 4));
    const PathInstance* request = OnlyRequest(*far);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->maker->container->goal, vec2<int>(2, 4));
    EXPECT_TRUE(far->shelterRequest);

    // The way found is walked; standing at home the dwarf knows itself sheltered.
    for (int i = 0; i < 50 && !far->requests.empty(); ++i) {
        PathMaker::StartFrame();
        far->ProcessRequests();
    }
    EXPECT_EQ(far->state, AIAction::Walk);
    ASSERT_TRUE(far->path);
    EXPECT_EQ(far->path->goal, vec2<int>(2, 4));
    // The dwarf is put one cell from home and its walk is ended by hand. It then takes two
    // updates: the first drops the run because nothing is walked or searched any more, the second
    // finds the dwarf near home and marks it sheltered.
    far->SetCell(3, 4);
    far->SetState(AIAction::None);
    far->UpdateSiege(dwarftest::kStep);
    EXPECT_FALSE(far->siegeFlags[0]) << "it stands, with no search pending";
    far->UpdateSiege(dwarftest::kStep);
    EXPECT_TRUE(far->siegeFlags[1]);
    EXPECT_TRUE(far->requests.empty());

    // The siege ends: the flags and the shelter record go.
    game->siegeMode = 0;
    far->UpdateSiege(dwarftest::kStep);
    EXPECT_FALSE(far->siegeFlags[0] || far->siegeFlags[1]);
    EXPECT_TRUE(far->visitedShelters.empty());
    EXPECT_TRUE(far->shelterEnd.IsZero());
    game->aiManager = nullptr;
}

// A shelter's score is its squared distance to the dwarf plus its squared distance to home, and
// the visits are added on top. The least sum wins, so raising the visits is how a house that could
// not be reached makes room for the next.
TEST_F(ShelterAndHornTest, TheShelterIsTheHouseOfLeastDistanceAndVisitsAndAStopShortCounts) {
    world->houses = new Houses(world.Get());
    // The worse house goes in first, so picking (10, 4) cannot come from the order of the list.
    for (const vec2<int>& at : {vec2<int>(15, 4), vec2<int>(10, 4)}) {
        Ref<House> house(new House());
        house->start = at;
        world->houses->houses.push_back(house);
    }
    Ref<Worker> dwarf = Dwarf({12, 4});
    // (10, 4): 4 to the dwarf + 64 to home; (15, 4): 9 + 169.
    EXPECT_EQ(dwarf->ChooseShelter(), vec2<int>(10, 4)) << "a house, not the zero point it answers";
    ASSERT_EQ(dwarf->visitedShelters.size(), 2u);
    EXPECT_FLOAT_EQ(dwarf->visitedShelters[0].score, 68.0f);
    EXPECT_FLOAT_EQ(dwarf->visitedShelters[1].score, 178.0f);

    // Reached where its way ended, short of the house: the house goes behind
    // the other, which is tried next.
    dwarf->siegeFlags[0] = true;
    dwarf->shelterTarget = vec2<int>(10, 4);
    Ref<PathContainer> stay(new PathContainer);
    // The only point is the dwarf's own cell, so this way brings it no nearer to the house at (10,
    // 4).
    stay->points.push_back(new PathPoint(12, 4));
    PathWorker maker(dwarf.Get(), stay.Get(), 1.0f);
    dwarf->OnShelterPathFound(true, &maker);
    // The visits rise by just enough to lose: 68 + 111 = 179, one more than the 178 of the other
    // house.
    EXPECT_FLOAT_EQ(dwarf->visitedShelters[0].visits, 178.0f - 68.0f + 1.0f);
    EXPECT_NE(dwarf->state, AIAction::Walk) << "with a shelter left to try the dwarf does not set off";
    EXPECT_EQ(dwarf->ChooseShelter(), vec2<int>(15, 4));

    // A way that stops short leaves its end as a candidate.
    Ref<PathContainer> part(new PathContainer);
    part->points.push_back(new PathPoint(12, 4));
    // This way leads one cell on, to (13, 4), which is neither of the houses. The dwarf walks it
    // and the end is kept in shelterEnd, so the next ChooseShelter lists three candidates: two
    // houses and that cell.
    part->points.push_back(new PathPoint(13, 4));
    PathWorker partial(dwarf.Get(), part.Get(), 1.0f);
    dwarf->OnShelterPathFound(true, &partial);
    EXPECT_EQ(dwarf->shelterEnd, vec2<int>(13, 4));
    EXPECT_EQ(dwarf->state, AIAction::Walk);
    dwarf->ChooseShelter();
    EXPECT_EQ(dwarf->visitedShelters.size(), 3u);
}

// The rally leaves a dwarf alone at a squared distance of 16 and calls it at 25. Flag 2 is set in
// both cases, so it tells that the horn is heard, not that the dwarf is on its way.
TEST_F(ShelterAndHornTest, AHornFourCellsAwayMovesNobodyAndFiveCellsAwayCallsTheDwarf) {
    const struct {
        const char* name;
        int distance;
        bool walks;
    } cases[] = {
        {"squared distance 16", 4, false},
        {"squared distance 25", 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        horns.clear();
        // With the horn and the dwarf of the previous case gone, each case has one of both, and
        // workers[0] after the loop is the dwarf of the last case.
        AIManager::Instance()->workers.clear();
        Ref<Worker> dwarf = Dwarf({3, 4});
        Animation(*dwarf);
        Horn({3 + c.distance, 4});
        dwarf->UpdateSiege(dwarftest::kStep);
        EXPECT_TRUE(dwarf->siegeFlags[2]);
        EXPECT_EQ(dwarf->job == AIAction::Roam, c.walks);
        if (!c.walks) {
            EXPECT_TRUE(dwarf->requests.empty());
            continue;
        }
        EXPECT_EQ(dwarf->state, AIAction::WaitForPath);
        ASSERT_NE(OnlyRequest(*dwarf), nullptr);
        EXPECT_EQ(OnlyRequest(*dwarf)->maker->container->goal, vec2<int>(8, 4));
        EXPECT_TRUE(dwarf->pathResultCallback.IsValid());
        // The way found is walked; where it ends the callback frees the dwarf.
        for (int i = 0; i < 50 && !dwarf->requests.empty(); ++i) {
            PathMaker::StartFrame();
            dwarf->ProcessRequests();
        }
        EXPECT_EQ(dwarf->state, AIAction::Walk);
        // The walk is not played out: the dwarf is set on the horn's cell and stopped, and
        // UpdateTaskSearch then runs the arrival callback, which clears job and state.
        dwarf->SetCell(8, 4);
        dwarf->SetState(AIAction::Stopped);
        dwarf->UpdateTaskSearch();
        EXPECT_EQ(dwarf->job, AIAction::None);
        EXPECT_EQ(dwarf->state, AIAction::None);
        dwarf->UpdateSiege(dwarftest::kStep);
        EXPECT_EQ(dwarf->job, AIAction::None) << "at the horn it stays";
    }
    // A siege silences the horn's call.
    Game* game = StartPlaying();
    game->siegeMode = 1;
    // The horn of the last case still stands, so only the siege can be what clears the flag.
    Ref<Worker> dwarf = AIManager::Instance()->workers[0];
    dwarf->UpdateHornRally();
    EXPECT_FALSE(dwarf->siegeFlags[2]);
    game->aiManager = nullptr;
}

// RequestPathTo keeps one search and one callback for a dwarf. A second call replaces both, even
// when it passes null, so an arrival at the new goal cannot run the callback meant for the old
// one.
TEST_F(ShelterAndHornTest, AWalkToAPointReplacesTheArrivalCallbackAndWalksTheWayFound) {
    Ref<Worker> dwarf = Dwarf({3, 4});
    Animation(*dwarf);
    EXPECT_TRUE(
        dwarf->RequestPathTo({6, 4}, new Container<Worker, void (Worker::*)()>(dwarf.Get(), &Worker::OnHornReached)));
    EXPECT_TRUE(dwarf->pathResultCallback.IsValid());
    EXPECT_TRUE(dwarf->RequestPathTo({7, 4}, nullptr));
    EXPECT_FALSE(dwarf->pathResultCallback.IsValid()) << "no callback given: the old one goes";
    ASSERT_NE(OnlyRequest(*dwarf), nullptr) << "the earlier search was dropped";
    EXPECT_EQ(dwarf->job, AIAction::Roam);
    EXPECT_EQ(dwarf->state, AIAction::WaitForPath);
    // Here the dwarf's whole Update runs, which must work off the request and start the walk
    // without a direct call of ProcessRequests.
    for (int i = 0; i < 30 && dwarf->state != AIAction::Walk; ++i) {
        PathMaker::StartFrame();
        dwarf->Update(dwarftest::kStep);
    }
    EXPECT_EQ(dwarf->state, AIAction::Walk);
    ASSERT_TRUE(dwarf->path);
    EXPECT_EQ(dwarf->path->goal, vec2<int>(7, 4));
}

// From (5, 4) the stores lie 10, 4, 3 and 3 cells away in the order they are added. Sorted, the
// goals are (8, 4), (1, 4), (15, 4), and the limit cuts that list from its far end.
TEST_F(ShelterAndHornTest, TheWarehouseWaysRefreshNearestFirstAtMostEveryThreeSeconds) {
    Warehouse({15, 4});
    Warehouse({1, 4});
    Warehouse({8, 4});
    Warehouse({5, 1});
    // This store is as near as (8, 4), so only the flag can keep it out of the goals.
    world->SetCellFlags(5, 1, CELL_UNREVEALED);
    AIManager* board = AIManager::Instance();
    Ref<Worker> dwarf = Dwarf({5, 4});
    const struct {
        const char* name;
        int most;
        std::vector<vec2<int>> goals;
    } cases[] = {
        {"none allowed", 0, {}},
        {"the two nearest revealed", 2, {{8, 4}, {1, 4}}},
        {"all revealed", 4, {{8, 4}, {1, 4}, {15, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Config::Instance()->pathcalcwarehousesmax = c.most;
        // Exactly three seconds after the last refresh is already enough for the next.
        GameClock += 3.0f;
        dwarf->warehouseRefresh = 1;
        dwarf->RefreshWarehousePaths();
        // The wish counts as served even when the limit is 0 and no search was asked for.
        EXPECT_EQ(dwarf->warehouseRefresh, 0);
        std::vector<vec2<int>> goals;
        // These searches wait in the board's queue, not in the dwarf's own requests. Comparing the
        // vectors checks their order too.
        for (const Ref<PathInstance>& request : board->pathsByWorker.requests)
            goals.push_back(request->maker->container->goal);
        EXPECT_EQ(goals, c.goals);
        for (int i = 0; i < 100 && !board->pathsByWorker.requests.empty(); ++i) {
            PathMaker::StartFrame();
            board->pathsByWorker.ProcessRequests();
        }
        // Each refresh replaces the earlier result: after the case with two ways the next one
        // gives three, not five.
        EXPECT_EQ(dwarf->reachableWarehouses.size(), c.goals.size());
        EXPECT_EQ(dwarf->warehousePaths.size(), c.goals.size());
    }
    // Within three seconds the board's asking changes nothing.
    GameClock += 2.9f;
    dwarf->warehouseRefresh = 1;
    dwarf->RefreshWarehousePaths();
    // A refresh that comes too early leaves the wish standing and keeps the three ways of the last
    // case.
    EXPECT_EQ(dwarf->warehouseRefresh, 1);
    EXPECT_TRUE(board->pathsByWorker.requests.empty());
    EXPECT_EQ(dwarf->reachableWarehouses.size(), 3u);
}

// A cell costs 4 for each cell of distance to the enemy. Too near adds 5 for each unit missing to
// the near square, no sight adds 500, too far adds 1000, and the enemy's own cell adds 700. For
// (6, 4) that is 4 * 2 + 5 * (9 - 4) = 33, against 16 for the good cell (8, 0).
TEST_F(ShelterAndHornTest, TheFiringSpotSearchScoresCellsByTheEnemysDistanceAndSight) {
    Map({"....................", "....................", "....................", "....................",
         "...........#........", "####################"});
    Ref<Worker> archer = Dwarf({2, 4}, 71);
    Ref<Worker> enemy = Dwarf({8, 4}, 72);
    // The range is given in cells, 3 to 6, and kept as squares to compare with squared distances.
    PathWorkerRetreat maker(archer.Get(), new PathContainer, enemy.Get(), 3, 6);
    EXPECT_EQ(maker.nearSq, 9);
    EXPECT_EQ(maker.farSq, 36);
    const struct {
        const char* name;
        vec2<int> cell;
        int h;
    } cases[] = {
        {"the enemy's own cell", {8, 4}, 0 + 5 * 9 + 700},
        {"seen and too near", {6, 4}, 4 * 2 + 5 * (9 - 4)},
        {"seen in range", {8, 0}, 4 * 4},
        {"hidden behind the wall", {12, 4}, 4 * 4 + 500},
        {"beyond the far distance", {1, 4}, 4 * 7 + 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PathPoint node(c.cell.x, c.cell.y);
        EXPECT_EQ(maker.Heuristic(&node, nullptr), c.h);
    }
    // Once out of range the search does not step back in.
    EXPECT_FALSE(maker.IsPassable({3, 4}, {2, 4}));
    EXPECT_TRUE(maker.IsPassable({2, 4}, {3, 4}));
}

// The worm's way is the side its horizontal velocity points to, on its own row and the row above.
// Two rows up or behind it a cell will do, unless there is water in it.
TEST_F(ShelterAndHornTest, AWormsWayAheadAndWaterAreNoPlaceToEscapeTo) {
    Water::Instance()->LookupTypes();
    Ref<Worker> dwarf = Dwarf({2, 4}, 71);
    Ref<Worker> worm = Dwarf({6, 4}, 72);
    worm->velocity.x = 30.0f;
    PathWorkerEscapeFromWorm maker(dwarf.Get(), new PathContainer, worm.Get());
    // This cell lies behind the worm, so nothing but the water can rule it out.
    world->CellAt(1, 3)->water = 0x1f;
    const struct {
        const char* name;
        vec2<int> cell;
        bool goal;
    } cases[] = {
        {"ahead on its row", {9, 4}, false}, {"ahead one row up", {9, 3}, false}, {"ahead two rows up", {9, 2}, true},
        {"behind it", {3, 4}, true},         {"in deep water", {1, 3}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PathPoint node(c.cell.x, c.cell.y);
        // CheckGoal answers null for a cell that will not do as the end of the escape.
        EXPECT_EQ(maker.CheckGoal(&node, nullptr) != nullptr, c.goal);
    }
    // The maker was built while the worm moved right, so the direction must be read at each check.
    // The same (3, 4) that was behind the worm is now ahead of it.
    worm->velocity.x = -30.0f;
    PathPoint ahead(3, 4);
    EXPECT_EQ(maker.CheckGoal(&ahead, nullptr), nullptr) << "moving left, the left is its way";
}

}  // namespace
