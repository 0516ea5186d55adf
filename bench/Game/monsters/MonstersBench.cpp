// The monsters' registry and waves on the generated 500 × 500 level with the
// shipped data and 50 dwarves of the board on its flat surface runs:
// - the registry's frame (`MonstersManager::Update`) with 300 skeletons made
//   by the factory, a third beside the dwarves and in view, the rest on runs
//   far from both, averaged over 6 s of game time (budget 1 ms a frame);
//   then with all 300 beside the dwarves (budget 2 ms). Each runs twice from
//   the same seed, with the creatures' searches filed by cell and with the
//   whole lists scanned: the figures side by side, every frame's choices
//   compared, and the searches alone timed on the last frame's state (goal
//   2x faster);
// - the launch of a 300-monster wave (size, portal cells, composition;
//   budget 1 ms) and the worst frame of the waves while its monsters come
//   out of the portals (budget 2 ms);
// - the creature section with those 300 skeletons and every spawner block,
//   written to and read from one memory buffer (budget 5 ms each way).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../AllocationCounter.h"
#include "ColonyScene.h"
#include "creatures/Creature.h"
#include "creatures/PathMaker.h"
#include "creatures/TargetSearchGrid.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "dwarves/Worker.h"
#include "framework/core/Random.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "monsters/SkeletonCreature.h"
#include "session/GameSaveHeader.h"
#include "world/World.h"

namespace {

using monsterbench::kDwarves;
constexpr int kMonsters = 300;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFrames = 360;

using monsterbench::Clock;
using monsterbench::MsSince;

class MonsterScene : public monsterbench::ColonyScene {
public:
    // False (the benchmark skipped with the reason) when the level, the
    // dwarves or the skeletons cannot be made.
    bool Make(benchmark::State& state, bool allAtColony) {
        if (!ColonyScene::Make(state)) return false;
        AtNight();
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
};

// What every creature chose after a frame: its cell, position, state, job
// and its target's cell.
uint64_t ChoicesDigest(const MonstersManager& manager) {
    uint64_t digest = 1469598103934665603ull;
    const auto mix = [&digest](uint64_t value) {
        digest ^= value;
        digest *= 1099511628211ull;
    };
    mix(manager.creatures.size());
    for (const Ref<Creature>& ref : manager.creatures) {
        Creature* creature = ref.Get();
        if (!creature) continue;
        const vec2<int> cell = creature->GetCell();
        uint32_t x = 0;
        uint32_t y = 0;
        std::memcpy(&x, &creature->position.x, sizeof x);
        std::memcpy(&y, &creature->position.y, sizeof y);
        mix((static_cast<uint64_t>(static_cast<uint32_t>(cell.x)) << 32) | static_cast<uint32_t>(cell.y));
        mix((static_cast<uint64_t>(x) << 32) | y);
        mix((static_cast<uint64_t>(static_cast<uint32_t>(creature->state)) << 32) |
            static_cast<uint32_t>(creature->job));
        const vec2<int> aim = creature->target ? creature->target->GetCell() : vec2<int>(-1, -1);
        mix((static_cast<uint64_t>(static_cast<uint32_t>(aim.x)) << 32) | static_cast<uint32_t>(aim.y));
    }
    return digest;
}

struct RegistryRun {
    bool made = false;
    double ms = 0.0;
    size_t left = 0;
    std::vector<uint64_t> digests;
    // The searches alone on the last frame's state.
    double searchUs = 0.0;
    std::vector<int64_t> answers;
};

// Every creature asks each search in turn, as its step does, on the state
// the frames left: the time of one round and the answers.
double TimeSearches(MonsterScene& scene, std::vector<int64_t>& answers) {
    constexpr int kRounds = 20;
    MonstersManager& manager = *scene.manager;
    std::vector<Creature*> list;
    for (const Ref<Creature>& ref : manager.creatures) list.push_back(ref.Get());
    const auto indexOf = [&](const void* found) -> int64_t {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == found) return static_cast<int64_t>(i);
        return found ? -2 : -1;
    };
    struct Found {
        Ref<IEnemyBase> candidate;
        Creature* there = nullptr;
        bool support = false;
        int closer = 0;
        bool crowded = false;
        float cooldown = 0.0f;
    };
    const auto ask = [&manager](Creature* creature) {
        Found f;
        f.cooldown = creature->crowdCooldown;
        const vec2<int> cell = creature->GetCell();
        if (auto* skeleton = dynamic_cast<SkeletonCreature*>(creature)) f.candidate = skeleton->FindCandidate();
        f.there = manager.FindCreatureAt(cell);
        f.support = manager.IsSupportCreatureAt(vec2<int>(cell.x, cell.y + 1));
        f.closer = manager.CountCloserAttackers(creature);
        creature->crowdCooldown = 0.0f;
        f.crowded = manager.IsCrowded(creature, KIND_MONSTER);
        return f;
    };
    const auto record = [&indexOf](Creature* creature, const Found& f, std::vector<int64_t>& out) {
        creature->crowdCooldown = f.cooldown;
        const vec2<int> aim = f.candidate ? f.candidate->GetCell() : vec2<int>(-1, -1);
        out.insert(out.end(), {aim.x, aim.y, indexOf(f.there), f.support, f.closer, f.crowded});
    };
    return monsterbench::TimeSearchRounds(scene.level.world.Get(), manager.creatures, list, kRounds, ask, record,
                                          answers);
}

// The frames from a fresh scene and a fixed seed, with the searches filed by
// cell or scanning their whole lists.
RegistryRun RunRegistry(benchmark::State& state, bool allAtColony, bool linear) {
    RegistryRun run;
    SeedRandom(20261217);
    TargetSearchGrid::linearScans = linear;
    {
        MonsterScene scene;
        if (scene.Make(state, allAtColony)) {
            run.made = true;
            // The waves stay out of the registry's figure.
            scene.manager->waveSwitch = false;
            PathMaker::searchesThisFrame = PathMaker::searchesLastFrame = 0;
            run.ms = monsterbench::MeanFrameMs(*scene.manager, kFrames, kFrame,
                                               [&] { run.digests.push_back(ChoicesDigest(*scene.manager)); });
            run.left = scene.manager->creatures.size();
            run.searchUs = TimeSearches(scene, run.answers);
        }
    }
    TargetSearchGrid::linearScans = false;
    return run;
}

void RunRegistryFrames(benchmark::State& state, bool allAtColony, double budget) {
    RegistryRun byCell;
    RegistryRun linear;
    for (auto _ : state) {
        // The first run of a process pays for what is loaded once: a run
        // before both keeps it out of either figure.
        const RegistryRun warm = RunRegistry(state, allAtColony, true);
        if (!warm.made) return;
        linear = RunRegistry(state, allAtColony, true);
        if (!linear.made) return;
        byCell = RunRegistry(state, allAtColony, false);
        if (!byCell.made) return;
    }
    size_t firstDiffering = byCell.digests.size();
    for (size_t i = 0; i < byCell.digests.size() && i < linear.digests.size(); ++i)
        if (byCell.digests[i] != linear.digests[i]) {
            firstDiffering = i;
            break;
        }
    const bool identical = byCell.digests == linear.digests;
    const bool sameAnswers = byCell.answers == linear.answers;
    const double searchSpeedup = byCell.searchUs > 0.0 ? linear.searchUs / byCell.searchUs : 0.0;
    state.counters["ms"] = byCell.ms;
    state.counters["budget_ms"] = budget;
    state.counters["linear_ms"] = linear.ms;
    state.counters["speedup"] = byCell.ms > 0.0 ? linear.ms / byCell.ms : 0.0;
    state.counters["identical"] = identical && sameAnswers ? 1.0 : 0.0;
    state.counters["search_us"] = byCell.searchUs;
    state.counters["linear_search_us"] = linear.searchUs;
    state.counters["search_speedup"] = searchSpeedup;
    state.counters["creatures"] = static_cast<double>(byCell.left);
    std::printf(
        "monsters update: %d skeletons (%s), 50 dwarves, %.3f ms per frame over 6 s (budget %.0f ms), "
        "%zu left; the same frames with linear scans %.3f ms: searches by cell %.2fx faster (goal 2x), "
        "choices %s\n",
        kMonsters, allAtColony ? "all at the colony" : "a third near the view and the dwarves", byCell.ms, budget,
        byCell.left, linear.ms, byCell.ms > 0.0 ? linear.ms / byCell.ms : 0.0,
        identical ? "identical in every frame" : ("differ from frame " + std::to_string(firstDiffering + 1)).c_str());
    std::printf(
        "  the searches alone on the last frame's state, every creature asking each once: by cell %.1f us, "
        "linear scans %.1f us, %.2fx faster (goal 2x), answers %s\n",
        byCell.searchUs, linear.searchUs, searchSpeedup, sameAnswers ? "identical" : "differ");
    if (!identical || !sameAnswers) state.SkipWithError("the searches by cell chose otherwise than the linear scans");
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
    for (int frame = 0; frame < 60; ++frame) {
        PathMaker::StartFrame();
        scene.manager->Update(kFrame);
    }
    engMemoryFile probe;
    scene.manager->Save(probe);
    const std::string bytes = probe.Bytes();
    double saveTotal = 0.0;
    double loadTotal = 0.0;
    long long runs = 0;
    long allocations = 0;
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
        benchalloc::Start();
        begin = Clock::now();
        ok = scene.manager->Load(in) && ok;
        loadTotal += MsSince(begin);
        allocations = benchalloc::Stop();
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
    state.counters["load_allocations"] = static_cast<double>(allocations);
    std::printf(
        "creature section: %zu creatures and every spawner block, %zu bytes, save %.3f ms, load %.3f ms "
        "(budget 5 ms each), %ld allocations a load\n",
        scene.manager->creatures.size(), bytes.size(), saveMs, loadMs, allocations);
}
BENCHMARK(BM_MonstersSection300)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
