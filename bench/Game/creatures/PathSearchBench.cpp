// The path search on the generated 500 × 500 level (world/GeneratedLevel.h)
// after its set-up, asked by an agent of a dwarf's size with the agent's own
// moves and cell tests. One run answers 1,000 queries of mixed lengths (half
// under 20 cells, a third up to 100, the rest up to 400, some unreachable)
// three ways: the search as the game runs it, the same search over plain
// lists (vectors scanned from the front), and a textbook A* (a binary heap
// on f, one node per cell, a flat closed array) over the same moves, step
// cost and estimate. Printed: both totals, both counts of expanded nodes,
// the time per expanded node and its ratio (budget: the game's search at
// least as fast per node, ratio >= 1.0), the speed-up over the plain lists,
// and whether every path came out the same; the times are the mean of five
// passes. Two more benchmarks time one
// frame that uses the whole search quota: 10 searches of 200 expansions,
// and the shipped "pathcalccount" and "pathcalciterations" (budget 2 ms).
// The queries and the 10 × 200 frame run again with 300 world objects
// placed on standable cells, which every cell test of the search asks after.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <queue>
#include <vector>

#include "PathBenchLevel.h"
#include "ThreadClock.h"
#include "creatures/AI.h"
#include "creatures/PathMaker.h"
#include "data/Config.h"
#include "framework/core/Random.h"
#include "objects/ItemEntity.h"
#include "world/GeneratedLevel.h"

namespace {

constexpr int kLimit = 6000;

using pathbench::Level;
using pathbench::Query;
using pathbench::Walker;

constexpr int kObjects = 300;

// Plain objects (no property the cell tests look for) on standable cells, as
// a built-up colony has them; false when the shipped items are missing. The
// level's set-up reads no items, so it has no objects of its own.
bool PlaceObjects(Level& level, int count) {
    static const char* const kNames[] = {"chest", "bed", "totem"};
    if (count > 0 && level.world->items.empty()) level.world->LoadItems("data/items.xml");
    SeedRandom(91u);
    const int n = static_cast<int>(level.cells.size());
    for (int i = 0; i < count; ++i) {
        const Item* type = level.world->FindItem(HashStringBase<32>(kNames[i % 3]));
        if (!type) return false;
        level.world->CreateEntity(type, level.cells[static_cast<size_t>(RandomBelow(n))]);
    }
    return true;
}

// A* as a textbook has it, asking the same moves of the agent through a
// scratch maker whose store is emptied after each expansion.
class Textbook {
public:
    explicit Textbook(World* world_)
        : world(world_), walker(world_), scratchPath(new PathContainer), scratch(new PathMaker(&walker, scratchPath.Get())) {
        const size_t cells = static_cast<size_t>(world->width * world->height);
        g.resize(cells);
        parent.resize(cells);
        seen.assign(cells, 0);
        closed.assign(cells, 0);
    }

    // Expansions made; the path from the goal back to the start, empty when
    // the goal was not reached.
    // The cells met within limit expansions of a breadth-first walk from
    // start over the same moves.
    void Flood(const vec2<int>& start, int limit, std::vector<vec2<int>>& met) {
        const int width = world->width;
        ++stamp;
        walker.cell = start;
        scratchPath->SetRequest(vec2<int>(), 1);
        PathPoint nowhere(0, 0);
        met.clear();
        const int s = start.x + start.y * width;
        seen[static_cast<size_t>(s)] = stamp;
        std::vector<int> queue(1, s);
        for (size_t next = 0; next < queue.size() && static_cast<int>(next) < limit; ++next) {
            const int c = queue[next];
            PathPoint current(c % width, c / width);
            successors.clear();
            scratch->ResetSearch();
            walker.GetNeighbours(successors, &current, &nowhere, scratch.Get());
            for (PathPoint* p : successors) {
                if (!p) continue;
                const int k = p->x + p->y * width;
                if (seen[static_cast<size_t>(k)] == stamp) continue;
                seen[static_cast<size_t>(k)] = stamp;
                queue.push_back(k);
                met.push_back(p->Cell());
            }
        }
    }

    int Run(const Query& q, std::vector<vec2<int>>& path, int limit = kLimit) {
        using Entry = std::pair<int, int>;  // f, cell
        const int width = world->width;
        ++stamp;
        walker.cell = q.start;
        scratchPath->SetRequest(q.goal, 1);
        PathPoint goalNode(q.goal.x, q.goal.y);
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
        const int s = q.start.x + q.start.y * width;
        PathPoint startPoint(q.start.x, q.start.y);
        g[static_cast<size_t>(s)] = 0;
        parent[static_cast<size_t>(s)] = s;
        seen[static_cast<size_t>(s)] = stamp;
        open.push({scratch->Heuristic(&startPoint, &goalNode), s});
        int expansions = 0;
        int reached = -1;
        while (!open.empty() && expansions <= limit) {
            const int c = open.top().second;
            open.pop();
            if (closed[static_cast<size_t>(c)] == stamp) continue;
            closed[static_cast<size_t>(c)] = stamp;
            // The moves depend on where the node came from: it gets its
            // parent's cell, and the start itself, as the game's start node.
            const int from = parent[static_cast<size_t>(c)];
            PathPoint current(c % width, c / width);
            PathPoint came(from % width, from / width);
            current.parent = from == c ? &current : &came;
            current.g = g[static_cast<size_t>(c)];
            if (current.Cell() == q.goal && walker.IsWalkableCell(current.x, current.y, true, true)) {
                reached = c;
                break;
            }
            ++expansions;
            successors.clear();
            scratch->ResetSearch();
            walker.GetNeighbours(successors, &current, &goalNode, scratch.Get());
            for (PathPoint* p : successors) {
                if (!p) continue;
                const int k = p->x + p->y * width;
                if (closed[static_cast<size_t>(k)] == stamp) continue;
                const int cost = scratch->StepCost(&current, p);
                if (seen[static_cast<size_t>(k)] == stamp && cost >= g[static_cast<size_t>(k)]) continue;
                seen[static_cast<size_t>(k)] = stamp;
                g[static_cast<size_t>(k)] = cost;
                parent[static_cast<size_t>(k)] = c;
                open.push({cost + scratch->Heuristic(p, &goalNode), k});
            }
        }
        path.clear();
        for (int c = reached; c >= 0; c = parent[static_cast<size_t>(c)]) {
            path.push_back(vec2<int>(c % width, c / width));
            if (c == s) break;
        }
        return expansions;
    }

private:
    World* world;
    Walker walker;
    Ref<PathContainer> scratchPath;
    Ref<PathMaker> scratch;
    std::vector<int> g, parent;
    std::vector<uint32_t> seen, closed;
    uint32_t stamp = 0;
    std::vector<PathPoint*> successors;
};

// Goals among the standable cells that a walk from the start meets, but for
// every 25th query, whose goal lies deep in the level's floor.
std::vector<Query> MakeQueries(const Level& level) {
    std::vector<Query> queries;
    Textbook textbook(level.world);
    std::vector<vec2<int>> met, band;
    SeedRandom(77u);
    const int n = static_cast<int>(level.cells.size());
    while (queries.size() < 1000) {
        const size_t i = queries.size();
        const int reach = i < 500 ? 20 : i < 833 ? 100 : 400;
        const vec2<int> start = level.cells[static_cast<size_t>(RandomBelow(n))];
        if (i % 25 == 0) {
            queries.push_back({start, vec2<int>(start.x, level.world->height - 2)});
            continue;
        }
        textbook.Flood(start, reach * 40, met);
        // In the band of its length when the walk meets one there, else the
        // farthest cell met: much of the level is pockets.
        band.clear();
        vec2<int> farthest;
        int farthestDist = 0;
        for (const vec2<int>& c : met) {
            const int dist = std::abs(c.x - start.x) + std::abs(c.y - start.y);
            if (dist > reach || !level.Standable(c.x, c.y)) continue;
            if (reach == 20 || dist > reach / 5) band.push_back(c);
            if (dist > farthestDist) {
                farthestDist = dist;
                farthest = c;
            }
        }
        if (!band.empty())
            queries.push_back({start, band[static_cast<size_t>(RandomBelow(static_cast<int>(band.size())))]});
        else if (farthestDist > 0)
            queries.push_back({start, farthest});
    }
    return queries;
}

struct Outcome {
    double seconds = 0.0;
    long long expanded = 0;
    int found = 0;
    std::vector<std::vector<vec2<int>>> paths;
};

// Every query to its end, with the stop of the request machinery after
// 6,000 expansions.
Outcome RunSpecified(World* world, const std::vector<Query>& queries) {
    Outcome out;
    Walker walker(world);
    Ref<PathContainer> path(new PathContainer);
    Ref<PathMaker> maker(new PathMaker(&walker, path.Get()));
    const double begin = ThreadSeconds();
    for (const Query& q : queries) {
        walker.cell = q.start;
        path->SetRequest(q.goal, 1);
        path->start = vec2<int>();
        maker->nodesPerCell = 2;
        pathbench::SearchToEnd(*maker, q.start, kLimit);
        out.expanded += maker->iterationCount;
        out.found += path->found;
        std::vector<vec2<int>> cells;
        for (const Ref<PathPoint>& p : path->points) cells.push_back(p->Cell());
        out.paths.push_back(std::move(cells));
    }
    out.seconds = ThreadSeconds() - begin;
    return out;
}

Outcome RunTextbook(World* world, const std::vector<Query>& queries) {
    Outcome out;
    Textbook textbook(world);
    std::vector<vec2<int>> path;
    const double begin = ThreadSeconds();
    for (const Query& q : queries) {
        out.expanded += textbook.Run(q, path);
        out.found += !path.empty();
        out.paths.push_back(path);
    }
    out.seconds = ThreadSeconds() - begin;
    return out;
}

void PathQueries(benchmark::State& state, int objects) {
    Level level;
    if (!level.generated.error.empty()) {
        state.SkipWithError(level.generated.error.c_str());
        return;
    }
    if (!PlaceObjects(level, objects)) {
        state.SkipWithError("the shipped items are missing");
        return;
    }
    const std::vector<Query> queries = MakeQueries(level);
    // Five passes, the three ways taking turns, so that a slow stretch of
    // the machine falls on all of them.
    Outcome indexed, plain, textbook;
    double seconds[3] = {0.0, 0.0, 0.0};
    for (auto _ : state) {
        for (int pass = 0; pass < 5; ++pass) {
            PathOpenList::literal = false;
            indexed = RunSpecified(level.world, queries);
            PathOpenList::literal = true;
            plain = RunSpecified(level.world, queries);
            PathOpenList::literal = false;
            textbook = RunTextbook(level.world, queries);
            seconds[0] += indexed.seconds / 5;
            seconds[1] += plain.seconds / 5;
            seconds[2] += textbook.seconds / 5;
        }
    }
    indexed.seconds = seconds[0];
    plain.seconds = seconds[1];
    textbook.seconds = seconds[2];
    const double perNode = indexed.seconds / static_cast<double>(std::max(1LL, indexed.expanded));
    const double perNodeTextbook = textbook.seconds / static_cast<double>(std::max(1LL, textbook.expanded));
    const bool same = indexed.paths == plain.paths;
    std::printf("path queries on the generated level with %zu world objects: game search %.1f ms, %lld expanded, "
                "%.3f us per node, %d found; textbook A* %.1f ms, %lld expanded, %.3f us per node, %d found; "
                "per-node ratio %.2f (budget >= 1.0); over plain lists x%.1f; paths unchanged: %s\n",
                level.world->objects.size(), indexed.seconds * 1e3, indexed.expanded, perNode * 1e6, indexed.found,
                textbook.seconds * 1e3, textbook.expanded, perNodeTextbook * 1e6, textbook.found,
                perNodeTextbook / perNode, plain.seconds / indexed.seconds, same ? "yes" : "NO");
    state.counters["ratio_per_node"] = perNodeTextbook / perNode;
    state.counters["floor_ratio_per_node"] = 1.0;
    state.counters["us_per_node"] = perNode * 1e6;
    state.counters["us_per_node_textbook"] = perNodeTextbook * 1e6;
    state.counters["speedup_over_plain"] = plain.seconds / indexed.seconds;
    state.counters["paths_unchanged"] = same ? 1 : 0;
    state.counters["objects"] = static_cast<double>(level.world->objects.size());
}

void BM_PathQueries1000(benchmark::State& state) { PathQueries(state, 0); }
BENCHMARK(BM_PathQueries1000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PathQueries1000Objects(benchmark::State& state) { PathQueries(state, kObjects); }
BENCHMARK(BM_PathQueries1000Objects)->Unit(benchmark::kMillisecond)->Iterations(1);

// One frame in which the whole quota is used: each search takes its
// budgeted step on a long query. Zero count or iterations: the shipped ones.
void FrameWithQuota(benchmark::State& state, int count, int iterations, int objects = 0) {
    Level level;
    if (!level.generated.error.empty()) {
        state.SkipWithError(level.generated.error.c_str());
        return;
    }
    if (!PlaceObjects(level, objects)) {
        state.SkipWithError("the shipped items are missing");
        return;
    }
    const std::vector<Query> queries = MakeQueries(level);
    Config* config = Config::Instance();
    if (count > 0) config->pathcalccount = count;
    if (iterations > 0) config->pathcalciterations = iterations;
    count = PathMaker::FrameQuota();
    iterations = config->pathcalciterations;
    Walker walker(level.world);
    std::vector<Ref<PathMaker>> makers;
    long long expanded = 0;
    std::vector<double> frames;
    size_t next = 900;
    for (auto _ : state) {
        state.PauseTiming();
        makers.clear();
        for (int i = 0; i < count; ++i) {
            const Query& q = queries[next++ % queries.size()];
            Ref<PathMaker> maker(new PathMaker(&walker, new PathContainer));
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
        state.PauseTiming();
        expanded = 0;
        for (const Ref<PathMaker>& maker : makers) expanded += maker->iterationCount;
        state.ResumeTiming();
    }
    if (frames.empty()) return;
    double total = 0.0;
    for (double seconds : frames) total += seconds;
    const double mean = total / static_cast<double>(frames.size());
    std::sort(frames.begin(), frames.end());
    // The worst frames of a shared machine are mostly its own pauses.
    const double p99 = frames[frames.size() * 99 / 100];
    const double worst = frames.back();
    std::printf("path frame quota %d x %d on the generated level with %zu world objects: %.3f ms mean, "
                "%.3f ms at the 99th percentile, %.3f ms worst (budget 2 ms); %lld expanded in the last frame\n",
                count, iterations, level.world->objects.size(), mean * 1e3, p99 * 1e3, worst * 1e3, expanded);
    state.counters["searches"] = count;
    state.counters["iterations"] = iterations;
    state.counters["expanded"] = static_cast<double>(expanded);
    state.counters["mean_ms"] = mean * 1e3;
    state.counters["p99_ms"] = p99 * 1e3;
    state.counters["worst_ms"] = worst * 1e3;
    state.counters["budget_mean_ms"] = 2.0;
}

void BM_PathFrameQuota10x200(benchmark::State& state) { FrameWithQuota(state, 10, 200); }
BENCHMARK(BM_PathFrameQuota10x200)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_PathFrameQuota10x200Objects(benchmark::State& state) { FrameWithQuota(state, 10, 200, kObjects); }
BENCHMARK(BM_PathFrameQuota10x200Objects)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// "pathcalccount" and "pathcalciterations" as data/world.xml ships them.
void BM_PathFrameQuotaShipped(benchmark::State& state) { FrameWithQuota(state, 0, 0); }
BENCHMARK(BM_PathFrameQuotaShipped)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
