// The monsters' registry and waves on the generated 500 × 500 level with the
// shipped data and 50 dwarves of the board on its flat surface runs:
// - the registry's frame (`MonstersManager::Update`) with 300 skeletons made
//   by the factory, a third beside the dwarves and in view, the rest on runs
//   far from both, averaged over 6 s of game time (budget 1 ms a frame);
//   then with all 300 beside the dwarves (budget 2 ms);
// - the launch of a 300-monster wave (size, portal cells, composition;
//   budget 1 ms) and the worst frame of the waves while its monsters come
//   out of the portals (budget 2 ms);
// - the creature section with those 300 skeletons and every spawner block,
//   written to and read from one memory buffer (budget 5 ms each way).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "../dwarves/ColonyLevel.h"
#include "creatures/Creature.h"
#include "data/LevelConfig.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "dwarves/Worker.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "session/GameSaveHeader.h"
#include "world/World.h"

namespace {

constexpr int kDwarves = 50;
constexpr int kMonsters = 300;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFrames = 360;

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point begin) {
    return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

class MonsterScene {
public:
    // False (the benchmark skipped with the reason) when the level, the
    // dwarves or the skeletons cannot be made.
    bool Make(benchmark::State& state, bool allAtColony) {
        if (!colonybench::MakeLevel(state, level, runs)) return false;
        World& world = *level.world;
        LevelConfig* config = LevelConfig::Instance();
        if (!config->header) config->header = new GameSaveHeader();
        config->header->difficulty = 5;
        SaveVersion = SAVE_FORMAT_VERSION;
        new CharLevels();
        board = AIManager::Instance();
        if (!colonybench::PlaceDwarves(state, *board, world, runs, kDwarves, &dwarves)) return false;
        // The dwarves stand as targets through every frame.
        for (Worker* dwarf : dwarves) dwarf->health = dwarf->maxHealth = 1.0e9f;
        manager = new MonstersManager();
        // Night: skeletons leave by day.
        world.dayPhase = 3;
        world.phaseTimer = 0.0f;
        // The view on the first dwarf.
        const vec2<int> first = dwarves.front()->GetCell();
        world.scroll = vec2<float>(static_cast<float>(-(first.x * world.blockSize - 960)),
                                   static_cast<float>(-(first.y * world.blockSize - 540)));
        world.UpdateViewport();
        std::vector<vec2<int>> far;
        if (!allAtColony) far = FarCells();
        for (int k = 0; k < kMonsters; ++k) {
            const bool near = allAtColony || k % 3 == 0 || far.empty();
            const vec2<int> cell = near ? colonybench::AlongDwarfRun(runs, k % kDwarves, 2 + (k / kDwarves) % 4)
                                        : far[static_cast<size_t>(k) % far.size()];
            if (!manager->CreateCreature(HashStringBase<32>("skeleton"), &cell, 0)) {
                state.SkipWithError("the factory makes no \"skeleton\" from the shipped creatures");
                return false;
            }
        }
        EnemyManager::Instance()->SortTargets();
        return true;
    }
    ~MonsterScene() {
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

    // Run cells more than 12 cells from every dwarf and out of the view.
    std::vector<vec2<int>> FarCells() const {
        std::vector<vec2<int>> out;
        const vec2<int> view = dwarves.front()->GetCell();
        for (const std::vector<vec2<int>>& run : runs)
            for (size_t i = 0; i < run.size(); i += 3) {
                const vec2<int>& c = run[i];
                if (std::abs(c.x - view.x) < 40 && std::abs(c.y - view.y) < 25) continue;
                bool near = false;
                for (Worker* dwarf : dwarves) {
                    const vec2<int> d = dwarf->GetCell();
                    if ((d.x - c.x) * (d.x - c.x) + (d.y - c.y) * (d.y - c.y) <= 144) {
                        near = true;
                        break;
                    }
                }
                if (!near) out.push_back(c);
            }
        return out;
    }

    benchlevel::GeneratedLevel level;
    colonybench::Runs runs;
    AIManager* board = nullptr;
    MonstersManager* manager = nullptr;
    std::vector<Worker*> dwarves;
};

void RunRegistryFrames(benchmark::State& state, bool allAtColony, double budget) {
    MonsterScene scene;
    if (!scene.Make(state, allAtColony)) return;
    // The waves stay out of the registry's figure.
    scene.manager->waveSwitch = false;
    double total = 0.0;
    long long frames = 0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        for (int frame = 0; frame < kFrames; ++frame) scene.manager->Update(kFrame);
        total += MsSince(begin);
        frames += kFrames;
    }
    const double ms = total / static_cast<double>(std::max<long long>(frames, 1));
    state.counters["ms"] = ms;
    state.counters["budget_ms"] = budget;
    state.counters["creatures"] = static_cast<double>(scene.manager->creatures.size());
    std::printf(
        "monsters update: %d skeletons (%s), 50 dwarves, %.3f ms per frame over 6 s (budget %.0f ms), "
        "%zu left\n",
        kMonsters, allAtColony ? "all at the colony" : "a third near the view and the dwarves", ms, budget,
        scene.manager->creatures.size());
}

void BM_MonstersUpdate300(benchmark::State& state) { RunRegistryFrames(state, false, 1.0); }
BENCHMARK(BM_MonstersUpdate300)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MonstersUpdate300AtColony(benchmark::State& state) { RunRegistryFrames(state, true, 2.0); }
BENCHMARK(BM_MonstersUpdate300AtColony)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MonstersWaveLaunch300(benchmark::State& state) {
    MonsterScene scene;
    if (!scene.Make(state, false)) return;
    scene.manager->RemoveAllMonsters();
    scene.manager->spawnerSwitch = false;
    World& world = *scene.level.world;
    MonstersWaves* waves = MonstersWaves::Instance();
    double launchTotal = 0.0;
    double worstFrame = 0.0;
    long long launches = 0;
    size_t made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.manager->RemoveAllMonsters();
        waves->Finish();
        waves->active = true;
        waves->waveBase = kMonsters;
        waves->sizeAdjust = 0;
        world.dayPhase = 3;
        world.phaseTimer = 0.0f;
        state.ResumeTiming();
        const auto begin = Clock::now();
        waves->Launch();
        launchTotal += MsSince(begin);
        ++launches;
        state.PauseTiming();
        made = 0;
        for (const WaveSpawn& spawn : waves->spawnQueue) made += static_cast<size_t>(spawn.count);
        // Out of the portals: the waves' frame alone, at night, until the
        // queue is empty.
        for (int frame = 0; frame < 60 * 120 && !waves->spawnQueue.empty(); ++frame) {
            world.dayPhase = 3;
            const auto step = Clock::now();
            waves->Update(kFrame);
            worstFrame = std::max(worstFrame, MsSince(step));
        }
        state.ResumeTiming();
    }
    const double launchMs = launchTotal / static_cast<double>(std::max<long long>(launches, 1));
    state.counters["launch_ms"] = launchMs;
    state.counters["budget_launch_ms"] = 1.0;
    state.counters["worst_frame_ms"] = worstFrame;
    state.counters["budget_worst_frame_ms"] = 2.0;
    std::printf(
        "wave of %zu monsters: launch %.3f ms (budget 1 ms), %zu portals, worst spawning frame %.3f ms "
        "(budget 2 ms), %zu wave monsters\n",
        made, launchMs, waves->portals.size(), worstFrame, waves->monsters.size());
    waves->Finish();
}
BENCHMARK(BM_MonstersWaveLaunch300)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MonstersSection300(benchmark::State& state) {
    MonsterScene scene;
    if (!scene.Make(state, false)) return;
    scene.manager->waveSwitch = false;
    // Paths and targets as a running game has them.
    for (int frame = 0; frame < 60; ++frame) scene.manager->Update(kFrame);
    engMemoryFile probe;
    scene.manager->Save(probe);
    const std::string bytes = probe.Bytes();
    double saveTotal = 0.0;
    double loadTotal = 0.0;
    long long runs = 0;
    bool ok = true;
    for (auto _ : state) {
        auto begin = Clock::now();
        engMemoryFile out;
        out.Reserve(4 << 20);
        scene.manager->Save(out);
        saveTotal += MsSince(begin);
        benchmark::DoNotOptimize(out.Bytes().size());
        engMemoryFile in(bytes);
        // A game loads into the fresh manager a new map gets: the old
        // creatures go before the clock starts.
        scene.manager->creatures.clear();
        begin = Clock::now();
        ok = scene.manager->Load(in) && ok;
        loadTotal += MsSince(begin);
        ++runs;
    }
    if (!ok) state.SkipWithError("the creature section failed to load");
    const double saveMs = saveTotal / static_cast<double>(std::max<long long>(runs, 1));
    const double loadMs = loadTotal / static_cast<double>(std::max<long long>(runs, 1));
    state.counters["save_ms"] = saveMs;
    state.counters["budget_save_ms"] = 5.0;
    state.counters["load_ms"] = loadMs;
    state.counters["budget_load_ms"] = 5.0;
    state.counters["bytes"] = static_cast<double>(bytes.size());
    std::printf(
        "creature section: %zu creatures and every spawner block, %zu bytes, save %.3f ms, load %.3f ms "
        "(budget 5 ms each)\n",
        scene.manager->creatures.size(), bytes.size(), saveMs, loadMs);
}
BENCHMARK(BM_MonstersSection300)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
