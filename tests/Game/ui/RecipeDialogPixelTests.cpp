// The recipe card as a player sees it: opened over a level in play on a real
// OpenGL device, its frame covers the level and the ingredients' pictures
// stand in their grid cells. Needs a display; skipped without one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "data/Recipe.h"
#include "framework/core/AppContext.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "session/Game.h"
#include "ui/RecipeDialog.h"
#include "world/World.h"

namespace {

class RecipeCardPixels : public gametest::PlayingGamePixelTest {
protected:
    // The share of the pixels within half a side of the object's centre
    // that differ between two frames.
    float CardChangedShare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, engLayoutObject* object,
                           float side) const {
        const float scale = object->GetLayout() ? object->GetLayout()->GetScale().x : 1.0f;
        return ChangedShareOnScreen(a, b, object->GetWorldPosition(), side * 0.5f * scale, side * 0.5f * scale);
    }
};

TEST_F(RecipeCardPixels, TheCardCoversTheLevelAndDrawsTheIngredientsInTheirCells) {
    Load();
    Play();
    Step(30);
    NoLightingSwitch = true;
    Recipe* recipe = game->world->FindRecipe(HashStringBase<32>("axe"));
    ASSERT_NE(recipe, nullptr);
    recipe->enabled = true;
    Frame();
    ASSERT_GT(width, 0);
    const std::vector<uint8_t> level = Frame();

    game->OpenNewRecipeDialog(ResourceNamed("axe"));
    ASSERT_TRUE(game->recipeDialog);
    RecipeDialog& card = *game->recipeDialog;
    // Past the fade-in.
    Step(30);
    const std::vector<uint8_t> shown = Frame();
    engLayoutObject* frame = card.GetLayout()->FindObject("frame");
    engLayoutObject* grid = card.GetLayout()->FindObject("recipe");
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(grid, nullptr);
    EXPECT_GT(CardChangedShare(level, shown, frame, 200.0f), 0.5f) << "the card's frame over the level";

    // The first ingredient's cell, with and without its picture.
    const RecipeIngredient& first = recipe->ingredients.front();
    engLayoutObject* cell = grid->GetChild(first.cell - 1);
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(card.icons[static_cast<size_t>(first.cell - 1)].sprite);
    const std::vector<uint8_t> withIcon = Frame();
    card.icons[static_cast<size_t>(first.cell - 1)].sprite = nullptr;
    const std::vector<uint8_t> without = Frame();
    EXPECT_GT(CardChangedShare(withIcon, without, cell, 40.0f), 0.2f) << "the ingredient's picture in its cell";
}

}  // namespace
