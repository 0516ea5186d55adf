// TornadoEntity::Update on the generated 500 × 500 level: the shipped
// tornado at full strength on the surface in the middle of the level, run
// for 25 s first so that its funnel holds the specks of a steady state, then
// one frame at 60 frames a second with the capture scans run every frame (a
// tornado runs them once per 2 s). Printed: the mean frame beside its budget
// (0.2 ms), the records held and how many things the scans took.
#include <benchmark/benchmark.h>

#include <chrono>

#include "data/Item.h"
#include "world/GeneratedLevel.h"
#include "world/nature/TornadoEntity.h"

namespace {

void BM_TornadoUpdate(benchmark::State& state) {
    benchlevel::GeneratedLevel level;
    if (!level.Generate()) {
        state.SkipWithError(level.error.c_str());
        return;
    }
    World& world = *level.world;
    world.FinishLevelSetup();
    if (!world.FindItemWithProperty(PROPERTY_TORNADO)) world.LoadItems("data/items.xml");
    const Item* type = world.FindItemWithProperty(PROPERTY_TORNADO);
    if (!type) {
        state.SkipWithError("no tornado item in the shipped data");
        return;
    }
    const int x = world.width / 2;
    Ref<TornadoEntity> tornado(new TornadoEntity(type));
    tornado->SetCell(x, TornadoEntity::GroundRow(x));
    tornado->speed = 0.0f;
    tornado->strength = 1.0f;
    tornado->lifetime = 1.0e6f;
    const float dt = 1.0f / 60.0f;
    for (int frame = 0; frame < 25 * 60; ++frame) tornado->Update(dt);
    const size_t dynamicBefore = world.dynamicObjects.size();
    double total = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        tornado->captureTimer = 0.0f;
        const auto start = std::chrono::steady_clock::now();
        tornado->Update(dt);
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++frames;
    }
    state.counters["mean_ms"] = frames ? total / static_cast<double>(frames) : 0.0;
    state.counters["budget_ms"] = 0.2;
    state.counters["records"] = static_cast<double>(tornado->debris.size());
    state.counters["taken"] = static_cast<double>(world.dynamicObjects.size() - dynamicBefore);
}
BENCHMARK(BM_TornadoUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
