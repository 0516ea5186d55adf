/*
 * Answers which recipe a craft grid makes, either by walking the whole table or through lists
 * keyed by cell and resource. Build fills those lists and remembers which table and layout
 * generation they came from. Match trusts them without checking, so a caller asks IsStale first
 * and builds again when it says so. Both lookups end in GridMatches, so the lists only narrow the
 * candidates and never decide a match.
 */
#include "ui/RecipeGridIndex.h"

#include <algorithm>

bool RecipeGridIndex::GridMatches(const Recipe& recipe, const int32_t grid[CRAFT_GRID_CELLS]) {
    int filled = 0;
    for (int k = 0; k < CRAFT_GRID_CELLS; ++k) {
        if (grid[k] == -1) continue;
        // Recipe cells count from 1 and grid cells from 0, so grid[4] is compared with entries
        // whose cell is 5.
        const bool found =
            std::any_of(recipe.ingredients.begin(), recipe.ingredients.end(),
                        [&](const RecipeIngredient& e) { return e.resource == grid[k] && e.cell == k + 1; });
        if (!found) return false;
        ++filled;
    }
    // Each filled cell has its entry by now, so equal counts mean that no entry is left over. A
    // recipe of three entries does not match a grid that fills only two of them.
    return filled > 0 && filled == static_cast<int>(recipe.ingredients.size());
}

int RecipeGridIndex::Scan(const std::vector<Recipe>& recipes, const int32_t grid[CRAFT_GRID_CELLS]) {
    for (size_t i = 0; i < recipes.size(); ++i)
        if (IsCraftable(recipes[i]) && GridMatches(recipes[i], grid)) return static_cast<int>(i);
    return -1;
}

void RecipeGridIndex::Build(const std::vector<Recipe>& recipes) {
    postings.clear();
    for (size_t i = 0; i < recipes.size(); ++i)
        for (const RecipeIngredient& e : recipes[i].ingredients) {
            // The key uses the grid's numbering from 0, the same as in Match. Indices are added in
            // rising order, so looking at the last one is enough to spot a repeat.
            std::vector<int32_t>& list = postings[Key(e.cell - 1, e.resource)];
            // A recipe naming the same pair twice is listed once.
            if (list.empty() || list.back() != static_cast<int32_t>(i)) list.push_back(static_cast<int32_t>(i));
        }
    built = true;
    tableData = recipes.data();
    tableSize = recipes.size();
    generation = RecipeLayoutGeneration;
}

bool RecipeGridIndex::IsStale(const std::vector<Recipe>& recipes) const {
    return !built || tableData != recipes.data() || tableSize != recipes.size() || generation != RecipeLayoutGeneration;
}

int RecipeGridIndex::Match(const std::vector<Recipe>& recipes, const int32_t grid[CRAFT_GRID_CELLS]) const {
    // A matching recipe names every filled cell, so it sits in each of their
    // lists; the shortest one holds the fewest recipes to test.
    const std::vector<int32_t>* shortest = nullptr;
    for (int k = 0; k < CRAFT_GRID_CELLS; ++k) {
        if (grid[k] == -1) continue;
        const auto found = postings.find(Key(k, grid[k]));
        // No recipe wants this resource in this cell, so no layout can match the whole grid.
        if (found == postings.end()) return -1;
        if (!shortest || found->second.size() < shortest->size()) shortest = &found->second;
    }
    if (!shortest) return -1;
    // Indices ascend, so the first hit is also the first in table order, as in Scan. The craftable
    // flags are read here and not stored, so enabling a recipe needs no rebuild.
    for (const int32_t i : *shortest) {
        if (i < 0 || static_cast<size_t>(i) >= recipes.size()) continue;
        const Recipe& recipe = recipes[static_cast<size_t>(i)];
        if (IsCraftable(recipe) && GridMatches(recipe, grid)) return i;
    }
    return -1;
}
