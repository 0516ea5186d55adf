// The editor's whole-grid operations on a 500 × 500 level over the shipped
// block types (main.pak beside the program): the used area found and the
// level cropped to it (budget 5 ms), printed beside one plain pass reading
// every cell's bytes; and an empty level filled with dirt (budget 10 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "ShippedEngine.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/Random.h"
#include "tools/WorldEditor.h"
#include "world/World.h"

namespace {

constexpr int kSize = 500;

struct EditorLevel {
    EditorLevel() {
        if (ShippedBytes({"data/blocks.xml", "data/world.xml"}) == 0) {
            error = "main.pak is not beside the program";
            return;
        }
        new Config("data/world.xml");
        world = new World();
        CurrentWorld = world.Get();
        world->LoadResourceBinds("data/rodad_resources.xml");
        world->LoadItems("data/items.xml");
        world->LoadBlocks("data/blocks.xml");
        world->InitGrid(100, 100);
        editor.editWorld = world;
        dirt = world->FindBlockTypeIndex(HashStringBase<32>("dirt"));
        for (BlockType* type : world->blockTypes)
            if (type && type->index != dirt && type->parentIndex < 0) {
                rock = type->index;
                break;
            }
        if (dirt < 0 || rock < 0) error = "no dirt or no other block type in the shipped blocks";
        SeedRandom(11u);
    }
    ~EditorLevel() {
        editor.editWorld.Reset();
        CurrentWorld = nullptr;
        world.Reset();
        Config::ClearInstance();
    }

    // Sky over the top fifth, dirt on both layers below, rock pockets
    // scattered through the ground so the used area is most of the grid.
    void LayGround() {
        world->Create(kSize, kSize);
        for (int y = kSize / 5; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                WorldCell& cell = *world->CellAt(x, y);
                const bool pocket = x >= 20 && x < kSize - 20 && y < kSize - 20 && (x * 7 + y * 13) % 41 == 0;
                cell.fg = static_cast<int16_t>(pocket ? rock : dirt);
                cell.bg = static_cast<int16_t>(dirt);
            }
    }

    ShippedEngine shipped;
    Ref<World> world;
    WorldEditor editor;
    int dirt = -1;
    int rock = -1;
    const char* error = nullptr;
};

// One pass reading every byte of the cells, the least a whole-grid scan can cost.
double CellPassMs(const World& world) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(world.cells.data());
    const size_t count = world.cells.size() * sizeof(WorldCell);
    double best = 1e9;
    for (int run = 0; run < 20; ++run) {
        const auto start = std::chrono::steady_clock::now();
        uint32_t sum = 0;
        for (size_t i = 0; i < count; ++i) sum += bytes[i];
        benchmark::DoNotOptimize(sum);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

void BM_EditorUsedAreaAndCrop(benchmark::State& state) {
    EditorLevel level;
    if (level.error) {
        state.SkipWithError(level.error);
        return;
    }
    level.LayGround();
    const double pass = CellPassMs(*level.world);
    const std::vector<WorldCell> ground = level.world->cells;
    int croppedWidth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        World& world = *level.world;
        world.cells = ground;
        world.width = kSize;
        world.height = kSize;
        state.ResumeTiming();
        level.editor.ComputeUsedArea();
        level.editor.Crop();
        croppedWidth = world.width;
    }
    if (croppedWidth != kSize - 40 + 6) state.SkipWithError("the level was not cropped to its rock pockets");
    state.counters["cells"] = static_cast<double>(kSize) * kSize;
    state.counters["one_pass_ms"] = pass;
    state.counters["budget_ms"] = 5.0;
}
BENCHMARK(BM_EditorUsedAreaAndCrop)->Unit(benchmark::kMillisecond);

void BM_EditorFillDirt(benchmark::State& state) {
    EditorLevel level;
    if (level.error) {
        state.SkipWithError(level.error);
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        level.world->Create(kSize, kSize);
        state.ResumeTiming();
        level.editor.FillDirt();
    }
    if (level.world->GetBlockIndexAt(kSize - 1, kSize - 1) != level.dirt) state.SkipWithError("no dirt was laid");
    state.counters["cells"] = static_cast<double>(kSize) * kSize;
    state.counters["budget_ms"] = 10.0;
}
BENCHMARK(BM_EditorFillDirt)->Unit(benchmark::kMillisecond);

}  // namespace
