/*
 * Turns gathered resources into newly unlocked recipes and dropped scrolls. OnResourceGained
 * raises gainCount and compares it with two thresholds, one derived from recipeDrops and one from
 * skillScrollDrops, so the two kinds of drop advance separately. Outside tree mode an unlock runs
 * through EnableRecipeGroup, which collects candidates by group, picks one at random and lets
 * PickByPriority swap in an earlier recipe of the same chain. The recipes live in the current
 * World's table, and without a World the queries find nothing. Save and Load share one field
 * order, which has to change on both sides together.
 */
#include "data/Reciper.h"

#include <cmath>

#include "Platform.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "data/Recipe.h"
#include "data/ResourceType.h"
#include "data/ValueRange.h"
#include "dwarves/CharLevels.h"
#include "framework/core/Random.h"
#include "framework/core/SavedRange.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/engLocal.h"
#include "framework/core/engLog.h"
#include "objects/DynamicEntity.h"
#include "session/GameSaveHeader.h"
#include "session/Messager.h"
#include "world/World.h"

namespace {

std::vector<Recipe>* Recipes() { return CurrentWorld ? &CurrentWorld->recipes : nullptr; }

// The pointer goes into the table's own storage, so it must not be kept across anything that adds
// or removes recipes.
Recipe* RecipeAt(int index) {
    std::vector<Recipe>* table = Recipes();
    if (!table || !IsValidRecipeIndex(*table, index)) return nullptr;
    return &(*table)[static_cast<size_t>(index)];
}

// Choices of the recipe book draw from the engine's generator.
int PickIndex(size_t count) { return static_cast<int>(static_cast<size_t>(Platform::rand_int()) % count); }

void PostEnabledFromGroup(int group) {
    std::string text = "enable recipe from %1 group.";
    Messager::Instance()->AddMessage(-1, FormatArgInt(text, group), 128);
}

// The candidates must not be empty, since PickIndex takes a remainder by their count.
int EnableFrom(const std::vector<int>& candidates, int group) {
    // The random pick only selects a chain; the recipe enabled is that chain's lowest priority
    // among the candidates. Drawing priority 3 while priority 1 of the same chain is also a
    // candidate enables priority 1.
    const int chosen = PickByPriority(candidates, candidates[static_cast<size_t>(PickIndex(candidates.size()))]);
    PostEnabledFromGroup(group);
    if (Recipe* recipe = RecipeAt(chosen)) recipe->SetEnabled(true);
    return chosen;
}

// The k-th drop comes after int(3 x k^1.3) counted gains; counters from a
// save can be anything, so the threshold is held in the int range.
int32_t DropThreshold(float k) { return TruncateToInt(3.0f * std::pow(k, 1.3f)); }

}  // namespace

Reciper::Reciper() {
    std::vector<Recipe>* table = Recipes();
    if (!table || !LevelConfig::Instance()->IsSandboxMode()) return;
    for (Recipe& recipe : *table) {
        if (!recipe.allowed) continue;
        recipe.visible = true;
        recipe.enabled = false;
        // CollectCraftedRecipes wants both enabled and crafted; with crafted set ahead, a sandbox
        // recipe isn't held back by it once handed out.
        recipe.crafted = true;
    }
}

int Reciper::EnableRecipeGroup() {
    // The unlock counts as a gain itself. If the third gain triggers the first drop, gainCount
    // becomes 4, and the next threshold of 7 is three gains away instead of four.
    ++gainCount;
    std::vector<Recipe>* table = Recipes();
    if (!table) return -1;
    // Group 5 goes ahead of the group order: its first recipe in the table whose requirement is
    // met is taken, without a random draw and without touching sandboxPicks.
    for (Recipe& recipe : *table) {
        if (recipe.allowed && !recipe.enabled && recipe.group == 5 && recipe.requireMet) {
            PostEnabledFromGroup(5);
            recipe.SetEnabled(true);
            return recipe.index;
        }
    }
    std::vector<int> candidates;
    // After three picks from groups above 1, one turn goes to group 4, whatever sandboxGroup is.
    // The count restarts even when group 4 has nothing left, and that turn then yields -1.
    if (sandboxPicks >= 3) {
        sandboxPicks = 0;
        if (!CollectRecipesOfGroup(candidates, 4)) return -1;
        return EnableFrom(candidates, 4);
    }
    // Moves on only when the current group has no recipe left to enable, and stops at 4. A failed
    // collect appends nothing, so the candidates hold recipes of one group only.
    while (!CollectRecipesOfGroup(candidates, sandboxGroup)) {
        if (sandboxGroup + 1 > 4) return -1;
        ++sandboxGroup;
    }
    const int chosen = EnableFrom(candidates, sandboxGroup);
    const Recipe* recipe = RecipeAt(chosen);
    // Picks from group 1 don't count towards the group 4 turn, so it cannot come up while the
    // first group is still being handed out.
    if (recipe && recipe->group > 1) ++sandboxPicks;
    return chosen;
}

void Reciper::DropAt(const vec2<int>& cell, int resource, int recipeIndex) {
    World* world = CurrentWorld;
    if (!world) return;
    const int size = world->blockSize;
    std::vector<DynamicEntity*> dropped;
    // Half a block is added to reach the middle of the cell: with a block size of 20, cell x 3
    // gives 3 x 20 + 10 = 70.
    world->SpawnResourceItems(dropped, resource, recipeIndex, 1, static_cast<float>(cell.x * size + size / 2),
                              static_cast<float>(cell.y * size + size / 2), 4);
    if (!dropped.empty()) dropped.front()->scrollGlow = true;
}

void Reciper::OnResourceGained(const vec2<int>& cell, int resource) {
    if (const ResourceType* gained = GetResourceById(resource)) CountRecipeRequireEvent(gained->name.ToString(), "");
    if (resource != -1) ++gainCount;
    std::vector<Recipe>* table = Recipes();
    const LevelConfig* level = LevelConfig::Instance();

    // With recipeDrops at 1, 2 and 3 the threshold is 3, 7 and 12 gains. At most one recipe drops
    // per call, so a counter far ahead catches up over several calls.
    if (table && gainCount >= DropThreshold(static_cast<float>(recipeDrops))) {
        // CurrentWorld needs no test here: the table is non-null only when there is a World.
        const int recipeResource = CurrentWorld->FindResourceIndex(HashStringBase<32>("recipe"));
        if (level->IsTreeMode()) {
            std::vector<int> candidates;
            for (const Recipe& recipe : *table)
                if (!recipe.enabled && !recipe.reservedFlag && recipe.allowed && recipe.treeStart)
                    candidates.push_back(recipe.index);
            if (!candidates.empty()) {
                const int chosen = candidates[static_cast<size_t>(PickIndex(candidates.size()))];
                AnnounceRecipe(chosen);
                // Without a cell the recipe is still announced, but no experience is given and no
                // object appears.
                if (cell.x != 0 || cell.y != 0) {
                    CharLevels::Instance()->AddExperience("new_recipe", 1.0f, -1);
                    DropAt(cell, recipeResource, chosen);
                }
            }
        } else {
            const int chosen = EnableRecipeGroup();
            if (chosen >= 0) {
                CharLevels::Instance()->AddExperience("new_recipe", 1.0f, -1);
                DropAt(cell, recipeResource, chosen);
            }
        }
        // Counted even when no recipe was left to give, so the next attempt waits for the higher
        // threshold instead of searching again on every gain.
        ++recipeDrops;
    }

    // The proportion stretches the distance between scrolls: at 2, the first two come at int(3 x
    // 2^1.3) = 7 and int(3 x 4^1.3) = 18 gains.
    const float proportion = static_cast<float>(Config::Instance()->skillscrollproportion);
    if (CurrentWorld && !level->isBiome &&
        gainCount >= DropThreshold(proportion * static_cast<float>(skillScrollDrops))) {
        const std::vector<int> scrolls = CurrentWorld->ResourcesWithProperty(PROPERTY_SKILL_SCROLL);
        if (!scrolls.empty()) {
            CharLevels::Instance()->AddExperience("new_recipe", 1.0f, -1);
            DropAt(cell, scrolls[static_cast<size_t>(PickIndex(scrolls.size()))], -1);
            // Counted only after a drop, unlike recipeDrops, so a World without scroll resources
            // leaves the threshold where it is.
            ++skillScrollDrops;
        }
    }
}

void Reciper::Save(engFile& stream) {
    WriteInt32(stream, skillScrollDrops);
    WriteInt32(stream, gainCount);
    WriteInt32(stream, sandboxGroup);
    WriteInt32(stream, sandboxPicks);
    WriteInt32(stream, recipeDrops);
    const bool techTreeMode = LevelConfig::Instance()->IsTechTreeMode();
    WriteUInt8(stream, techTreeMode ? 1 : 0);
    if (!techTreeMode) return;
    // The count must skip the same nodes as the writing loop below, those without recipes, or Load
    // would read too many or too few records.
    int32_t count = 0;
    for (const std::vector<TechNode>& tier : techTree)
        for (const TechNode& node : tier)
            if (!node.recipes.empty()) ++count;
    WriteInt32(stream, count);
    for (const std::vector<TechNode>& tier : techTree) {
        for (const TechNode& node : tier) {
            if (node.recipes.empty()) continue;
            WriteUInt32(stream, node.name.hash);
            WriteFloat(stream, node.progress);
            WriteInt32(stream, node.state);
            WriteInt32(stream, node.levelGate);
        }
    }
}

bool Reciper::Load(engFile& stream) {
    if (!ReadInt32(stream, &skillScrollDrops) || !ReadInt32(stream, &gainCount) ||
        !ReadInt32(stream, &sandboxGroup) || !ReadInt32(stream, &sandboxPicks))
        return false;
    // Saves before 120 don't hold this counter; it keeps the value the object already has, 1 in a
    // new one.
    if (SaveVersion >= 120 && !ReadInt32(stream, &recipeDrops)) return false;
    // The drops and gains are counted up; the sandbox's group is stepped up
    // one at a time to its last, 4.
    constexpr int32_t kMaxCount = 1000000000;
    constexpr const char* kReader = "Reciper::Load()";
    // The checks come before the counters are used: a sandboxGroup above 4, for instance, would
    // never be stepped back to a group that EnableRecipeGroup hands out.
    if (!SavedInRange(kReader, "skill scroll drops", skillScrollDrops, 0, kMaxCount) ||
        !SavedInRange(kReader, "gain count", gainCount, 0, kMaxCount) ||
        !SavedInRange(kReader, "sandbox group", sandboxGroup, 0, 4) ||
        !SavedInRange(kReader, "sandbox picks", sandboxPicks, 0, kMaxCount) ||
        !SavedInRange(kReader, "recipe drops", recipeDrops, 0, kMaxCount))
        return false;
    uint8_t techTreeMode = 0;
    if (SaveVersion >= 150 && !ReadUInt8(stream, &techTreeMode)) return false;
    // Saves before 150 have no flag, so it stays 0 and reading ends here successfully.
    if (techTreeMode != 1) return true;
    const bool hasGates = SaveVersion >= 161;
    int32_t count = 0;
    // A record is four 4-byte fields, 16 bytes, or 12 in saves before 161, which lack the level
    // gate.
    if (!ReadRecordCount(stream, &count, hasGates ? 16 : 12)) {
        engLog::Instance()->Write(
            engLog::Message(engLog::LEVEL_ERROR, "Reciper::Load() technology count does not fit the file"));
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        uint32_t hash = 0;
        float progress = 0.0f;
        int32_t state = 0;
        int32_t gate = -1;
        if (!ReadUInt32(stream, &hash) || !ReadFloat(stream, &progress) || !ReadInt32(stream, &state) ||
            (hasGates && !ReadInt32(stream, &gate)))
            return false;
        TechNode* node = FindTechNodeByHash(hash);
        // The record has been read in full by now, so skipping an unknown technology leaves the
        // stream at the start of the next one.
        if (!node) continue;
        node->progress = progress;
        node->state = state;
        // Both states are set alike, so loading doesn't itself appear as a change of state.
        node->previousState = state;
        node->levelGate = gate;
    }
    return true;
}

// Appends to out and reports whether this call added anything, not whether out holds something;
// earlier entries stay.
bool CollectRecipesOfGroup(std::vector<int>& out, int group) {
    const std::vector<Recipe>* table = Recipes();
    const size_t before = out.size();
    if (table)
        for (const Recipe& recipe : *table)
            if (recipe.allowed && !recipe.enabled && recipe.group == group) out.push_back(recipe.index);
    return out.size() > before;
}

bool CollectCraftedRecipes(std::vector<int>& out) {
    const std::vector<Recipe>* table = Recipes();
    const size_t before = out.size();
    if (table)
        for (const Recipe& recipe : *table)
            if (recipe.enabled && recipe.crafted && recipe.allowed) out.push_back(recipe.index);
    return out.size() > before;
}

// A chain is the recipes sharing a priorityName, compared by hash and then by text without regard
// to case. On equal priority the earlier choice stands, index first, and an index without a recipe
// comes back unchanged.
int PickByPriority(const std::vector<int>& candidates, int index) {
    const Recipe* chosen = RecipeAt(index);
    if (!chosen) return index;
    int result = index;
    int lowest = chosen->priority;
    for (int candidate : candidates) {
        const Recipe* other = RecipeAt(candidate);
        if (!other || other->priorityName.hash != chosen->priorityName.hash ||
            StringCompareNoCase(other->priorityName.text, chosen->priorityName.text) != 0)
            continue;
        if (other->priority < lowest) {
            lowest = other->priority;
            result = candidate;
        }
    }
    return result;
}

int RandomNonMagicProduct() {
    const std::vector<Recipe>* table = Recipes();
    if (!table) return -1;
    // A product is listed once for each recipe making it, so one with two recipes is twice as
    // likely to be drawn.
    std::vector<int> products;
    for (const Recipe& recipe : *table) {
        if (!recipe.allowed) continue;
        const ResourceType* product = GetResourceById(recipe.product);
        if (!product || !product->properties.bits.Has(PROPERTY_MAGIC)) products.push_back(recipe.product);
    }
    return products.empty() ? -1 : products[static_cast<size_t>(PickIndex(products.size()))];
}

int RandomCraftedProduct() {
    std::vector<int> crafted;
    if (!CollectCraftedRecipes(crafted)) return -1;
    // Relies on a recipe's index being its place in the table, as RecipeAt looks it up there.
    return RecipeAt(crafted[static_cast<size_t>(PickIndex(crafted.size()))])->product;
}

// When several allowed recipes make the resource, the first in table order is returned.
int FindRecipeProducing(int resource) {
    if (const std::vector<Recipe>* table = Recipes())
        for (const Recipe& recipe : *table)
            if (recipe.allowed && recipe.product == resource) return recipe.index;
    return -1;
}

bool IsRecipeEnabled(int index) {
    const Recipe* recipe = RecipeAt(index);
    return recipe && recipe->enabled;
}

void EnableRecipe(int index) {
    if (Recipe* recipe = RecipeAt(index)) recipe->SetEnabled(true);
}

void DisableRecipeByName(uint32_t nameHash) {
    Recipe* recipe = FindRecipeByNameHash(nameHash);
    if (!recipe) return;
    // Clearing enabled alone would leave the recipe a candidate for CollectRecipesOfGroup;
    // clearing allowed takes it out of the unlocking as well.
    recipe->allowed = false;
    recipe->enabled = false;
    if (ResourceType* product = recipe->GetProduct()) product->available = false;
}

int Reciper::RandomPrizeResource() {
    std::vector<Recipe>* table = Recipes();
    if (!table || !CurrentWorld) return -1;
    std::vector<int> products;
    for (const Recipe& recipe : *table) {
        if (!recipe.allowed) continue;
        const ResourceType* product = GetResourceById(recipe.product);
        // Products without a known resource are left out too, so a prize other than -1 was found
        // as a resource.
        if (product && !product->properties.bits.Has(PROPERTY_MAGIC)) products.push_back(recipe.product);
    }
    if (products.empty()) return -1;
    return products[static_cast<size_t>(RandomRange(0, static_cast<int>(products.size()) - 1))];
}
