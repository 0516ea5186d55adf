// The dwarf's own movement graph on the generated 500 × 500 level: 1,000
// path queries of mixed lengths (half within 20 cells, a third within 100,
// the rest within 400) between standable cells, asked once by a dwarf
// through Worker::GetNeighbours and its PathWorker search, and once by a
// dwarf-sized agent with the agent's graph, in the same run. Printed: the
// time per expanded node of each and their ratio (budget: the dwarf's at
// most 1.5 times the agent's). A second benchmark times a frame in which
// the whole search quota goes to dwarf searches (budget 3 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ThreadClock.h"
#include "../creatures/PathBenchLevel.h"
#include "creatures/AI.h"
#include "creatures/PathMakers.h"
#include "data/Config.h"
#include "dwarves/Worker.h"
#include "framework/core/Random.h"
#include "world/GeneratedLevel.h"

namespace {

constexpr int kLimit = 6000;
constexpr double kRatioBudget = 1.5;
constexpr double kFrameBudgetMs = 3.0;

using pathbench::Level;
using pathbench::Query;
using pathbench::Walker;

// Start and goal among the standable cells, the goal within the query's
// reach of the start.
std::vector<Query> MakeQueries(const Level& level) {
    std::vector<Query> queries;
    SeedRandom(45u);
    const int n = static_cast<int>(level.cells.size());
    while (queries.size() < 1000) {
        const size_t i = queries.size();
        const int reach = i < 500 ? 20 : i < 833 ? 100 : 400;
        const vec2<int> start = level.cells[static_cast<size_t>(RandomBelow(n))];
        for (int tries = 0; tries < 200; ++tries) {
            const vec2<int> goal = level.cells[static_cast<size_t>(RandomBelow(n))];
            if (std::abs(goal.x - start.x) + std::abs(goal.y - start.y) > reach || goal == start) continue;
            queries.push_back({start, goal});
            break;
        }
    }
    return queries;
}

struct Outcome {
    double seconds = 0.0;
    long long expanded = 0;
    int found = 0;
};

// Every query to its end or to 6,000 expansions.
template <class MakeMaker>
Outcome Run(AI& owner, const std::vector<Query>& queries, MakeMaker make) {
    Outcome out;
    const double begin = ThreadSeconds();
    for (const Query& q : queries) {
        owner.cell = q.start;
        Ref<PathContainer> path(new PathContainer);
        path->SetRequest(q.goal, 1);
        Ref<PathMaker> maker(make(path.Get()));
        pathbench::SearchToEnd(*maker, q.start, kLimit);
        out.expanded += maker->iterationCount;
        out.found += path->found;
    }
    out.seconds = ThreadSeconds() - begin;
    return out;
}

void BM_DwarfPathQueries1000(benchmark::State& state) {
    Level level;
    if (!level.generated.error.empty()) {
        state.SkipWithError(level.generated.error.c_str());
        return;
    }
    const std::vector<Query> queries = MakeQueries(level);
    Walker walker(level.world);
    Ref<Worker> dwarf(new Worker(level.world, true, "worker"));
    dwarf->health = dwarf->maxHealth = 10.0f;
    Outcome agents, dwarves;
    double seconds[2] = {0.0, 0.0};
    for (auto _ : state) {
        for (int pass = 0; pass < 3; ++pass) {
            agents = Run(walker, queries, [&](PathContainer* p) { return new PathMaker(&walker, p); });
            dwarves = Run(*dwarf, queries, [&](PathContainer* p) { return new PathWorker(dwarf.Get(), p, 5.0f); });
            seconds[0] += agents.seconds / 3;
            seconds[1] += dwarves.seconds / 3;
        }
    }
    const double perAgent = seconds[0] / static_cast<double>(std::max(1LL, agents.expanded));
    const double perDwarf = seconds[1] / static_cast<double>(std::max(1LL, dwarves.expanded));
    const double ratio = perDwarf / perAgent;
    std::printf("dwarf path queries on the generated level: dwarf graph %.1f ms, %lld expanded, %.3f us per node, "
                "%d found; agent graph %.1f ms, %lld expanded, %.3f us per node, %d found; per-node ratio %.2f "
                "(budget <= %.1f)\n",
                seconds[1] * 1e3, dwarves.expanded, perDwarf * 1e6, dwarves.found, seconds[0] * 1e3, agents.expanded,
                perAgent * 1e6, agents.found, ratio, kRatioBudget);
    state.counters["us_per_node_dwarf"] = perDwarf * 1e6;
    state.counters["us_per_node_agent"] = perAgent * 1e6;
    state.counters["ratio_per_node"] = ratio;
    state.counters["budget_ratio_per_node"] = kRatioBudget;
}
BENCHMARK(BM_DwarfPathQueries1000)->Unit(benchmark::kMillisecond)->Iterations(1);

// One frame whose whole search quota goes to dwarves' searches, each taking
// its budgeted step on a long query, with the shipped quota.
void BM_DwarfPathFrameQuota(benchmark::State& state) {
    Level level;
    if (!level.generated.error.empty()) {
        state.SkipWithError(level.generated.error.c_str());
        return;
    }
    const std::vector<Query> queries = MakeQueries(level);
    const int count = PathMaker::FrameQuota();
    const int iterations = Config::Instance()->pathcalciterations;
    std::vector<Ref<Worker>> dwarves;
    for (int i = 0; i < count; ++i) {
        dwarves.push_back(Ref<Worker>(new Worker(level.world, true, "worker")));
        dwarves.back()->health = dwarves.back()->maxHealth = 10.0f;
    }
    std::vector<Ref<PathMaker>> makers;
    std::vector<double> frames;
    size_t next = 900;
    for (auto _ : state) {
        state.PauseTiming();
        makers.clear();
        for (int i = 0; i < count; ++i) {
            const Query& q = queries[next++ % queries.size()];
            Worker* dwarf = dwarves[static_cast<size_t>(i)].Get();
            dwarf->cell = q.start;
            Ref<PathMaker> maker(new PathWorker(dwarf, new PathContainer, 5.0f));
            maker->container->SetRequest(q.goal, 1);
            maker->container->start = q.start;
            makers.push_back(maker);
        }
        PathMaker::searchesThisFrame = PathMaker::searchesLastFrame = 0;
        state.ResumeTiming();
        const double begin = ThreadSeconds();
        for (const Ref<PathMaker>& maker : makers) {
            bool finished = false;
            maker->Calculate(finished, iterations, maker->container->start);
        }
        frames.push_back(ThreadSeconds() - begin);
    }
    if (frames.empty()) return;
    double total = 0.0;
    for (double s : frames) total += s;
    const double mean = total / static_cast<double>(frames.size());
    std::sort(frames.begin(), frames.end());
    const double p99 = frames[frames.size() * 99 / 100];
    std::printf("dwarf path frame quota %d x %d on the generated level: %.3f ms mean, %.3f ms at the 99th "
                "percentile (budget %.1f ms)\n",
                count, iterations, mean * 1e3, p99 * 1e3, kFrameBudgetMs);
    state.counters["mean_ms"] = mean * 1e3;
    state.counters["p99_ms"] = p99 * 1e3;
    state.counters["budget_mean_ms"] = kFrameBudgetMs;
}
BENCHMARK(BM_DwarfPathFrameQuota)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
