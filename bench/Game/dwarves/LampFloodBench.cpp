// Water putting out 100 lamps in one frame on a 500 × 500 level that holds
// 2,000 static lights, with the light tree rebuilt once before the next
// query, beside the same flood with a rebuild after every switch, measured in
// the same run. Printed: no budget is set.
#include <benchmark/benchmark.h>

#include "ThreadClock.h"
#include "data/BlockType.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "quests/TaskManager.h"
#include "world/World.h"

namespace {

constexpr int kLampSize = 500;
constexpr int kLamps = 100;
constexpr int kOtherLights = 2000;

StaticLight LampLight(const World& world, int x, int y) {
    return world.MakeStaticLight(x, y, STATIC_LIGHT_BLOCK, 4, TBaseColor3<int>(255, 200, 140), 1.0f);
}

void BM_Flood100LampsAmong2000Lights(benchmark::State& state) {
    Ref<World> level(new World());
    World& world = *level;
    CurrentWorld = &world;
    BlockType* lamp = new BlockType();
    lamp->index = 0;
    lamp->name = HashStringBase<32>("lamp");
    lamp->properties.bits.Set(PROPERTY_LIGHT);
    lamp->properties.bits.Set(PROPERTY_SWITCH);
    world.blockTypes.push_back(lamp);
    world.InitGrid(kLampSize, kLampSize);
    SeedRandom(23u);
    std::vector<StaticLight> others;
    for (int i = 0; i < kOtherLights; ++i)
        others.push_back(LampLight(world, RandomBelow(kLampSize), RandomBelow(kLampSize)));
    std::vector<vec2<int>> lamps;
    for (int i = 0; i < kLamps; ++i) {
        const vec2<int> cell(10 + (i % 50) * 9, 300 + (i / 50) * 7);
        world.CellAt(cell.x, cell.y)->fg = 0;
        lamps.push_back(cell);
    }
    if (!TaskManager::PeekInstance()) new TaskManager();

    auto relight = [&]() {
        world.staticLightRecords = others;
        for (const vec2<int>& cell : lamps) {
            world.staticLightRecords.push_back(LampLight(world, cell.x, cell.y));
            world.ClearCellFlags(cell.x, cell.y, CELL_OPEN);
        }
        world.RebuildStaticLights();
        TaskManager::Instance()->tasks.clear();
    };

    // The same flood with the tree rebuilt after every switch, timed in this
    // run: the cost the deferred rebuild saves.
    double perSwitchSeconds = 0.0;
    constexpr int kPerSwitchRounds = 5;
    for (int i = 0; i < kPerSwitchRounds; ++i) {
        relight();
        const double start = ThreadSeconds();
        for (const vec2<int>& cell : lamps) {
            AIManager::SwitchLight(cell.x, cell.y, false);
            world.RebuildStaticLights();
        }
        perSwitchSeconds += ThreadSeconds() - start;
    }
    perSwitchSeconds /= kPerSwitchRounds;

    // The frame as the game runs it: the switches, then the one rebuild the
    // next light query makes.
    double frameSeconds = 0.0;
    long frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        relight();
        state.ResumeTiming();
        const double start = ThreadSeconds();
        for (const vec2<int>& cell : lamps) AIManager::SwitchLight(cell.x, cell.y, false);
        benchmark::DoNotOptimize(world.staticLights.FreshRoot());
        frameSeconds += ThreadSeconds() - start;
        ++frames;
    }
    TaskManager::Instance()->tasks.clear();
    const double frame = frames ? frameSeconds / static_cast<double>(frames) : 0.0;
    state.counters["frame_ms"] = frame * 1000.0;
    state.counters["rebuild_per_switch_ms"] = perSwitchSeconds * 1000.0;
    // How many times the frame with one rebuild beats a rebuild per switch.
    state.counters["x_faster_than_rebuild_per_switch"] = frame > 0.0 ? perSwitchSeconds / frame : 0.0;
    state.counters["budget_ms"] = 0.0;  // printed
    CurrentWorld = nullptr;
}
BENCHMARK(BM_Flood100LampsAmong2000Lights)->Unit(benchmark::kMillisecond);

}  // namespace
