// The two water passes over a 1920 × 1080 view full of water on a
// 500 × 500 level (the water type with its eleven pictures), at zoom 1.0
// and 0.3 as the game draws them (World::DrawWater), printed with the
// entries queued and the light queries a frame makes (one per drawn cell
// below fine detail, the surface pass taking the levels pass's answers; none
// at fine detail, where the render layers light the entries themselves).
#include <benchmark/benchmark.h>

#include "BenchLevel.h"
#include "data/Scale.h"
#include "session/Render.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

struct WaterFrame : benchlevel::Screen {
    WaterFrame() : Screen("tolvane-water-bench") { BuildWater(); }
    void View(float zoom) { Screen::View(zoom, 200, 200); }
    // One per drawn cell below fine detail (every visible cell holds water
    // here, and no cell is revealed), none at fine detail.
    long LightQueries() const {
        if (Scale::Instance()->ShowFineDetail()) return 0;
        const int x0 = static_cast<int>(-world->scroll.x / 40);
        const int y0 = static_cast<int>(-world->scroll.y / 40);
        const long columns = static_cast<int>(world->viewSizeWorld.x / 40 + static_cast<float>(x0) + 1) - x0 + 1;
        const long rows = static_cast<int>(world->viewSizeWorld.y / 40 + static_cast<float>(y0) + 1) - y0 + 1;
        return columns * rows;
    }
};

void DrawWater(benchmark::State& state, float zoom, double budgetMs) {
    WaterFrame frame;
    if (!frame.world) {
        state.SkipWithError("no engine");
        return;
    }
    frame.View(zoom);
    Render* render = Render::Instance();
    size_t entries = 0;
    // Warm: the layers' capacities, so the figure is a steady frame's.
    frame.world->DrawWater();
    for (auto _ : state) {
        render->Clear();
        frame.world->DrawWater();
        entries = render->layers[7].size() + render->layers[88].size();
    }
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["light_queries"] = static_cast<double>(frame.LightQueries());
    if (budgetMs > 0) state.counters["budget_ms"] = budgetMs;
}

void BM_WaterPassesZoom1(benchmark::State& state) { DrawWater(state, 1.0f, 0.5); }
BENCHMARK(BM_WaterPassesZoom1)->Unit(benchmark::kMillisecond);

void BM_WaterPassesZoom03(benchmark::State& state) { DrawWater(state, 0.3f, 2.0); }
BENCHMARK(BM_WaterPassesZoom03)->Unit(benchmark::kMillisecond);

}  // namespace
