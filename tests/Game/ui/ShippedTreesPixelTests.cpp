// What the shipped trees give a new level, as a player sees it: the real
// game, loaded by its own steps on a real OpenGL device, opens its
// technology chart with the planet's technologies in it, and a unit of wood
// in the crafting table shows the planks it makes. Needs a display; skipped
// without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "DialogPixelFixture.h"
#include "data/Reciper.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "ui/InventoryDialog.h"
#include "ui/RodadTablePanel.h"
#include "ui/TechTreeDialog.h"

namespace {

class ShippedTreesPixels : public gametest::DialogPixelTest {
protected:
    ShippedTreesPixels() { windowMatchesScreen = true; }
    ~ShippedTreesPixels() override { TechTreeDialog::ReleaseSharedLayout(); }
};

constexpr double kShown = 2.0;

TEST_F(ShippedTreesPixels, TheTechnologyChartShowsThePlanetsTechnologies) {
    StartInPlay();
    size_t nodes = 0;
    for (const std::vector<TechNode>& tier : Reciper::Instance()->techTree)
        for (const TechNode& node : tier) nodes += !node.recipes.empty();
    ASSERT_GT(nodes, 8u) << "the level's trees are built";
    const std::vector<uint8_t> level = Frame();

    game->OpenTechTreeDialog();
    ASSERT_TRUE(game->techTreeDialog);
    ASSERT_EQ(game->mode, GameMode::TechTree);
    Step(60);
    EXPECT_EQ(TechTreeDialog::boxes.size(), nodes) << "a box for each technology";
    ASSERT_FALSE(TechTreeDialog::boxes.empty());
    const gametest::PixelRegion first = RegionOf(TechTreeDialog::boxes.front());
    ASSERT_FALSE(first.Empty());
    const std::vector<uint8_t> chart = Frame();
    EXPECT_GT(Difference(level, chart, first), kShown) << "the first technology's box is drawn";
}

TEST_F(ShippedTreesPixels, WoodInTheCraftingTableShowsThePlanksItMakes) {
    StartInPlay();
    World& world = *game->world;
    const int wood = world.FindResourceIndex(HashStringBase<32>("wood"));
    const int planks = world.FindResourceIndex(HashStringBase<32>("planks"));
    ASSERT_GE(wood, 0);
    ASSERT_GE(planks, 0);
    world.ChangeResourceAmount(wood, 5, true);
    game->ToggleInventoryDialog(false);
    ASSERT_TRUE(game->inventoryDialog);
    // Past the opening fade.
    Step(40);
    InventoryDialog* storage = game->inventoryDialog.Get();
    engLayoutObject* result = storage->GetLayout()->FindObject("rodad_result");
    ASSERT_NE(result, nullptr);
    const gametest::PixelRegion resultRegion = RegionOf(result);
    ASSERT_FALSE(resultRegion.Empty());
    const std::vector<uint8_t> empty = Frame();

    RodadTablePanel& panel = *storage->rodadPanel;
    ASSERT_TRUE(panel.SetCell(4, wood)) << "the middle cell";
    panel.MatchGrid();
    panel.Refresh();
    panel.UpdateResult();
    Step(2);
    const Recipe* recipe = world.FindRecipe(HashStringBase<32>("planks"));
    ASSERT_NE(recipe, nullptr);
    EXPECT_EQ(panel.matchedRecipe, recipe->index);
    EXPECT_EQ(panel.resultResource, planks) << "the first technology's recipe is known";
    const std::vector<uint8_t> filled = Frame();
    EXPECT_GT(Difference(empty, filled, resultRegion), kShown) << "the planks are shown as the product";
}

}  // namespace
