// Zombies in the registry's frame on the generated 500 x 500 level with the
// shipped data and 50 dwarves of the board on its flat surface, at night:
// 100 zombies made by the factory, a third beside the dwarves, a third
// coming down by parachute from 12 cells above the dwarves' runs and a third
// far from both, averaged over 6 s of game time. Their share of the night's
// undead and goblins frame, whose budget is 1 ms, parachutes included.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "ColonyScene.h"
#include "framework/core/Random.h"
#include "monsters/Zombie.h"

namespace {

constexpr int kZombieDwarves = monsterbench::kDwarves;
constexpr int kZombies = 100;
constexpr float kZombieFrame = 1.0f / 60.0f;
constexpr int kZombieFrames = 360;
constexpr double kZombieBudgetMs = 1.0;

// The colony at night with the zombies: a third beside the dwarves, a third
// 12 cells above their runs and a third far from both.
bool MakeZombies(benchmark::State& state, monsterbench::ColonyScene& scene) {
    if (!scene.Make(state)) return false;
    scene.manager->waveSwitch = false;
    scene.AtNight();
    for (int k = 0; k < kZombies; ++k) {
        vec2<int> cell = colonybench::AlongDwarfRun(scene.runs, k % kZombieDwarves, 2 + (k / kZombieDwarves) % 4);
        if (k % 3 == 1) cell.y -= 12;
        if (k % 3 == 2) cell = colonybench::AlongDwarfRun(scene.runs, k % kZombieDwarves, 40 + k % 20);
        Creature* made = scene.manager->CreateCreature(HashStringBase<32>("zombie"), &cell, 0);
        if (!dynamic_cast<Zombie*>(made)) {
            state.SkipWithError("the factory makes no zombie of \"zombie\" from the shipped creatures");
            return false;
        }
    }
    EnemyManager::Instance()->SortTargets();
    return true;
}

void BM_ZombiesUpdate100(benchmark::State& state) {
    double ms = 0.0;
    int floated = 0;
    size_t left = 0;
    for (auto _ : state) {
        SeedRandom(20261218);
        monsterbench::ColonyScene scene;
        if (!MakeZombies(state, scene)) return;
        MonstersManager& manager = *scene.manager;
        std::vector<bool> seenFloating(manager.creatures.size(), false);
        ms = monsterbench::MeanFrameMs(manager, kZombieFrames, kZombieFrame, [&] {
            for (size_t i = 0; i < manager.creatures.size() && i < seenFloating.size(); ++i)
                if (auto* zombie = dynamic_cast<Zombie*>(manager.creatures[i].Get()))
                    if (zombie->chuteState == ParachuteImpl::STATE_FLOATING) seenFloating[i] = true;
        });
        floated = 0;
        for (bool seen : seenFloating) floated += seen;
        left = scene.manager->creatures.size();
    }
    state.counters["ms"] = ms;
    state.counters["budget_ms"] = kZombieBudgetMs;
    state.counters["parachutes"] = floated;
    std::printf(
        "zombies update: %d zombies (a third dropped by parachute), 50 dwarves, %.3f ms per frame over 6 s "
        "(budget %.0f ms for the night's undead and goblins), %d opened a parachute, %zu left\n",
        kZombies, ms, kZombieBudgetMs, floated, left);
}
BENCHMARK(BM_ZombiesUpdate100)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
