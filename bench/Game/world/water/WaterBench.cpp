// Water::Update on the generated 500 × 500 level with its ponds and sea and
// six underground lakes made here, each over a dry chamber: from the level
// set-up's activation of every water sub-level, 60 s at 60 frames a second,
// a lake's floor opened every 5 s. Printed: the mean frame (budget 0.5 ms),
// the worst one (budget 4 ms, a frame carrying a flow step) and the first
// one on its own (the same 4 ms: it steps over everything the set-up
// activated); then World::FinishLevelSetup over that level (budget 20 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "data/Scale.h"
#include "framework/media/engParticleManager.h"
#include "session/Effecter.h"
#include "session/Sounds.h"
#include "world/GeneratedLevel.h"

namespace {

constexpr int kLakes = 6;
constexpr int kLakeWidth = 30;
constexpr int kLakeDepth = 6;

struct Lake {
    int x = 0;
    int floorRow = 0;
};

// A lake of full cells held by stone, a floor of stone, a dry chamber under
// it and stone under that.
Lake MakeLake(World& world, int x, int top) {
    const int stone = world.FindBlockTypeIndex(HashStringBase<32>("stone"));
    const int bottom = top + kLakeDepth + 5;
    for (int y = top; y <= bottom; ++y)
        for (int cx = x - 1; cx <= x + kLakeWidth; ++cx) {
            WorldCell& cell = *world.CellAt(cx, y);
            const bool wall = cx < x || cx >= x + kLakeWidth || y == top + kLakeDepth || y == bottom;
            cell.fg = static_cast<int16_t>(wall ? stone : -1);
            cell.water = static_cast<uint8_t>(!wall && y < top + kLakeDepth ? 0x9f : 0);
        }
    return Lake{x, top + kLakeDepth};
}

std::vector<Lake> MakeLakes(World& world) {
    std::vector<Lake> lakes;
    for (int k = 0; k < kLakes; ++k)
        lakes.push_back(MakeLake(world, 40 + k * 75, world.horizonRow + 20 + k * 25));
    return lakes;
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The water and marks of every cell at the end, to see that a change to the
// flow's speed left its result as it was.
double WaterHash(const World& world) {
    uint32_t hash = 2166136261u;
    for (int y = 0; y < world.height; ++y)
        for (int x = 0; x < world.width; ++x) {
            const WorldCell& cell = *world.CellAt(x, y);
            hash = (hash ^ cell.water) * 16777619u;
            hash = (hash ^ cell.extra) * 16777619u;
        }
    return hash;
}

void BM_WaterUpdate500(benchmark::State& state) {
    benchlevel::GeneratedLevel level;
    // The game's loading screen has made its effects (the pointer trail)
    // before any level is set up.
    engParticleManager::Instance();
    double mean = 0.0, worst = 0.0, first = 0.0, worstLater = 0.0, result = 0.0;
    size_t active = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!level.Generate()) {
            state.SkipWithError(level.error.c_str());
            break;
        }
        World& world = *level.world;
        const std::vector<Lake> lakes = MakeLakes(world);
        world.FinishLevelSetup();
        // The game has its settings and has played its menu's sounds before
        // any level runs.
        Scale::Instance()->ShowFineDetail();
        Sounds::Instance()->GetSound("water_fall");
        Water* water = Water::Instance();
        active = water->active.size();
        state.ResumeTiming();

        constexpr float dt = 1.0f / 60.0f;
        constexpr int frames = 60 * 60;
        double total = 0.0;
        worst = worstLater = 0.0;
        for (int frame = 0; frame < frames; ++frame) {
            if (frame > 0 && frame % 300 == 0) {
                const Lake& lake = lakes[static_cast<size_t>(frame / 300) % lakes.size()];
                const int x = lake.x + 2 + frame / 300;
                world.SetBlock(x, lake.floorRow, -1, false);
                world.AddWaterAround(x, lake.floorRow);
            }
            const auto start = std::chrono::steady_clock::now();
            water->Update(dt);
            const double ms = Ms(std::chrono::steady_clock::now() - start);
            if (frame == 0)
                first = ms;
            else
                worstLater = std::max(worstLater, ms);
            total += ms;
            worst = std::max(worst, ms);
            // The rest of the frame, untimed: effects and sounds run on.
            Effecter::Instance()->Update(dt);
            Sounds::Instance()->Update(dt);
        }
        mean = total / frames;
        result = WaterHash(world);
    }
    state.counters["mean_ms"] = mean;
    state.counters["budget_mean_ms"] = 0.5;
    state.counters["worst_ms"] = worst;
    state.counters["budget_worst_ms"] = 4.0;
    // The first frame carries the step over everything the set-up activated.
    state.counters["first_frame_ms"] = first;
    state.counters["budget_first_frame_ms"] = 4.0;
    state.counters["worst_after_first_ms"] = worstLater;
    state.counters["activated"] = static_cast<double>(active);
    state.counters["water_hash"] = result;
    Effecter::ClearInstance();
    Sounds::ClearInstance();
}
BENCHMARK(BM_WaterUpdate500)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FinishLevelSetupGenerated500(benchmark::State& state) {
    benchlevel::GeneratedLevel level;
    if (!level.Generate()) {
        state.SkipWithError(level.error.c_str());
        return;
    }
    MakeLakes(*level.world);
    for (auto _ : state) level.world->FinishLevelSetup();
    state.counters["activated"] = static_cast<double>(Water::Instance()->active.size());
    state.counters["budget_ms"] = 20.0;
}
BENCHMARK(BM_FinishLevelSetupGenerated500)->Unit(benchmark::kMillisecond);

}  // namespace
