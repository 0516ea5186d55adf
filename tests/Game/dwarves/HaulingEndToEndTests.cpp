// Building and hauling through the real game frame (1/60 s) on the
// generated level: the home is the colony's warehouse; a wall ordered next
// to it is fetched from there and built, and items lying about are
// collected and put into the stock.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "PlayingGameFixture.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"

namespace {

// The tests run whole jobs through the game's own frames instead of calling the dwarf's methods.
// After Load and Play, which must come first because the rest reads the game's world, a dwarf is
// made at the tracked cell and given an order or loose items. The loop then steps one frame at a
// time until the world shows the result or a frame limit is reached. Changes of the dwarf's job
// are noted on the way, so that the stages can be checked afterwards.
class HaulingEndToEndTest : public gametest::PlayingGameTest {
protected:
    // A dwarf made at home, landed there.
    Ref<Worker> DwarfAtHome() {
        World& w = *game->world;
        Ref<Worker> dwarf(AIManager::Instance()->CreateWorker("worker", w.trackedCell));
        // Half a second of frames lets the dwarf settle before its cell is compared.
        Step(30);
        EXPECT_EQ(dwarf->cell, w.trackedCell);
        return dwarf;
    }
    bool HomeIsAWarehouse() const {
        const World& w = *game->world;
        // Entries of the warehouse list can be null, so each is tested before its cell is read.
        for (const ItemEntity* warehouse : w.warehouses)
            if (warehouse && warehouse->GetCell() == w.trackedCell) return true;
        return false;
    }
};

TEST_F(HaulingEndToEndTest, AWallOrderedBesideHomeIsFetchedFromTheWarehouseAndBuilt) {
    Load();
    Play();
    World& w = *game->world;
    ASSERT_TRUE(HomeIsAWarehouse()) << "the home is the colony's store";
    Ref<Worker> dwarf = DwarfAtHome();
    const int wall = ResourceNamed("stone_wall");
    ASSERT_GE(wall, 0);
    w.ChangeResourceAmount(wall, 2, true);
    // The stock is read after the two walls are added, so one wall used leaves exactly one less
    // than this number.
    const int stock = w.GetResourceAmount(wall);
    const vec2<int> site(w.trackedCell.x + 2, w.trackedCell.y);
    ASSERT_TRUE(w.CanPlaceResourceAt(site.x, site.y, wall)) << "the generated level changed around home";
    const int block = w.resources[static_cast<size_t>(wall)].buildBlockIndex;
    AIManager* board = AIManager::Instance();
    board->PlaceBuildOrder(wall, site);
    ASSERT_EQ(board->orders.Size(), 1);

    std::vector<int> jobs;
    int frames = 0;
    // A finished wall may stand in the front or the back layer; either counts as built.
    const auto built = [&] {
        return w.GetBlockIndexAt(site.x, site.y) == block ||
               w.GetBackBlockIndexAt(w.CellIndex(site.x, site.y)) == block;
    };
    for (; frames < 1200 && !built(); ++frames) {
        Step(1);
        // None is left out and a job that lasts many frames is noted once, so the list holds the
        // stages in their order.
        if (dwarf->job != AIAction::None && (jobs.empty() || jobs.back() != dwarf->job)) jobs.push_back(dwarf->job);
    }
    EXPECT_TRUE(built()) << "after " << frames << " frames";
    // Fetched from the store, then built.
    const auto fetch = std::find(jobs.begin(), jobs.end(), AIAction::GoToResource);
    EXPECT_NE(fetch, jobs.end());
    // The search for Build starts at the fetch, which proves the order of the two. If there was no
    // fetch, the range is empty and this check fails as well.
    EXPECT_NE(std::find(fetch, jobs.end(), AIAction::Build), jobs.end());
    EXPECT_EQ(w.GetResourceAmount(wall), stock - 1);
    EXPECT_EQ(board->orders.Size(), 0);
    Step(2);
    EXPECT_TRUE(dwarf->carried.empty());
    EXPECT_EQ(dwarf->job, AIAction::None);
}

TEST_F(HaulingEndToEndTest, ItemsLyingAboutAreCollectedAndPutIntoTheStock) {
    Load();
    Play();
    World& w = *game->world;
    ASSERT_TRUE(HomeIsAWarehouse());
    Ref<Worker> dwarf = DwarfAtHome();
    const int dirt = ResourceNamed("dirt");
    ASSERT_GE(dirt, 0);
    const int stock = w.GetResourceAmount(dirt);
    const vec2<int> spot(w.trackedCell.x + 3, w.trackedCell.y);
    std::vector<DynamicEntity*> dropped;
    for (int i = 0; i < 2; ++i) w.SpawnResourceAtCell(dropped, spot.x, spot.y, dirt);
    ASSERT_EQ(dropped.size(), 2u);
    // They have come to rest (their fall is the objects' own).
    for (DynamicEntity* item : dropped) {
        item->velocity = vec2<float>();
        item->resting = true;
    }

    std::vector<int> jobs;
    int frames = 0;
    // At 60 frames a second the limit is 30 seconds. The loop ends as soon as both items are in
    // the stock.
    for (; frames < 1800 && w.GetResourceAmount(dirt) < stock + 2; ++frames) {
        Step(1);
        if (dwarf->job != AIAction::None && (jobs.empty() || jobs.back() != dwarf->job)) jobs.push_back(dwarf->job);
    }
    EXPECT_EQ(w.GetResourceAmount(dirt), stock + 2) << "after " << frames << " frames";
    EXPECT_NE(std::find(jobs.begin(), jobs.end(), AIAction::Steal), jobs.end());
    EXPECT_NE(std::find(jobs.begin(), jobs.end(), AIAction::ReturnHome), jobs.end());
    EXPECT_TRUE(dwarf->carried.empty());
    EXPECT_EQ(dwarf->cell, w.trackedCell);
    Step(2);
    for (const Ref<DynamicEntity>& item : w.dynamicObjects)
        EXPECT_NE(item->resourceIndex, dirt) << "a picked-up item fades out and goes";
}

}  // namespace
