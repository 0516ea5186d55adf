// The free-flight search of the flyers on the generated 500 × 500 level
// (world/GeneratedLevel.h): a flyer of the little dragon's size in the sky
// above the surface plans hops, the flyer's 8 cells and the dragon's 10,
// each search run to its end as the path container runs it. Printed: the
// nodes a search records and the time per search beside its budget: 1 ms,
// since a flyer plans one hop every few seconds and a level holds a few
// dozen flyers at most.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "creatures/PathContainer.h"
#include "creatures/PathMaker.h"
#include "data/Config.h"
#include "fauna/Flyes.h"
#include "fauna/FlyPaths.h"
#include "framework/core/Random.h"
#include "world/GeneratedLevel.h"

namespace {

constexpr double kBudgetMs = 1.0;

void BM_PathFlyFree(benchmark::State& state) {
    const int nearRadius = static_cast<int>(state.range(0));
    benchlevel::GeneratedLevel level;
    if (!level.Generate()) {
        state.SkipWithError(level.error.c_str());
        return;
    }
    World& world = *level.world;
    CurrentWorld = &world;
    SeedRandom(17u);
    PathMaker::ResetFrames();
    const vec2<int> start(world.width / 2, std::max(12, world.horizonRow - 12));
    Ref<Flyes> flyer(new Flyes(HashStringBase<32>("flyer"), start));
    flyer->width = flyer->height = 40;
    long long searches = 0, nodes = 0;
    double total = 0.0;
    for (auto _ : state) {
        Ref<PathMaker> search(new PathFlyFree(flyer.Get(), flyer->path.Get(), 0, 0, nearRadius, 0, 0));
        const auto begin = std::chrono::steady_clock::now();
        flyer->AddPath(search.Get(), start);
        for (int frame = 0; frame < 1000 && flyer->HasPendingRequests(); ++frame) {
            PathMaker::StartFrame();
            flyer->ProcessRequests();
        }
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        long long recorded = 0;
        search->ForEachNode([&](PathPoint*) { ++recorded; });
        nodes += recorded;
        ++searches;
        benchmark::DoNotOptimize(flyer->path->PointCount());
    }
    if (searches == 0) return;
    const double perSearch = total / static_cast<double>(searches);
    state.counters["nodes_per_search"] = static_cast<double>(nodes) / static_cast<double>(searches);
    std::printf("PathFlyFree near radius %d in the sky of the generated level: %.1f nodes per search, %.4f ms per "
                "search (budget %.2f ms)\n",
                nearRadius, static_cast<double>(nodes) / static_cast<double>(searches), perSearch, kBudgetMs);
}
BENCHMARK(BM_PathFlyFree)->Arg(8)->Arg(10)->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace
