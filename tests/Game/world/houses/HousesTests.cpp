// Rooms found from totems on small ASCII maps, the upkeep of the houses
// they make, their comfort and their stars.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "RecordingEngine.h"
#include "WorldFixtures.h"
#include "creatures/Creature.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "net/OnlineAchievements.h"
#include "objects/TotemEntity.h"
#include "session/EventsManager.h"
#include "world/houses/Houses.h"
#include "PlacedWorker.h"

namespace {

// Checks how the room around a totem becomes a house, and how houses are rechecked, rated for
// comfort and marked with stars. A test draws an ASCII map, then either places a totem and runs a
// search to its end, or builds a House by hand and calls a single step of Houses on it. Searches
// go from StartSearch through RunSearches to a house that FindHouseAt can return. The world's
// houses, the configuration and the events manager are shared by the steps of a test, so loops
// over several maps clear the old houses and totems first.
class HousesTest : public worldtest::WorldTest {
protected:
    HousesTest() {
        // Resources come first because the blocks below refer to "rock" and "statue" by name.
        LoadTables("<resource name='rock'/><resource name='statue' properties='comfort=3'/>");
        // The bust has no comfort property of its own: its comfort of 3 belongs to its resource,
        // "statue". The brick wall's extract of 5 is what makes it count as a full-strength wall
        // in the comfort test.
        LoadFixtureBlocks(
            "<block name='brick_wall' file='gfx/brick' resource='rock' extract='5'/>"
            "<block name='cot' file='gfx/cot' resource='rock' through='true' properties='bed'/>"
            "<block name='bench' file='gfx/bench' resource='rock' through='true' properties='table'/>"
            "<block name='web' file='gfx/web' through='true' properties='web'/>"
            "<block name='lamp' file='gfx/lamp' through='true' properties='light'/>"
            "<block name='bust' file='gfx/bust' resource='statue' through='true'/>");
        PutFile("data/items.xml", "<items><item name='totem' properties='totem'/></items>");
        world->LoadItems("data/items.xml");
        legend['W'] = worldtest::MapSymbol{"brick_wall", "", 0, 0};
        legend['c'] = worldtest::MapSymbol{"cot", "back", 0, 0};
        legend['t'] = worldtest::MapSymbol{"bench", "back", 0, 0};
        legend['w'] = worldtest::MapSymbol{"web", "back", 0, 0};
        legend['l'] = worldtest::MapSymbol{"lamp", "back", 0, 0};
        legend['s'] = worldtest::MapSymbol{"bust", "back", 0, 0};
        Config* config = Config::Instance();
        config->housetotemradius = 20;
        // Compared with the area including the walls: the 7 by 5 room below counts 35, of which 15
        // cells are inside.
        config->houseminarea = 20;
        config->housechecktime = 5.0f;
        config->houseeffectfor = 10;
        world->InitSpecialBlocks();
        houses = world->houses.Get();
        events = new EventsManager(nullptr);
        BuildDoneFlag = 1;
    }
    // These four outlive the fixture's world. Without the reset, workers, events, the biome flag
    // or unlocked achievements would leak into the next test.
    ~HousesTest() override {
        EventsManager::ClearInstance();
        AIManager::ClearInstance();
        LevelConfig::Instance()->isBiome = false;
        OnlineAchievements::ClearState();
    }

    TotemEntity* Totem(int x, int y) {
        ItemEntity* object = world->CreateEntity(world->FindItem(HashStringBase<32>("totem")), vec2<int>(x, y));
        auto* totem = dynamic_cast<TotemEntity*>(object);
        // EXPECT and not ASSERT, since ASSERT needs a function returning void. After a failure the
        // caller still receives the null pointer.
        EXPECT_NE(totem, nullptr);
        return totem;
    }
    // A search from the cell run to its end; the house that holds the cell.
    House* Search(int x, int y) {
        houses->StartSearch(false, x, y);
        houses->RunSearches();
        // Null when no house holds the cell. A room that fails the checks is still returned, with
        // valid at 0, so callers test the pointer and the validity separately.
        return houses->FindHouseAt(vec2<int>(x, y));
    }
    // A house over the whole map, its edge as the outline.
    Ref<House> WholeMapHouse(int beds) {
        // The house is not added to houses->houses, so the caller's Ref is what keeps it alive.
        // The interior list stays empty; the comfort calculation works from the cells and the
        // outline. On a 5 by 5 map that is 25 cells, 16 of them outline, leaving 9 inside.
        Ref<House> house(new House());
        for (int y = 0; y < world->height; ++y)
            for (int x = 0; x < world->width; ++x) {
                house->cells.emplace_back(x, y);
                if (x == 0 || y == 0 || x == world->width - 1 || y == world->height - 1) house->outline.emplace_back(x, y);
            }
        house->beds = beds;
        return house;
    }
    void Dwarves(int count) {
        for (int i = 0; i < count; ++i) {
            // Numbering from the current size keeps ids distinct when the helper is called again:
            // three dwarves get 1, 2 and 3.
            dwarves.push_back(Ref<Worker>(new testsupport::PlacedWorker(static_cast<uint32_t>(dwarves.size() + 1), vec2<int>(1, 1))));
            AIManager::Instance()->workers.push_back(dwarves.back());
        }
    }
    int CountEvents(int kind) const {
        int n = 0;
        for (const Ref<InfoEvent>& event : events->events) n += event->kind == kind;
        return n;
    }

    // Borrowed from the world, which owns it.
    Houses* houses = nullptr;
    EventsManager* events = nullptr;
    std::vector<Ref<Worker>> dwarves;
};

// 7 by 5 cells of stone wall round 15 cells of background; the tests below rely on these numbers.
const std::vector<std::string> kRoom = {
    "#######",
    "#bbbbb#",
    "#bbbbb#",
    "#bbbbb#",
    "#######",
};

TEST_F(HousesTest, AClosedRoomBecomesAValidHouse) {
    // Off the zero cell, which stands for no cell in the outline walk.
    Map({"........", ".#######", ".#bbbbb#", ".#bbbbb#", ".#bbbbb#", ".#######"});
    Totem(2, 2);
    House* house = Search(2, 2);
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(house->valid, 1);
    // 20 wall cells and 15 inside ones, 7 * 5 = 35.
    EXPECT_EQ(house->area, 35);
    // Collected into a set so that a cell listed twice in the interior would be counted once and
    // show up as a wrong size.
    const std::set<std::pair<int, int>> inside = [&] {
        std::set<std::pair<int, int>> out;
        for (const vec2<int>& c : house->interior) out.insert({c.x, c.y});
        return out;
    }();
    EXPECT_EQ(inside.size(), 15u);
    // The walk goes once round the walls, from the first farthest corner.
    ASSERT_EQ(house->outline.size(), 20u);
    EXPECT_EQ(house->outline[0], vec2<int>(1, 1));
    // Rows grow downwards, so the walk is clockwise: along the top first, and back up the left
    // side to end at (1, 2).
    EXPECT_EQ(house->outline[1], vec2<int>(2, 1));
    EXPECT_EQ(house->outline.back(), vec2<int>(1, 2));
    // The room spans columns 1 to 7 and rows 1 to 5, which puts the middle at (4, 3). The radius
    // of 3 is the distance to the outer columns, not to the corners.
    EXPECT_EQ(house->centre, vec2<int>(4, 3));
    EXPECT_EQ(house->radius, 3);
    EXPECT_TRUE(house->problems.empty());
    EXPECT_EQ(CountEvents(INFO_EVENT_BUILD_HOUSE), 1);
    // The totem in it is linked and searches no more.
    auto* totem = dynamic_cast<TotemEntity*>(world->objects[0].Get());
    EXPECT_EQ(totem->house.Get(), house);
    // The quick test keeps far cells from the list scan.
    EXPECT_FALSE(house->ContainsCell(vec2<int>(30, 30)));
}

TEST_F(HousesTest, RoomsThatAreTooSmallOrOpen) {
    struct Case {
        const char* name;
        std::vector<std::string> map;
        int horizon;
        int minArea;
        uint8_t valid;
        std::vector<vec2<int>> problems;
    };
    // The first case asks for 36 cells where the room has 35. The other two share one map with a
    // gap at (3, 1) and differ in the horizon alone.
    const Case cases[] = {
        {"smaller than the minimum", kRoom, 0, 36, 0, {}},
        {"sky above the horizon next to an inside cell",
         {"#######", "#bb.bb#", "#bbbbb#", "#bbbbb#", "#######"},
         10,
         20,
         0,
         {vec2<int>(2, 1)}},
        {"an open cell below the horizon is inside",
         {"#######", "#bb.bb#", "#bbbbb#", "#bbbbb#", "#######"},
         0,
         20,
         1,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map(c.map);
        // Rows above the horizon count as sky when open: with 10 the whole map lies above it, with
        // 0 the gap in row 1 lies below.
        world->horizonRow = c.horizon;
        Config::Instance()->houseminarea = c.minArea;
        // The world is reused by the next case, so a house or totem left from the last one would
        // take part in its search.
        houses->houses.clear();
        world->objects.clear();
        Totem(1, 1);
        House* house = Search(1, 1);
        ASSERT_NE(house, nullptr);
        EXPECT_EQ(house->valid, c.valid);
        // The whole list is compared: the cell left of the gap is reported once, and its other
        // neighbours, such as (4, 1), are not.
        EXPECT_EQ(house->problems, c.problems);
    }
}

TEST_F(HousesTest, ADoorJoinsTheRoomBehindItOnlyWhenThatIsClosedAndInReach) {
    struct Case {
        const char* name;
        std::vector<std::string> map;
        int radius;
        bool joined;
    };
    const Case cases[] = {
        {"closed far side", {"#########", "#bbbDbbb#", "#bbb#bbb#", "#########"}, 20, true},
        {"sky behind the door", {"#########", "#bbbDb.b#", "#bbb#bbb#", "#########"}, 20, false},
        {"far side beyond the totem", {"#########", "#bbbDbbb#", "#bbb#bbb#", "#########"}, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map(c.map);
        // Puts the map above the horizon, so that the open cell in the second case is sky.
        world->horizonRow = 10;
        Config::Instance()->housetotemradius = c.radius;
        Config::Instance()->houseminarea = 10;
        houses->houses.clear();
        world->objects.clear();
        Totem(1, 1);
        House* house = Search(1, 1);
        ASSERT_NE(house, nullptr);
        // The near side stays a valid house in each case. Its 5 by 4 cells with walls and door
        // pass the minimum of 10, so a bad far side costs the house just that part.
        EXPECT_EQ(house->valid, 1);
        // (6, 2) lies behind the door at (4, 1). In the last case it is 5 columns from the totem,
        // out of the reach of 4.
        EXPECT_EQ(house->ContainsCell(vec2<int>(6, 2)), c.joined);
    }
}

TEST_F(HousesTest, TheTotemsReachCutsALargeRoom) {
    Map({"##############", "#bbbbbbbbbbbb#", "#bbbbbbbbbbbb#", "##############"});
    Config::Instance()->housetotemradius = 4;
    Config::Instance()->houseminarea = 5;
    Totem(1, 1);
    House* house = Search(1, 1);
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(house->valid, 1);
    // (4, 1) is within 4 of the totem, (5, 1) is not and closes the room.
    EXPECT_NE(house->RoomIndexOf(vec2<int>(4, 1)), -1);
    // The reach is strict: 5 - 1 = 4 is not below 4. RoomIndexOf looks among the inside cells,
    // while ContainsCell below also accepts the cells that close the room.
    EXPECT_EQ(house->RoomIndexOf(vec2<int>(5, 1)), -1);
    EXPECT_TRUE(house->ContainsCell(vec2<int>(5, 1)));
    EXPECT_FALSE(house->ContainsCell(vec2<int>(7, 1)));
}

TEST_F(HousesTest, TheTotemRadiusGrowsWithComfortAndHalvesOnBiomeLevels) {
    Map(kRoom);
    new Game();
    Config::Instance()->housetotemradius = 10;
    Totem(2, 2);
    Ref<House> comfy(new House());
    comfy->cells = {vec2<int>(2, 2)};
    // The radius grows with comfortSeen, the one comfort value set here. The house is matched to
    // the totem by holding its cell.
    comfy->comfortSeen = 0.5f;
    houses->houses.push_back(comfy);
    for (bool biome : {false, true}) {
        LevelConfig::Instance()->isBiome = biome;
        HouseIterSearch search(houses, &Houses::OnRoomFound);
        // Start alone gathers the totems with their radius, so the list can be read without
        // running a step.
        search.Start(1, 1);
        ASSERT_EQ(search.totems.size(), 1u);
        // 10 * (1 + 0.5) = 15; half of that is 7.5, cut to 7.
        EXPECT_EQ(search.totems[0].radius, biome ? 7 : 15);
    }
}

TEST_F(HousesTest, TwoSearchesForOneCellMakeOne) {
    Map(kRoom);
    houses->StartSearch(false, 1, 1);
    // The flag does not make a second search: a request is the same when its cell is the same.
    houses->StartSearch(true, 1, 1);
    houses->StartSearch(false, 2, 1);
    EXPECT_EQ(houses->searches.size(), 2u);
}

TEST_F(HousesTest, TheSearchBudgetFollowsTheFrameRate) {
    // 900 open cells, far more than one round takes, so the budget and not the map ends the round.
    std::vector<std::string> map(30, std::string(30, 'b'));
    Map(map);
    Totem(15, 15);
    // Pairs of frame rate and cells taken in one Rebuild. From 20 to 29 frames the budget is 10 +
    // 2 * (rate - 20), so 25 gives 20 and 29 gives 28; outside that span it is 10.
    const int cases[][2] = {{60, 10}, {30, 10}, {29, 28}, {25, 20}, {20, 10}, {19, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        engine.engine.intValues[IEngine::VALUE_FPS] = c[0];
        // A search still listed for (15, 15) would make StartSearch ignore the new request.
        houses->searches.clear();
        houses->StartSearch(false, 15, 15);
        houses->Rebuild();
        const HouseIterSearch& search = *houses->searches.front();
        // allCells also holds the cells still waiting in the queue; the difference is what the
        // round has worked through.
        EXPECT_EQ(search.allCells.size() - search.queue.size(), static_cast<size_t>(c[1]));
    }
}

TEST_F(HousesTest, ComfortOfARoom) {
    struct Case {
        const char* name;
        std::vector<std::string> map;
        int beds;
        float comfort;
    };
    // 30 inside cells: space 1; brick walls: wall 1.
    const std::vector<std::string> big = {"WWWWWWWWWWWW", "WbbbbbbbbbbW", "WbbbbbbbbbbW", "WbbbbbbbbbbW", "WWWWWWWWWWWW"};
    // Space weighs 0.15 and walls 0.25. Nine inside cells give 0.75 of the space share. Walls are
    // averaged, brick as 1 and stone as 0.2: 15 bricks and one stone make 15.2 / 16 = 0.95. Lamp
    // and bust together add 0.6, so that room reaches 0.95 and a web brings it down to 0.45. With
    // a web and neither of them the sum is -0.15, raised to 0.05.
    const Case cases[] = {
        {"two beds, three dwarves, brick", big, 2, 0.40f},
        {"stone walls count by their strength", {"#####", "#bbb#", "#bbb#", "#bbb#", "#####"}, 0, 0.15f * 0.75f + 0.25f * 0.2f},
        {"lamp and bust", {"WWWWW", "Wlsb#", "WbbbW", "WbbbW", "WWWWW"}, 0, 0.15f * 0.75f + 0.25f * 0.95f + 0.45f + 0.15f},
        {"a web takes 0.5", {"WWWWW", "Wlsw#", "WbbbW", "WbbbW", "WWWWW"}, 0, 0.15f * 0.75f + 0.25f * 0.95f + 0.45f + 0.15f - 0.5f},
        {"never below 0.05", {"WWWWW", "Wwbb#", "WbbbW", "WbbbW", "WWWWW"}, 0, 0.05f},
        {"never above 1", {"WWWWW", "Wlss#", "WsssW", "WsssW", "WWWWW"}, 0, 1.0f},
        {"no inside cells", {"WW", "WW"}, 0, 0.25f},
    };
    // More dwarves than beds in each case, so two beds add nothing to the 0.15 + 0.25 of the first
    // room.
    Dwarves(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The room above 1 unlocks the achievement, and the case after it expects it locked.
        OnlineAchievements::ClearState();
        Map(c.map);
        Ref<House> house = WholeMapHouse(c.beds);
        houses->ComputeComfort(house.Get());
        EXPECT_NEAR(house->comfort, c.comfort, 1e-5f);
        EXPECT_EQ(house->comfortSeen, house->comfort);
        EXPECT_EQ(house->comfortMax, 1.0f);
        // A comfort of 0.40 gives 1.4 / 60, about 0.023.
        EXPECT_NEAR(house->comfortRate, (house->comfort + 1.0f) / 60.0f, 1e-6f);
        EXPECT_EQ(OnlineAchievements::unlocked[11], c.comfort >= 1.0f ? 1u : 0u);
    }
}

TEST_F(HousesTest, AHouseWithoutWallsOrInsideHasAFiniteComfort) {
    Map({"bbbbbb", "bbbbbb"});
    Ref<House> house = WholeMapHouse(0);
    // With no outline there are no walls to average over, a division by zero unless handled. All
    // 12 cells then count as inside and earn the full 0.15 for space.
    house->outline.clear();
    houses->ComputeComfort(house.Get());
    EXPECT_TRUE(std::isfinite(house->comfort));
    EXPECT_NEAR(house->comfort, 0.15f, 1e-6f);
    Ref<House> empty(new House());
    houses->ComputeComfort(empty.Get());
    // No cells at all still ends at the lower bound.
    EXPECT_EQ(empty->comfort, 0.05f);
}

TEST_F(HousesTest, BedsAndTablesAreFoundWithTheirHouse) {
    Map({"#######", "#bcbtb#", "#bbbbb#", "#bbbbb#", "#######"});
    Totem(1, 1);
    House* house = Search(1, 1);
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(house->beds, 1);
    ASSERT_NE(houses->FindItemAt(vec2<int>(2, 1)), nullptr);
    EXPECT_EQ(houses->FindItemAt(vec2<int>(2, 1))->house.Get(), house);
    // The bench is not found as a bed, nor the cot below as a table: the two lookups keep separate
    // lists.
    EXPECT_EQ(houses->FindItemAt(vec2<int>(4, 1)), nullptr);
    ASSERT_NE(houses->FindTableAt(vec2<int>(4, 1)), nullptr);
    EXPECT_EQ(houses->FindTableAt(vec2<int>(2, 1)), nullptr);
}

TEST_F(HousesTest, ARoomWhoseTotemWentKeepsItsHouseUntilTheNextCheck) {
    Map(kRoom);
    TotemEntity* totem = Totem(1, 1);
    // Holding a Ref lets the test read the house even after the list has dropped it.
    Ref<House> house(Search(1, 1));
    ASSERT_TRUE(house);
    totem->removed = 1;
    houses->Update(4.0f);
    // 5.5 seconds have now passed, more than the 5 of housechecktime, yet the house falls at the
    // next update and not in this one.
    houses->Update(1.5f);
    EXPECT_FALSE(house->dead);
    houses->Update(0.1f);
    EXPECT_TRUE(house->dead);
    // A dead house stays in the list until the following update erases it.
    EXPECT_EQ(houses->houses.size(), 1u);
    houses->Update(0.1f);
    EXPECT_TRUE(houses->houses.empty());
}

TEST_F(HousesTest, ANewHouseOverAnOlderOneRemovesIt) {
    Map(kRoom);
    Ref<House> older(new House());
    // (3, 2) lies inside the new room, and this one shared cell is enough to remove the older
    // house.
    older->cells = {vec2<int>(3, 2), vec2<int>(9, 9)};
    older->interior = {vec2<int>(3, 2)};
    // Keeps the older house's own check from running, so its end can come from the new house
    // alone.
    older->checkTimer = 100.0f;
    houses->houses.push_back(older);
    Totem(1, 1);
    houses->StartSearch(false, 1, 1);
    houses->RunSearches();
    EXPECT_TRUE(older->dead);
    houses->Update(0.1f);
    ASSERT_EQ(houses->houses.size(), 1u);
    EXPECT_NE(houses->houses[0].Get(), older.Get());
}

TEST_F(HousesTest, ThePeriodicCheckUnlinksTheTotemsOfTheHousesItErases) {
    Map(kRoom);
    TotemEntity* keeper = Totem(1, 1);
    TotemEntity* other = Totem(5, 3);
    Ref<House> house(Search(1, 1));
    ASSERT_TRUE(house);
    // A second house over the bed cell, holding the other totem.
    Ref<House> overlapping(new House());
    overlapping->cells = {vec2<int>(3, 2), vec2<int>(5, 3)};
    overlapping->checkTimer = 100.0f;
    houses->houses.push_back(overlapping);
    // Past its first update, whose lookup would find the bigger house.
    other->Update(0.0f);
    other->house = overlapping.Get();
    // The bed at (3, 2) is also a cell of the second house; the check of the first house removes
    // that other house.
    house->bedItems.push_back(Ref<HouseItem>(new HouseItem(vec2<int>(3, 2), house.Get())));
    // Makes the check due in the next update, while the second house's timer of 100 holds its own
    // back.
    house->checkTimer = 0.0f;
    houses->Update(0.1f);
    ASSERT_EQ(houses->houses.size(), 1u);
    EXPECT_EQ(houses->houses[0].Get(), house.Get());
    EXPECT_FALSE(other->house);
    EXPECT_EQ(keeper->house.Get(), house.Get());
    // Unlinked, the totem looks for its room again.
    houses->searches.clear();
    other->Update(1.0f);
    EXPECT_EQ(houses->searches.size(), 1u);
}

TEST_F(HousesTest, NoticesOncePerChangeOfValidity) {
    Map(kRoom);
    Ref<House> house(new House());
    house->valid = 1;
    house->start = vec2<int>(1, 1);
    house->problems = {vec2<int>(3, 0)};
    // The house was already valid, so this changes nothing and sends no notice.
    houses->OnRoomRechecked(house.Get(), true);
    EXPECT_TRUE(events->events.empty());
    houses->OnRoomRechecked(house.Get(), false);
    houses->OnRoomRechecked(house.Get(), false);
    ASSERT_EQ(CountEvents(INFO_EVENT_CRASH_HOUSE), 1);
    // The notice points at the first problem cell, not at the house's start (1, 1).
    EXPECT_EQ(events->events[0]->GetCell(), vec2<int>(3, 0));
    EXPECT_FALSE(house->valid);
    events->events.clear();
    houses->OnRoomRechecked(house.Get(), true);
    houses->OnRoomRechecked(house.Get(), true);
    EXPECT_EQ(CountEvents(INFO_EVENT_BUILD_HOUSE), 1);
    EXPECT_TRUE(events->events[0]->IsActive());
    // The notice reads the house's present state: without any recheck, it goes inactive as soon as
    // the house is invalid.
    house->valid = 0;
    EXPECT_FALSE(events->events[0]->IsActive());
}

TEST_F(HousesTest, OutlineStarsSpreadEvenly) {
    Map(kRoom);
    Ref<House> house(new House());
    for (int i = 0; i < 25; ++i) house->outline.emplace_back(i, 0);
    // Sets the stars along the outline as well as the problem star.
    houses->SetProblemStar(house.Get());
    ASSERT_EQ(house->outlineStars.size(), 3u);
    EXPECT_EQ(house->outlineStars[0].second, 0);
    // Second is an index into the outline. Three stars over 25 cells stand 25 / 3 = 8 apart, in
    // whole numbers: 0, 8, 16.
    EXPECT_EQ(house->outlineStars[1].second, 8);
    EXPECT_EQ(house->outlineStars[2].second, 16);
    EXPECT_TRUE(house->problemStar);
    house->outline.resize(5);
    houses->SetOutlineStars(house.Get());
    // The new set replaces the three old stars, and a short outline still gets one.
    EXPECT_EQ(house->outlineStars.size(), 1u);
}

TEST_F(HousesTest, ATotemInAPlayedLevelFindsItsHouse) {
    Map(kRoom);
    Totem(2, 2);
    // Up to 120 * 0.05 = 6 seconds of play, in which the totem must start its own search; the loop
    // stops at the first house.
    for (int frame = 0; frame < 120 && houses->houses.empty(); ++frame) world->Update(0.05f);
    ASSERT_EQ(houses->houses.size(), 1u);
    EXPECT_EQ(houses->houses[0]->valid, 1);
}

TEST_F(HousesTest, ALoadedLevelFindsItsHousesAtOnce) {
    Map(kRoom);
    Totem(2, 2);
    world->AfterLoad();
    // AfterLoad finishes the searches itself, with no update in between.
    EXPECT_TRUE(houses->searches.empty());
    ASSERT_EQ(houses->houses.size(), 1u);
    EXPECT_EQ(houses->houses[0]->valid, 1);
}

// A new house is one "build_house" event whose size is its number of cells.
TEST_F(HousesTest, ANewHouseIsOneEventOfItsSize) {
    Map(kRoom);
    CharLevels* clan = CharLevels::Instance();
    clan->expRules = {ExpRule{"build_house", 25, 10, true}};
    // The room has 4 * 3 = 12 cells, so it meets the rule asking for 12 and misses the one asking
    // for 13.
    clan->achiRules = {AchiRule{"build_house", 60, 12, 0, false}, AchiRule{"build_house", 60, 13, 0, false}};
    std::vector<vec2<int>> room;
    for (int y = 1; y <= 3; ++y)
        for (int x = 1; x <= 4; ++x) room.emplace_back(x, y);
    Ref<House> house(new House());
    houses->CheckBuildHouse(room, {}, house.Get());
    // The experience is given once for the house, not once per cell.
    EXPECT_EQ(clan->experience, 25);
    EXPECT_EQ(clan->achiRules[0].counter, 1);
    EXPECT_EQ(clan->achiRules[1].counter, 0);
}

}  // namespace
