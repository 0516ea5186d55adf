// The board's drawing passes on the generated 500 × 500 level through a
// 1920 × 1080 view into the null device: 300 orders marked in view (dig
// orders of the blocks there, every third suspended and not kept, so that
// the ban picture shows too, and every tenth a build order) and 50 dwarves
// the board made on the surface in view. Printed: the marks (layers 14, 82
// and 92) and the overlays beside their budget of 0.2 ms, the marks' ratio
// to as many plain textured quads sent straight to the device, and the
// dwarves' layers with the skeleton draws they made.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "../ThreadClock.h"
#include "ColonyLevel.h"
#include "IEngine.h"
#include "data/BlockType.h"
#include "data/Scale.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/GlobalObjects.h"
#include "framework/media/IAnimation.h"

namespace {

constexpr int kDwarves = 50;
constexpr int kOrders = 300;
constexpr int kAgentLayers[] = {16, 73, 78, 79, 83, 93};
constexpr double kBudgetMs = 0.2;

// Counts the skeletal bodies of the roster the body layers draw: up and in
// view (the view widened by a cell).
int SkeletalBodies(const AIManager& board, const World& world) {
    int count = 0;
    for (const Ref<Worker>& w : board.workers) {
        if (!w || !w->active || w->dead) continue;
        const float x = (w->position.x + world.scroll.x), y = (w->position.y + world.scroll.y);
        if (x < -40.0f || y < -40.0f || x > 1960.0f || y > 1120.0f) continue;
        IAnimation* animation = w->AnimationAt(w->animationIndex);
        if (animation && animation->IsSkeletal()) ++count;
    }
    return count;
}

void BM_BoardDrawPasses(benchmark::State& state) {
    benchlevel::GeneratedLevel level;
    colonybench::Runs runs;
    if (!colonybench::MakeLevel(state, level, runs)) return;
    if (!g_Engine) {
        state.SkipWithError("no engine");
        return;
    }
    World& world = *level.world;
    world.LoadSkyTextures();
    // The view culling over this level's World, as the game's frame has it.
    Frustum::SetInstance(new Frustum(&world));
    Scale::Instance()->index = 0;
    AIManager* board = AIManager::Instance();
    board->world = &world;

    // The view on the first run, the run at its middle row.
    const vec2<int> start = runs[0][0];
    world.scroll = vec2<float>(-static_cast<float>(start.x - 4) * 40.0f, -static_cast<float>(start.y - 13) * 40.0f);
    const int x0 = start.x - 4;
    const int y0 = start.y - 13;
    for (int i = 0; i < kDwarves; ++i) {
        const std::vector<vec2<int>>& run = runs[0];
        if (!board->CreateWorker("worker", run[static_cast<size_t>(i) % run.size()])) {
            state.SkipWithError("the board makes no \"worker\" from the shipped creatures");
            return;
        }
    }
    int made = 0;
    int resource = -1;
    for (int r = 0; r < static_cast<int>(world.resources.size()) && resource < 0; ++r)
        if (world.BlockTypeOfResource(r)) resource = r;
    for (int y = y0; y < y0 + 27 && made < kOrders; ++y)
        for (int x = x0; x < x0 + 48 && made < kOrders; ++x) {
            const int type = world.GetBlockIndexAt(x, y);
            if (type < 0) continue;
            Ref<CharTask> order;
            if (made % 10 == 9 && resource >= 0)
                order = new CharTask(x, y, CharTaskKind::Build, resource, -1, nullptr);
            else
                order = new CharTask(x, y, CharTaskKind::Dig, -1, type, nullptr);
            if (made % 3 == 2) {
                order->active = 0;
                order->keepWhenSuspended = 0;
            }
            board->orders.push_back(order);
            ++made;
        }

    // As many plain quads straight to the device, over the cells marked.
    const int texture = world.markerTextures[0];
    std::vector<vec2<int>> cells;
    for (const Ref<CharTask>& order : board->orders) cells.push_back(order->cell);
    auto plainQuads = [&]() {
        const float u[4] = {0.0f, 1.0f, 1.0f, 0.0f};
        const float v[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        for (const vec2<int>& c : cells) {
            const float x = static_cast<float>(c.x) * 40.0f + world.scroll.x;
            const float y = static_cast<float>(c.y) * 40.0f + world.scroll.y;
            const float xs[4] = {x, x + 40.0f, x + 40.0f, x};
            const float ys[4] = {y, y, y + 40.0f, y + 40.0f};
            g_Engine->DrawQuadTextured(xs, ys, texture, u, v);
        }
    };

    double marks = 0.0, overlays = 0.0, agents = 0.0, quads = 0.0;
    long long rounds = 0;
    for (auto _ : state) {
        double t = ThreadSeconds();
        board->DrawOrderMarks(14);
        board->DrawOrderMarks(82);
        board->DrawOrderMarks(92);
        marks += ThreadSeconds() - t;
        t = ThreadSeconds();
        board->DrawOverlays();
        overlays += ThreadSeconds() - t;
        t = ThreadSeconds();
        for (int layer : kAgentLayers) board->DrawAgents(layer);
        agents += ThreadSeconds() - t;
        t = ThreadSeconds();
        plainQuads();
        quads += ThreadSeconds() - t;
        ++rounds;
    }
    const double n = rounds ? static_cast<double>(rounds) : 1.0;
    const double marksMs = marks * 1e3 / n, overlaysMs = overlays * 1e3 / n, agentsMs = agents * 1e3 / n,
                 quadsMs = quads * 1e3 / n;
    state.counters["marks_ms"] = marksMs;
    state.counters["overlays_ms"] = overlaysMs;
    state.counters["agents_ms"] = agentsMs;
    state.counters["budget_marks_ms"] = kBudgetMs;
    state.counters["budget_overlays_ms"] = kBudgetMs;
    state.counters["marks_to_quads"] = quadsMs > 0.0 ? marksMs / quadsMs : 0.0;
    std::printf("board drawing, %d orders and %d dwarves in a 1920 x 1080 view, null device: marks %.4f ms "
                "(budget %.1f ms), overlays %.4f ms (budget %.1f ms); %d plain quads %.4f ms, marks ratio %.2f; "
                "dwarves' layers %.4f ms with %d skeleton draws a frame\n",
                made, kDwarves, marksMs, kBudgetMs, overlaysMs, kBudgetMs, static_cast<int>(cells.size()), quadsMs,
                quadsMs > 0.0 ? marksMs / quadsMs : 0.0, agentsMs, SkeletalBodies(*board, world));
    board->orders.clear();
    board->workers.clear();
    AIManager::ClearInstance();
}
BENCHMARK(BM_BoardDrawPasses)->Unit(benchmark::kMillisecond);

}  // namespace
