// Work that a new colony queues in its first minutes, carried out by the
// dwarf the portal delivers, through the Game's own frame on the generated
// level: a block built a few cells from home, and a patch of digs.
#include <gtest/gtest.h>

#include "PlayingGameFixture.h"
#include "creatures/PathContainer.h"
#include "data/BlockType.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "objects/DynamicEntity.h"

namespace {

class WorkQueueEndToEndTest : public gametest::PlayingGameTest {};

TEST_F(WorkQueueEndToEndTest, ADwarfThatHasFetchedTheMaterialBuildsTheBlockInsteadOfTakingItBack) {
    Load();
    Play();
    Worker* dwarf = WaitForFirstDwarf();
    ASSERT_NE(dwarf, nullptr);
    World* world = game->world.Get();
    AIManager* board = AIManager::Instance();
    const int dirt = ResourceNamed("dirt");
    ASSERT_GE(dirt, 0);
    const int block = world->resources[static_cast<size_t>(dirt)].buildBlockIndex;
    world->resources[static_cast<size_t>(dirt)].stock = 4;
    // The first open cell on firm ground east of home past the dip next to
    // it: the walk there ends in a jump that lands beyond the site, and the
    // dwarf re-plans with the dirt in hand.
    vec2<int> at(-1, -1);
    for (int dx = 3; dx < 12 && at.x < 0; ++dx) {
        const vec2<int> c(world->trackedCell.x + dx, world->trackedCell.y);
        if (world->GetBlockIndexAt(c.x, c.y) >= 0 || world->GetBlockIndexAt(c.x, c.y + 1) < 0) continue;
        if (world->CanPlaceBlockAt(c.x, c.y, block, -1)) at = c;
    }
    ASSERT_GE(at.x, 0) << "the generated level changed east of home";
    board->PlaceBuildOrder(dirt, at);
    ASSERT_NE(board->FindTaskAt(at, CharTaskKind::Build), nullptr);

    int fetches = 0;
    bool carrying = false;
    int frames = 0;
    for (; frames < 60 * 60 && board->FindTaskAt(at, CharTaskKind::Build); ++frames) {
        Step(1);
        // Going to the store again while the dirt is in hand is the loop.
        if (dwarf->job == AIAction::GoToResource && !dwarf->carried.empty()) {
            ASSERT_FALSE(carrying) << "the dwarf takes the dirt back to the store at " << frames / 60.0f << " s";
        }
        if (!dwarf->carried.empty() && !carrying) ++fetches;
        carrying = !dwarf->carried.empty();
    }
    EXPECT_EQ(board->FindTaskAt(at, CharTaskKind::Build), nullptr) << "the order still stands after a minute";
    // Dirt in an open cell goes up as a wall behind the bodies.
    EXPECT_TRUE(world->GetBlockIndexAt(at.x, at.y) >= 0 || world->GetBackBlockIndexAt(world->CellIndex(at.x, at.y)) >= 0)
        << "nothing was built at the site";
    EXPECT_EQ(fetches, 1);
    EXPECT_TRUE(dwarf->carried.empty());
}


TEST_F(WorkQueueEndToEndTest, APatchOfDigsBesideHomeIsDugOutAlthoughTheDwarfClimbsInAndOutOfIt) {
    Load();
    Play();
    Worker* dwarf = WaitForFirstDwarf();
    ASSERT_NE(dwarf, nullptr);
    World* world = game->world.Get();
    AIManager* board = AIManager::Instance();
    // Three by three cells from two columns east of home, down from the row
    // under it: the dwarf digs a shaft, climbs out to take its load home and
    // must lower itself over the shaft's edge to fetch the rest.
    const vec2<int> home = world->trackedCell;
    for (int dy = 1; dy <= 3; ++dy)
        for (int dx = 2; dx <= 4; ++dx) board->AddDigOrder(vec2<int>(home.x + dx, home.y + dy));
    board->ReleaseHeldOrders();
    ASSERT_GE(board->orders.Size(), 5) << "the generated level changed east of home";

    int frames = 0;
    for (; frames < 60 * 180 && board->orders.Size() > 0; ++frames) Step(1);
    EXPECT_EQ(board->orders.Size(), 0) << "digs left after three minutes";
    for (int dy = 1; dy <= 3; ++dy)
        for (int dx = 2; dx <= 4; ++dx)
            EXPECT_LT(world->GetBlockIndexAt(home.x + dx, home.y + dy), 0) << "(" << dx << ", " << dy << ")";
}

}  // namespace
