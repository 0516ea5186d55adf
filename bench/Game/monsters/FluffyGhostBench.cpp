// The creatures of the dark on the generated 500 × 500 level with the
// shipped data and 50 dwarves of the board on its flat surface runs:
// - the black fluffy spawner's pick of a new position over the whole level
//   revealed (the dark-cell scan, the spawn test of each dark cell and the
//   keep-away test against 300 creatures), budget 5 ms, printed beside the
//   scan alone;
// - 30 ghosts stepping through the registry's frame at night, flying to the
//   colony's warehouse and stealing from it, budget 0.3 ms a frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "ColonyScene.h"
#include "creatures/Creature.h"
#include "framework/core/Random.h"
#include "monsters/BlackFluffy.h"
#include "monsters/Ghost.h"
#include "objects/ItemEntity.h"
#include "session/Messager.h"
#include "world/World.h"

namespace {

using monsterbench::Clock;
using monsterbench::MsSince;

constexpr double kPickBudgetMs = 5.0;
constexpr double kGhostsBudgetMs = 0.3;
constexpr int kKeptAwayCreatures = 300;
constexpr int kGhosts = 30;

void BM_FluffySpawnerPick(benchmark::State& state) {
    monsterbench::ColonyScene scene;
    if (!scene.Make(state)) return;
    World& world = *scene.level.world;
    CurrentWorld = &world;
    // Every cell revealed: the most dark cells the scan can meet.
    for (WorldCell& cell : world.cells) cell.flags &= static_cast<uint16_t>(~CELL_UNREVEALED);
    // As the game's drawing leaves them once their cells are revealed: every
    // lamp measured once (a first measure reveals around the lamp).
    std::vector<vec2<int>> warm;
    world.CollectDarkBackgroundCells(0, warm);
    size_t unseen = 0;
    for (const StaticLight& light : world.staticLightRecords) unseen += light.seen ? 0 : 1;
    BlackFluffy::ResetSpawner();
    BlackFluffy::spawner.keepAway = 8;
    std::vector<vec2<int>> dark;
    world.CollectDarkBackgroundCells(0, dark);
    if (dark.size() < static_cast<size_t>(kKeptAwayCreatures)) {
        state.SkipWithError("too few dark cells for the creatures");
        return;
    }
    SeedRandom(5);
    for (int i = 0; i < kKeptAwayCreatures; ++i) {
        const vec2<int> at = dark[static_cast<size_t>(RandomRange(0, static_cast<int>(dark.size()) - 1))];
        scene.manager->CreateCreature(HashStringBase<32>("black_fluffy"), &at, 0);
    }
    const size_t creatures = scene.manager->creatures.size();

    double scanTotal = 0.0;
    double pickTotal = 0.0;
    double worst = 0.0;
    long long passes = 0;
    std::vector<vec2<int>> cells;
    for (auto _ : state) {
        auto begin = Clock::now();
        dark.clear();
        world.CollectDarkBackgroundCells(BlackFluffy::spawner.spawnPlace, dark);
        scanTotal += MsSince(begin);
        begin = Clock::now();
        BlackFluffy::CollectSpawnCells(cells);
        const double ms = MsSince(begin);
        pickTotal += ms;
        worst = std::max(worst, ms);
        ++passes;
        benchmark::DoNotOptimize(cells.data());
    }
    const double n = static_cast<double>(std::max<long long>(passes, 1));
    state.counters["pick_ms"] = pickTotal / n;
    state.counters["scan_ms"] = scanTotal / n;
    state.counters["budget_pick_ms"] = kPickBudgetMs;
    std::printf(
        "black fluffy spawner pick: %.3f ms (worst %.3f ms, budget %.0f ms); the dark-cell scan alone %.3f ms; %zu "
        "dark "
        "cells, %zu candidates kept away from %zu creatures; %zu of %zu lamps never measured\n",
        pickTotal / n, worst, kPickBudgetMs, scanTotal / n, dark.size(), cells.size(), creatures, unseen,
        world.staticLightRecords.size());
    scene.manager->RemoveAllMonsters();
    BlackFluffy::ResetSpawner();
}
BENCHMARK(BM_FluffySpawnerPick)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_GhostsStepping30(benchmark::State& state) {
    monsterbench::ColonyScene scene;
    if (!scene.Make(state)) return;
    World& world = *scene.level.world;
    CurrentWorld = &world;
    scene.AtNight();
    if (world.warehouses.empty()) {
        state.SkipWithError("the level has no warehouse");
        return;
    }
    // The ghosts' own spawner stays quiet: the 30 are placed on the top row.
    Ghost::ResetSpawner();
    SeedRandom(9);
    for (int i = 0; i < kGhosts; ++i) {
        const vec2<int> at(RandomRange(0, world.width - 1), 0);
        scene.manager->CreateCreature(HashStringBase<32>("ghost"), &at, 0);
    }
    // Each ghost's own step, as the registry's frame calls it for a ghost
    // in view; far from the view the registry lets creatures sleep.
    std::vector<Ref<Creature>> ghosts(scene.manager->creatures.begin(), scene.manager->creatures.end());
    double total = 0.0;
    long long frames = 0;
    for (auto _ : state) {
        world.dayPhase = 3;
        world.phaseTimer = 5.0f;
        for (int frame = 0; frame < 60; ++frame) {
            const auto begin = Clock::now();
            for (const Ref<Creature>& ghost : ghosts) ghost->Update(1.0f / 60.0f);
            total += MsSince(begin);
            ++frames;
        }
        Messager::ClearInstance();
    }
    int alive = 0;
    for (const Ref<Creature>& c : ghosts)
        if (c && c->GetKind() == Ghost::KIND && !c->IsDeadOrDying()) ++alive;
    const double mean = total / static_cast<double>(std::max<long long>(frames, 1));
    state.counters["ms"] = mean;
    state.counters["budget_ms"] = kGhostsBudgetMs;
    state.counters["ghosts"] = alive;
    std::printf("30 ghosts stepping: %.4f ms a frame (budget %.1f ms), %d still flying\n", mean, kGhostsBudgetMs,
                alive);
    scene.manager->RemoveAllMonsters();
}
BENCHMARK(BM_GhostsStepping30)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
