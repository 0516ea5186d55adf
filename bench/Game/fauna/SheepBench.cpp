// The sheep's plain walk on the generated 500 × 500 level with the shipped
// data: BM_SheepWalkSearch runs a PathSheepWalk to its end, alternately
// left and right, from a sheep on the flat surface run nearest the middle, and prints the nodes
// a search records and the time it takes; budgets 6000 nodes (the search's
// own stop) and 2 ms a search.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "../monsters/ColonyScene.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMaker.h"
#include "fauna/Sheep.h"
#include "fauna/SheepPaths.h"
#include "world/World.h"

namespace {

using monsterbench::Clock;
using monsterbench::MsSince;

constexpr double kNodesBudget = 6000.0;
constexpr double kSearchBudgetMs = 2.0;

void BM_SheepWalkSearch(benchmark::State& state) {
    monsterbench::ColonyScene scene;
    if (!scene.Make(state, monsterbench::kHeaderDifficulty)) return;
    World& world = *scene.level.world;
    CurrentWorld = &world;
    // The middle of the run nearest the level's middle column.
    vec2<int> at = scene.runs.front().front();
    for (const std::vector<vec2<int>>& run : scene.runs) {
        const vec2<int> middle = run[run.size() / 2];
        if (std::abs(middle.x - world.width / 2) < std::abs(at.x - world.width / 2)) at = middle;
    }
    auto* sheep = dynamic_cast<Sheep*>(scene.manager->CreateCreature(Sheep::KIND_NAME, &at, 0));
    if (!sheep) {
        state.SkipWithError("the shipped data makes no \"sheep\"");
        return;
    }
    double totalMs = 0.0, worstMs = 0.0, totalNodes = 0.0, totalPoints = 0.0;
    long long searches = 0;
    int direction = 1;
    for (auto _ : state) {
        Ref<PathSheepWalk> walk(new PathSheepWalk(sheep, new PathContainer, direction));
        direction = -direction;
        const auto begin = Clock::now();
        for (int frame = 0; frame < 1000; ++frame) {
            PathMaker::StartFrame();
            bool finished = false;
            walk->Calculate(finished, 1000, sheep->cell);
            if (finished || walk->iterationCount > PathCalcContainer::MAX_ITERATIONS) break;
        }
        const double ms = MsSince(begin);
        int nodes = 0;
        walk->ForEachNode([&](PathPoint*) { ++nodes; });
        totalMs += ms;
        worstMs = std::max(worstMs, ms);
        totalNodes += nodes;
        totalPoints += static_cast<double>(walk->container->points.size());
        ++searches;
    }
    const double n = static_cast<double>(std::max<long long>(searches, 1));
    state.counters["nodes"] = totalNodes / n;
    state.counters["nodes_budget"] = kNodesBudget;
    state.counters["ms"] = totalMs / n;
    state.counters["budget_ms"] = kSearchBudgetMs;
    std::printf(
        "sheep plain walk from (%d, %d): %.0f nodes a search (budget %.0f), %.1f path points, %.3f ms a search (worst "
        "%.3f ms, budget %.1f ms)\n",
        at.x, at.y, totalNodes / n, kNodesBudget, totalPoints / n, totalMs / n, worstMs, kSearchBudgetMs);
}
BENCHMARK(BM_SheepWalkSearch)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
