// Tesla towers in the combat scene (CombatScene.h: the generated 500 × 500
// level with 50 dwarves and 300 creatures, the 350 targets; its buildings
// are taken away): 20 towers of radius 5 stand along the dwarves' runs among
// the creatures. One search round is every tower choosing its target inside
// the world's frame of targets, through the cell index and the free grid
// line (the time column; budget_ms 0.3). Beside it, in the same run, the
// same round by every tower walking every registered target (linear_ms),
// whether both choose the same targets (same_choice, floor 1) and how many
// towers found one (towers_with_target).
#include <benchmark/benchmark.h>

#include <vector>

#include "../CombatScene.h"
#include "ThreadClock.h"
#include "creatures/IEnemyBase.h"
#include "creatures/TargetCellIndex.h"
#include "objects/TeslaTowerEntity.h"

namespace {

constexpr int kTowers = 20;
constexpr double kBudgetMs = 0.3;

void BM_TeslaTowers20Search350Targets(benchmark::State& state) {
    combatscene::CombatScene scene;
    if (!scene.Make(state)) return;
    scene.buildings.clear();
    World& world = *scene.level.world;
    CurrentWorld = &world;
    std::vector<Ref<TeslaTowerEntity>> towers;
    for (int i = 0; i < kTowers; ++i) {
        const vec2<int> cell = scene.AlongDwarfRun((i * 5) % combatscene::kDwarves, 6 + (i % 4));
        Ref<TeslaTowerEntity> tower(new TeslaTowerEntity(nullptr));
        tower->SetCell(cell.x, cell.y);
        towers.push_back(tower);
    }
    EnemyManager::Instance()->SortTargets();

    std::vector<IEnemyBase*> indexed(towers.size()), linear(towers.size());
    constexpr int kRounds = 200;
    double linearSeconds = 0.0;
    for (int round = 0; round < kRounds; ++round) {
        const double start = ThreadSeconds();
        for (size_t t = 0; t < towers.size(); ++t) linear[t] = towers[t]->FindTargetLinear();
        linearSeconds += ThreadSeconds() - start;
    }
    TargetCellIndex::Shared().BeginFrame();
    for (size_t t = 0; t < towers.size(); ++t) indexed[t] = towers[t]->FindTarget();
    TargetCellIndex::Shared().EndFrame();
    int found = 0;
    for (IEnemyBase* target : indexed) found += target ? 1 : 0;

    for (auto _ : state) {
        TargetCellIndex::Shared().BeginFrame();
        for (const Ref<TeslaTowerEntity>& tower : towers) benchmark::DoNotOptimize(tower->FindTarget());
        TargetCellIndex::Shared().EndFrame();
    }
    state.counters["budget_ms"] = kBudgetMs;
    state.counters["linear_ms"] = linearSeconds * 1000.0 / kRounds;
    state.counters["same_choice"] = indexed == linear ? 1.0 : 0.0;
    state.counters["floor_same_choice"] = 1.0;
    state.counters["towers_with_target"] = found;
    towers.clear();
    CurrentWorld = nullptr;
}
BENCHMARK(BM_TeslaTowers20Search350Targets)->Unit(benchmark::kMillisecond);

}  // namespace
