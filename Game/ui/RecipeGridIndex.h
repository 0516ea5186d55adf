// Which recipe a 3 x 3 craft grid makes: the first recipe in table order
// that may be crafted and whose ingredient layout the grid matches exactly.
// The index lists, per (cell, resource) pair, the recipes that want that
// resource in that cell, so a lookup only tests the recipes of the rarest
// pair of the grid instead of the whole table.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "data/Recipe.h"
#include "data/RecipeLayoutGeneration.h"

class RecipeGridIndex {
public:
    // Every non-empty cell finds its entry and the entries are all used; an
    // empty grid matches nothing. Flags are not looked at.
    static bool GridMatches(const Recipe& recipe, const int32_t grid[CRAFT_GRID_CELLS]);
    // Allowed, and enabled or a craft-tree start.
    static bool IsCraftable(const Recipe& recipe) { return recipe.allowed && (recipe.enabled || recipe.treeStart); }
    // The table walked in order; -1 when none matches.
    static int Scan(const std::vector<Recipe>& recipes, const int32_t grid[CRAFT_GRID_CELLS]);

    void Build(const std::vector<Recipe>& recipes);
    // Built for another table, or the layouts changed since.
    bool IsStale(const std::vector<Recipe>& recipes) const;
    // The same answer as Scan over the table it was built from.
    int Match(const std::vector<Recipe>& recipes, const int32_t grid[CRAFT_GRID_CELLS]) const;
    void Invalidate() { built = false; }

private:
    static uint64_t Key(int cell, int resource) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(cell)) << 32) | static_cast<uint32_t>(resource);
    }

    bool built = false;
    const Recipe* tableData = nullptr;
    size_t tableSize = 0;
    uint32_t generation = 0;
    // Recipe indices, ascending.
    std::unordered_map<uint64_t, std::vector<int32_t>> postings;
};
