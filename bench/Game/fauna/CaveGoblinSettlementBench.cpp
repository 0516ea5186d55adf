// Cave goblin settlements on the generated 500 × 500 level with the shipped
// data and 50 dwarves: 10 caves of the level (or boxes cut below its
// surface when it has fewer) turned into settlements one after another.
// Printed: the mean `CaveGoblinSpawner::GenerateSettlement` per cave
// (budget 5 ms) and the free-space counts' cost per frame over the 10
// settlements while their counts run (`UpdateSettlements` with the respawns
// held back).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "../monsters/ColonyScene.h"
#include "CaveGoblinScene.h"
#include "fauna/CaveGoblinSpawner.h"
#include "framework/core/Random.h"
#include "monsters/CreatureSpawners.h"
#include "world/World.h"
#include "world/WorldRecords.h"

namespace {

using monsterbench::Clock;
using monsterbench::MsSince;

constexpr int kSettlements = 10;
constexpr double kGenerateBudgetMs = 5.0;

void BM_CaveGoblinSettlements(benchmark::State& state) {
    double generateMs = 0.0, countUs = 0.0;
    size_t made = 0;
    for (auto _ : state) {
        monsterbench::ColonyScene scene;
        if (!scene.Make(state)) return;
        SeedRandom(17);
        CreatureSpawners::ResetAll();
        CaveGoblinSpawner::checkPopRadius = 10;
        World& world = *scene.level.world;
        const std::vector<ZoneRecord> caves = faunabench::SettlementCaves(world, kSettlements);
        double total = 0.0;
        for (const ZoneRecord& cave : caves) {
            const auto begin = Clock::now();
            CaveGoblinSpawner::GenerateSettlement(cave);
            total += MsSince(begin);
        }
        generateMs = total / static_cast<double>(caves.size());
        made = CaveGoblinSpawner::settlements.size();
        // Respawns held back: only the counts run.
        CaveGoblinSpawner::respawnTimer = 1.0e9f;
        constexpr int kFrames = 120;
        const auto begin = Clock::now();
        for (int frame = 0; frame < kFrames; ++frame)
            for (CaveGoblinSettlement& s : CaveGoblinSpawner::settlements) s.UpdatePopulationLimit(1.0f / 60.0f);
        countUs = MsSince(begin) * 1000.0 / kFrames;
        CreatureSpawners::ResetAll();
    }
    state.counters["generate_ms"] = generateMs;
    // Beside its own figure: a plain "budget_ms" would hold the whole run,
    // level and all, to it.
    state.counters["budget_generate_ms"] = kGenerateBudgetMs;
    state.counters["count_us_per_frame"] = countUs;
    // Printed only: no budget is set for the counts.
    state.counters["budget_count_us_per_frame"] = 0.0;
    std::printf(
        "cave goblin settlements: %zu made, %.3f ms per GenerateSettlement (budget %.1f ms); free-space counts "
        "%.2f us per frame over them\n",
        made, generateMs, kGenerateBudgetMs, countUs);
}
BENCHMARK(BM_CaveGoblinSettlements)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
