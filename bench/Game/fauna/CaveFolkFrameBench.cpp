// The cave goblins' and the frostlings' share of a frame on the generated
// 500 × 500 level with the shipped data and 50 dwarves, the view on the
// first dwarf, the other spawners and the waves off:
// - the frostlings alone: a camp on the surface nearest the colony and 30
//   frostlings around it, with their spawner stepping;
// - both peoples: the same camp and frostlings, and 10 settlements carved
//   from caves of the level with 200 cave goblins spread over their floors,
//   each registered with its settlement, the settlements' spawner stepping
//   too (their counts and respawn passes).
// After a second of settling, the mean and the worst registry frame over
// ten seconds of play; budget 1.0 ms a frame (6 % of the 16.7 ms frame).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../monsters/ColonyScene.h"
#include "CaveGoblinScene.h"
#include "data/PropertyKeywords.h"
#include "fauna/CaveGoblin.h"
#include "fauna/CaveGoblinSpawner.h"
#include "fauna/Frostling.h"
#include "fauna/FrostlingSpawner.h"
#include "framework/core/Random.h"
#include "monsters/CreatureSpawners.h"
#include "world/World.h"

namespace {

constexpr double kFrameBudgetMs = 1.0;
constexpr int kSettlements = 10;
constexpr int kGoblins = 200;
constexpr int kFrostlings = 30;
constexpr float kStep = 1.0f / 60.0f;
constexpr int kSettleFrames = 60;
constexpr int kFrames = 600;

template <class T>
int CountOf(const MonstersManager& manager) {
    int count = 0;
    for (const Ref<Creature>& ref : manager.creatures)
        if (dynamic_cast<T*>(ref.Get())) ++count;
    return count;
}

class CaveFolkScene : public monsterbench::ColonyScene {
public:
    ~CaveFolkScene() { CreatureSpawners::ResetAll(); }

    // False (the benchmark skipped with the reason) when the level, the
    // settlements, the camp or the creatures cannot be made.
    bool Make(benchmark::State& state, int goblins) {
        if (!ColonyScene::Make(state, monsterbench::kHeaderDifficulty)) return false;
        World& world = *level.world;
        CurrentWorld = &world;
        manager->spawnerSwitch = false;
        manager->waveSwitch = false;
        SeedRandom(47);
        ViewOnFirstDwarf();
        // The settlements are the scene's: the spawner's own choice of caves
        // would drop them, or carve others, at its first step.
        CaveGoblinSpawner::armed = 0;
        CaveGoblinSpawner::settlements.clear();
        CaveGoblinSpawner::candidateCaves.clear();
        if (goblins > 0 && !MakeSettlements(state, goblins)) return false;
        return MakeCamp(state);
    }

    // One frame: the registry, then the two peoples' spawners.
    void Frame() {
        PathMaker::StartFrame();
        manager->Update(kStep);
        CaveGoblinSpawner::Update(kStep);
        FrostlingSpawner::Update(kStep);
    }

private:
    bool MakeSettlements(benchmark::State& state, int goblins) {
        World& world = *level.world;
        for (const ZoneRecord& cave : faunabench::SettlementCaves(world, kSettlements))
            CaveGoblinSpawner::GenerateSettlement(cave);
        const size_t made = CaveGoblinSpawner::settlements.size();
        if (made == 0) {
            state.SkipWithError("the shipped items make no settlement's main building");
            return false;
        }
        std::vector<std::vector<vec2<int>>> floors;
        for (const CaveGoblinSettlement& s : CaveGoblinSpawner::settlements)
            floors.push_back(faunabench::FloorCells(world, s));
        for (int k = 0; k < goblins; ++k) {
            const size_t s = static_cast<size_t>(k) % made;
            const std::vector<vec2<int>>& floor = floors[s];
            const vec2<int> cell = floor[(static_cast<size_t>(k) / made) % floor.size()];
            if (!faunabench::SpawnSettlementGoblin(s, cell)) {
                state.SkipWithError("the factory makes no cave goblin from the shipped creatures");
                return false;
            }
        }
        return true;
    }

    bool MakeCamp(benchmark::State& state) {
        World& world = *level.world;
        // The camp on the middle of the surface run nearest the colony.
        vec2<int> at = runs.front()[runs.front().size() / 2];
        for (const std::vector<vec2<int>>& run : runs) {
            const vec2<int> middle = run[run.size() / 2];
            if (std::abs(middle.x - world.trackedCell.x) < std::abs(at.x - world.trackedCell.x)) at = middle;
        }
        if (!world.CreateEntity(world.FindItemWithProperty(PROPERTY_FROSTLING_CAMP), at)) {
            state.SkipWithError("the shipped items make no \"frostling_camp\"");
            return false;
        }
        FrostlingSpawner::campCell = at;
        FrostlingSpawner::respawnCountdown = 1.0e9f;
        for (int i = 0; i < kFrostlings; ++i)
            if (!manager->CreateCreature(HashStringBase<32>(i % 6 == 0 ? "frostling_knight" : "frostling"), &at, 0)) {
                state.SkipWithError("the factory makes no frostling from the shipped creatures");
                return false;
            }
        return true;
    }
};

void RunFrames(benchmark::State& state, int goblins) {
    monsterbench::FrameTimes times;
    int liveGoblins = 0, liveFrostlings = 0;
    size_t settlements = 0;
    for (auto _ : state) {
        CaveFolkScene scene;
        if (!scene.Make(state, goblins)) return;
        times = monsterbench::TimeSettledFrames(kSettleFrames, kFrames, [&] { scene.Frame(); });
        settlements = CaveGoblinSpawner::settlements.size();
        liveGoblins = CountOf<CaveGoblin>(*scene.manager);
        liveFrostlings = CountOf<Frostling>(*scene.manager);
    }
    state.counters["frame_ms"] = times.meanMs;
    state.counters["worst_ms"] = times.worstMs;
    state.counters["budget_frame_ms"] = kFrameBudgetMs;
    state.counters["goblins"] = liveGoblins;
    state.counters["frostlings"] = liveFrostlings;
    if (goblins > 0)
        std::printf("cave folk frame, %d cave goblins in %zu settlements and %d frostlings around their camp, both "
                    "spawners stepping: %.3f ms a frame (worst %.3f ms, budget %.1f ms)\n",
                    liveGoblins, settlements, liveFrostlings, times.meanMs, times.worstMs, kFrameBudgetMs);
    else
        std::printf("frostling frame, %d frostlings around their camp with the spawner stepping: %.3f ms a frame "
                    "(worst %.3f ms, budget %.1f ms)\n",
                    liveFrostlings, times.meanMs, times.worstMs, kFrameBudgetMs);
}

void BM_FrostlingFrame(benchmark::State& state) { RunFrames(state, 0); }
BENCHMARK(BM_FrostlingFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CaveFolkFrame(benchmark::State& state) { RunFrames(state, kGoblins); }
BENCHMARK(BM_CaveFolkFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
