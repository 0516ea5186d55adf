/*
 * Fills recipe records from XML, answers lookups over the current world's recipe table, and
 * carries out what happens to a recipe in play: enabling, redrawing the grid, checking stock and
 * counting a craft. ParseRecipe resolves names to resource indices and writes the recipe's index
 * back into its product, so the world's resources must be loaded and record.index set before it
 * runs. The lookups go through Table(), which is null without a current world, and then find
 * nothing. A craft enters at OnCrafted and goes on to experience, technology research and quests,
 * in that order.
 */
#include "data/Recipe.h"

#include <algorithm>
#include <map>

#include "Platform.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "data/RecipeLayoutGeneration.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "framework/core/Random.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TaggedValue.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engXml.h"
#include "quests/QuestsManager.h"
#include "world/World.h"

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    SplitStringSkipEmpty(text, separator, parts, 4);
    return parts;
}

int ReadInt(const std::string& text) { return static_cast<int>(Platform::string_atoi(text.c_str(), 10)); }

std::vector<Recipe>* Table() { return CurrentWorld ? &CurrentWorld->recipes : nullptr; }

// Cells count from 1, so 0, the default cell of a RecipeIngredient, is no place on the grid.
bool ValidCell(int cell) { return cell >= 1 && cell <= CRAFT_GRID_CELLS; }

}  // namespace

void ParseRecipe(Recipe& record, const engXmlNode& element, World& world) {
    ++RecipeLayoutGeneration;
    record.allowed = record.allowedAsRead = ReadAttributeBool(element, "allow", true);
    record.name = HashStringBase<32>(ReadAttributeString(element, "name", ""));
    // Replaces the member default of 1 before the read, so 2 is what stays if the read writes
    // nothing.
    record.group = 2;
    element.GetAttributeInt("group", record.group);
    record.searchGroup = HashStringBase<32>(ReadAttributeString(element, "search_group", ""));

    // The form is a number and a name: "3, tools" gives priority 3 and the hash of "tools".
    // Without the trim the space would become part of the hashed name. The number is narrowed to
    // int8_t and has to fit -128..127.
    std::vector<std::string> priority = Split(ReadAttributeString(element, "priority", ""), ',');
    for (std::string& item : priority) StringTrim(item, " \t");
    if (!priority.empty()) record.priority = static_cast<int8_t>(ReadInt(priority[0]));
    if (priority.size() > 1) record.priorityName = HashStringBase<32>(priority[1]);

    const std::vector<std::string> produce = Split(ReadAttributeString(element, "produce", ""), '=');
    if (!produce.empty()) {
        std::string productName = produce[0];
        // The product name is lowercased before hashing, while the ingredient names below go to
        // the hash as written.
        StringToLower(productName);
        const uint32_t hash = HashStringBase<32>(productName).hash;
        for (ResourceType& resource : world.resources) {
            if (resource.name.hash != hash) continue;
            record.product = resource.index;
            // A resource holds one producing recipe, so of two recipes for the same product the
            // one parsed last is kept.
            resource.producingRecipeIndex = record.index;
            break;
        }
    }
    // Research divides by the count: a count below 1 makes one unit.
    if (produce.size() > 1) record.productCount = std::max(1, ReadInt(produce[1]));

    record.rodadNeed = PropertyIdByName(HashStringBase<32>(ReadAttributeString(element, "rodad_need", "")));

    // "wood-1,wood-2,iron-5" gives three entries: one entry is one unit in one cell, so a resource
    // needed twice is listed twice. Items that do not split into exactly two parts are skipped.
    for (const std::string& item : Split(ReadAttributeString(element, "ingredients", ""), ',')) {
        const std::vector<std::string> parts = Split(item, '-');
        if (parts.size() != 2) continue;
        const uint32_t hash = HashStringBase<32>(parts[0]).hash;
        const ResourceType* found = nullptr;
        for (const ResourceType& resource : world.resources)
            if (resource.name.hash == hash) found = &resource;
        const int cell = ReadInt(parts[1]);
        if (found && ValidCell(cell)) record.ingredients.push_back(RecipeIngredient{found->index, cell});
    }

    for (const std::string& item : Split(ReadAttributeString(element, "random", ""), ',')) {
        const std::vector<std::string> parts = Split(item, '-');
        if (parts.size() != 2) continue;
        RandomIngredientGroup group;
        for (const std::string& candidate : Split(parts[0], '|')) {
            const uint32_t hash = HashStringBase<32>(candidate).hash;
            for (const ResourceType& resource : world.resources)
                if (resource.name.hash == hash) group.candidates.push_back(resource.index);
        }
        group.count = ReadInt(parts[1]);
        // "wood|stone-2" means two draws from wood and stone. Unknown names drop out, and a group
        // left without candidates is not stored, because ShuffleIngredients draws from the list
        // without checking it.
        if (!group.candidates.empty()) record.randomGroups.push_back(group);
    }

    record.save = ReadAttributeBool(element, "save", false);
    std::vector<std::string> require = Split(ReadAttributeString(element, "require", ""), '-');
    // CountRecipeRequireEvent compares these parts exactly, so blanks around the dashes have to
    // go.
    for (std::string& part : require) StringTrim(part, " \t");
    record.require = require;
    record.enabled = false;
    record.reservedFlag = false;
}

ResourceType* Recipe::GetProduct() const { return GetResourceById(product); }

void Recipe::SetEnabled(bool value) {
    // Leaving on an unchanged value ties the gift below to a real change from off to on. Switching
    // a recipe off and on again gives it once more.
    if (value == enabled) return;
    enabled = value;
    if (!value || LevelConfig::Instance()->IsSandboxMode()) return;
    const ResourceType* resource = GetProduct();
    if (resource && resource->properties.bits.Has(PROPERTY_MAGIC) && CurrentWorld)
        CurrentWorld->ChangeResourceAmount(product, 1, true);
}

void Recipe::ShuffleIngredients() {
    // Recipes without random groups keep the ingredients they were read with; for the others the
    // whole list is replaced, fixed entries included.
    if (randomGroups.empty()) return;
    ++RecipeLayoutGeneration;
    ingredients.clear();
    std::vector<int32_t> freeCells;
    for (int32_t cell = 1; cell <= CRAFT_GRID_CELLS; ++cell) freeCells.push_back(cell);
    for (const RandomIngredientGroup& group : randomGroups) {
        for (int32_t i = 0; i < group.count; ++i) {
            // The grid takes nine units at most. With group counts of 6 and 5 the second group
            // gets three cells and the rest is dropped.
            if (freeCells.empty()) return;
            const int32_t candidate = *RandomItem(group.candidates);
            // The check above keeps the divisor from being zero, and erasing the chosen slot below
            // keeps two ingredients out of one cell.
            const size_t slot = static_cast<size_t>(Platform::rand_int()) % freeCells.size();
            ingredients.push_back(RecipeIngredient{candidate, freeCells[slot]});
            freeCells.erase(freeCells.begin() + static_cast<std::ptrdiff_t>(slot));
        }
    }
}

bool Recipe::HasIngredientsInStock() const {
    // Cells are added up per resource first: wood in cells 1 and 2 must be covered by two units,
    // not by one counted twice. A recipe without ingredients passes.
    std::map<int32_t, int> tally;
    std::vector<int32_t> order;
    for (const RecipeIngredient& ingredient : ingredients)
        if (tally[ingredient.resource]++ == 0) order.push_back(ingredient.resource);
    for (int32_t resource : order)
        if (GetResourceStockCount(resource) < tally[resource]) return false;
    return true;
}

int Recipe::CountQueuedCrafts() const { return AIManager::Instance()->CountRodadRequests(product); }

void Recipe::OnCrafted(bool perUnit) {
    CharLevels::Instance()->AddExperience("rodad_recipe", 1.0f, -1);
    // The count rises before the research step because that step is computed from it; at a count
    // of 0 ResearchStep gives nothing.
    if (!perUnit) ++rodadCount;
    AdvanceTechResearch(perUnit);
    QuestsManager::Instance()->OnGameEvent(QUEST_EVENT_RODAD, {TaggedValue(product)});
}

bool IsValidRecipeIndex(const std::vector<Recipe>& table, int index) {
    return index >= 0 && static_cast<size_t>(index) < table.size();
}

std::string GetRecipeName(int index) {
    std::vector<Recipe>* table = Table();
    if (!table || !IsValidRecipeIndex(*table, index)) return std::string();
    return (*table)[static_cast<size_t>(index)].name.ToString();
}

Recipe* FindRecipeByNameHash(uint32_t hash) {
    if (std::vector<Recipe>* table = Table())
        for (Recipe& recipe : *table)
            if (recipe.name.hash == hash) return &recipe;
    return nullptr;
}

Recipe* FindRecipeByIndex(int index) {
    if (std::vector<Recipe>* table = Table())
        for (Recipe& recipe : *table)
            if (recipe.index == index) return &recipe;
    return nullptr;
}

void CountRecipeRequireEvent(const std::string& event, const std::string& argument) {
    std::vector<Recipe>* table = Table();
    if (!table) return;
    for (Recipe& recipe : *table) {
        if (recipe.enabled || !recipe.allowed || recipe.reservedFlag) continue;
        const std::vector<std::string>& require = recipe.require;
        // With three parts the argument must match as well: "craft-5-axe" counts axes, while
        // "craft-5" counts the event whatever its argument.
        const bool counts = (require.size() >= 3 && require[0] == event && require[2] == argument) ||
                            (require.size() == 2 && require[0] == event);
        if (!counts) continue;
        ++recipe.eventCount;
        // Reaching the count only raises the flag; the recipe is not enabled here, so later events
        // go on being counted.
        if (recipe.eventCount >= ReadInt(require[1])) recipe.requireMet = true;
    }
}

const char* RecipeStationKey(int need) {
    switch (need) {
        case PROPERTY_KITCHEN:
            return "Kitchen";
        case PROPERTY_LAB:
            return "Lab";
        case PROPERTY_WORKSHOP:
            return "Workshop";
        case PROPERTY_SMITHY:
            return "Smithy";
        case PROPERTY_WORKBENCH:
            return "Workbench";
        case PROPERTY_MILLSTONE:
            return "Millstone";
        default:
            return nullptr;
    }
}
