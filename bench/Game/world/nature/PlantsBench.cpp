// The plant spawn scans and the crystal spawner on the generated 500 × 500
// level, its underground opened in bands: the dark-cell scans of both spawn steps over their row ranges, the
// rings of the crystal search out to the level's 20, and one whole crystal
// attempt. Printed only (budget_ms 0): the scans run once per spawn interval
// (100 s), the attempt once per 30 s.
#include <benchmark/benchmark.h>

#include "framework/core/Random.h"
#include "world/GeneratedLevel.h"
#include "world/nature/CreepPlantsManager.h"

namespace {

struct PlantLevel {
    PlantLevel() {
        if (!level.Generate()) return;
        level.world->FinishLevelSetup();
        // Revealed bands of three empty rows on back walls under every three
        // solid ones, so that the scans and the search find work everywhere.
        World& world = *level.world;
        for (int y = world.horizonRow + 1; y < world.height - 1; ++y)
            for (int x = 0; x < world.width; ++x) {
                WorldCell& cell = *world.CellAt(x, y);
                cell.flags &= static_cast<uint16_t>(~CELL_UNREVEALED);
                if (y % 6 >= 3 || cell.fg < 0) continue;
                if (cell.bg < 0) cell.bg = cell.fg;
                cell.fg = -1;
            }
        new BlocksManager();
    }
    bool Ready(benchmark::State& state) {
        if (level.error.empty()) return true;
        state.SkipWithError(level.error.c_str());
        return false;
    }

    benchlevel::GeneratedLevel level;
};

void BM_PlantSpawnScans(benchmark::State& state) {
    PlantLevel plants;
    if (!plants.Ready(state)) return;
    const World& world = *plants.level.world;
    const int creepLast = world.horizonRow + LevelConfig::Instance()->plantHarmlessDeep - 1;
    size_t creep = 0, predator = 0;
    std::vector<vec2<int>> cells;
    for (auto _ : state) {
        cells.clear();
        CollectPlantSpawnCells(0, creepLast, cells);
        creep = cells.size();
        cells.clear();
        CollectPlantSpawnCells(world.horizonRow, world.height - 2, cells);
        predator = cells.size();
        benchmark::DoNotOptimize(cells.data());
    }
    state.counters["creep_candidates"] = static_cast<double>(creep);
    state.counters["predator_candidates"] = static_cast<double>(predator);
    state.counters["budget_ms"] = 0.0;
}
BENCHMARK(BM_PlantSpawnScans)->Unit(benchmark::kMillisecond);

void BM_CrystalRings(benchmark::State& state) {
    PlantLevel plants;
    if (!plants.Ready(state)) return;
    const World& world = *plants.level.world;
    const vec2<int> origin(world.width / 2, world.horizonRow + 40);
    const int last = LevelConfig::Instance()->crystalAndMushroomsIterMax;
    std::vector<vec2<int>> extents, ring;
    size_t cells = 0;
    for (auto _ : state) {
        extents.clear();
        cells = 0;
        for (int r = 1; r <= last; ++r) {
            ring.clear();
            CollectRingCells(origin, r, ring, extents);
            cells += ring.size();
        }
        benchmark::DoNotOptimize(ring.data());
    }
    state.counters["radius"] = last;
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["budget_ms"] = 0.0;
}
BENCHMARK(BM_CrystalRings)->Unit(benchmark::kMillisecond);

// Each attempt may place a crystal with its light, as in play.
void BM_CrystalAttempt(benchmark::State& state) {
    PlantLevel plants;
    if (!plants.Ready(state)) return;
    SeedRandom(11);
    const size_t before = plants.level.world->movingBlocks.size();
    for (auto _ : state) {
        CreepPlantsManager::crystalTimer = 0.0f;
        CreepPlantsManager::SpawnCrystalsAndMushrooms(0.0f);
    }
    state.counters["placed"] = static_cast<double>(plants.level.world->movingBlocks.size() - before);
    state.counters["budget_ms"] = 0.0;
}
BENCHMARK(BM_CrystalAttempt)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
