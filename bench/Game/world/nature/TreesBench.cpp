// The trees of the generated 500 × 500 level with 2,000 tree columns on it:
// a frame of Trees::Update without a planting step (budget 0.05 ms; about
// one frame in three carries a growth step at this count), and the spot
// search of a planting step over the whole map with its grove limit and
// weights (printed, budget_ms 0: it runs once per planting interval).
#include <benchmark/benchmark.h>

#include <algorithm>

#include "data/LevelConfig.h"
#include "framework/core/Random.h"
#include "world/GeneratedLevel.h"
#include "world/nature/Trees.h"

namespace {

constexpr int kTrees = 2000;

struct TreeLevel {
    TreeLevel() {
        if (!level.Generate()) return;
        World& world = *level.world;
        world.FinishLevelSetup();
        if (!world.trees) world.InitSpecialBlocks();
        trees = world.trees.Get();
        tree = world.FindBlockTypeIndex(HashStringBase<32>("tree"));
        const int ground = world.FindBlockTypeIndex(HashStringBase<32>("dirt"));
        if (tree < 0 || ground < 0) {
            level.error = "no tree or dirt block type";
            return;
        }
        trees->Clear();
        trees->maxHeights = {{tree, 9}};
        // Up to eight columns stacked in each column of the sky (floating
        // islands leave less sky over some), each two cells tall on a dirt
        // cell, with room to grow three cells more.
        for (int x = 10; x < world.width - 10 && static_cast<int>(trees->records.size()) < kTrees; ++x) {
            int surface = 0;
            while (surface < world.height && world.CellAt(x, surface)->fg < 0 && world.CellAt(x, surface)->bg < 0)
                ++surface;
            for (int k = 0; k < 8 && static_cast<int>(trees->records.size()) < kTrees; ++k) {
                const int base = surface - 1 - 6 * k;
                if (base - 5 < 0) break;
                world.SetBlock(x, base + 1, ground, false);
                world.PlaceBlock(x, base, tree, false);
                world.PlaceBlock(x, base - 1, tree, false);
                TreeRecord record;
                record.x = x;
                record.y = base;
                record.maxHeight = 5;
                record.height = 2;
                record.typeIndex = tree;
                trees->AddTree(record);
            }
        }
        if (static_cast<int>(trees->records.size()) < kTrees) level.error = "the level holds fewer trees than asked";
        new BlocksManager();
    }
    bool Ready(benchmark::State& state) {
        if (level.error.empty()) return true;
        state.SkipWithError(level.error.c_str());
        return false;
    }

    benchlevel::GeneratedLevel level;
    Trees* trees = nullptr;
    int tree = -1;
};

void BM_TreesFrame(benchmark::State& state) {
    TreeLevel level;
    if (!level.Ready(state)) return;
    Trees& trees = *level.trees;
    SeedRandom(3);
    // The first frame arms the timers and places the fireflies.
    trees.Update(1.0f / 60.0f);
    trees.newTreeTimer = 1.0e9f;
    for (auto _ : state) trees.Update(1.0f / 60.0f);
    state.counters["trees"] = static_cast<double>(trees.records.size());
    state.counters["budget_ms"] = 0.05;
}
BENCHMARK(BM_TreesFrame)->Unit(benchmark::kMillisecond);

void BM_TreesSpotSearch(benchmark::State& state) {
    TreeLevel level;
    if (!level.Ready(state)) return;
    Trees& trees = *level.trees;
    size_t found = 0;
    size_t left = 0;
    for (auto _ : state) {
        std::vector<TreeSpot> spots = trees.FindTreeSpots();
        found = spots.size();
        trees.LimitGroves(spots);
        trees.WeighSpots(spots);
        left = spots.size();
        benchmark::DoNotOptimize(spots.data());
    }
    state.counters["trees"] = static_cast<double>(trees.records.size());
    state.counters["spots"] = static_cast<double>(found);
    state.counters["spots_after_groves"] = static_cast<double>(left);
    state.counters["budget_ms"] = 0.0;
}
BENCHMARK(BM_TreesSpotSearch)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
