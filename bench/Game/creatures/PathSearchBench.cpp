// The path search on a 500 × 500 level of hills, caves, ladders, doors and
// pools built from a fixed seed. One run answers 1,000 queries of mixed
// lengths (half under 20 cells, a third up to 100, the rest up to 400, some
// unreachable) three ways: the search as the game runs it, the same search
// over plain lists (vectors scanned from the front), and a textbook A* (a
// binary heap on f, one node per cell, a flat closed array) over the same
// moves, step cost and estimate. Printed: both totals, both counts of
// expanded nodes, the time per expanded node and its ratio (budget: the
// game's search at least as fast per node, ratio >= 1.0), the speed-up over
// the plain lists, and whether every path came out the same. A second
// benchmark times one frame that uses the whole search quota (budget 2 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <queue>
#include <vector>

#include "creatures/AI.h"
#include "creatures/PathMaker.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "framework/core/Random.h"
#include "world/Water.h"
#include "world/World.h"

namespace {

constexpr int kSize = 500;

BlockType* AddType(World& world, const char* name, bool through) {
    BlockType* type = new BlockType();
    type->index = static_cast<int32_t>(world.blockTypes.size());
    type->name = HashStringBase<32>(name);
    type->through = through;
    world.blockTypes.push_back(type);
    return type;
}

// The level: hills over earth and rock, caves joined to the surface by
// ladder shafts, doors in the cave mouths, pools in the dips.
struct Level {
    Level() {
        world = new World();
        world->blockSize = 40;
        earth = AddType(*world, "earth", false)->index;
        rock = AddType(*world, "rock", false)->index;
        ladder = AddType(*world, "ladder", true)->index;
        door = AddType(*world, "door", true)->index;
        world->InitGrid(kSize, kSize);
        world->horizonRow = 120;
        previous = CurrentWorld;
        CurrentWorld = world.Get();
        SeedRandom(2025u);
        std::vector<int> surface(kSize);
        int h = 100;
        for (int x = 0; x < kSize; ++x) {
            h += RandomRange(-1, 1);
            if (h < 70) h = 70;
            if (h > 130) h = 130;
            surface[static_cast<size_t>(x)] = h;
        }
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                WorldCell& cell = *world->CellAt(x, y);
                cell.flags = 0;
                const int top = surface[static_cast<size_t>(x)];
                if (y >= top) cell.fg = static_cast<int16_t>(y < top + 10 ? earth : rock);
                if (x == 0 || x == kSize - 1 || y == kSize - 1) cell.fg = static_cast<int16_t>(rock);
            }
        // Pools: two rows of water in the lowest dips.
        for (int x = 1; x < kSize - 1; ++x) {
            const int top = surface[static_cast<size_t>(x)];
            if (top >= 126)
                for (int y = top - 2; y < top; ++y) world->CellAt(x, y)->water = 0x1f;
        }
        for (int cave = 0; cave < 120; ++cave) {
            const int cx = RandomRange(5, kSize - 30);
            const int cy = RandomRange(150, kSize - 20);
            const int w = RandomRange(8, 24);
            for (int y = cy; y < cy + 5; ++y)
                for (int x = cx; x < cx + w; ++x) world->CellAt(x, y)->fg = -1;
            // Every other cave has a shaft of ladders up to the surface,
            // with a door at the bottom.
            if (cave % 2 == 0) {
                const int lx = cx + w / 2;
                for (int y = surface[static_cast<size_t>(lx)] - 1; y < cy + 4; ++y)
                    world->CellAt(lx, y)->fg = static_cast<int16_t>(ladder);
                world->CellAt(lx + 1, cy + 4)->fg = static_cast<int16_t>(door);
            }
        }
        new Water();
        // Standable cells for the queries.
        for (int y = 1; y < kSize - 1; ++y)
            for (int x = 1; x < kSize - 1; ++x)
                if (Standable(x, y)) standable.push_back(vec2<int>(x, y));
    }
    ~Level() {
        Water::ClearInstance();
        CurrentWorld = previous;
    }
    bool Inside(int x, int y) const { return x > 0 && y > 0 && x < kSize - 1 && y < kSize - 1; }
    int Fg(int x, int y) const { return world->CellAt(x, y)->fg; }
    bool Free(int x, int y) const { return Inside(x, y) && (Fg(x, y) < 0 || Fg(x, y) == ladder || Fg(x, y) == door); }
    bool Ladder(int x, int y) const { return Inside(x, y) && Fg(x, y) == ladder; }
    bool Standable(int x, int y) const {
        return Free(x, y) && (!Free(x, y + 1) || Ladder(x, y) || Ladder(x, y + 1));
    }

    Ref<World> world;
    World* previous = nullptr;
    int earth = 0, rock = 0, ladder = 0, door = 0;
    std::vector<vec2<int>> standable;
};

// Walks, climbs ladders, steps up one cell, falls, and moves into the goal.
class Walker : public AI {
public:
    Walker(Level& level_) : AI(level_.world.Get(), "dwarf"), level(level_) {}

    void GetNeighbours(std::vector<PathPoint*>& out, PathPoint* node, PathPoint* goal, PathMaker* maker) override {
        (void)goal;
        const int x = node->x;
        const int y = node->y;
        const vec2<int> target = maker->container->goal;
        auto add = [&](int cx, int cy) { out.push_back(maker->GetNode({cx, cy}, maker->CellKey({cx, cy}), node)); };
        const bool standing = level.Standable(x, y);
        for (int d : {-1, 1}) {
            if (vec2<int>(x + d, y) == target || (standing && level.Free(x + d, y))) add(x + d, y);
            else if (standing && level.Free(x, y - 1) && level.Standable(x + d, y - 1)) add(x + d, y - 1);
        }
        if (vec2<int>(x, y - 1) == target || ((level.Ladder(x, y) || level.Ladder(x, y - 1)) && level.Free(x, y - 1)))
            add(x, y - 1);
        if (vec2<int>(x, y + 1) == target || level.Free(x, y + 1)) add(x, y + 1);
    }
    bool IsWalkableCell(int x, int y, bool, bool) override { return level.Standable(x, y); }
    bool IsCellBlocked(int x, int y, bool, const vec2<int>&) override { return !level.Free(x, y); }
    bool CanReach(const vec2<int>& c) override { return !level.Standable(c.x, c.y); }

    Level& level;
};

struct Query {
    vec2<int> start;
    vec2<int> goal;
};

std::vector<Query> MakeQueries(const Level& level) {
    std::vector<Query> queries;
    SeedRandom(77u);
    const int n = static_cast<int>(level.standable.size());
    while (queries.size() < 1000) {
        const size_t i = queries.size();
        const int reach = i < 500 ? 20 : i < 833 ? 100 : 400;
        const vec2<int> start = level.standable[static_cast<size_t>(RandomBelow(n))];
        if (i % 25 == 0) {
            // Sealed in rock: unreachable.
            queries.push_back({start, vec2<int>(start.x, kSize - 2)});
            continue;
        }
        for (int attempt = 0; attempt < 200; ++attempt) {
            const vec2<int> goal = level.standable[static_cast<size_t>(RandomBelow(n))];
            const vec2<int> d = goal - start;
            const int dist = std::abs(d.x) + std::abs(d.y);
            if (dist > 0 && dist <= reach && (reach == 20 || dist > reach / 5)) {
                queries.push_back({start, goal});
                break;
            }
        }
    }
    return queries;
}

struct Outcome {
    double seconds = 0.0;
    long long expanded = 0;
    std::vector<std::vector<vec2<int>>> paths;
};

// Every query to its end, with the stop at 6,000 expansions of the request
// machinery.
Outcome RunSpecified(Level& level, const std::vector<Query>& queries) {
    Outcome out;
    Walker walker(level);
    Ref<PathContainer> path(new PathContainer);
    Ref<PathMaker> maker(new PathMaker(&walker, path.Get()));
    const auto begin = std::chrono::steady_clock::now();
    for (const Query& q : queries) {
        walker.cell = q.start;
        path->SetRequest(q.goal, 1);
        path->start = vec2<int>();
        maker->nodesPerCell = 2;
        for (;;) {
            PathMaker::searchesThisFrame = PathMaker::searchesLastFrame = 0;
            bool finished = false;
            maker->Calculate(finished, 6000, q.start);
            if (finished) break;
            if (maker->iterationCount > 6000) {
                maker->FailWithFallback();
                break;
            }
        }
        out.expanded += maker->iterationCount;
        std::vector<vec2<int>> cells;
        for (const Ref<PathPoint>& p : path->points) cells.push_back(p->Cell());
        out.paths.push_back(std::move(cells));
    }
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return out;
}

// A* as a textbook has it, asking the same moves of the walker through a
// scratch maker whose store is emptied after each expansion.
Outcome RunTextbook(Level& level, const std::vector<Query>& queries) {
    Outcome out;
    Walker walker(level);
    Ref<PathContainer> scratchPath(new PathContainer);
    Ref<PathMaker> scratch(new PathMaker(&walker, scratchPath.Get()));
    const int cells = kSize * kSize;
    std::vector<int> g(static_cast<size_t>(cells));
    std::vector<int> parent(static_cast<size_t>(cells));
    std::vector<uint32_t> seen(static_cast<size_t>(cells), 0), closed(static_cast<size_t>(cells), 0);
    uint32_t stamp = 0;
    std::vector<PathPoint*> successors;
    using Entry = std::pair<int, int>;  // f, cell
    const auto begin = std::chrono::steady_clock::now();
    for (const Query& q : queries) {
        ++stamp;
        walker.cell = q.start;
        scratchPath->SetRequest(q.goal, 1);
        PathPoint goalNode(q.goal.x, q.goal.y);
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
        const int s = q.start.x + q.start.y * kSize;
        PathPoint startPoint(q.start.x, q.start.y);
        g[static_cast<size_t>(s)] = 0;
        parent[static_cast<size_t>(s)] = s;
        seen[static_cast<size_t>(s)] = stamp;
        open.push({scratch->Heuristic(&startPoint, &goalNode), s});
        int expansions = 0;
        int reached = -1;
        while (!open.empty() && expansions <= 6000) {
            const int c = open.top().second;
            open.pop();
            if (closed[static_cast<size_t>(c)] == stamp) continue;
            closed[static_cast<size_t>(c)] = stamp;
            PathPoint current(c % kSize, c / kSize);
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
                const int k = p->x + p->y * kSize;
                if (closed[static_cast<size_t>(k)] == stamp) continue;
                const int cost = scratch->StepCost(&current, p);
                if (seen[static_cast<size_t>(k)] == stamp && cost >= g[static_cast<size_t>(k)]) continue;
                seen[static_cast<size_t>(k)] = stamp;
                g[static_cast<size_t>(k)] = cost;
                parent[static_cast<size_t>(k)] = c;
                open.push({cost + scratch->Heuristic(p, &goalNode), k});
            }
        }
        out.expanded += expansions;
        std::vector<vec2<int>> path;
        for (int c = reached; c >= 0; c = parent[static_cast<size_t>(c)]) {
            path.push_back(vec2<int>(c % kSize, c / kSize));
            if (c == s) break;
        }
        out.paths.push_back(std::move(path));
    }
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return out;
}

void BM_PathQueries1000(benchmark::State& state) {
    Level level;
    const std::vector<Query> queries = MakeQueries(level);
    Outcome indexed, plain, textbook;
    for (auto _ : state) {
        PathOpenList::literal = false;
        indexed = RunSpecified(level, queries);
        PathOpenList::literal = true;
        plain = RunSpecified(level, queries);
        PathOpenList::literal = false;
        textbook = RunTextbook(level, queries);
    }
    const double perNode = indexed.seconds / static_cast<double>(std::max(1LL, indexed.expanded));
    const double perNodeTextbook = textbook.seconds / static_cast<double>(std::max(1LL, textbook.expanded));
    const bool same = indexed.paths == plain.paths;
    std::printf("path queries: game search %.1f ms, %lld expanded, %.3f us per node; textbook A* %.1f ms, "
                "%lld expanded, %.3f us per node; per-node ratio %.2f (budget >= 1.0); over plain lists x%.1f; "
                "paths unchanged: %s\n",
                indexed.seconds * 1e3, indexed.expanded, perNode * 1e6, textbook.seconds * 1e3, textbook.expanded,
                perNodeTextbook * 1e6, perNodeTextbook / perNode, plain.seconds / indexed.seconds, same ? "yes" : "NO");
    state.counters["ratio_per_node"] = perNodeTextbook / perNode;
    state.counters["budget_ratio"] = 1.0;
    state.counters["speedup_over_plain"] = plain.seconds / indexed.seconds;
    state.counters["paths_unchanged"] = same ? 1 : 0;
}
BENCHMARK(BM_PathQueries1000)->Unit(benchmark::kMillisecond)->Iterations(1);

// One frame in which the whole quota is used: each search takes its
// budgeted step on a long query.
void FrameWithQuota(benchmark::State& state, int count, int iterations) {
    Level level;
    const std::vector<Query> queries = MakeQueries(level);
    Config::Instance()->pathcalccount = count;
    Walker walker(level);
    std::vector<Ref<PathMaker>> makers;
    long long expanded = 0;
    double worst = 0.0;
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
        const auto begin = std::chrono::steady_clock::now();
        for (const Ref<PathMaker>& maker : makers) {
            bool finished = false;
            maker->Calculate(finished, iterations, maker->container->start);
        }
        worst = std::max(worst, std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        state.PauseTiming();
        expanded = 0;
        for (const Ref<PathMaker>& maker : makers) expanded += maker->iterationCount;
        state.ResumeTiming();
    }
    state.counters["expanded"] = static_cast<double>(expanded);
    state.counters["worst_ms"] = worst * 1e3;
    state.counters["budget_ms"] = 2.0;
    Config::ClearInstance();
}

void BM_PathFrameQuota10x200(benchmark::State& state) { FrameWithQuota(state, 10, 200); }
BENCHMARK(BM_PathFrameQuota10x200)->Unit(benchmark::kMicrosecond);

// The shipped "pathcalccount" 3 and "pathcalciterations" 600.
void BM_PathFrameQuotaShipped(benchmark::State& state) { FrameWithQuota(state, 3, 600); }
BENCHMARK(BM_PathFrameQuotaShipped)->Unit(benchmark::kMicrosecond);

}  // namespace
