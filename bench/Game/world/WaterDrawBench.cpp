// The two water passes over a 1920 × 1080 view full of water on a
// 500 × 500 level (the water type with its eleven pictures), at zoom 1.0
// and 0.3, printed with the entries queued and the light queries a frame
// makes (one per drawn cell below fine detail, none at fine detail, where
// the render layers light the entries themselves).
#include <benchmark/benchmark.h>

#include "FullHdScreen.h"
#include "data/BlockType.h"
#include "data/Scale.h"
#include "framework/core/GlobalObjects.h"
#include "framework/media/iqMPImage.h"
#include "session/Render.h"
#include "world/Water.h"
#include "world/World.h"

namespace {

constexpr int kSize = 500;

struct WaterFrame {
    WaterFrame() : screen("tolvane-water-bench") {
        if (!screen.Ready()) return;
        world = new World();
        CurrentWorld = world.Get();
        BlockType* type = new BlockType();
        type->index = 0;
        type->name = HashStringBase<32>("water");
        for (int n = 0; n < 11; ++n) {
            BlockLayer layer;
            layer.images.push_back(Ref<iqMPImage>(new iqMPImage("water" + std::to_string(n))));
            layer.firstImage = layer.images[0].Get();
            type->layers.push_back(std::move(layer));
        }
        world->blockTypes.push_back(type);
        Water::Instance()->waterType = 0;
        world->InitGrid(kSize, kSize);
        world->horizonRow = kSize - 1;
        for (WorldCell& cell : world->cells) {
            cell.flags = 0;
            cell.water = 0x9f;
        }
    }
    ~WaterFrame() {
        Render::ClearInstance();
        Water::ClearInstance();
        CurrentWorld = nullptr;
        world.Reset();
        Frustum::ClearInstance();
    }
    void View(float zoom) {
        Scale::Instance()->factors[0] = zoom;
        Scale::Instance()->index = 0;
        world->scroll = vec2<float>(-200 * 40, -200 * 40);
        world->UpdateViewport();
    }
    // One per drawn cell of each pass below fine detail (every visible cell
    // holds water here), none at fine detail.
    long LightQueries() const {
        if (Scale::Instance()->ShowFineDetail()) return 0;
        const int x0 = static_cast<int>(-world->scroll.x / 40);
        const int y0 = static_cast<int>(-world->scroll.y / 40);
        const long columns = static_cast<int>(world->viewSizeWorld.x / 40 + static_cast<float>(x0) + 1) - x0 + 1;
        const long rows = static_cast<int>(world->viewSizeWorld.y / 40 + static_cast<float>(y0) + 1) - y0 + 1;
        return 2 * columns * rows;
    }

    FullHdScreen screen;
    Ref<World> world;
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
    for (auto _ : state) {
        render->Clear();
        frame.world->DrawWaterLevels();
        frame.world->DrawWaterSurface();
        entries = render->layers[7].size() + render->layers[88].size();
    }
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["light_queries"] = static_cast<double>(frame.LightQueries());
    if (budgetMs > 0) state.counters["budget_ms"] = budgetMs;
}

void BM_WaterPassesZoom1(benchmark::State& state) { DrawWater(state, 1.0f, 2.0); }
BENCHMARK(BM_WaterPassesZoom1)->Unit(benchmark::kMillisecond);

void BM_WaterPassesZoom03(benchmark::State& state) { DrawWater(state, 0.3f, 0.0); }
BENCHMARK(BM_WaterPassesZoom03)->Unit(benchmark::kMillisecond);

}  // namespace
