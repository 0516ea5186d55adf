// A storm over the whole 1920 × 1080 view of the generated 500 × 500 level
// at zoom 1.0, the view on its sky and surface: one frame of the weather with its
// field (the outline, the particles and their crossing of it) and the
// field's drawing into the null device. Budget 1 ms per frame; the live
// particle count printed.
#include <benchmark/benchmark.h>

#include "data/Scale.h"
#include "framework/core/Random.h"
#include "session/Effecter.h"
#include "session/Sounds.h"
#include "world/GeneratedLevel.h"
#include "world/nature/Precipitation.h"
#include "world/nature/Weather.h"

namespace {

void BM_StormFrame(benchmark::State& state) {
    benchlevel::GeneratedLevel level;
    if (!level.Generate()) {
        state.SkipWithError(level.error.c_str());
        return;
    }
    World& world = *level.world;
    Scale::Instance()->index = 0;
    world.UpdateViewport();
    // Sky down to the horizon near the view's bottom, the view in the
    // middle: the drops fall the whole height.
    world.SetScroll(-(static_cast<float>(world.width * world.blockSize) - world.viewSizeWorld.x) / 2.0f,
                    -(static_cast<float>(world.horizonRow * world.blockSize) - world.viewSizeWorld.y * 0.9f));
    SeedRandom(29);
    Weather* weather = new Weather();
    Ref<Precipitation> storm(new Rain(1200.0f, 0.2f));
    storm->left = -world.scroll.x - 1000.0f;
    storm->right = -world.scroll.x + world.viewSizeWorld.x + 1000.0f;
    storm->windLimit = 300.0f;
    weather->fields.push_back(storm);
    weather->strength = 3;
    weather->bandSpeed = 0.0f;
    weather->timer = 1e9f;
    weather->downfallTimer = 1e9f;
    constexpr float kFrame = 1.0f / 60.0f;
    // Full density after 5 s of fade-in.
    for (int i = 0; i < 400; ++i) weather->Update(kFrame);
    for (auto _ : state) {
        weather->Update(kFrame);
        storm->Draw();
    }
    state.counters["particles"] = static_cast<double>(storm->CountParticles());
    state.counters["outline_segments"] = static_cast<double>(SurfaceSegments.size());
    state.counters["budget_ms"] = 1.0;
    storm.Reset();
    Weather::ClearInstance();
    Effecter::ClearInstance();
    Sounds::ClearInstance();
    Scale::ClearInstance();
    SurfaceSegments.clear();
}
BENCHMARK(BM_StormFrame)->Unit(benchmark::kMillisecond);

}  // namespace
