// Collecting and carrying: what a dwarf picks up (and what it leaves), the
// food it eats from its load, thefts in a network game, the idle chat, the
// load put into the stock on a warehouse and the look for a build order
// that needs the load.
#include <gtest/gtest.h>

#include <memory>

#include "QuestEventLog.h"
#include "DwarfWorkFixtures.h"
#include "creatures/Creature.h"
#include "creatures/PathMan.h"
#include "data/Farms.h"
#include "net/OnlineAchievements.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "quests/QuestsManager.h"
#include "session/Sounds.h"

namespace {

// The tests put a worker into the middle of a hauling job and call one of its methods for a single
// step, then compare load, stock, reservations and job. The fixture supplies plain items, a wall
// material, a food kept in a container, a raw and a cooked food, and one sound whose voices can be
// counted. Helpers make a dwarf ready to pick up, drop items that are free or reserved, and add
// warehouses. The world's warehouse list, the theft count and several managers are shared state,
// so the destructor empties them.
class HaulingTest : public dwarftest::DwarfWorkTest {
protected:
    HaulingTest() {
        // The recipe is what makes the pie a cooked dish, which a hungry collector keeps in its
        // load; bread has no recipe and may be eaten. Honey names the jar as its container, so
        // picking it up depends on the stock of jars.
        LoadTables(
            "<resource name='pebble'/><resource name='flint'/>"
            "<resource name='slab' application='block' build='slabwall'/>"
            "<resource name='jar' application='halfstuff'/>"
            "<resource name='honey' application='food' properties='satiety=3' container='jar'/>"
            "<resource name='bread' application='food' properties='satiety=4'/>"
            "<resource name='pie' application='food' properties='satiety=5'/>",
            "<recipe name='pie' produce='pie' ingredients='bread-1'/>");
        // The slab and its wall refer to each other: the resource names the block it builds, and
        // the block names the resource it is made of.
        LoadFixtureBlocks("<block name='slabwall' resource='slab'/>");
        Map({"..........", "..........", "##########"});
        PutFile("data/sounds.xml", "<sounds><sound name='gnome_collect' file='sfx/collect.ogg'/></sounds>");
        PutFile("sfx/collect.ogg", "x");
        // The old instance is dropped once the sound files are in place, so that the next one is
        // made with them there.
        Sounds::ClearInstance();
        Sounds::Instance()->startupSilence = 0.0f;
        Config::Instance()->eatbetweentime = 50.0f;
        Config::Instance()->givemetaskdistance = 20;
    }
    ~HaulingTest() override {
        // The world holds plain pointers to items owned by stores. This body runs before the
        // members are destroyed, so the pointers are gone before the items are.
        world->warehouses.clear();
        Sounds::ClearInstance();
        OnlineAchievements::ClearState();
        Worker::thefts = 0;
        QuestsManager::ClearInstance();
    }

    int& Stock(const char* name) { return world->resources[static_cast<size_t>(Resource(name))].stock; }
    DynamicEntity* Drop(const char* resource, const vec2<int>& at, Worker* holder = nullptr) {
        DynamicEntity* item = world->CreateDroppedResource(Resource(resource), -1);
        item->SetCell(at.x, at.y);
        // Without a holder the item is free for anyone; with one it is reserved for that dwarf.
        item->worker = holder;
        return item;
    }
    // A dwarf that walked to its collect order and waits out the work timer.
    Ref<Worker> Collector(const vec2<int>& at, uint32_t identifier = 70) {
        Ref<Worker> dwarf = Dwarf(at, identifier);
        // Job and state Steal with the work timer at zero make the next collect step do the
        // picking up, with no walk or wait before it.
        dwarf->job = AIAction::Steal;
        dwarf->state = AIAction::Steal;
        dwarf->workTimer = 0.0f;
        GivePath(*dwarf, {at}, 1);
        // A fill of 10 keeps the dwarf from eating out of its load; tests about eating lower it.
        dwarf->food = 10.0f;
        return dwarf;
    }
    void AddWarehouse(const vec2<int>& at) {
        stores.emplace_back(new ItemEntity());
        stores.back()->cell = at;
        // The list gets the address of the item itself, which stays the same when the vector of
        // owners grows.
        world->warehouses.push_back(stores.back().get());
    }
    size_t CollectVoices() const { return Sounds::Instance()->instances.size(); }
    std::vector<std::unique_ptr<ItemEntity>> stores;
};

// A dwarf carries three items. With empty hands it takes the two in reach, then looks at the far
// one and gives up its reservation. With two carried it is full after the near one and stops, so
// the far item is never looked at and stays reserved. With three carried nothing is touched.
TEST_F(HaulingTest, ACollectorTakesItsReservedItemsInReachUpToItsCapacity) {
    const struct {
        const char* name;
        size_t load;
        size_t carried;
    } cases[] = {{"empty hands", 0, 2}, {"one free place", 2, 3}, {"full", 3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world->dynamicObjects.clear();
        AIManager::Instance()->workers.clear();
        Ref<Worker> dwarf = Collector({4, 1});
        dwarf->carried.assign(c.load, Resource("flint"));
        DynamicEntity* near = Drop("pebble", {5, 1}, dwarf.Get());
        DynamicEntity* diagonal = Drop("pebble", {3, 0}, dwarf.Get());
        DynamicEntity* far = Drop("pebble", {6, 1}, dwarf.Get());
        // This one lies right under the dwarf, so only the missing reservation can be what keeps
        // it on the ground.
        DynamicEntity* others = Drop("pebble", {4, 1});
        dwarf->DoCollectTask(dwarftest::kStep);
        EXPECT_EQ(dwarf->carried.size(), c.carried);
        EXPECT_EQ(dwarf->job, AIAction::None);
        EXPECT_EQ(near->fading, c.load < 3);
        EXPECT_EQ(diagonal->fading, c.load == 0);
        EXPECT_FALSE(far->fading) << "out of reach";
        EXPECT_EQ(far->worker, c.load == 0 ? nullptr : dwarf.Get()) << "its reservation goes when it is looked at";
        EXPECT_FALSE(others->fading) << "not reserved for this dwarf";
    }
}

TEST_F(HaulingTest, EachCollectedItemIsReportedOnceAndTheFoodEatenFromTheLoadNot) {
    // The quest takes over the log, and the plain pointer can be read as long as the quest lives.
    auto* log = new QuestEventLog();
    Ref<QuestInstance> quest(QuestsManager::Instance()->CreateQuest("watch"));
    quest->active = true;
    quest->requirements.push_back(Ref<QuestRequire>(log));
    Ref<Worker> dwarf = Collector({4, 1});
    dwarf->food = 2.0f;
    dwarf->carried = {Resource("bread")};
    Drop("pebble", {4, 1}, dwarf.Get());
    Drop("flint", {5, 1}, dwarf.Get());
    dwarf->DoCollectTask(dwarftest::kStep);
    // The two events come in the order the items were dropped. The bread leaves the load without
    // an event of its own, although it goes in the same step.
    EXPECT_EQ(log->events, (std::vector<std::pair<int, int>>{{12, Resource("pebble")}, {12, Resource("flint")}}));
    EXPECT_EQ(dwarf->carried, (std::vector<int32_t>{Resource("pebble"), Resource("flint")})) << "the bread was eaten";
}

// Taking the honey moves one jar from the stock to the dwarf's borrowed containers, so 2 jars
// become 1. With no jar the honey stays on the ground and neither count changes.
TEST_F(HaulingTest, AnItemInAContainerNeedsOneFromTheStock) {
    const struct {
        int jars;
        bool taken;
    } cases[] = {{0, false}, {2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jars);
        world->dynamicObjects.clear();
        AIManager::Instance()->workers.clear();
        Stock("jar") = c.jars;
        Ref<Worker> dwarf = Collector({4, 1});
        DynamicEntity* honey = Drop("honey", {4, 1}, dwarf.Get());
        dwarf->DoCollectTask(dwarftest::kStep);
        EXPECT_EQ(honey->fading, c.taken);
        EXPECT_EQ(dwarf->carried.size(), c.taken ? 1u : 0u);
        EXPECT_EQ(dwarf->borrowedContainers.size(), c.taken ? 1u : 0u);
        EXPECT_EQ(Stock("jar"), c.taken ? c.jars - 1 : c.jars);
    }
}

// One step eats at most one portion: of two breads the second stays. A fill of exactly 8 no longer
// counts as hungry. Nothing is dropped here, so any change of the load comes from eating.
TEST_F(HaulingTest, AHungryCollectorEatsPlainRawFoodFromItsLoadOnceInAWhile) {
    const struct {
        const char* name;
        float satiety;
        std::vector<const char*> load;
        std::vector<const char*> left;
    } cases[] = {
        {"hungry: the first food", 5.0f, {"pebble", "bread", "bread"}, {"pebble", "bread"}},
        {"a cooked dish is kept", 5.0f, {"pie", "pebble"}, {"pie", "pebble"}},
        {"satiety 8 eats nothing", 8.0f, {"bread"}, {"bread"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AIManager::Instance()->workers.clear();
        Ref<Worker> dwarf = Collector({4, 1});
        dwarf->food = c.satiety;
        for (const char* name : c.load) dwarf->carried.push_back(Resource(name));
        dwarf->DoCollectTask(dwarftest::kStep);
        std::vector<int32_t> left;
        for (const char* name : c.left) left.push_back(Resource(name));
        EXPECT_EQ(dwarf->carried, left);
    }
}

// The unlock belongs to the step from 99 to 100 alone: 98 becomes 99 and is too few, while 100
// becomes 101 and is already past it. The unlock state is cleared in each case, so the last row
// shows that nothing is sent again.
TEST_F(HaulingTest, TheHundredthTheftInANetworkGameUnlocksTheThiefOnce) {
    StartNetworkGame();
    const struct {
        int before;
        bool unlocked;
    } cases[] = {{98, false}, {99, true}, {100, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        OnlineAchievements::ClearState();
        world->dynamicObjects.clear();
        AIManager::Instance()->workers.clear();
        Worker::thefts = c.before;
        Ref<Worker> dwarf = Collector({4, 1});
        // The item belongs to another player, which is what makes picking it up a theft.
        Drop("pebble", {4, 1}, dwarf.Get())->owner = 1;
        dwarf->DoCollectTask(dwarftest::kStep);
        EXPECT_EQ(Worker::thefts, c.before + 1);
        EXPECT_EQ(OnlineAchievements::unlocked[53] == 1, c.unlocked);
    }
}

// Free items are taken before reserved ones, whatever their order in the list. With one free place
// only the free item is taken and the holder keeps its job; with room for both, the reserved one
// goes as well and its holder stops collecting.
TEST_F(HaulingTest, OnTheWayFreeItemsComeFirstAndAReservedOneStopsItsHolder) {
    const struct {
        const char* name;
        size_t load;
        bool reservedTaken;
    } cases[] = {{"one free place", 2, false}, {"room for both", 1, true}, {"full", 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world->dynamicObjects.clear();
        AIManager::Instance()->workers.clear();
        Ref<Worker> holder = Dwarf({8, 1}, 71);
        holder->job = AIAction::Steal;
        holder->state = AIAction::Walk;
        Ref<Worker> dwarf = Dwarf({4, 1}, 70);
        dwarf->job = AIAction::ReturnHome;
        dwarf->state = AIAction::Walk;
        // The dwarf is marked as having just entered a new cell, without having walked there.
        dwarf->cellChanged = 1;
        dwarf->carried.assign(c.load, Resource("flint"));
        // The reserved one first in the list.
        DynamicEntity* reserved = Drop("pebble", {5, 1}, holder.Get());
        DynamicEntity* free = Drop("pebble", {3, 1});
        dwarf->DoCarryTask(dwarftest::kStep);
        EXPECT_EQ(free->fading || free->carried, c.load < 3);
        EXPECT_EQ(reserved->carried, c.reservedTaken);
        EXPECT_EQ(holder->job == AIAction::Steal, !c.reservedTaken);
    }
}

// The search that avoids beware zones may be repeated once without avoiding them, and only if such
// a zone was met. Both flags are switched off for the retry, so a second failure cannot start it
// again.
TEST_F(HaulingTest, AFailedWarehouseSearchTriesOnceAcrossBewareZonesElseWalksOn) {
    const struct {
        const char* name;
        bool bewareMet;
    } cases[] = {{"no beware zone met", false}, {"a beware zone met", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AIManager::Instance()->workers.clear();
        Ref<Worker> dwarf = Dwarf({4, 1});
        dwarf->carried = {Resource("pebble")};
        dwarf->job = AIAction::ReturnHome;
        dwarf->state = AIAction::WaitForPath;
        dwarf->flags2[1] = c.bewareMet;
        dwarf->avoidBeware = true;
        // Starting from zero, the timer shows clearly that the failed search set it to the
        // configured waiting time.
        dwarf->timers[2] = 0.0f;
        // The searches are over and none found a way.
        dwarf->pathMan->Clear();
        dwarf->DoCarryTask(dwarftest::kStep);
        if (c.bewareMet) {
            EXPECT_FALSE(dwarf->avoidBeware);
            EXPECT_FALSE(dwarf->flags2[1]) << "the job started again";
        } else {
            // Kept as it stands: the dwarf walks along the path it holds.
            EXPECT_EQ(dwarf->state, AIAction::Walk);
            EXPECT_FLOAT_EQ(dwarf->timers[2], Config::Instance()->doagaintime);
        }
    }
}

TEST_F(HaulingTest, ACaughtAnimalIsLetOntoAFarmWithRoomElseStaysInTheBag) {
    const struct {
        const char* name;
        int capacity;
        bool released;
    } cases[] = {{"room for it", 2, true}, {"a full farm", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AIManager::Instance()->workers.clear();
        Ref<FarmManager> farms = new FarmManager();
        Ref<Farms> area = new Farms();
        // The farm covers columns 3 to 6 of row 1, and the dwarf at column 4 stands inside it.
        // Only the capacity differs between the cases.
        area->row = 1;
        area->first = 3;
        area->last = 6;
        area->capacity = c.capacity;
        farms->areas.push_back(area);
        Ref<Creature> sheep(new Creature(HashStringBase<32>("sheep"), {8, 1}));
        sheep->carriedOff = 1;
        EnemyManager::Instance()->SortTargets();
        Ref<Worker> dwarf = Dwarf({4, 1});
        // The dwarf holds the animal by its id, with 0 for an empty bag.
        dwarf->carriedAnimal = static_cast<int32_t>(sheep->id);
        dwarf->job = AIAction::ReturnHome;
        dwarf->state = AIAction::Stopped;
        dwarf->DoCarryTask(dwarftest::kStep);
        EXPECT_EQ(dwarf->carriedAnimal == 0, c.released);
        EXPECT_EQ(sheep->farmAnimal == 1, c.released);
        EXPECT_EQ(sheep->carriedOff == 0, c.released);
        if (c.released) {
            // The sheep was made at column 8, so it must be moved to the dwarf's cell when it is
            // let go.
            EXPECT_EQ(sheep->cell, vec2<int>(4, 1));
        }
        EXPECT_EQ(dwarf->job, AIAction::None);
        // The next case makes its own farm, and one left over with room would take the animal in
        // the full case.
        FarmManager::ClearInstance();
    }
}

// The distance must stay below fifty: 7 * 7 + 0 = 49 chats, while 7 * 7 + 1 * 1 = 50 does not.
TEST_F(HaulingTest, IdleDwarvesChatOnlyWithinASquaredDistanceOfFifty) {
    const struct {
        int dx;
        int dy;
        bool chats;
    } cases[] = {{7, 0, true}, {7, 1, false}};
    Map({"..........", "..........", "..........", "##########"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dx * c.dx + c.dy * c.dy);
        AIManager::Instance()->workers.clear();
        Ref<Worker> dwarf = Dwarf({1, 2}, 70);
        Ref<Worker> other = Dwarf({1 + c.dx, 2 - c.dy}, 71);
        dwarf->idleTime = 41.0f;
        dwarf->UpdateIdleChat(dwarftest::kStep);
        EXPECT_EQ(dwarf->job == AIAction::FollowOther, c.chats);
        EXPECT_EQ(dwarf->dialogPartner.Get() == other.Get(), c.chats);
    }
}

// Only a dwarf whose job is Build keeps the material of its order. The builder with pebble, slab
// and flint puts two into the stock and keeps the slab.
TEST_F(HaulingTest, OnAWarehouseTheLoadGoesIntoTheStockButTheBuildsMaterial) {
    AddWarehouse({4, 1});
    const struct {
        const char* name;
        int job;
        std::vector<const char*> load;
        int jars;
        size_t kept;
        size_t voices;
    } cases[] = {
        {"a builder keeps its material", AIAction::Build, {"pebble", "slab", "flint"}, 0, 1, 1},
        {"a hauler unloads all", AIAction::None, {"pebble", "slab"}, 0, 0, 1},
        {"a borrowed jar alone goes back silently", AIAction::None, {}, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AIManager::Instance()->workers.clear();
        AIManager::Instance()->orders.clear();
        Sounds::Instance()->instances.clear();
        for (const char* name : {"pebble", "slab", "flint", "jar"}) Stock(name) = 0;
        Ref<Worker> dwarf = Dwarf({4, 1});
        dwarf->job = c.job;
        // The order is set in each row, also for the hauler, so the difference in what is kept
        // comes from the job and not from the order.
        dwarf->currentOrder = Order({6, 1}, CharTaskKind::Build, Resource("slab"));
        for (const char* name : c.load) dwarf->carried.push_back(Resource(name));
        dwarf->borrowedContainers.assign(static_cast<size_t>(c.jars), Resource("jar"));
        EXPECT_TRUE(dwarf->UnloadAtWarehouse());
        EXPECT_EQ(dwarf->carried.size(), c.kept);
        EXPECT_TRUE(dwarf->borrowedContainers.empty());
        // What left the load must have arrived in the stock: three carried less one kept makes
        // two.
        EXPECT_EQ(Stock("pebble") + Stock("slab") + Stock("flint"), static_cast<int>(c.load.size() - c.kept));
        EXPECT_EQ(Stock("jar"), c.jars);
        EXPECT_EQ(CollectVoices(), c.voices);
    }
    // Off the warehouse, or with nothing to put away: nothing happens.
    Ref<Worker> away = Dwarf({5, 1}, 72);
    // This dwarf has a load but stands one cell beside the warehouse; the one after it stands on
    // the warehouse with nothing to put away.
    away->carried = {Resource("pebble")};
    EXPECT_FALSE(away->UnloadAtWarehouse());
    Ref<Worker> empty = Dwarf({4, 1}, 73);
    EXPECT_FALSE(empty->UnloadAtWarehouse());
}

// No time passes between the calls. The first one finds no order but starts the one-second pause,
// so the second fails although a fitting order now exists. Only the forced call ignores the pause.
TEST_F(HaulingTest, ACarrierAsksForABuildOrderAtMostOnceASecondUnlessForced) {
    Ref<Worker> dwarf = Dwarf({4, 1});
    dwarf->carried = {Resource("slab")};
    dwarf->job = AIAction::ReturnHome;
    EXPECT_FALSE(dwarf->SeekUseForLoad(false)) << "no order yet";
    Ref<CharTask> order = Order({6, 1}, CharTaskKind::Build, Resource("slab"));
    EXPECT_FALSE(dwarf->SeekUseForLoad(false)) << "asked again within the second";
    EXPECT_EQ(order->worker, nullptr);
    EXPECT_TRUE(dwarf->SeekUseForLoad(true));
    EXPECT_EQ(order->worker, dwarf.Get());
    EXPECT_EQ(dwarf->currentOrder.Get(), order.Get());
    EXPECT_EQ(dwarf->job, AIAction::WaitForPath) << "the order is taken as a candidate";
    ASSERT_TRUE(dwarf->taken);
    EXPECT_EQ(dwarf->taken->viaStore, 1);
}

// The call reaches a carrier even while its own search pause is running, and starts that pause
// afresh at one second. The other dwarf carries the same slab and stands nearer to the site, but
// it is not on its way to a warehouse and is left alone.
TEST_F(HaulingTest, NewBuildOrdersCallTheCarriersOnTheirWayToAWarehouse) {
    Ref<Worker> carrier = Dwarf({4, 1}, 70);
    carrier->carried = {Resource("slab")};
    carrier->job = AIAction::ReturnHome;
    carrier->loadSearchCooldown = 0.5f;
    Ref<Worker> idle = Dwarf({5, 1}, 71);
    idle->carried = {Resource("slab")};
    Ref<CharTask> order = Order({6, 1}, CharTaskKind::Build, Resource("slab"));
    AIManager::Instance()->SendCarriersToBuildOrders();
    EXPECT_EQ(order->worker, carrier.Get());
    EXPECT_EQ(carrier->currentOrder.Get(), order.Get());
    EXPECT_FLOAT_EQ(carrier->loadSearchCooldown, 1.0f);
    EXPECT_FALSE(idle->currentOrder);
}

// The jars must outnumber the dwarves already collecting: 2 against 1 leaves one to spare, 1
// against 1 does not, and neither does 0 against 0. Pebbles need no container, so they stay wanted
// in each case.
TEST_F(HaulingTest, MoreOfAResourceInContainersIsWantedWhileContainersOutnumberItsCollectors) {
    const struct {
        int jars;
        int collectors;
        bool wanted;
    } cases[] = {{2, 1, true}, {1, 1, false}, {0, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jars);
        AIManager::Instance()->workers.clear();
        Stock("jar") = c.jars;
        for (int i = 0; i < c.collectors; ++i) {
            Ref<Worker> w = Dwarf({i, 1}, static_cast<uint32_t>(80 + i));
            w->job = AIAction::Steal;
            w->state = AIAction::Walk;
            // A collector counts for the resource of its order, so the order must name the honey
            // and not the jar.
            w->currentOrder = new CharTask(3, 1, CharTaskKind::Collect, Resource("honey"), -1, nullptr);
        }
        EXPECT_EQ(AIManager::Instance()->IsResourceWanted(Resource("honey")), c.wanted);
        EXPECT_TRUE(AIManager::Instance()->IsResourceWanted(Resource("pebble")));
    }
}

}  // namespace
