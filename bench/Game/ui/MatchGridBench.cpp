// Which recipe a crafting grid makes, over a table of 2,000 recipes: the
// walk through the whole table and the lookup by the (cell, resource) index
// that the crafting table uses, on the same grids in one run. The grids are
// the layouts of the last recipes (the walk goes nearly to the end), a few
// that match nothing and a few of one common unit. Printed: milliseconds per
// lookup of each, their ratio, and the index's figure beside its budget
// (0.02 ms); the two must answer alike.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "../ThreadClock.h"
#include "data/Recipe.h"
#include "ui/RecipeGridIndex.h"

namespace {

constexpr int kRecipes = 2000;
constexpr int kResources = 60;
constexpr double kBudgetMs = 0.02;

uint32_t Next(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

std::vector<Recipe> MakeTable() {
    std::vector<Recipe> table(kRecipes);
    uint32_t seed = 7;
    for (int i = 0; i < kRecipes; ++i) {
        Recipe& recipe = table[static_cast<size_t>(i)];
        recipe.index = i;
        recipe.allowed = true;
        recipe.enabled = Next(seed) % 10 != 0;
        recipe.product = i % kResources;
        const int entries = 1 + static_cast<int>(Next(seed) % 6);
        bool used[9] = {};
        for (int e = 0; e < entries; ++e) {
            int cell = static_cast<int>(Next(seed) % 9);
            while (used[cell]) cell = (cell + 1) % 9;
            used[cell] = true;
            // A few common resources, as wood and stone are.
            const int resource =
                Next(seed) % 3 == 0 ? static_cast<int>(Next(seed) % 4) : static_cast<int>(Next(seed) % kResources);
            recipe.ingredients.push_back(RecipeIngredient{resource, cell + 1});
        }
    }
    return table;
}

struct Grid {
    int32_t cells[9];
};

std::vector<Grid> MakeGrids(const std::vector<Recipe>& table) {
    std::vector<Grid> grids;
    for (int i = kRecipes - 40; i < kRecipes; ++i) {
        Grid g;
        std::fill(std::begin(g.cells), std::end(g.cells), -1);
        for (const RecipeIngredient& e : table[static_cast<size_t>(i)].ingredients) g.cells[e.cell - 1] = e.resource;
        grids.push_back(g);
    }
    uint32_t seed = 99;
    for (int i = 0; i < 10; ++i) {
        Grid g;
        for (int32_t& c : g.cells) c = Next(seed) % 2 ? static_cast<int32_t>(Next(seed) % kResources) : -1;
        grids.push_back(g);
    }
    for (int i = 0; i < 4; ++i) {
        Grid g;
        std::fill(std::begin(g.cells), std::end(g.cells), -1);
        g.cells[i] = 0;
        grids.push_back(g);
    }
    return grids;
}

void BM_MatchGrid(benchmark::State& state) {
    const std::vector<Recipe> table = MakeTable();
    const std::vector<Grid> grids = MakeGrids(table);
    RecipeGridIndex index;
    index.Build(table);
    bool alike = true;
    for (const Grid& g : grids) alike = alike && index.Match(table, g.cells) == RecipeGridIndex::Scan(table, g.cells);

    long long lookups = 0;
    double scanSeconds = 0.0;
    double indexSeconds = 0.0;
    int sink = 0;
    for (auto _ : state) {
        double begin = ThreadSeconds();
        for (const Grid& g : grids) sink += RecipeGridIndex::Scan(table, g.cells);
        scanSeconds += ThreadSeconds() - begin;
        begin = ThreadSeconds();
        for (const Grid& g : grids) sink += index.Match(table, g.cells);
        indexSeconds += ThreadSeconds() - begin;
        lookups += static_cast<long long>(grids.size());
    }
    benchmark::DoNotOptimize(sink);
    const double scanMs = lookups ? scanSeconds * 1e3 / static_cast<double>(lookups) : 0.0;
    const double indexMs = lookups ? indexSeconds * 1e3 / static_cast<double>(lookups) : 0.0;
    const double ratio = indexMs > 0.0 ? scanMs / indexMs : 0.0;
    state.counters["scan_ms"] = scanMs;
    state.counters["index_ms"] = indexMs;
    state.counters["ratio"] = ratio;
    state.counters["budget_index_ms"] = kBudgetMs;
    std::printf(
        "MatchGrid over %d recipes, %zu grids: table walk %.5f ms, index %.5f ms per lookup (budget %.2f ms), "
        "walk / index %.1f%s\n",
        kRecipes, grids.size(), scanMs, indexMs, kBudgetMs, ratio, alike ? "" : "; the two answered differently");
    if (!alike) state.SkipWithError("the index and the table walk answered differently");
}
BENCHMARK(BM_MatchGrid)->Unit(benchmark::kMicrosecond);

}  // namespace
