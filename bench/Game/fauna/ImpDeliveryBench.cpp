// Summoned imps bringing their loads home on the generated 500 × 500 level
// with the shipped data and 50 dwarves: 10 warehouses on the surface runs
// spread over the level, and 10 imps made by the factory, each carrying a
// resource, spread over the width of the level, half in the sky and half
// on cave floors below (those shut in a closed cave find no way), all
// asking their delivery search to the nearest warehouse at once
// (`Imp::SeekDelivery`), stepped as their own steps step them until every
// search has answered. Printed: the expansions of each search beside the
// path budget (a search not done after 6,000 is stopped), how many found a
// warehouse, the frames taken, and the time of the searching per frame:
// budgets 0.5 ms the mean and 2 ms the worst frame, as the gargoyles'.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "../monsters/ColonyScene.h"
#include "FlyerSearches.h"
#include "fauna/Imp.h"
#include "framework/core/Random.h"
#include "monsters/CreatureSpawners.h"
#include "objects/ItemEntity.h"
#include "world/World.h"

namespace {

constexpr int kImps = 10;
constexpr int kWarehouses = 10;
constexpr double kWorstBudgetMs = 2.0;
constexpr double kMeanBudgetMs = 0.5;
constexpr int kMaxFrames = 600;

// Six cells above the column's top block (at least in row 2).
vec2<int> InTheSky(const World& world, int x) {
    const vec2<int> none(-1, -1);
    int top = 0;
    while (top < world.height - 1 && !world.IsBlocked(x, top, false, false, none)) ++top;
    return vec2<int>(x, std::max(2, top - 6));
}

// The first open cell over a block 40 rows or more below the horizon in the
// column; the sky over the column when there is none.
vec2<int> CaveFloor(const World& world, int x) {
    const vec2<int> none(-1, -1);
    for (int y = world.horizonRow + 40; y < world.height - 12; ++y)
        if (!world.IsBlocked(x, y, false, false, none) && world.IsBlocked(x, y + 1, false, false, none))
            return vec2<int>(x, y);
    return InTheSky(world, x);
}

void BM_ImpDeliverySearch(benchmark::State& state) {
    faunabench::SearchesRun run;
    int found = 0;
    size_t warehouses = 0;
    for (auto _ : state) {
        monsterbench::ColonyScene scene;
        if (!scene.Make(state)) return;
        World& world = *scene.level.world;
        CurrentWorld = &world;
        scene.manager->spawnerSwitch = false;
        scene.manager->waveSwitch = false;
        SeedRandom(73);
        PathMaker::ResetFrames();
        // The scene's warehouses replace the level's own.
        std::vector<std::unique_ptr<ItemEntity>> stores;
        world.warehouses.clear();
        for (int k = 0; k < kWarehouses; ++k) {
            stores.emplace_back(new ItemEntity());
            stores.back()->cell = colonybench::AlongDwarfRun(scene.runs, (k * monsterbench::kDwarves) / kWarehouses, 1);
            world.warehouses.push_back(stores.back().get());
        }
        warehouses = world.warehouses.size();
        std::vector<Imp*> imps;
        std::vector<Ref<PathMaker>> searches;
        for (int k = 0; k < kImps; ++k) {
            // Over the width of the level, in the sky or on a cave floor.
            const int x = 25 + k * (world.width - 50) / kImps;
            const vec2<int> at = k % 2 ? CaveFloor(world, x) : InTheSky(world, x);
            auto* imp = dynamic_cast<Imp*>(scene.manager->CreateCreature(Imp::KIND_NAME, &at, 1));
            if (!imp) {
                state.SkipWithError("the factory makes no imp from the shipped creatures");
                CreatureSpawners::ResetAll();
                return;
            }
            imp->cargo = 0;
            imp->SeekDelivery(true);
            if (imp->requests.empty()) {
                state.SkipWithError("an imp asked no delivery search");
                CreatureSpawners::ResetAll();
                return;
            }
            searches.push_back(imp->requests.back()->maker);
            imps.push_back(imp);
        }
        run = faunabench::StepSearches(&world, scene.manager->creatures, imps, searches, kMaxFrames);
        found = 0;
        for (Imp* imp : imps) found += imp->job == Imp::JOB_DELIVER;
        world.warehouses.clear();
        CreatureSpawners::ResetAll();
    }
    state.counters["search_frame_ms"] = run.times.meanMs;
    state.counters["budget_search_frame_ms"] = kMeanBudgetMs;
    state.counters["worst_search_frame_ms"] = run.times.worstMs;
    state.counters["budget_worst_search_frame_ms"] = kWorstBudgetMs;
    state.counters["expansions"] = run.meanExpansions;
    state.counters["most_expansions"] = run.mostExpansions;
    state.counters["budget_most_expansions"] = PathCalcContainer::MAX_ITERATIONS;
    state.counters["found"] = found;
    state.counters["frames"] = run.frames;
    std::printf("imps seeking delivery: %d imps to %zu warehouses, %d found one, %d unanswered, in %d frames; "
                "expansions %.0f a search, at most %d (budget %d); searching %.3f ms a frame (budget %.1f ms), "
                "worst %.3f ms (budget %.1f ms)\n",
                kImps, warehouses, found, run.unanswered, run.frames, run.meanExpansions, run.mostExpansions,
                PathCalcContainer::MAX_ITERATIONS, run.times.meanMs, kMeanBudgetMs, run.times.worstMs,
                kWorstBudgetMs);
    if (run.unanswered > 0) state.SkipWithError("a search had not answered after 600 frames");
}
BENCHMARK(BM_ImpDeliverySearch)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
