// The frostlings' share of a frame on the generated 500 × 500 level with the
// shipped data and 50 dwarves: a camp on the surface nearest the colony and
// 30 frostlings around it patrolling, with their spawner stepping (the other
// spawners and the waves off), the view on the first dwarf. After a second
// of settling, the mean and the worst registry frame over ten seconds of
// play; budget 1.0 ms a frame (6 % of the 16.7 ms frame).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "../monsters/ColonyScene.h"
#include "data/PropertyKeywords.h"
#include "fauna/Frostling.h"
#include "fauna/FrostlingSpawner.h"
#include "framework/core/Random.h"
#include "monsters/CreatureSpawners.h"
#include "world/World.h"

namespace {


constexpr double kFrameBudgetMs = 1.0;
constexpr int kFrostlings = 30;
constexpr float kStep = 1.0f / 60.0f;
constexpr int kSettleFrames = 60;
constexpr int kFrames = 600;

void BM_FrostlingFrame(benchmark::State& state) {
    double meanMs = 0.0, worstMs = 0.0;
    int live = 0;
    for (auto _ : state) {
        monsterbench::ColonyScene scene;
        if (!scene.Make(state, monsterbench::kHeaderDifficulty)) return;
        World& world = *scene.level.world;
        CurrentWorld = &world;
        MonstersManager& manager = *scene.manager;
        manager.spawnerSwitch = false;
        manager.waveSwitch = false;
        SeedRandom(47);
        scene.ViewOnFirstDwarf();
        // The camp on the middle of the surface run nearest the colony.
        vec2<int> at = scene.runs.front()[scene.runs.front().size() / 2];
        for (const std::vector<vec2<int>>& run : scene.runs) {
            const vec2<int> middle = run[run.size() / 2];
            if (std::abs(middle.x - world.trackedCell.x) < std::abs(at.x - world.trackedCell.x)) at = middle;
        }
        if (!world.CreateEntity(world.FindItemWithProperty(PROPERTY_FROSTLING_CAMP), at)) {
            state.SkipWithError("the shipped items make no \"frostling_camp\"");
            return;
        }
        FrostlingSpawner::campCell = at;
        FrostlingSpawner::respawnCountdown = 1.0e9f;
        for (int i = 0; i < kFrostlings; ++i)
            if (!manager.CreateCreature(HashStringBase<32>(i % 6 == 0 ? "frostling_knight" : "frostling"), &at, 0)) {
                state.SkipWithError("the factory makes no frostling from the shipped creatures");
                return;
            }
        const auto frame = [&] {
            PathMaker::StartFrame();
            manager.Update(kStep);
            FrostlingSpawner::Update(kStep);
        };
        const monsterbench::FrameTimes times = monsterbench::TimeSettledFrames(kSettleFrames, kFrames, frame);
        meanMs = times.meanMs;
        worstMs = times.worstMs;
        live = manager.CountByKind(Frostling::KIND);
        CreatureSpawners::ResetAll();
    }
    state.counters["frame_ms"] = meanMs;
    state.counters["worst_ms"] = worstMs;
    state.counters["budget_frame_ms"] = kFrameBudgetMs;
    std::printf("frostling frame, %d frostlings around their camp with the spawner stepping: %.3f ms a frame "
                "(worst %.3f ms, budget %.1f ms)\n",
                live, meanMs, worstMs, kFrameBudgetMs);
}
BENCHMARK(BM_FrostlingFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
