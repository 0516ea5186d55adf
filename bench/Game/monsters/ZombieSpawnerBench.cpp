// The zombie spawner's night pass on the generated 500 × 500 level with the
// shipped data and 50 dwarves of the board on its flat surface runs, in a
// network game with two peer views and a row of ambush points: the scan for
// hidden surface cells, the peers' and points' filter and the group the
// roster calls for (17 to 25 members for 50 dwarves), made by the factory.
// Budget 2 ms a pass.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "ColonyScene.h"
#include "LobbyFixtures.h"
#include "creatures/Creature.h"
#include "framework/core/Random.h"
#include "monsters/ZombieSpawner.h"
#include "net/LobbyInstance.h"
#include "net/NetworkHelper.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "session/Messager.h"
#include "world/World.h"

namespace {

using monsterbench::kDwarves;
constexpr double kBudgetMs = 2.0;

using monsterbench::Clock;

void BM_ZombieSpawnerNightPass(benchmark::State& state) {
    monsterbench::ColonyScene scene;
    if (!scene.Make(state, monsterbench::kHeaderDifficulty)) return;
    World& world = *scene.level.world;
    world.trackedCell = scene.dwarves.front()->GetCell();
    MonstersManager* manager = scene.manager;
    // A network game seen by two peers, with ambush points along the middle.
    nettest::InstallPlayingLobby(true);
    Game* game = new Game();
    game->multiplayer = 1;
    CurrentWorld = &world;
    const float b = static_cast<float>(world.blockSize);
    const vec2<float> view(1920.0f, 1080.0f);
    NetworkHelper* network = NetworkHelper::Instance();
    network->peerViews.push_back({vec2<float>(100.0f * b, static_cast<float>(world.horizonRow) * b), view});
    network->peerViews.push_back({vec2<float>(400.0f * b, static_cast<float>(world.horizonRow) * b), view});
    for (int x = 20; x < world.width; x += 40) {
        SpawnPointRecord point;
        point.x = x;
        point.y = world.horizonRow;
        world.zombieSpawnPoints.push_back(point);
    }
    scene.ViewOnFirstDwarf();
    zombieSpawner = ZombieSpawnerState();
    zombieSpawner.period = 60.0f;
    zombieSpawner.spawnRadius = 10;
    zombieSpawner.bossRatio = 5;
    SeedRandom(21);

    double total = 0.0;
    double worst = 0.0;
    long long passes = 0;
    size_t made = 0;
    size_t cells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        manager->RemoveAllMonsters();
        manager->creatures.clear();
        Messager::ClearInstance();
        zombieSpawner.countdown = 0.0f;
        state.ResumeTiming();
        const auto begin = Clock::now();
        UpdateZombieSpawner(1.0f / 60.0f);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
        state.PauseTiming();
        total += ms;
        worst = std::max(worst, ms);
        ++passes;
        made = manager->creatures.size();
        state.ResumeTiming();
    }
    std::vector<vec2<int>> found;
    CollectZombieSpawnCells(found);
    cells = found.size();
    const double mean = total / static_cast<double>(std::max<long long>(passes, 1));
    state.counters["ms"] = mean;
    state.counters["worst_ms"] = worst;
    state.counters["budget_ms"] = kBudgetMs;
    state.counters["creatures"] = static_cast<double>(made);
    std::printf(
        "zombie spawner night pass: %.3f ms (worst %.3f ms, budget %.0f ms), %zu spawn cells after the network "
        "filter, %zu creatures made for %d dwarves\n",
        mean, worst, kBudgetMs, cells, made, kDwarves);

    manager->RemoveAllMonsters();
    Game::ClearInstance();
    LobbyInstance::Instance()->SetLobby(nullptr);
    NetworkHelper::ClearInstance();
    Messager::ClearInstance();
    zombieSpawner = ZombieSpawnerState();
}
BENCHMARK(BM_ZombieSpawnerNightPass)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
