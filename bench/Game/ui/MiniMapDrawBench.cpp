// One frame of the minimap through the recording engine (not recording)
// over the terrain of the generated level (world/GeneratedLevel.h), every
// cell revealed: its Draw over the whole 500 × 500 level (step 7, 71 × 71
// samples; budget 0.2 ms) and over a 100 × 100 piece of it (10,000
// samples, more quads than the engine puts in one batch of 24,000
// vertices when drawn one a sample; budget 0.3 ms). Beside each, in the
// same run, the cost of that many bare quads, one a sample with its colour
// (batch_ms), and the quads the draw makes, runs of equal samples being
// one. Then Update with 20 live attack marks (budget 0.02 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "PakEntry.h"
#include "RecordingEngine.h"
#include "ThreadClock.h"
#include "../world/GeneratedLevel.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/engLog.h"
#include "framework/media/engParticleManager.h"
#include "ui/MiniMap.h"
#include "world/World.h"

namespace {

// The generated level's terrain, revealed, as a World of that size (the
// whole level, or a piece from its left edge around its surface) with a
// view of 1920 x 1080 pixels, drawn through the recording engine with the
// minimap fitted and sampled.
struct MapScene {
    explicit MapScene(int cells) {
        if (!level.Generate()) {
            error = level.error;
            return;
        }
        World& generated = *level.world;
        if (cells >= generated.width) {
            world = level.world;
        } else {
            world = new World();
            world->gameMode = 1;
            world->blockSize = 40;
            world->LoadBlocks("data/blocks.xml");
            world->InitGrid(cells, cells);
            const int fromY = std::max(0, generated.horizonRow - cells / 4);
            for (int y = 0; y < cells; ++y)
                for (int x = 0; x < cells; ++x) *world->CellAt(x, y) = *generated.CellAt(x, fromY + y);
            world->horizonRow = generated.horizonRow - fromY;
        }
        for (WorldCell& cell : world->cells) cell.flags &= ~CELL_UNREVEALED;
        world->viewSizeWorld = vec2<float>(1920.0f, 1080.0f);
        world->scroll = vec2<float>(-400.0f, -800.0f);
        world->trackedCell = vec2<int>(cells / 2, world->horizonRow);
        CurrentWorld = world.Get();
        previous = SetEngineInterface(&engine);
        engine.recording = false;
        const std::string effect = FromPak(TOLVANE_MAIN_PAK, "gfx/particles/minimap_attack.xml");
        if (!effect.empty()) engine.PutFile(L"gfx/particles/minimap_attack.xml", effect);
        engParticleManager::ClearInstance();
        map = MiniMap::Instance();
        map->size = 220.0f;
        map->left = 1680.0f;
        map->top = 20.0f;
        map->Update(0.0f);
    }
    ~MapScene() {
        MiniMap::ClearInstance();
        engParticleManager::ClearInstance();
        if (previous) SetEngineInterface(previous);
        CurrentWorld = level.world.Get();
        world.Reset();
    }

    benchlevel::GeneratedLevel level;
    std::string error;
    testsupport::RecordingEngine engine;
    IEngine* previous = nullptr;
    Ref<World> world;
    MiniMap* map = nullptr;
};

void RunDraw(benchmark::State& state, int cells, double budgetMs) {
    MapScene scene(cells);
    if (!scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    MiniMap& map = *scene.map;
    // One recorded draw for its quads.
    scene.engine.recording = true;
    scene.engine.ClearCalls();
    map.Draw();
    const size_t quads = scene.engine.CountOf("DrawQuad");
    scene.engine.ClearCalls();
    scene.engine.recording = false;

    // One bare quad a sample, a colour each, as the frame's batch would take.
    constexpr int kRounds = 500;
    const float xs[4] = {0.0f, 3.0f, 3.0f, 0.0f};
    const float ys[4] = {0.0f, 0.0f, 3.0f, 3.0f};
    double start = ThreadSeconds();
    for (int round = 0; round < kRounds; ++round)
        for (size_t i = 0; i < map.cells.size(); ++i) {
            g_Engine->SetColor(static_cast<int>(i & 255), 10, 20, 255);
            g_Engine->DrawQuad(xs, ys);
        }
    const double batchMs = (ThreadSeconds() - start) * 1e3 / kRounds;

    for (auto _ : state) map.Draw();
    state.counters["budget_ms"] = budgetMs;
    state.counters["batch_ms"] = batchMs;
    state.counters["quads"] = static_cast<double>(quads);
    state.counters["samples"] = static_cast<double>(map.cells.size());
}

void BM_MiniMapDraw500x500(benchmark::State& state) { RunDraw(state, 500, 0.2); }
BENCHMARK(BM_MiniMapDraw500x500)->Unit(benchmark::kMillisecond);

void BM_MiniMapDraw100x100(benchmark::State& state) { RunDraw(state, 100, 0.3); }
BENCHMARK(BM_MiniMapDraw100x100)->Unit(benchmark::kMillisecond);

void BM_MiniMapUpdate20Marks(benchmark::State& state) {
    MapScene scene(500);
    if (!scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    MiniMap& map = *scene.map;
    // 20 marks 10 cells apart along two rows.
    for (int i = 0; i < 20; ++i) map.AddAttackMark(20 + (i % 10) * 10, 100 + (i / 10) * 10);
    if (map.marks.size() != 20) {
        state.SkipWithError("gfx/particles/minimap_attack.xml is not in main.pak");
        return;
    }
    map.rebuildCountdown = 1e9f;
    for (auto _ : state) {
        map.Update(1.0f / 60.0f);
        // Kept alive and the countdown far: the 20 marks' step alone.
        for (AttackMark& mark : map.marks) mark.secondsLeft = MiniMap::ATTACK_MARK_SECONDS;
        map.rebuildCountdown = 1e9f;
    }
    state.counters["budget_ms"] = 0.02;
    state.counters["marks"] = static_cast<double>(map.marks.size());
}
BENCHMARK(BM_MiniMapUpdate20Marks)->Unit(benchmark::kMillisecond);

}  // namespace
