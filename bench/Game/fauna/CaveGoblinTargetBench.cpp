// A cave goblin's target search on the generated 500 × 500 level with the
// shipped data and 50 dwarves: 10 settlements carved from caves of the
// level, and goblins of theirs, a third on the dwarves' surface runs among
// the dwarves and next to goblins of other settlements, the rest on their
// settlements' floors, until 300 targets are registered. Every goblin asks
// `CaveGoblin::FindCandidate` in turn on that state, by the literal scan
// (every registered target tested, a grid line for each in range) and over
// the cell-bucket index, which visits the same candidates in the registry's
// order: both timed in one run, their ratio printed, and the answers of
// every goblin compared (the benchmark fails when one differs).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../monsters/ColonyScene.h"
#include "CaveGoblinScene.h"
#include "creatures/IEnemyBase.h"
#include "creatures/TargetSearchGrid.h"
#include "fauna/CaveGoblin.h"
#include "fauna/CaveGoblinSpawner.h"
#include "framework/core/Random.h"
#include "monsters/CreatureSpawners.h"
#include "world/World.h"

namespace {

using monsterbench::kDwarves;
constexpr int kSettlements = 10;
constexpr size_t kTargets = 300;
constexpr int kRounds = 50;

struct SearchRun {
    double us = 0.0;
    std::vector<int64_t> answers;
};

// Every goblin asks its search once a round: the time of a round and each
// goblin's answer (the target's place in the registry, -1 for none).
SearchRun RunSearches(const World* world, const MonstersManager& manager, const std::vector<CaveGoblin*>& goblins,
                      bool linear, int rounds) {
    SearchRun run;
    TargetSearchGrid::linearScans = linear;
    const std::vector<IEnemyBase*>& registered = EnemyManager::Instance()->byIdentifier;
    run.us = monsterbench::TimeSearchRounds(
        world, manager.creatures, goblins, rounds, [](CaveGoblin* goblin) { return goblin->FindCandidate(); },
        [&registered](CaveGoblin*, const Ref<IEnemyBase>& found, std::vector<int64_t>& out) {
            int64_t place = found ? -2 : -1;
            for (size_t i = 0; found && i < registered.size(); ++i)
                if (registered[i] == found.Get()) place = static_cast<int64_t>(i);
            out.push_back(place);
        },
        run.answers);
    TargetSearchGrid::linearScans = false;
    return run;
}

void BM_CaveGoblinTargetSearch(benchmark::State& state) {
    SearchRun linear, byCell;
    size_t targets = 0, goblinCount = 0, settlements = 0, found = 0;
    for (auto _ : state) {
        monsterbench::ColonyScene scene;
        if (!scene.Make(state)) return;
        World& world = *scene.level.world;
        CurrentWorld = &world;
        SeedRandom(53);
        CreatureSpawners::ResetAll();
        for (const ZoneRecord& cave : faunabench::SettlementCaves(world, kSettlements))
            CaveGoblinSpawner::GenerateSettlement(cave);
        settlements = CaveGoblinSpawner::settlements.size();
        if (settlements < 2) {
            state.SkipWithError("fewer than two settlements were made from the shipped items");
            CreatureSpawners::ResetAll();
            return;
        }
        // A third of the goblins stand on the dwarves' runs, those beside a
        // dwarf from settlements one apart so that neighbours are strangers;
        // the rest on their settlements' floors, far from most targets.
        std::vector<std::vector<vec2<int>>> floors;
        for (const CaveGoblinSettlement& s : CaveGoblinSpawner::settlements)
            floors.push_back(faunabench::FloorCells(world, s));
        EnemyManager* registry = EnemyManager::Instance();
        std::vector<CaveGoblin*> goblins;
        for (int k = 0; registry->byIdentifier.size() < kTargets && k < 4 * static_cast<int>(kTargets); ++k) {
            const int j = k / 3;
            size_t s = static_cast<size_t>(k) % settlements;
            vec2<int> cell = floors[s][(static_cast<size_t>(k) / settlements) % floors[s].size()];
            if (k % 3 == 0) {
                cell = colonybench::AlongDwarfRun(scene.runs, j % kDwarves, 1 + (j / kDwarves) % 6);
                s = static_cast<size_t>(j + j / kDwarves) % settlements;
            }
            CaveGoblin* goblin = faunabench::SpawnSettlementGoblin(s, cell);
            if (!goblin) {
                state.SkipWithError("the factory makes no cave goblin from the shipped creatures");
                CreatureSpawners::ResetAll();
                return;
            }
            goblins.push_back(goblin);
        }
        registry->SortTargets();
        targets = registry->byIdentifier.size();
        goblinCount = goblins.size();
        // A round before both keeps what is loaded once out of either figure.
        RunSearches(&world, *scene.manager, goblins, true, 1);
        linear = RunSearches(&world, *scene.manager, goblins, true, kRounds);
        byCell = RunSearches(&world, *scene.manager, goblins, false, kRounds);
        found = 0;
        for (int64_t answer : byCell.answers) found += answer != -1;
        CreatureSpawners::ResetAll();
    }
    size_t firstDiffering = linear.answers.size();
    for (size_t i = 0; i < linear.answers.size() && i < byCell.answers.size(); ++i)
        if (linear.answers[i] != byCell.answers[i]) {
            firstDiffering = i;
            break;
        }
    const bool same = linear.answers == byCell.answers;
    const double speedup = byCell.us > 0.0 ? linear.us / byCell.us : 0.0;
    state.counters["search_us"] = byCell.us;
    state.counters["linear_search_us"] = linear.us;
    state.counters["speedup"] = speedup;
    state.counters["same_answers"] = same ? 1.0 : 0.0;
    state.counters["floor_same_answers"] = 1.0;
    state.counters["targets"] = static_cast<double>(targets);
    state.counters["goblins"] = static_cast<double>(goblinCount);
    state.counters["with_target"] = static_cast<double>(found);
    std::printf(
        "cave goblin target search: %zu goblins of %zu settlements among %zu registered targets, %zu with a "
        "target; every goblin asking once: by the cell index %.1f us, by the literal scan %.1f us, %.2fx; "
        "answers %s\n",
        goblinCount, settlements, targets, found, byCell.us, linear.us, speedup,
        same ? "identical" : ("differ from goblin " + std::to_string(firstDiffering + 1)).c_str());
    if (!same) state.SkipWithError("the search over the cell index chose otherwise than the literal scan");
}
BENCHMARK(BM_CaveGoblinTargetSearch)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
