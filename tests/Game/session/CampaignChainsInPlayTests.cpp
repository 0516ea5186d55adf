// The campaign's levels as the real Game generates them: each has its exit,
// and what the exit's parts take can be had from the level itself: the
// blocks it holds, the crystals and mushrooms that grow in its earth and
// the creatures that live there, through the recipes of the planet's tech
// tree made at stations that can be built from the same sources.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "PlayingGameFixture.h"
#include "creatures/Creature.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "data/Recipe.h"
#include "data/ResourceType.h"
#include "monsters/MonstersManager.h"
#include "objects/LevelPortal.h"
#include "world/World.h"

namespace {

using gametest::PlayingGameTest;

class CampaignChains : public PlayingGameTest {
protected:
    World& W() const { return *game->world; }

    void StartLevel(int level) {
        game->levelNumber = level;
        game->NewMap(false, false);
        // The level's creatures come with its first minutes.
        Step(60 * 20, 0.1f);
    }

    LevelPortal* Exit() const {
        for (const Ref<ItemEntity>& object : W().objects)
            if (auto* portal = dynamic_cast<LevelPortal*>(object.Get()))
                if (!portal->removed) return portal;
        return nullptr;
    }

    std::string Name(int resource) const {
        const ResourceType* type = W().GetResource(resource);
        return type ? type->name.text : "?";
    }

    // Each resource the level gives, with where it first came from.
    std::map<int, std::string> Sources() const {
        World& w = W();
        std::map<int, std::string> from;
        const auto give = [&](int resource, const std::string& how) {
            if (resource >= 0 && !from.count(resource)) from[resource] = how;
        };
        const auto blockDrops = [&](const BlockType* type, const std::string& how) {
            for (; type; type = w.GetBlockType(type->parentIndex)) {
                for (const BlockDrop& drop : type->drops)
                    if (drop.chance > 0.0f) give(drop.resourceIndex, how + " " + type->name.text);
                if (!type->HasParent()) break;
            }
        };
        for (int y = 0; y < w.height; ++y)
            for (int x = 0; x < w.width; ++x) {
                blockDrops(w.GetBlockTypeAt(x, y), "block");
                blockDrops(w.GetBackBlockTypeAt(x, y), "back block");
            }
        // What grows in the level's earth over time.
        for (int t = 0; t < static_cast<int>(w.blockTypes.size()); ++t) {
            const BlockType* type = w.GetBlockType(t);
            if (type && type->properties.bits.Has(PROPERTY_CRYST_MUSH_OBJ)) blockDrops(type, "growing");
        }
        for (const Ref<Creature>& creature : MonstersManager::Instance()->creatures)
            for (const ResourceDrop& drop : creature->drops)
                if (drop.chance > 0) give(drop.type, std::string("creature ") + creature->name.text);
        // Recipes of the planet's tree, at stations built from what is had.
        for (bool grew = true; grew;) {
            grew = false;
            for (const Recipe& recipe : w.recipes) {
                if (!recipe.onTechTree || from.count(recipe.product)) continue;
                bool have = true;
                for (const RecipeIngredient& ingredient : recipe.ingredients) have = have && from.count(ingredient.resource);
                if (!have) continue;
                bool station = recipe.rodadNeed == 0;
                for (const auto& [resource, how] : from) {
                    const BlockType* built = w.GetBlockType(w.resources[static_cast<size_t>(resource)].buildBlockIndex);
                    station = station || (built && built->properties.bits.Has(recipe.rodadNeed));
                }
                if (!station) continue;
                from[recipe.product] = std::string("recipe ") + recipe.name.text;
                grew = true;
            }
        }
        return from;
    }
};

TEST_F(CampaignChains, EachLevelHasAnExitWhosePartsTheLevelsOwnSourcesGive) {
    Load();
    Play();
    for (int level = 1; level <= 4; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        StartLevel(level);
        const LevelPortal* exit = Exit();
        ASSERT_NE(exit, nullptr) << "the level has its exit";
        ASSERT_FALSE(exit->parts.empty());
        const std::map<int, std::string> sources = Sources();
        for (const PortalPart& part : exit->parts) {
            ASSERT_GE(part.resource, 0);
            const auto found = sources.find(part.resource);
            EXPECT_NE(found, sources.end()) << "nothing on the level gives " << Name(part.resource);
        }
    }
}

// What the recipes imply can be made on each planet from its own level:
// bread from its wheat, soup and elixirs from its mushrooms, cooked meat,
// eggs and leather gear from its animals.
TEST_F(CampaignChains, EachLevelOpensTheFoodAndLeatherChainsOfItsRecipes) {
    Load();
    Play();
    const struct {
        int level;
        std::vector<const char*> made;
    } cases[] = {
        {1, {"flour", "bun", "mushroom_soup", "healt_elexir", "meat_cooked", "egg", "crystal", "gold"}},
        {2, {"mushroom_soup", "healt_elexir", "crystal", "gold"}},
        {3, {"leather", "leather_boots", "mushroom_soup", "healt_elexir", "crystal", "gold"}},
        // Leather on the underground comes with the waves' cave beasts.
        {4, {"mushroom_soup", "healt_elexir", "crystal", "gold"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        StartLevel(c.level);
        const std::map<int, std::string> sources = Sources();
        for (const char* name : c.made) {
            const int resource = ResourceNamed(name);
            ASSERT_GE(resource, 0) << name;
            EXPECT_TRUE(sources.count(resource)) << "nothing on the level leads to " << name;
        }
    }
}

}  // namespace
