// The fish spawner on the generated 500 × 500 level with the shipped data
// and 50 dwarves, 20 ponds of 10 × 4 full water cells cut into the rock
// below the surface:
// - BM_FishPondCheck20: the pond check over the 20 ponds holding as many
//   fish as the shipped range lets live (so every pass checks them all and
//   kills none), plus the level's own lakes; budget 2 ms.
// - BM_FishSpawnOne: one spawn (it draws a pond with room and puts one
//   fish in it), and beside it the collection of the level's water bodies
//   it starts with (Water::CollectPonds, every second column and row of the
//   level) timed alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "../monsters/ColonyScene.h"
#include "PondScene.h"
#include "creatures/Creature.h"
#include "fauna/Fish.h"
#include "fauna/FishSpawner.h"
#include "framework/core/Random.h"
#include "monsters/CreatureSpawners.h"
#include "world/World.h"
#include "world/water/Water.h"
#include "world/water/WaterPond.h"

namespace {

using monsterbench::Clock;
using monsterbench::MsSince;

constexpr double kCheckBudgetMs = 2.0;
constexpr int kPonds = 20;
constexpr int kPondWidth = 10;
constexpr int kPondHeight = 4;

bool Prepare(benchmark::State& state, monsterbench::ColonyScene& scene, std::vector<vec2<int>>& corners) {
    if (!scene.Make(state, monsterbench::kHeaderDifficulty)) return false;
    World& world = *scene.level.world;
    CurrentWorld = &world;
    scene.manager->spawnerSwitch = false;
    scene.manager->waveSwitch = false;
    if (FishSpawner::range < 1 || FishSpawner::kinds.empty()) {
        state.SkipWithError("the shipped data has no \"fish\" spawn element or no fish kinds");
        return false;
    }
    faunabench::PondLayout layout;
    layout.count = kPonds;
    layout.width = kPondWidth;
    layout.height = kPondHeight;
    corners = faunabench::CutPonds(world, layout);
    SeedRandom(41);
    return true;
}

void BM_FishPondCheck20(benchmark::State& state) {
    monsterbench::ColonyScene scene;
    std::vector<vec2<int>> corners;
    if (!Prepare(state, scene, corners)) return;
    const int perPond = kPondWidth * kPondHeight / FishSpawner::range;
    std::vector<Ref<Creature>> fish;
    for (const vec2<int>& corner : corners)
        for (int k = 0; k < perPond; ++k) {
            const vec2<int> at(corner.x + k % kPondWidth, corner.y + k / kPondWidth);
            if (Creature* made = scene.manager->CreateCreature(HashStringBase<32>(FishSpawner::kinds[0].name.c_str()),
                                                               &at, 0))
                fish.push_back(made);
        }
    if (fish.size() != static_cast<size_t>(kPonds * perPond)) {
        state.SkipWithError("the fish could not be made");
        return;
    }
    double total = 0.0, worst = 0.0;
    long long passes = 0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        FishSpawner::CheckPonds();
        const double ms = MsSince(begin);
        total += ms;
        worst = std::max(worst, ms);
        ++passes;
    }
    int dead = 0;
    for (const Ref<Creature>& f : fish) dead += f->state == AIAction::Dead;
    const double mean = total / static_cast<double>(std::max<long long>(passes, 1));
    state.counters["ms"] = mean;
    state.counters["worst_ms"] = worst;
    state.counters["budget_ms"] = kCheckBudgetMs;
    std::printf("fish pond check, %zu fish in %d ponds: %.3f ms (worst %.3f ms, budget %.1f ms), %d killed\n",
                fish.size(), kPonds, mean, worst, kCheckBudgetMs, dead);
    CreatureSpawners::ResetAll();
}
BENCHMARK(BM_FishPondCheck20)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_FishSpawnOne(benchmark::State& state) {
    monsterbench::ColonyScene scene;
    std::vector<vec2<int>> corners;
    if (!Prepare(state, scene, corners)) return;
    Water* water = Water::Instance();
    double collectTotal = 0.0, spawnTotal = 0.0;
    size_t bodies = 0;
    long long passes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.manager->creatures.clear();
        state.ResumeTiming();
        auto begin = Clock::now();
        std::vector<Ref<BlockWaterPond>> list;
        water->CollectPonds(list, FishSpawner::range);
        collectTotal += MsSince(begin);
        bodies = list.size();
        begin = Clock::now();
        FishSpawner::SpawnOne();
        spawnTotal += MsSince(begin);
        ++passes;
    }
    const double n = static_cast<double>(std::max<long long>(passes, 1));
    const size_t made = scene.manager->creatures.size();
    state.counters["spawn_ms"] = spawnTotal / n;
    state.counters["collect_ms"] = collectTotal / n;
    std::printf("one fish spawn: %.3f ms (no budget set); collecting the level's %zu water bodies "
                "(Water::CollectPonds), which it starts with, alone: %.3f ms; %zu fish made in the last pass\n",
                spawnTotal / n, bodies, collectTotal / n, made);
    CreatureSpawners::ResetAll();
}
BENCHMARK(BM_FishSpawnOne)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
