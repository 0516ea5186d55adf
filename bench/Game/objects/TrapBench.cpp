// Traps in the combat scene (CombatScene.h: the generated 500 × 500 level
// with 50 dwarves and 300 creatures, the 350 targets; its buildings are
// taken away): 200 armed traps, 100 under creatures of the scene and 100
// farther along the dwarves' runs, from a fixed seed. One frame is every
// trap's update inside the world's frame of targets, which finds the
// targets by cell (the time column; budget_ms 0.2, each trap armed again
// before the frame). Beside it, in the same run, the choice of the struck
// target by the cell lookup (lookup_ms) and by every trap testing every
// target (brute_ms), their ratio (brute_ratio), and whether both choose the
// same targets (same_strikes, floor 1) and the frame struck them
// (strikes).
#include <benchmark/benchmark.h>

#include <vector>

#include "../CombatScene.h"
#include "ThreadClock.h"
#include "creatures/IEnemyBase.h"
#include "creatures/TargetCellIndex.h"
#include "data/Item.h"
#include "data/PropertyKeywords.h"
#include "framework/core/Random.h"
#include "objects/TrapEntity.h"

namespace {

constexpr int kTraps = 200;
constexpr double kBudgetMs = 0.2;

// Strikes the scene's creatures without harm, so every frame is alike.
Ref<Item> HarmlessTrapType() {
    Ref<Item> type(new Item());
    type->bits.Set(PROPERTY_TRAP);
    PropertyValue kinds;
    kinds.id = PROPERTY_CREATURE;
    kinds.creatureKinds = {0x8C03};
    type->values.push_back(kinds);
    PropertyValue harm;
    harm.id = PROPERTY_HEALT;
    harm.mode = PROPERTY_MODE_PLAIN;
    harm.value = EntityMessage::FromInt(0);
    type->values.push_back(harm);
    PropertyValue count;
    count.id = PROPERTY_COUNT;
    count.mode = PROPERTY_MODE_PLAIN;
    count.value = EntityMessage::FromInt(1000000);
    type->values.push_back(count);
    return type;
}

// The target a trap at the cell and pixel column strikes among the
// candidates, chosen as the trap's update chooses it.
IEnemyBase* Chosen(const std::vector<IEnemyBase*>& candidates, const vec2<int>& at, float x,
                   const std::vector<int>& kinds) {
    return FirstTargetInReach(candidates, at, x, [&kinds](IEnemyBase* target) { return target->IsKindIn(kinds); });
}

void BM_TrapFrame200Traps350Targets(benchmark::State& state) {
    combatscene::CombatScene scene;
    if (!scene.Make(state)) return;
    scene.buildings.clear();
    World& world = *scene.level.world;
    CurrentWorld = &world;
    EnemyManager* enemies = EnemyManager::Instance();
    const Ref<Item> type = HarmlessTrapType();
    const std::vector<int>& kinds = type->FindValue(PROPERTY_CREATURE).creatureKinds;

    SeedRandom(200u);
    std::vector<Ref<TrapEntity>> traps;
    for (int i = 0; i < kTraps; ++i) {
        const vec2<int> cell = i < kTraps / 2 ? scene.creatures[static_cast<size_t>(i * 3)]->GetCell()
                                              : scene.AlongDwarfRun(i % combatscene::kDwarves, 40 + RandomRange(0, 30));
        Ref<TrapEntity> trap(new TrapEntity(type.Get()));
        trap->SetCell(cell.x, cell.y);
        traps.push_back(trap);
    }

    // The choice alone, both ways, over the same frames.
    std::vector<IEnemyBase*> byCell(traps.size()), byAll(traps.size());
    std::vector<IEnemyBase*> near;
    constexpr int kChoiceRounds = 200;
    double lookupSeconds = 0.0, bruteSeconds = 0.0;
    for (int round = 0; round < kChoiceRounds; ++round) {
        double start = ThreadSeconds();
        TargetCellIndex& index = TargetCellIndex::Shared();
        index.BeginFrame();
        for (size_t t = 0; t < traps.size(); ++t) {
            index.Collect(world, traps[t]->GetCell(), near);
            byCell[t] = Chosen(near, traps[t]->GetCell(), traps[t]->ItemEntity::position.x, kinds);
        }
        index.EndFrame();
        lookupSeconds += ThreadSeconds() - start;
        start = ThreadSeconds();
        for (size_t t = 0; t < traps.size(); ++t)
            byAll[t] = Chosen(enemies->byAddress, traps[t]->GetCell(), traps[t]->ItemEntity::position.x, kinds);
        bruteSeconds += ThreadSeconds() - start;
    }
    int chosen = 0;
    for (IEnemyBase* target : byAll) chosen += target ? 1 : 0;
    const bool same = byCell == byAll;

    // The frame as the world runs it.
    int strikes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const Ref<TrapEntity>& trap : traps) {
            trap->rearmTimer = -1.0f;
            trap->uses = 0;
        }
        state.ResumeTiming();
        TargetCellIndex::Shared().BeginFrame();
        for (const Ref<TrapEntity>& trap : traps) trap->Update(1.0f / 60.0f);
        TargetCellIndex::Shared().EndFrame();
        state.PauseTiming();
        strikes = 0;
        for (const Ref<TrapEntity>& trap : traps) strikes += trap->uses;
        state.ResumeTiming();
    }
    const double lookupMs = lookupSeconds * 1000.0 / kChoiceRounds;
    const double bruteMs = bruteSeconds * 1000.0 / kChoiceRounds;
    state.counters["budget_ms"] = kBudgetMs;
    state.counters["lookup_ms"] = lookupMs;
    state.counters["brute_ms"] = bruteMs;
    state.counters["brute_ratio"] = lookupMs > 0.0 ? bruteMs / lookupMs : 0.0;
    state.counters["same_strikes"] = same && strikes == chosen ? 1.0 : 0.0;
    state.counters["floor_same_strikes"] = 1.0;
    state.counters["strikes"] = strikes;
    traps.clear();
    CurrentWorld = nullptr;
}
BENCHMARK(BM_TrapFrame200Traps350Targets)->Unit(benchmark::kMillisecond);

}  // namespace
