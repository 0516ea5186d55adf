// Recipes: what a workshop makes and from what. A product and count, the
// ingredients on the 3x3 craft grid (fixed, or drawn from candidate lists),
// the workshop needed, and how the recipe becomes available (unlock groups,
// counted game events, the craft and technology trees). The running level's
// World keeps one table; a record's position is the recipe's index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/HashStringBase.h"

class ResourceType;
class World;
class engXmlNode;

// One unit of the resource in one cell of the craft grid.
struct RecipeIngredient {
    int32_t resource = -1;
    int32_t cell = 0;
};

// count ingredients, each drawn from the candidates.
struct RandomIngredientGroup {
    std::vector<int32_t> candidates;
    int32_t count = 0;
};

inline constexpr int CRAFT_GRID_CELLS = 9;

class Recipe {
public:
    ResourceType* GetProduct() const;
    // Enabling outside sandbox mode hands out one unit of a "magic" product.
    void SetEnabled(bool value);
    // Redraws the ingredients from the random groups into free cells.
    void ShuffleIngredients();
    // Every ingredient resource has as many units in stock as cells hold it.
    bool HasIngredientsInStock() const;
    // Crafts of the product waiting in the colony's queue.
    int CountQueuedCrafts() const;
    // One craft: experience, the craft count (ordered from the panel, when
    // perUnit is false), technology research and the quests' craft event.
    void OnCrafted(bool perUnit);
    // Research progress of one craft in technology-tree mode.
    void AdvanceTechResearch(bool perUnit);

    int32_t index = 0;
    HashStringBase<32> name;
    bool enabled = false;
    // Property id of the workshop kind that crafts it; 0 none.
    int32_t rodadNeed = 0;
    int32_t group = 1;
    HashStringBase<32> priorityName;
    int8_t priority = 0;
    std::vector<RecipeIngredient> ingredients;
    std::vector<RandomIngredientGroup> randomGroups;
    int32_t product = -1;
    int32_t productCount = 1;
    // Event name, count and optional argument.
    std::vector<std::string> require;
    bool save = false;
    bool allowed = true;
    bool reservedFlag = false;
    bool crafted = false;
    int32_t reservedCount = 0;
    bool requireMet = false;
    int32_t eventCount = 0;
    HashStringBase<32> searchGroup;
    bool allowedAsRead = false;
    // Listed by the crafting panel although not enabled.
    bool visible = false;
    int32_t rodadCount = 0;
    int32_t treeRow = -1;
    int32_t treeColumn = -1;
    int32_t techIndex = -1;
    int32_t techTier = -1;
    bool onTechTree = false;
    bool treeStart = false;
};

// Reads one "recipe" element; names resolve against the world's resources.
// Craft cells outside 1..9 are ignored, and a product count below 1 reads 1.
void ParseRecipe(Recipe& record, const engXmlNode& element, World& world);

// Lookups over the current World's table; bad indices give null, false or
// an empty text.
// The localisation key of the station a craft need names ("Kitchen",
// "Lab" ...); null for needs that are no station.
const char* RecipeStationKey(int need);

bool IsValidRecipeIndex(const std::vector<Recipe>& table, int index);
std::string GetRecipeName(int index);
Recipe* FindRecipeByNameHash(uint32_t hash);
Recipe* FindRecipeByIndex(int index);
// Counts a game event against the "require" of every recipe that is still
// waiting for it (not enabled, allowed, not reserved).
void CountRecipeRequireEvent(const std::string& event, const std::string& argument);
