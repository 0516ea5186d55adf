// The ambush check of a biome level on the colony (dwarves/ColonyLevel.h:
// the generated 500 × 500 level, 50 dwarves on its surface runs): 40 active
// points, 20 zombie and 20 elf points, away from every dwarf, so that each
// check walks both lists whole. One pass is the check for every dwarf, as
// the board's dwarf pass runs it (the time column; budget_us 50). Printed
// beside it: the points still active after all passes (active, floor 40).
#include <benchmark/benchmark.h>

#include <vector>

#include "ColonyLevel.h"
#include "data/LevelConfig.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "session/Game.h"

namespace {

constexpr int kDwarves = 50;
constexpr int kPoints = 40;
constexpr double kBudgetUs = 50.0;

void BM_AmbushCheck50Dwarves40Points(benchmark::State& state) {
    benchlevel::GeneratedLevel level;
    colonybench::Runs runs;
    if (!colonybench::MakeLevel(state, level, runs)) return;
    World& world = *level.world;
    AIManager* board = AIManager::Instance();
    std::vector<Worker*> dwarves;
    if (!colonybench::PlaceDwarves(state, *board, world, runs, kDwarves, &dwarves)) return;
    new Game();
    CurrentWorld = &world;
    LevelConfig::Instance()->isBiome = true;

    // Points deep below the runs, far out of every dwarf's reach.
    for (int k = 0; k < kPoints; ++k) {
        const int x = 5 + k * (world.width - 10) / kPoints;
        const int y = world.height - 3;
        if (k % 2 == 0) {
            SpawnPointRecord point;
            point.x = x;
            point.y = y;
            point.active = 1;
            world.zombieSpawnPoints.push_back(point);
        } else {
            AreaPointRecord point;
            point.x = x;
            point.y = y;
            point.active = 1;
            world.areaPoints.push_back(point);
        }
    }

    for (auto _ : state)
        for (Worker* dwarf : dwarves) board->CheckAmbushPoints(dwarf->cell);

    int active = 0;
    for (const SpawnPointRecord& point : world.zombieSpawnPoints) active += point.active;
    for (const AreaPointRecord& point : world.areaPoints) active += point.active;
    state.counters["budget_us"] = kBudgetUs;
    state.counters["active"] = active;
    state.counters["floor_active"] = kPoints;
    board->workers.clear();
    AIManager::ClearInstance();
    Game::ClearInstance();
    CurrentWorld = nullptr;
}
BENCHMARK(BM_AmbushCheck50Dwarves40Points)->Unit(benchmark::kMicrosecond);

}  // namespace
