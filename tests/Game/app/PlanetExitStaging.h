// Planet 1 brought to the last stretch before its exit, through the running
// Game's own mechanics: the vault's portal uncovered (as the digging that
// reaches it leaves it), its vampire guards dead (so their portal recipes
// are handed out, each with its own shuffled layout), and what those
// recipes take in the stock.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "data/Recipe.h"
#include "data/ResourceType.h"
#include "monsters/MonstersManager.h"
#include "monsters/VampireGuard.h"
#include "objects/LevelPortal.h"
#include "session/Game.h"
#include "world/World.h"

namespace gametest {

// The recipes of the portal's pieces, in the recipe table's order.
inline std::vector<Recipe*> PortalPieceRecipes(World& world) {
    std::vector<Recipe*> recipes;
    for (Recipe& recipe : world.recipes)
        if (recipe.searchGroup == HashStringBase<32>("portal_block")) recipes.push_back(&recipe);
    return recipes;
}

// `step` runs the game a frame at a time. Fails the test when a stage
// cannot be reached.
template <class StepFrames>
void StageThePortalsLastStretch(Game& game, StepFrames step) {
    World& world = *game.world;
    LevelPortal* portal = FindLevelPortal();
    ASSERT_NE(portal, nullptr) << "planet 1 has its exit";
    world.RevealAround(portal->GetCell(), 3);
    for (int i = 0; i < 180 && !portal->IsDiscovered(); ++i) step(1);
    ASSERT_TRUE(portal->IsDiscovered());

    std::vector<VampireGuard*> guards;
    if (MonstersManager* monsters = MonstersManager::PeekInstance())
        for (const Ref<Creature>& creature : monsters->creatures)
            if (auto* guard = dynamic_cast<VampireGuard*>(creature.Get()))
                if (!guard->IsDeadOrDying()) guards.push_back(guard);
    ASSERT_FALSE(guards.empty()) << "the portal's recipes are carried by its guards";
    for (VampireGuard* guard : guards) guard->Die();
    step(60);

    for (Recipe* recipe : PortalPieceRecipes(world)) {
        ASSERT_TRUE(recipe->allowed && recipe->enabled) << recipe->name.text << " was not handed out";
        for (const RecipeIngredient& part : recipe->ingredients) world.ChangeResourceAmount(part.resource, 1, true);
    }
}

}  // namespace gametest
