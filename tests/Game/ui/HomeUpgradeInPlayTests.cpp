// The home portal's upgrade in the running game on the first campaign
// planet: its recipe comes with the magic research of the planet's tech
// tree, its gold and crystals reach the stock as the colony gathers them,
// the table makes it at once, and the biome portal scroll it hands out
// opens the multiplayer settings.
#include <gtest/gtest.h>

#include "PlayingGameFixture.h"
#include "data/Reciper.h"
#include "data/Recipe.h"
#include "objects/MainWarehouseEntity.h"
#include "ui/FastPanelDialog.h"
#include "ui/InventoryDialog.h"
#include "ui/RodadTablePanel.h"

namespace {

class HomeUpgradeInPlay : public gametest::PlayingGameTest {
protected:
    TechNode* NodeOf(const Recipe* recipe) {
        Reciper* book = Reciper::Instance();
        for (std::vector<TechNode>& tier : book->techTree)
            for (TechNode& node : tier)
                for (const Recipe* r : node.recipes)
                    if (r == recipe) return &node;
        return nullptr;
    }
};

TEST_F(HomeUpgradeInPlay, TheUpgradeCraftsAtTheTableAndItsScrollOpensTheMultiplayerSettings) {
    Load();
    Play();
    game->levelNumber = 1;
    game->NewMap(false, false);
    ASSERT_NE(WaitForFirstDwarf(), nullptr);
    World& world = *game->world;
    const int scroll = ResourceNamed("portal_biome");
    ASSERT_GE(scroll, 0);
    Recipe* recipe = world.FindRecipe(HashStringBase<32>("warehouse_biome_upgrade"));
    ASSERT_NE(recipe, nullptr);
    ASSERT_TRUE(recipe->allowed);
    TechNode* node = NodeOf(recipe);
    ASSERT_NE(node, nullptr) << "the upgrade is not on the planet's tech tree";

    // What the upgrade takes comes into the stock; the research that
    // teaches it runs. Neither hands out a scroll the home cannot cast yet.
    for (const char* name : {"gold", "crystal", "stone"}) {
        const int resource = ResourceNamed(name);
        ASSERT_GE(resource, 0) << name;
        world.ChangeResourceAmount(resource, 2, true);
    }
    EXPECT_EQ(world.GetResourceAmount(scroll), 0) << "gold in the stock gave a scroll";
    Reciper::Instance()->StartResearch(*node);
    ASSERT_TRUE(recipe->enabled);
    EXPECT_EQ(world.GetResourceAmount(scroll), 0) << "learning the upgrade gave a scroll";

    MainWarehouseEntity* home = MainWarehouseEntity::Current();
    ASSERT_NE(home, nullptr);
    ASSERT_FALSE(home->upgraded);
    game->ToggleInventoryDialog(false);
    ASSERT_TRUE(game->inventoryDialog);
    RodadTablePanel* panel = game->inventoryDialog->rodadPanel.Get();
    ASSERT_NE(panel, nullptr);
    Step(2);
    for (const RecipeIngredient& part : recipe->ingredients)
        ASSERT_TRUE(panel->SetCell(part.cell - 1, part.resource)) << world.GetResource(part.resource)->name.text;
    panel->MatchGrid();
    ASSERT_EQ(panel->matchedRecipe, recipe->index);
    ASSERT_TRUE(panel->Rodad(game->inventoryDialog.Get())) << "the table refused the upgrade";
    EXPECT_EQ(home->upgraded, 1);
    EXPECT_EQ(world.GetResourceAmount(scroll), 1);
    EXPECT_EQ(world.GetResourceAmount(recipe->product), 0) << "the upgrade itself is not kept";
    ASSERT_TRUE(game->hud);
    EXPECT_EQ(game->hud->slots[0], scroll);
    for (int i = 0; i < 600 && game->inventoryDialog; ++i) Step(1);
    EXPECT_FALSE(game->inventoryDialog) << "the storage stays open";
    EXPECT_EQ(game->mode, GameMode::Play);

    // Once upgraded the table makes it no more.
    game->ToggleInventoryDialog(false);
    ASSERT_TRUE(game->inventoryDialog);
    panel = game->inventoryDialog->rodadPanel.Get();
    Step(2);
    for (const char* name : {"gold", "crystal", "stone"}) world.ChangeResourceAmount(ResourceNamed(name), 2, true);
    for (const RecipeIngredient& part : recipe->ingredients) panel->SetCell(part.cell - 1, part.resource);
    panel->MatchGrid();
    EXPECT_FALSE(panel->Rodad(game->inventoryDialog.Get()));
    EXPECT_EQ(world.GetResourceAmount(scroll), 1);
    game->ToggleInventoryDialog(true);
    for (int i = 0; i < 600 && game->inventoryDialog; ++i) Step(1);

    // The scroll, cast by a colony of six, opens the multiplayer settings.
    while (AIManager::Instance()->CountLivingWorkers() < 6)
        ASSERT_NE(AIManager::Instance()->CreateWorker("worker", world.trackedCell), nullptr);
    game->maxMana = game->mana = 1000.0f;
    game->CastSpell(world.trackedCell, scroll);
    EXPECT_EQ(game->mode, GameMode::MultiplayerSettings);
    EXPECT_TRUE(game->multiplayerDialog);
}

}  // namespace
