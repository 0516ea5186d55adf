// Gargoyles raiding the colony on the generated 500 × 500 level with the
// shipped data and 50 dwarves, at night: 20 gargoyles made by the factory in
// the sky over the width of the level each seek the tracked cell (the
// colony's), their searches stepped frame after frame under the shared
// frame quota as their own step does, until every search has answered.
// Printed: the expansions of each search beside the path budget (a search
// not done after 6,000 is stopped), how many found their way, the frames the
// searches took, and the time of the searching per frame beside its
// budgets: the worst frame 2 ms, an eighth of the frame (the first frame of
// a raid planning at once, when the frame quota lets the first searches run
// their full share of expansions), the mean 0.5 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "../monsters/ColonyScene.h"
#include "FlyerSearches.h"
#include "LarvaScene.h"
#include "creatures/TargetSearchGrid.h"
#include "fauna/Gargoyley.h"
#include "framework/core/Random.h"
#include "monsters/CreatureSpawners.h"
#include "world/World.h"

namespace {

constexpr int kGargoyles = 20;
constexpr double kWorstBudgetMs = 2.0;
constexpr double kMeanBudgetMs = 0.5;
constexpr int kMaxFrames = 600;

struct SeekRun {
    faunabench::SearchesRun searches;
    int found = 0;
    vec2<int> tracked;
};

// The gargoyles made in the scene at night, their searches asked and
// stepped to their end; false (the benchmark skipped) when none is made.
bool RunSeek(benchmark::State& state, monsterbench::ColonyScene& scene, SeekRun& out) {
    World& world = *scene.level.world;
    CurrentWorld = &world;
    scene.manager->spawnerSwitch = false;
    scene.manager->waveSwitch = false;
    SeedRandom(71);
    scene.AtNight();
    PathMaker::ResetFrames();
    if (world.trackedCell.IsZero()) world.trackedCell = scene.dwarves.front()->GetCell();
    out.tracked = world.trackedCell;
    std::vector<Gargoyley*> gargoyles;
    std::vector<Ref<PathMaker>> searches;
    for (int k = 0; k < kGargoyles; ++k) {
        const vec2<int> at(10 + k * (world.width - 20) / kGargoyles, std::max(3, world.horizonRow - 15 - k % 4 * 3));
        auto* gargoyle =
            dynamic_cast<Gargoyley*>(scene.manager->CreateCreature(HashStringBase<32>("gargoyley"), &at, 1));
        if (!gargoyle) {
            state.SkipWithError("the factory makes no gargoyle from the shipped creatures");
            return false;
        }
        gargoyle->SeekTarget();
        if (gargoyle->requests.empty()) {
            state.SkipWithError("a gargoyle asked no search");
            return false;
        }
        searches.push_back(gargoyle->requests.back()->maker);
        gargoyles.push_back(gargoyle);
    }
    out.searches = faunabench::StepSearches(&world, scene.manager->creatures, gargoyles, searches, kMaxFrames);
    out.found = 0;
    for (Gargoyley* g : gargoyles) out.found += g->job == AIAction::Catch;
    return true;
}

void Report(benchmark::State& state, const SeekRun& run, const char* among) {
    const faunabench::SearchesRun& s = run.searches;
    state.counters["search_frame_ms"] = s.times.meanMs;
    state.counters["budget_search_frame_ms"] = kMeanBudgetMs;
    state.counters["worst_search_frame_ms"] = s.times.worstMs;
    state.counters["budget_worst_search_frame_ms"] = kWorstBudgetMs;
    state.counters["expansions"] = s.meanExpansions;
    state.counters["most_expansions"] = s.mostExpansions;
    state.counters["budget_most_expansions"] = PathCalcContainer::MAX_ITERATIONS;
    state.counters["found"] = run.found;
    state.counters["frames"] = s.frames;
    std::printf("gargoyles seeking the tracked cell (%d, %d)%s: %d searches, %d found their way, %d unanswered, in %d "
                "frames; expansions %.0f a search, at most %d (budget %d); searching %.3f ms a frame (budget %.1f "
                "ms), worst %.3f ms (budget %.1f ms)\n",
                run.tracked.x, run.tracked.y, among, kGargoyles, run.found, s.unanswered, s.frames, s.meanExpansions,
                s.mostExpansions, PathCalcContainer::MAX_ITERATIONS, s.times.meanMs, kMeanBudgetMs, s.times.worstMs,
                kWorstBudgetMs);
    if (s.unanswered > 0) state.SkipWithError("a search had not answered after 600 frames");
}

void BM_GargoyleSeek(benchmark::State& state) {
    SeekRun run;
    for (auto _ : state) {
        monsterbench::ColonyScene scene;
        if (!scene.Make(state)) return;
        const bool made = RunSeek(state, scene, run);
        CreatureSpawners::ResetAll();
        if (!made) return;
    }
    Report(state, run, "");
}
BENCHMARK(BM_GargoyleSeek)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same raid over a level whose registry holds the 1,000 sleeping larvae
// of LarvaScene.h: each step a search weighs asks who stands in the cell,
// over the grid of the monsters' step and, beside it, by the scan of the
// whole registry.
void BM_GargoyleSeekAmongLarvae(benchmark::State& state) {
    SeekRun run, linear;
    for (auto _ : state) {
        for (const bool scan : {true, false}) {
            faunabench::LarvaScene scene;
            if (!scene.MakeWithLarvae(state)) return;
            TargetSearchGrid::linearScans = scan;
            const bool made = RunSeek(state, scene, scan ? linear : run);
            TargetSearchGrid::linearScans = false;
            if (!made) return;
        }
    }
    state.counters["linear_search_frame_ms"] = linear.searches.times.meanMs;
    state.counters["linear_worst_search_frame_ms"] = linear.searches.times.worstMs;
    std::printf("by the registry scan: searching %.3f ms a frame, worst %.3f ms\n", linear.searches.times.meanMs,
                linear.searches.times.worstMs);
    Report(state, run, ", among 1,000 sleeping larvae");
}
BENCHMARK(BM_GargoyleSeekAmongLarvae)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
