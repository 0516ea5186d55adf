// The pyramid spawners' slow update on the generated 500 × 500 level
// (world/GeneratedLevel.h): 10 spawners, each with its garrison of 4 live
// undead beside it, one of which dies before every pass and is made again
// after it, so that each pass drops a dead one and counts down. One pass is
// every spawner's once-a-second update (the time column, printed: budget_us
// 0), and the garrison left (garrison, floor 30).
#include <benchmark/benchmark.h>

#include <vector>

#include "creatures/Creature.h"
#include "data/Item.h"
#include "data/PropertyKeywords.h"
#include "monsters/MonstersManager.h"
#include "objects/PyramidSpawnerEntity.h"
#include "../world/GeneratedLevel.h"

namespace {

constexpr int kSpawners = 10;
constexpr int kGarrison = 4;

class BenchUndead : public Creature {
public:
    explicit BenchUndead(const vec2<int>& at) : Creature(HashStringBase<32>("skeleton"), at, 0x8C03) {
        health = maxHealth = 10.0f;
    }
};

void BM_PyramidSpawnerTickSecond10(benchmark::State& state) {
    benchlevel::GeneratedLevel level;
    if (!level.Generate()) {
        state.SkipWithError(level.error.c_str());
        return;
    }
    World& world = *level.world;
    new MonstersManager();
    Ref<Item> type(new Item());
    type->bits.Set(PROPERTY_PYRAMID_SPAWNER);
    std::vector<Ref<PyramidSpawnerEntity>> spawners;
    std::vector<Ref<Creature>> undead;
    for (int k = 0; k < kSpawners; ++k) {
        Ref<PyramidSpawnerEntity> spawner(new PyramidSpawnerEntity(type.Get()));
        const vec2<int> cell(20 + k * 45, world.height / 2);
        spawner->SetCell(cell.x, cell.y);
        spawner->SetTreasury(kGarrison, cell.x - 10, cell.y - 10, 20, 12);
        spawner->initialBurst = 0;
        spawner->firstSpawned = 1;
        for (int i = 0; i < kGarrison; ++i) {
            Ref<Creature> creature(new BenchUndead(vec2<int>(cell.x + i, cell.y)));
            undead.push_back(creature);
            spawner->creatures.push_back(Ref<IEnemyBase>(creature.Get()));
        }
        spawners.push_back(spawner);
    }

    size_t victim = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // One of a garrison dies; the one before it lives again.
        undead[victim]->removed = false;
        PyramidSpawnerEntity& spawner = *spawners[victim / kGarrison];
        bool listed = false;
        for (const Ref<IEnemyBase>& member : spawner.creatures) listed = listed || member.Get() == undead[victim].Get();
        if (!listed) spawner.creatures.push_back(Ref<IEnemyBase>(undead[victim].Get()));
        victim = (victim + 1) % undead.size();
        undead[victim]->removed = true;
        state.ResumeTiming();
        for (const Ref<PyramidSpawnerEntity>& each : spawners) each->TickSecond(1.0f);
    }
    size_t garrison = 0;
    for (const Ref<PyramidSpawnerEntity>& each : spawners) garrison += each->creatures.size();
    state.counters["budget_us"] = 0.0;
    state.counters["garrison"] = static_cast<double>(garrison);
    state.counters["floor_garrison"] = 30.0;
    spawners.clear();
    undead.clear();
    MonstersManager::ClearInstance();
    EnemyManager::ClearInstance();
}
BENCHMARK(BM_PyramidSpawnerTickSecond10)->Unit(benchmark::kMicrosecond);

}  // namespace
