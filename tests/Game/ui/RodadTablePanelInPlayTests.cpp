// A craft in the running game: the storage opened by its opener over the
// loaded level, units from the colony's stock into the crafting table, the
// press, the game's frames and the storage closed again.
#include <gtest/gtest.h>

#include "PlayingGameFixture.h"
#include "framework/core/TimerManager.h"
#include "net/OnlineAchievements.h"
#include "ui/InventoryDialog.h"
#include "ui/RodadTablePanel.h"

namespace {

class RodadTableInPlayTest : public gametest::PlayingGameTest {};

// The stock is set to exactly one craft, so the bench can be followed from the grid to the result
// slot and, at closing, into the stock.
TEST_F(RodadTableInPlayTest, AWorkbenchIsCraftedFromTheStockAndReachesItWhenTheStorageCloses) {
    Load();
    Play();
    World& world = *game->world;
    const int planks = ResourceNamed("planks");
    const int stick = ResourceNamed("stick");
    const int bench = ResourceNamed("workbench");
    ASSERT_GE(planks, 0);
    ASSERT_GE(stick, 0);
    ASSERT_GE(bench, 0);
    Recipe* recipe = world.FindRecipe(HashStringBase<32>("workbench"));
    ASSERT_NE(recipe, nullptr);
    recipe->enabled = true;
    recipe->allowed = true;
    // ChangeResourceAmount takes a difference, so subtracting the present amount leaves exactly 3
    // planks whatever the level gave.
    world.ChangeResourceAmount(planks, 3 - world.GetResourceAmount(planks), true);
    world.ChangeResourceAmount(stick, 2 - world.GetResourceAmount(stick), true);
    // The level may already hold benches, so later checks compare with this number instead of with
    // zero.
    const int benches = world.GetResourceAmount(bench);
    OnlineAchievements::unlocked[4] = 0;

    game->ToggleInventoryDialog(false);
    ASSERT_EQ(game->mode, GameMode::Inventory);
    ASSERT_TRUE(game->inventoryDialog);
    RodadTablePanel* panel = game->inventoryDialog->rodadPanel.Get();
    ASSERT_NE(panel, nullptr);
    Step(2);

    // SetCell takes its unit from the stock as it fills a cell: three planks and two sticks bring
    // both stocks to 0.
    for (const int cell : {3, 4, 5}) EXPECT_TRUE(panel->SetCell(cell, planks));
    for (const int cell : {6, 8}) EXPECT_TRUE(panel->SetCell(cell, stick));
    EXPECT_EQ(world.GetResourceAmount(planks), 0);
    EXPECT_EQ(world.GetResourceAmount(stick), 0);
    panel->MatchGrid();
    ASSERT_EQ(panel->matchedRecipe, recipe->index);
    EXPECT_TRUE(panel->CanRodad(panel->matchedRecipe));
    // With the stock at 0, the one craft counted here comes from the units lying in the grid.
    EXPECT_EQ(panel->CraftableCount(bench), 1);

    ASSERT_TRUE(panel->Rodad(game->inventoryDialog.Get()));
    EXPECT_EQ(panel->resultCount, 1);
    EXPECT_TRUE(panel->IsGridEmpty());
    EXPECT_EQ(OnlineAchievements::unlocked[4], 1u);
    EXPECT_EQ(world.GetResourceAmount(bench), benches) << "the unit waits in the result slot";
    Step(90);

    game->ToggleInventoryDialog(true);
    // Closing takes frames. The limit of 600 makes a storage that stays open fail the next check
    // instead of hanging the test.
    for (int i = 0; i < 600 && game->mode == GameMode::Inventory; ++i) Step(1);
    EXPECT_NE(game->mode, GameMode::Inventory);
    EXPECT_FALSE(game->inventoryDialog);
    EXPECT_EQ(world.GetResourceAmount(bench), benches + 1);
    EXPECT_EQ(world.GetResourceAmount(planks), 0);
    engTimer* timer = TimerManager::Instance()->FindTimer("stop_rodad");
    // A timer that was removed and one that was stopped are both accepted.
    EXPECT_TRUE(!timer || !timer->IsRunning());
}

}  // namespace
