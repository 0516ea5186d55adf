// Beetle nests on the generated 500 × 500 level with the shipped data and
// 50 dwarves of the board on its flat surface runs:
// - BM_BeetleNests: 10 nests along the dwarves' runs with 10 beetles each
//   (100 beetles), stepped with the registry's frame (`MonstersManager::Update`,
//   which runs the beetles and the beetle spawner) with `Beetle::UpdateNests`
//   every frame instead of every 5 s; printed: the mean frame over 5 s of
//   game time (frame_ms, budget 0.3 ms) and `UpdateNests` alone (nests_us).
// - BM_BeetleNestPlacement: the spawner's placement test for one walking
//   dwarf over 500 world areas, none of which takes a nest (each lies inside
//   one of the 10 nests' radius or beyond the dwarf's reach); printed: the
//   mean spawner tick (tick_ms, budget 0.5 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "ColonyScene.h"
#include "framework/core/Random.h"
#include "monsters/Beetle.h"

namespace {

constexpr int kNests = 10;
constexpr int kBeetlesPerNest = 10;
constexpr float kBeetleFrame = 1.0f / 60.0f;
constexpr int kBeetleFrames = 300;
constexpr int kAreas = 500;

class BeetleScene : public monsterbench::ColonyScene {
public:
    bool Make(benchmark::State& state) {
        if (!ColonyScene::Make(state)) return false;
        SeedRandom(31);
        Beetle::ResetSpawner();
        World& world = *level.world;
        world.dayPhase = 0;
        world.phaseTimer = 10.0f;
        ViewOnFirstDwarf();
        for (int n = 0; n < kNests; ++n) {
            const vec2<int> at = colonybench::AlongDwarfRun(runs, n * 5, 6);
            BeetleNest nest;
            nest.id = 1000 + n;
            nest.x = at.x;
            nest.y = at.y;
            nest.radius = 6.0f;
            nest.living = kBeetlesPerNest;
            // Three broods hatched: the looks hatch no more, so the count stays.
            nest.spawnedTotal = 3 * 2 * monsterbench::kDwarves;
            Beetle::AddNest(nest);
            for (int k = 0; k < kBeetlesPerNest; ++k) {
                const vec2<int> cell = colonybench::AlongDwarfRun(runs, n * 5, 4 + k % 5);
                auto* beetle = dynamic_cast<Beetle*>(manager->CreateCreature(Beetle::KIND_NAME, &cell, 0));
                if (!beetle) {
                    state.SkipWithError("the factory makes no \"beetle\" from the shipped creatures");
                    return false;
                }
                beetle->nestId = nest.id;
            }
        }
        // No new nests meanwhile.
        Beetle::spawner.countdown = 1.0e9f;
        Beetle::spawner.ready = false;
        EnemyManager::Instance()->SortTargets();
        return true;
    }
    ~BeetleScene() { Beetle::ResetSpawner(); }
};

void BM_BeetleNests(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    double frameMs = 0.0, nestsUs = 0.0;
    size_t beetles = 0;
    for (auto _ : state) {
        BeetleScene scene;
        if (!scene.Make(state)) return;
        double total = 0.0;
        for (int frame = 0; frame < kBeetleFrames; ++frame) {
            const Clock::time_point begin = Clock::now();
            PathMaker::StartFrame();
            scene.manager->Update(kBeetleFrame);
            Beetle::UpdateNests();
            total += monsterbench::MsSince(begin);
        }
        frameMs = total / kBeetleFrames;
        const Clock::time_point nestsBegin = Clock::now();
        for (int k = 0; k < 1000; ++k) Beetle::UpdateNests();
        nestsUs = std::chrono::duration<double, std::micro>(Clock::now() - nestsBegin).count() / 1000.0;
        beetles = 0;
        for (const Ref<Creature>& creature : scene.manager->creatures)
            if (dynamic_cast<Beetle*>(creature.Get())) ++beetles;
    }
    state.counters["frame_ms"] = frameMs;
    state.counters["budget_frame_ms"] = 0.3;
    state.counters["nests_us"] = nestsUs;
    std::printf(
        "beetle nests: %d nests, %zu beetles among 50 dwarves, %.3f ms per registry frame with the nests looked "
        "after every frame over 5 s (budget 0.3 ms); UpdateNests alone %.2f us\n",
        kNests, beetles, frameMs, nestsUs);
}
BENCHMARK(BM_BeetleNests)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BeetleNestPlacement(benchmark::State& state) {
    double tickMs = 0.0;
    size_t placed = 0;
    for (auto _ : state) {
        BeetleScene scene;
        if (!scene.Make(state)) return;
        World& world = *scene.level.world;
        world.zones.clear();
        // Half the areas over the nests, half far from every dwarf.
        for (int a = 0; a < kAreas; ++a) {
            ZoneRecord area;
            const BeetleNest& nest = Beetle::spawner.nests[static_cast<size_t>(a % kNests)];
            const vec2<float> centre =
                a % 2 == 0 ? vec2<float>(static_cast<float>(nest.x) + 1.0f, static_cast<float>(nest.y))
                           : vec2<float>(static_cast<float>(a % world.width), static_cast<float>(world.height - 3));
            area.box = BBox(centre, vec2<float>(3.0f, 2.0f));
            world.zones.push_back(area);
        }
        Beetle::spawner.spawnRadius = 4;
        Beetle::spawner.spawnTime = 60.0f;
        Beetle::spawner.countdown = 60.0f;
        Worker& walker = *scene.dwarves.front();
        for (Worker* dwarf : scene.dwarves) dwarf->cellChanged = 0;
        constexpr int kTicks = 200;
        double total = 0.0;
        for (int k = 0; k < kTicks; ++k) {
            Beetle::spawner.countdown = 60.0f;
            Beetle::spawner.ready = true;
            Beetle::spawner.nestClock = 5.0f;
            walker.cellChanged = 1;
            const auto begin = monsterbench::Clock::now();
            Beetle::UpdateSpawner(kBeetleFrame);
            total += monsterbench::MsSince(begin);
        }
        tickMs = total / kTicks;
        placed = Beetle::spawner.nests.size() - kNests;
    }
    state.counters["tick_ms"] = tickMs;
    state.counters["budget_tick_ms"] = 0.5;
    std::printf(
        "beetle nest placement: one walking dwarf over %d world areas and %d nests, %.4f ms per spawner tick "
        "(budget 0.5 ms; %zu nests placed)\n",
        kAreas, kNests, tickMs, placed);
}
BENCHMARK(BM_BeetleNestPlacement)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
