// Zombies in the registry's frame on the generated 500 x 500 level with the
// shipped data and 50 dwarves of the board on its flat surface, at night:
// 100 zombies made by the factory, a third beside the dwarves, a third
// coming down by parachute from 12 cells above the dwarves' runs and a third
// far from both, averaged over 6 s of game time. Their share of the night's
// undead and goblins frame, whose budget is 1 ms, parachutes included.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "../dwarves/ColonyLevel.h"
#include "creatures/PathMaker.h"
#include "data/LevelConfig.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "dwarves/Worker.h"
#include "framework/core/Random.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "monsters/Zombie.h"
#include "session/GameSaveHeader.h"
#include "world/World.h"

namespace {

constexpr int kZombieDwarves = 50;
constexpr int kZombies = 100;
constexpr float kZombieFrame = 1.0f / 60.0f;
constexpr int kZombieFrames = 360;
constexpr double kZombieBudgetMs = 1.0;

struct ZombieScene {
    bool Make(benchmark::State& state) {
        if (!colonybench::MakeLevel(state, level, runs)) return false;
        World& world = *level.world;
        LevelConfig* config = LevelConfig::Instance();
        if (!config->header) config->header = new GameSaveHeader();
        config->header->difficulty = 5;
        SaveVersion = SAVE_FORMAT_VERSION;
        new CharLevels();
        board = AIManager::Instance();
        if (!colonybench::PlaceDwarves(state, *board, world, runs, kZombieDwarves, &dwarves)) return false;
        for (Worker* dwarf : dwarves) dwarf->health = dwarf->maxHealth = 1.0e9f;
        manager = new MonstersManager();
        manager->waveSwitch = false;
        world.dayPhase = 3;
        world.phaseTimer = 0.0f;
        const vec2<int> first = dwarves.front()->GetCell();
        world.scroll = vec2<float>(static_cast<float>(-(first.x * world.blockSize - 960)),
                                   static_cast<float>(-(first.y * world.blockSize - 540)));
        world.UpdateViewport();
        for (int k = 0; k < kZombies; ++k) {
            vec2<int> cell = colonybench::AlongDwarfRun(runs, k % kZombieDwarves, 2 + (k / kZombieDwarves) % 4);
            if (k % 3 == 1) cell.y -= 12;
            if (k % 3 == 2) cell = colonybench::AlongDwarfRun(runs, k % kZombieDwarves, 40 + k % 20);
            Creature* made = manager->CreateCreature(HashStringBase<32>("zombie"), &cell, 0);
            if (!dynamic_cast<Zombie*>(made)) {
                state.SkipWithError("the factory makes no zombie of \"zombie\" from the shipped creatures");
                return false;
            }
        }
        EnemyManager::Instance()->SortTargets();
        return true;
    }
    ~ZombieScene() {
        if (board) {
            board->candidates.clear();
            board->orders.clear();
            board->workers.clear();
        }
        dwarves.clear();
        MonstersWaves::ClearInstance();
        MonstersManager::ClearInstance();
        CharLevels::ClearInstance();
        AIManager::ClearInstance();
        EnemyManager::ClearInstance();
    }

    benchlevel::GeneratedLevel level;
    colonybench::Runs runs;
    AIManager* board = nullptr;
    MonstersManager* manager = nullptr;
    std::vector<Worker*> dwarves;
};

void BM_ZombiesUpdate100(benchmark::State& state) {
    double ms = 0.0;
    int floated = 0;
    size_t left = 0;
    for (auto _ : state) {
        SeedRandom(20261218);
        ZombieScene scene;
        if (!scene.Make(state)) return;
        double total = 0.0;
        std::vector<bool> seenFloating(scene.manager->creatures.size(), false);
        for (int frame = 0; frame < kZombieFrames; ++frame) {
            const auto begin = std::chrono::steady_clock::now();
            PathMaker::StartFrame();
            scene.manager->Update(kZombieFrame);
            total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
            for (size_t i = 0; i < scene.manager->creatures.size() && i < seenFloating.size(); ++i)
                if (auto* zombie = dynamic_cast<Zombie*>(scene.manager->creatures[i].Get()))
                    if (zombie->chuteState == ParachuteImpl::STATE_FLOATING) seenFloating[i] = true;
        }
        ms = total / kZombieFrames;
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
