// The minimap's class grid rebuilt from the generated 500 × 500 level
// (world/GeneratedLevel.h): step 7, 71 × 71 samples, one rebuild per
// iteration (the time column; budget_us 100). Beside it, in the same run,
// a bare read of the same sampled cells (read_us) and the rebuild's ratio
// to it (read_ratio), so that the classes' own cost shows.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "ThreadClock.h"
#include "../world/GeneratedLevel.h"
#include "ui/MiniMap.h"
#include "world/World.h"

namespace {

constexpr double kBudgetUs = 100.0;

void BM_MiniMapRebuild500x500(benchmark::State& state) {
    benchlevel::GeneratedLevel level;
    if (!level.Generate()) {
        state.SkipWithError(level.error.c_str());
        return;
    }
    const World& world = *level.world;
    MiniMap* map = MiniMap::Instance();
    map->Rebuild();
    const int step = world.width / map->gridWidth;

    // Every sampled cell read and nothing else, the same rounds.
    constexpr int kRounds = 2000;
    uint32_t sum = 0;
    double start = ThreadSeconds();
    for (int round = 0; round < kRounds; ++round)
        for (int i = 0; i < map->gridHeight; ++i)
            for (int j = 0; j < map->gridWidth; ++j) {
                const WorldCell* cell = world.CellAt(j * step, i * step);
                sum += static_cast<uint32_t>(cell->fg) + cell->bg + cell->flags;
            }
    const double readUs = (ThreadSeconds() - start) * 1e6 / kRounds;
    benchmark::DoNotOptimize(sum);
    start = ThreadSeconds();
    for (int round = 0; round < kRounds; ++round) map->Rebuild();
    const double rebuildUs = (ThreadSeconds() - start) * 1e6 / kRounds;

    for (auto _ : state) {
        map->Rebuild();
        benchmark::DoNotOptimize(map->cells.data());
    }
    state.counters["budget_us"] = kBudgetUs;
    state.counters["read_us"] = readUs;
    state.counters["read_ratio"] = readUs > 0.0 ? rebuildUs / readUs : 0.0;
    state.counters["samples"] = static_cast<double>(map->cells.size());
    MiniMap::ClearInstance();
}
BENCHMARK(BM_MiniMapRebuild500x500)->Unit(benchmark::kMicrosecond);

}  // namespace
