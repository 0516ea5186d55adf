// The slugs and the octopuses on the generated 500 × 500 level with the
// shipped data and 50 dwarves of the board on its flat surface runs:
// - BM_SlugVolumes200: the space check over 200 slugs in 20 caves carved in
//   the upper underground (half of them small pockets, half larger caves);
//   budget 1 ms. Beside it the slug spawner's circle test for the 50 dwarves
//   all on the move in one frame; budget 0.2 ms.
// - BM_Octopuses50: 50 octopuses in the sky planning and flying, the
//   registry's frames; budget 0.3 ms a frame (shared with the ghosts).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "ColonyScene.h"
#include "creatures/Creature.h"
#include "framework/core/Random.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/Octopus.h"
#include "monsters/Slug.h"
#include "session/Messager.h"
#include "world/World.h"

namespace {

using monsterbench::Clock;
using monsterbench::kDwarves;
using monsterbench::MsSince;

constexpr double kVolumesBudgetMs = 1.0;
constexpr double kCircleBudgetMs = 0.2;
constexpr double kOctopusBudgetMs = 0.3;
constexpr int kCaves = 20;
constexpr int kSlugsPerCave = 10;
constexpr int kOctopuses = 50;

// A cave of w x h free cells with its background, its top left at (x, y).
void CarveCave(World& world, int x, int y, int w, int h) {
    const int back = world.FindBlockTypeIndex(HashStringBase<32>("earth_variants"));
    for (int cy = y - 1; cy <= y + h; ++cy)
        for (int cx = x - 1; cx <= x + w; ++cx) {
            WorldCell* c = world.CellAt(cx, cy);
            if (!c) continue;
            const bool inside = cx >= x && cx < x + w && cy >= y && cy < y + h;
            if (inside) {
                c->fg = -1;
                if (c->bg < 0 && back >= 0) c->bg = static_cast<int16_t>(back);
            } else if (c->fg < 0) {
                c->fg = static_cast<int16_t>(std::max(0, world.FindBlockTypeIndex(HashStringBase<32>("stone"))));
            }
            c->flags = static_cast<uint16_t>(c->flags & ~CELL_UNREVEALED);
        }
}

void BM_SlugVolumes200(benchmark::State& state) {
    monsterbench::ColonyScene scene;
    if (!scene.Make(state, monsterbench::kHeaderDifficulty)) return;
    World& world = *scene.level.world;
    CurrentWorld = &world;
    MonstersManager* manager = scene.manager;
    const int top = world.horizonRow + 8;
    for (int i = 0; i < kCaves; ++i) {
        const bool small = i % 2 == 0;
        const int x = 15 + i * 23;
        const int w = small ? 4 : 12;
        const int h = small ? 2 : 3;
        CarveCave(world, x, top, w, h);
        for (int k = 0; k < kSlugsPerCave; ++k) {
            const vec2<int> at(x + k % w, top + h - 1);
            manager->CreateCreature(HashStringBase<32>("slug"), &at, 0);
        }
    }
    std::vector<Ref<Creature>> slugs;
    manager->CollectByKind(Slug::KIND, slugs);
    if (slugs.size() != static_cast<size_t>(kCaves * kSlugsPerCave)) {
        state.SkipWithError("the shipped data makes no \"slug\"");
        return;
    }
    Slug::volumeKill = 9;
    double total = 0.0, worst = 0.0;
    long long passes = 0;
    int doomed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const Ref<Creature>& c : slugs) static_cast<Slug*>(c.Get())->volumeTimer = -1.0f;
        state.ResumeTiming();
        const auto begin = Clock::now();
        Slug::CheckVolumes();
        const double ms = MsSince(begin);
        total += ms;
        worst = std::max(worst, ms);
        ++passes;
    }
    for (const Ref<Creature>& c : slugs) doomed += static_cast<Slug*>(c.Get())->volumeTimer != -1.0f;
    const double mean = total / static_cast<double>(std::max<long long>(passes, 1));

    // The spawner's circle test: every dwarf moved this frame, none finds a
    // dark cell on its circle (they walk the lit surface), so each circle
    // is tried whole.
    Slug::spawnRadius = 8;
    double circleTotal = 0.0;
    const int circlePasses = 200;
    size_t made = 0;
    for (int pass = 0; pass < circlePasses; ++pass) {
        for (Worker* dwarf : scene.dwarves) dwarf->cellChanged = 1;
        CreatureSpawners::slug.armed = 1;
        CreatureSpawners::slug.countdown = 60.0f;
        Slug::volumeClock = 5.0f;
        const auto begin = Clock::now();
        Slug::UpdateSpawner(0.001f);
        circleTotal += MsSince(begin);
        made += CreatureSpawners::slug.armed == 0;
    }
    const double circleMean = circleTotal / circlePasses;
    state.counters["ms"] = mean;
    state.counters["worst_ms"] = worst;
    state.counters["budget_ms"] = kVolumesBudgetMs;
    state.counters["circle_ms"] = circleMean;
    state.counters["circle_budget_ms"] = kCircleBudgetMs;
    std::printf(
        "slug space check, %d slugs in %d caves: %.3f ms (worst %.3f ms, budget %.1f ms), %d doomed; spawner circle "
        "test for %d moving dwarves: %.4f ms (budget %.1f ms), %zu of %d passes placed a slug\n",
        kCaves * kSlugsPerCave, kCaves, mean, worst, kVolumesBudgetMs, doomed, kDwarves, circleMean, kCircleBudgetMs,
        made, circlePasses);
    Messager::ClearInstance();
    CreatureSpawners::ResetAll();
}
BENCHMARK(BM_SlugVolumes200)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_Octopuses50(benchmark::State& state) {
    monsterbench::ColonyScene scene;
    if (!scene.Make(state, monsterbench::kHeaderDifficulty)) return;
    World& world = *scene.level.world;
    CurrentWorld = &world;
    MonstersManager* manager = scene.manager;
    manager->spawnerSwitch = false;
    manager->waveSwitch = false;
    SeedRandom(31);
    int low = 0, high = 0;
    Octopus::SpawnRows(world.horizonRow, low, high);
    for (int i = 0; i < kOctopuses; ++i) {
        const vec2<int> at(10 + i * 9, low + (i * 7) % std::max(1, high - low + 1));
        manager->CreateCreature(HashStringBase<32>("octopus"), &at, 0);
    }
    std::vector<Ref<Creature>> octopuses;
    manager->CollectByKind(Octopus::KIND, octopuses);
    if (octopuses.empty()) {
        state.SkipWithError("the shipped data makes no \"octopus\"");
        return;
    }
    // Past their first plans.
    monsterbench::MeanFrameMs(*manager, 120, 1.0f / 60.0f);
    double mean = 0.0;
    for (auto _ : state) mean = monsterbench::MeanFrameMs(*manager, 300, 1.0f / 60.0f);
    int flying = 0;
    for (const Ref<Creature>& c : octopuses) flying += c->state == AIAction::Walk;
    state.counters["ms"] = mean;
    state.counters["budget_ms"] = kOctopusBudgetMs;
    std::printf("%zu octopuses stepping: %.4f ms a frame (budget %.1f ms with the ghosts), %d flying at the end\n",
                octopuses.size(), mean, kOctopusBudgetMs, flying);
}
BENCHMARK(BM_Octopuses50)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
