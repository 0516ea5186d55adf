// The lit world's hot path over a 500 × 500 level the benchmark builds
// (surface, caves, 300 static lights, 100 glowing dynamic objects) seen
// through a 1920 × 1080 view: one World::Draw (queueing and light queries)
// at zoom 1.0 and 0.3, drawing those layers into the engine's null device,
// light queries in open sky and in a lit cave, the static light tree built
// over 1,000 lights, and loading the shipped world data. Each prints its
// figure beside its budget; the frame also prints its heap allocations and
// its time over a bare walk of the visited cells' bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "AllocationCounter.h"
#include "BenchLevel.h"
#include "ShippedEngine.h"
#include "data/XmlLoader.h"
#include "framework/core/Random.h"
#include "framework/core/engFile.h"
#include "objects/DynamicEntity.h"
#include "session/Render.h"
#include "world/DynamicLighting.h"
#include "world/World.h"

namespace {

using benchlevel::kSize;
using benchlevel::kSurface;

// The ground level whose caves show their walls, seen from a view at the
// surface over a cave region; 300 lamps in the caves and on the surface,
// 100 glowing drops.
struct Frame : benchlevel::Screen {
    Frame() : Screen("tolvane-world-bench") {
        BuildGround({true, false});
        if (!world) return;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) world->CellAt(x, y)->shape = world->ComputeShapeAt(x, y);
        for (int i = 0; i < 300; ++i) {
            StaticLight light;
            light.x = RandomRange(0, kSize - 1);
            light.y = i < 60 ? kSurface - 1 : RandomRange(kSurface, kSize - 1);
            light.radius = RandomRange(3, 7);
            light.color = TBaseColor3<int>(255, 220, 160);
            light.centreX = static_cast<float>(light.x * 40 + 20);
            light.centreY = static_cast<float>(light.y * 40 + 20);
            world->staticLightRecords.push_back(light);
        }
        world->RebuildStaticLights();
        for (int i = 0; i < 100; ++i) {
            DynamicEntity* drop = world->CreateDroppedResource(-1, -1);
            drop->scrollGlow = true;
            drop->position = vec2<float>(static_cast<float>(RandomRange(0, kSize * 40)),
                                         static_cast<float>(RandomRange(kSurface * 40, 120 * 40)));
        }
    }
    void View(float zoom) { Screen::View(zoom, 200, kSurface - 8); }
};

// The cells World::Draw visits, as it computes them.
struct Visited {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    explicit Visited(const World& w) {
        const float b = static_cast<float>(w.blockSize);
        const int left = -1 - static_cast<int>(w.scroll.x / b);
        const int top = -1 - static_cast<int>(w.scroll.y / b);
        x0 = std::clamp(left, 0, w.width - 1);
        y0 = std::clamp(top, 0, w.height - 1);
        x1 = std::clamp(static_cast<int>(w.viewSizeWorld.x / b + static_cast<float>(left) + 2.0f), 0, w.width - 1);
        y1 = std::clamp(static_cast<int>(w.viewSizeWorld.y / b + static_cast<float>(top) + 2.0f), 0, w.height - 1);
    }
    long Cells() const { return static_cast<long>(x1 - x0 + 1) * (y1 - y0 + 1); }
};

// The least the pass's loop can cost: every byte of each visited cell read
// once, column by column as the pass visits them.
uint64_t WalkCellBytes(const World& w, const Visited& v) {
    uint64_t sum = 0;
    for (int x = v.x0; x <= v.x1; ++x)
        for (int y = v.y0; y <= v.y1; ++y) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(&w.cells[static_cast<size_t>(y * w.width + x)]);
            for (size_t i = 0; i < sizeof(WorldCell); ++i) sum += bytes[i];
        }
    return sum;
}

// This thread's processor seconds: on a machine shared with other work
// both sides are timed alike.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Seconds per walk, over enough walks to time.
double WalkSeconds(const World& w, const Visited& v) {
    long walks = 0;
    const double start = ThreadSeconds();
    double now = start;
    do {
        for (int k = 0; k < 64; ++k) benchmark::DoNotOptimize(WalkCellBytes(w, v));
        walks += 64;
        now = ThreadSeconds();
    } while (now - start < 0.05);
    return (now - start) / static_cast<double>(walks);
}

// The frame beside the bare walk over the same cells, measured in the same
// run in processor time: draw_over_walk is the figure, budget_draw_over_walk its
// budget.
void DrawWorld(benchmark::State& state, float zoom, double budgetMs) {
    Frame frame;
    if (!frame.world) {
        state.SkipWithError("no engine");
        return;
    }
    frame.View(zoom);
    frame.world->Draw();  // warm: capacities and the glow list
    size_t entries = 0;
    long allocations = 0;
    double drawSeconds = 0.0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        benchalloc::Start();
        frame.world->Draw();
        allocations = benchalloc::Stop();
        drawSeconds += ThreadSeconds() - start;
        entries = 0;
        for (const auto& layer : Render::Instance()->layers) entries += layer.size();
    }
    const Visited visited(*frame.world);
    const double walk = WalkSeconds(*frame.world, visited);
    const double draw = drawSeconds / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["cells"] = static_cast<double>(visited.Cells());
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["budget_ms"] = budgetMs;
    state.counters["walk_us"] = walk * 1e6;
    state.counters["draw_over_walk"] = draw / walk;
    state.counters["budget_draw_over_walk"] = 20.0;
}

void BM_WorldDrawZoom1(benchmark::State& state) { DrawWorld(state, 1.0f, 1.0); }
BENCHMARK(BM_WorldDrawZoom1)->Unit(benchmark::kMillisecond);

void BM_WorldDrawZoom03(benchmark::State& state) { DrawWorld(state, 0.3f, 5.0); }
BENCHMARK(BM_WorldDrawZoom03)->Unit(benchmark::kMillisecond);

// The bare walk alone, for the figures above.
void WalkVisible(benchmark::State& state, float zoom) {
    Frame frame;
    if (!frame.world) {
        state.SkipWithError("no engine");
        return;
    }
    frame.View(zoom);
    const Visited visited(*frame.world);
    for (auto _ : state) benchmark::DoNotOptimize(WalkCellBytes(*frame.world, visited));
    state.counters["cells"] = static_cast<double>(visited.Cells());
}

void BM_VisibleCellBytesWalkZoom1(benchmark::State& state) { WalkVisible(state, 1.0f); }
BENCHMARK(BM_VisibleCellBytesWalkZoom1)->Unit(benchmark::kMicrosecond);

void BM_VisibleCellBytesWalkZoom03(benchmark::State& state) { WalkVisible(state, 0.3f); }
BENCHMARK(BM_VisibleCellBytesWalkZoom03)->Unit(benchmark::kMicrosecond);

void BM_RenderDrawLayers(benchmark::State& state) {
    Frame frame;
    if (!frame.world) {
        state.SkipWithError("no engine");
        return;
    }
    frame.View(1.0f);
    frame.world->Draw();
    long allocations = 0;
    for (auto _ : state) {
        benchalloc::Start();
        Render::Instance()->DrawLayers();
        allocations = benchalloc::Stop();
    }
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_RenderDrawLayers)->Unit(benchmark::kMillisecond);

void LightQueries(benchmark::State& state, bool cave) {
    Frame frame;
    if (!frame.world) {
        state.SkipWithError("no engine");
        return;
    }
    frame.View(1.0f);
    // A lit cave: a lamp placed in the first cave found; open sky: row 10.
    vec2<int> at(250, 10);
    if (cave) {
        const StaticLight& lamp = frame.world->staticLightRecords[100];
        at = vec2<int>(lamp.x, lamp.y);
        frame.world->CellAt(at.x, at.y)->flags = 0;
    }
    float point[2] = {static_cast<float>(at.x * 40 + 13), static_cast<float>(at.y * 40 + 27)};
    for (auto _ : state) {
        point[0] += 0.5f;
        if (point[0] > at.x * 40 + 60) point[0] = static_cast<float>(at.x * 40);
        benchmark::DoNotOptimize(DynamicLighting::LightColorAt(*frame.world, point, 0, -1));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_LightColorAtOpenSky(benchmark::State& state) { LightQueries(state, false); }
BENCHMARK(BM_LightColorAtOpenSky);

void BM_LightColorAtLitCave(benchmark::State& state) { LightQueries(state, true); }
BENCHMARK(BM_LightColorAtLitCave);

void BM_StaticLightTreeOf1000(benchmark::State& state) {
    Ref<World> world(new World());
    world->InitGrid(kSize, kSize);
    SeedRandom(99u);
    for (int i = 0; i < 1000; ++i) {
        StaticLight light;
        light.x = RandomRange(0, kSize - 1);
        light.y = RandomRange(0, kSize - 1);
        light.radius = RandomRange(2, 8);
        world->staticLightRecords.push_back(light);
    }
    for (auto _ : state) {
        world->RebuildStaticLights();
        benchmark::DoNotOptimize(world->staticLights.root);
    }
    state.counters["budget_ms"] = 1.0;
    Frustum::ClearInstance();
}
BENCHMARK(BM_StaticLightTreeOf1000)->Unit(benchmark::kMillisecond);

void BM_LoadShippedWorldData(benchmark::State& state) {
    ShippedEngine shipped;
    const int64_t bytes = ShippedBytes({"data/rodad_resources.xml", "data/resource_bind.xml", "data/recipes.xml",
                             "data/items.xml", "data/blocks.xml", "data/masks.xml", "data/templates.xml"});
    if (bytes == 0) {
        state.SkipWithError("main.pak is not beside the program");
        return;
    }
    for (auto _ : state) {
        Ref<World> world(new World());
        CurrentWorld = world.Get();
        world->LoadResourceBinds("data/rodad_resources.xml");
        world->LoadRecipes("data/recipes.xml");
        world->LoadItems("data/items.xml");
        world->LoadBlocks("data/blocks.xml");
        world->LoadMasks("data/masks.xml");
        CurrentWorld = nullptr;
    }
    state.counters["bytes_read"] = static_cast<double>(bytes);
}
BENCHMARK(BM_LoadShippedWorldData)->Unit(benchmark::kMillisecond);

}  // namespace
