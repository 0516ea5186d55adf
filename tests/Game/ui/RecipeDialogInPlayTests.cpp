// The recipe card in the running game: a recipe scroll picked up in a level
// in play opens its card over the paused game, teaching the recipe; a click
// fades the card out and the game plays on.
#include <gtest/gtest.h>

#include "IEngine.h"
#include "PlayingGameFixture.h"
#include "data/Recipe.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutText.h"
#include "objects/DynamicEntity.h"
#include "ui/RecipeDialog.h"

namespace {

class RecipeCardInPlayTest : public gametest::PlayingGameTest {};

std::string RecipeCardText(Dialog& dialog, const char* var) {
    auto* text = dynamic_cast<engLayoutText*>(dialog.GetLayout()->FindObject(var));
    return text ? testsupport::Narrow(text->GetArgument(1)) : std::string("<missing>");
}

TEST_F(RecipeCardInPlayTest, APickedUpRecipeScrollOpensItsCardAndAClickClosesIt) {
    Load();
    Play();
    Step(5);
    World& world = *game->world;
    Recipe* recipe = world.FindRecipe(HashStringBase<32>("axe"));
    ASSERT_NE(recipe, nullptr);
    recipe->enabled = false;
    const int axe = ResourceNamed("axe");
    ASSERT_GE(axe, 0);
    DynamicEntity* scroll = world.CreateDroppedResource(ResourceNamed("recipe"), recipe->index);
    ASSERT_NE(scroll, nullptr);
    const vec2<float> click(300.0f, 200.0f);
    scroll->position = world.ScreenToWorld(click.x, click.y);
    scroll->state = 4;
    scroll->pickupTimer = -1.0f;

    EXPECT_TRUE(game->OnWorldClick(static_cast<int>(click.x), static_cast<int>(click.y)));
    ASSERT_TRUE(game->recipeDialog);
    RecipeDialog& card = *game->recipeDialog;
    EXPECT_EQ(game->mode, GameMode::Recipe);
    EXPECT_TRUE(game->paused);
    EXPECT_EQ(card.GetLayoutName(), "mess_recipe_new");
    EXPECT_EQ(card.selectedResource, axe);
    EXPECT_TRUE(recipe->enabled) << "the scroll teaches its recipe";
    // The shipped layout holds what the card fills.
    EXPECT_EQ(RecipeCardText(card, "name"), world.resources[static_cast<size_t>(axe)].title);
    EXPECT_FALSE(RecipeCardText(card, "name").empty());
    EXPECT_EQ(RecipeCardText(card, "req_text"), "Workbench");
    EXPECT_FALSE(card.GetLayout()->FindObject("qsign")->GetFlag(engLayoutObject::FLAG_VISIBLE));
    EXPECT_EQ(card.icons.size(), 9u);
    int drawn = 0;
    for (const ItemIcon& icon : card.icons) drawn += icon.sprite ? 1 : 0;
    EXPECT_EQ(drawn, static_cast<int>(recipe->ingredients.size()));

    // The card flies in over 0.5 s; then a click anywhere starts the fade.
    Step(40);
    EXPECT_EQ(game->mode, GameMode::Recipe);
    DialogManager* dialogs = DialogManager::Instance();
    dialogs->OnPointer(IEngine::MOUSE_MOVE, 20, 20);
    dialogs->OnPointer(IEngine::MOUSE_LEFT_DOWN, 20, 20);
    dialogs->OnPointer(IEngine::MOUSE_LEFT_UP, 20, 20);
    Step(10);
    EXPECT_EQ(game->mode, GameMode::Recipe) << "still fading out";
    Step(30);
    EXPECT_EQ(game->mode, GameMode::Play);
    EXPECT_FALSE(game->recipeDialog);
    EXPECT_FALSE(game->paused);
}

}  // namespace
