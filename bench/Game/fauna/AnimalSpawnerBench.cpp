// The animal spawner on the generated 500 × 500 level with the shipped data
// and 50 dwarves, its registry holding 400 creatures: wild animals
// (chickens and sheep on the surface) and beetles.
// - BM_AnimalSpawnerWorstFrame: 20 animals in the first fifth of the level
//   and 380 beetles; the tick that orders a batch of 10 (the census of the
//   registry, the surface spot search and the creations), the registry
//   emptied back to its 400 creatures between ticks; printed: the mean tick
//   (tick_ms, budget 2 ms) and the census with the spot search alone
//   (search_ms).
// - BM_AnimalCensus: 200 animals and 200 beetles; the census as the spawner
//   takes it, a walk of every creature, against one over the registry's kind
//   query of the animal bit, both counting the same; printed: both means
//   and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "../monsters/ColonyScene.h"
#include "creatures/Creature.h"
#include "fauna/AnimalSpawner.h"
#include "framework/core/Random.h"

namespace {

constexpr int kCreatures = 400;
constexpr int kTicks = 50;
constexpr int kCensusRuns = 2000;

class AnimalScene : public monsterbench::ColonyScene {
public:
    // animals of the creatures are wild animals, spread over the first
    // share of the surface.
    bool Make(benchmark::State& state, int animals_, float share) {
        animals = animals_;
        if (!ColonyScene::Make(state)) return false;
        SeedRandom(41);
        World& world = *level.world;
        ViewOnFirstDwarf();
        AnimalSpawner::Reset();
        AnimalSpawner::entries = {AnimalSpawnEntry{3, HashStringBase<32>("chicken"), 0},
                                  AnimalSpawnEntry{1, HashStringBase<32>("sheep"), 0}};
        AnimalSpawner::spawnTime = 60.0f;
        AnimalSpawner::territory = 40;
        // 84 % of 500 / 40 columns: a batch of 10.
        AnimalSpawner::spawnCount = 84.0f;
        std::vector<vec2<int>> surface;
        for (int x = 2; x < world.width - 2; ++x) {
            const int row = world.SurfaceRowAt(x, true);
            if (row < world.height && row - 1 <= world.horizonRow) surface.emplace_back(x, row - 1);
        }
        if (surface.empty()) {
            state.SkipWithError("the level has no surface");
            return false;
        }
        const size_t reach = std::max<size_t>(1, static_cast<size_t>(static_cast<float>(surface.size()) * share));
        for (int i = 0; i < kCreatures; ++i) {
            const vec2<int> cell = surface[static_cast<size_t>(i * 7) % (i < animals ? reach : surface.size())];
            const char* type = i < animals ? (i % 4 == 0 ? "sheep" : "chicken") : "beetle";
            if (!manager->CreateCreature(HashStringBase<32>(type), &cell, 0)) {
                state.SkipWithError("the factory makes no chicken, sheep or beetle from the shipped creatures");
                return false;
            }
        }
        return true;
    }
    ~AnimalScene() { AnimalSpawner::Reset(); }
    int animals = 0;
};

void BM_AnimalSpawnerWorstFrame(benchmark::State& state) {
    double tickMs = 0.0, searchMs = 0.0;
    size_t made = 0;
    for (auto _ : state) {
        AnimalScene scene;
        if (!scene.Make(state, 20, 0.2f)) return;
        World& world = *scene.level.world;
        const size_t base = scene.manager->creatures.size();
        double total = 0.0, search = 0.0;
        made = 0;
        for (int k = 0; k < kTicks; ++k) {
            AnimalSpawner::populated = 0;
            const auto begin = monsterbench::Clock::now();
            AnimalSpawner::Update(1.0f / 60.0f);
            total += monsterbench::MsSince(begin);
            made += scene.manager->creatures.size() - base;
            scene.manager->creatures.resize(base);

            const auto searchBegin = monsterbench::Clock::now();
            const AnimalSpawner::Census census = AnimalSpawner::TakeCensus();
            std::vector<vec2<int>> cells;
            world.PickSurfaceSpawnCells(10, AnimalSpawner::SpotRule(world, census), cells);
            search += monsterbench::MsSince(searchBegin);
            benchmark::DoNotOptimize(cells.data());
        }
        tickMs = total / kTicks;
        searchMs = search / kTicks;
    }
    state.counters["tick_ms"] = tickMs;
    state.counters["budget_tick_ms"] = 2.0;
    state.counters["search_ms"] = searchMs;
    std::printf(
        "animal spawner: %.3f ms for the tick ordering a batch of 10 among 20 animals and 380 beetles (budget 2 ms), "
        "%.1f animals made per tick; census and spot search alone %.3f ms\n",
        tickMs, static_cast<double>(made) / kTicks, searchMs);
}
BENCHMARK(BM_AnimalSpawnerWorstFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same count over the registry's kind query.
int CensusByKindQuery(const MonstersManager& manager) {
    std::vector<Ref<Creature>> animals;
    manager.CollectByKind(0x4000, animals);
    int count = 0;
    for (const Ref<Creature>& c : animals)
        if (AnimalSpawner::IsWildAnimal(*c)) ++count;
    return count;
}

void BM_AnimalCensus(benchmark::State& state) {
    double walkUs = 0.0, kindUs = 0.0;
    int walkCount = 0, kindCount = 0;
    for (auto _ : state) {
        AnimalScene scene;
        if (!scene.Make(state, 200, 1.0f)) return;
        auto begin = monsterbench::Clock::now();
        for (int k = 0; k < kCensusRuns; ++k) walkCount = AnimalSpawner::TakeCensus().liveCount;
        walkUs = monsterbench::MsSince(begin) * 1000.0 / kCensusRuns;
        begin = monsterbench::Clock::now();
        for (int k = 0; k < kCensusRuns; ++k) kindCount = CensusByKindQuery(*scene.manager);
        kindUs = monsterbench::MsSince(begin) * 1000.0 / kCensusRuns;
    }
    if (walkCount != kindCount) state.SkipWithError("the two censuses count differently");
    state.counters["walk_us"] = walkUs;
    state.counters["kind_query_us"] = kindUs;
    state.counters["ratio"] = kindUs > 0.0 ? walkUs / kindUs : 0.0;
    std::printf(
        "animal census over %d creatures: the walk of every creature %.2f us (the spawner's), over the kind query "
        "%.2f us, both %d animals; walk / kind query %.2f\n",
        kCreatures, walkUs, kindUs, walkCount, kindUs > 0.0 ? walkUs / kindUs : 0.0);
}
BENCHMARK(BM_AnimalCensus)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
