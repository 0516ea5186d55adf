// The spider spawner and the giant worm's trigger on the generated 500 ×
// 500 level with the shipped data and 50 dwarves of the board: the spider
// spawner's search over a dug-cell history of 10,000 records (budget 0.5 ms
// a frame, the search running every frame until it finds a cell), and
// Worm::OnCellDug over 1,000 recent digs whose clusters never reach the
// crash count (budget 0.5 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "ColonyScene.h"
#include "data/CrashVisitHistory.h"
#include "framework/core/Random.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/Spider.h"
#include "monsters/Worm.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

constexpr double kBudgetMs = 0.5;
using monsterbench::Clock;
using monsterbench::MsSince;

void BM_SpiderSpawnerScan10000(benchmark::State& state) {
    monsterbench::ColonyScene scene;
    if (!scene.Make(state)) return;
    World& world = *scene.level.world;
    CurrentWorld = &world;
    SeedRandom(17);
    CrashVisitHistory* history = new CrashVisitHistory();
    GameClock = 5000.0f;
    // Digs all over the underground, half of them long unvisited.
    for (int i = 0; i < 10000; ++i) {
        const int x = RandomRange(1, world.width - 2);
        const int y = RandomRange(world.horizonRow + 1, world.height - 2);
        // A dug cell holds no block.
        world.SetBlock(x, y, -1, false);
        history->entries.push_back({i % 2 ? 100.0f : 4900.0f, y * world.width + x});
    }
    history->lastCell = vec2<int>(world.width / 2, world.height - 2);
    Spider::spawnDeep = 10.0f;
    Spider::spawnRadius = 20;
    Spider::unattendedTime = 600.0f;
    CreatureSpawners::spider = {1, 0.0f};
    std::vector<vec2<int>> cells;
    Spider::CollectSpawnCells(cells);
    double total = 0.0, worst = 0.0;
    long long passes = 0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        Spider::CollectSpawnCells(cells);
        const double ms = MsSince(begin);
        total += ms;
        worst = std::max(worst, ms);
        ++passes;
        benchmark::DoNotOptimize(cells.data());
    }
    const double mean = total / static_cast<double>(std::max<long long>(passes, 1));
    state.counters["ms"] = mean;
    state.counters["budget_ms"] = kBudgetMs;
    std::printf(
        "spider spawner scan of %zu dug cells: %.3f ms a frame (worst %.3f ms, budget %.1f ms), %zu candidates\n",
        history->entries.size(), mean, worst, kBudgetMs, cells.size());
    CrashVisitHistory::ClearInstance();
    CreatureSpawners::ResetAll();
    GameClock = 0.0f;
}
BENCHMARK(BM_SpiderSpawnerScan10000)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_WormOnCellDug1000(benchmark::State& state) {
    monsterbench::ColonyScene scene;
    if (!scene.Make(state)) return;
    World& world = *scene.level.world;
    CurrentWorld = &world;
    SeedRandom(19);
    GameClock = 1000.0f;
    world.digHistory.clear();
    // 1,000 digs in the last minute, in patches of ten around the level.
    for (int patch = 0; patch < 100; ++patch) {
        const int cx = RandomRange(5, world.width - 6);
        const int cy = RandomRange(world.height / 2, world.height - 6);
        for (int i = 0; i < 10; ++i)
            world.digHistory.push_back(
                {(cy + RandomRange(-3, 3)) * world.width + cx + RandomRange(-3, 3), 950.0f + 0.05f * patch});
    }
    Worm::estimatedTime = 120.0f;
    Worm::spawnDeep = 0;
    Worm::crashCount = 1000;
    CreatureSpawners::wormCountdown = 0.0f;
    double total = 0.0, worst = 0.0;
    long long passes = 0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        Worm::OnCellDug(0);
        const double ms = MsSince(begin);
        total += ms;
        worst = std::max(worst, ms);
        ++passes;
    }
    std::vector<int32_t> digs;
    for (const DigRecord& dig : world.digHistory) digs.push_back(dig.cellIndex);
    const int largest = Worm::LargestCluster(digs, world.width, 1000);
    const double mean = total / static_cast<double>(std::max<long long>(passes, 1));
    state.counters["ms"] = mean;
    state.counters["budget_ms"] = kBudgetMs;
    std::printf(
        "Worm::OnCellDug with %zu recent digs: %.3f ms (worst %.3f ms, budget %.1f ms), largest cluster %d, "
        "%d worms\n",
        world.digHistory.size(), mean, worst, kBudgetMs, largest, scene.manager->CountByKind(Worm::KIND));
    CreatureSpawners::ResetAll();
    GameClock = 0.0f;
}
BENCHMARK(BM_WormOnCellDug1000)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
