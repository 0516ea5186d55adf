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
#include "fauna/Gargoyley.h"
#include "framework/core/Random.h"
#include "monsters/CreatureSpawners.h"
#include "world/World.h"

namespace {

constexpr int kGargoyles = 20;
constexpr double kWorstBudgetMs = 2.0;
constexpr double kMeanBudgetMs = 0.5;
constexpr int kMaxFrames = 600;

void BM_GargoyleSeek(benchmark::State& state) {
    monsterbench::FrameTimes times;
    int frames = 0, found = 0, unanswered = 0;
    int32_t mostExpansions = 0;
    double meanExpansions = 0.0;
    vec2<int> tracked;
    for (auto _ : state) {
        monsterbench::ColonyScene scene;
        if (!scene.Make(state)) return;
        World& world = *scene.level.world;
        CurrentWorld = &world;
        scene.manager->spawnerSwitch = false;
        scene.manager->waveSwitch = false;
        SeedRandom(71);
        scene.AtNight();
        PathMaker::ResetFrames();
        if (world.trackedCell.IsZero()) world.trackedCell = scene.dwarves.front()->GetCell();
        tracked = world.trackedCell;
        std::vector<Gargoyley*> gargoyles;
        std::vector<Ref<PathMaker>> searches;
        for (int k = 0; k < kGargoyles; ++k) {
            const vec2<int> at(10 + k * (world.width - 20) / kGargoyles, std::max(3, world.horizonRow - 15 - k % 4 * 3));
            auto* gargoyle =
                dynamic_cast<Gargoyley*>(scene.manager->CreateCreature(HashStringBase<32>("gargoyley"), &at, 1));
            if (!gargoyle) {
                state.SkipWithError("the factory makes no gargoyle from the shipped creatures");
                CreatureSpawners::ResetAll();
                return;
            }
            gargoyle->SeekTarget();
            if (gargoyle->requests.empty()) {
                state.SkipWithError("a gargoyle asked no search");
                CreatureSpawners::ResetAll();
                return;
            }
            searches.push_back(gargoyle->requests.back()->maker);
            gargoyles.push_back(gargoyle);
        }
        const faunabench::SearchesRun run =
            faunabench::StepSearches(&world, scene.manager->creatures, gargoyles, searches, kMaxFrames);
        times = run.times;
        frames = run.frames;
        unanswered = run.unanswered;
        mostExpansions = run.mostExpansions;
        meanExpansions = run.meanExpansions;
        found = 0;
        for (Gargoyley* g : gargoyles) found += g->job == AIAction::Catch;
        CreatureSpawners::ResetAll();
    }
    state.counters["search_frame_ms"] = times.meanMs;
    state.counters["budget_search_frame_ms"] = kMeanBudgetMs;
    state.counters["worst_search_frame_ms"] = times.worstMs;
    state.counters["budget_worst_search_frame_ms"] = kWorstBudgetMs;
    state.counters["expansions"] = meanExpansions;
    state.counters["most_expansions"] = mostExpansions;
    state.counters["budget_most_expansions"] = PathCalcContainer::MAX_ITERATIONS;
    state.counters["found"] = found;
    state.counters["frames"] = frames;
    std::printf("gargoyles seeking the tracked cell (%d, %d): %d searches, %d found their way, %d unanswered, in %d "
                "frames; expansions %.0f a search, at most %d (budget %d); searching %.3f ms a frame (budget %.1f ms), "
                "worst %.3f ms (budget %.1f ms)\n",
                tracked.x, tracked.y, kGargoyles, found, unanswered, frames, meanExpansions, mostExpansions,
                PathCalcContainer::MAX_ITERATIONS, times.meanMs, kMeanBudgetMs, times.worstMs, kWorstBudgetMs);
    if (unanswered > 0) state.SkipWithError("a search had not answered after 600 frames");
}
BENCHMARK(BM_GargoyleSeek)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
