// A 500 × 500 level the benchmark builds (a surface, rock with caves, lamps,
// water pools and lava): one World::Update with 1,000 dynamic objects, 300
// world objects, 100 cell orders, 100 scheduled removals and 50 cell sounds;
// the level setup of the whole grid; and the level written to and read from
// a map file. Each prints its figure beside its budget (budget_ms).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "BenchLevel.h"
#include "data/Config.h"
#include "data/Item.h"
#include "framework/core/Random.h"
#include "framework/core/engFile.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

using benchlevel::kSize;
using benchlevel::kSurface;

// The ground level with water in its caves, a crate item and the view.
struct Level : benchlevel::Screen {
    Level() : Screen("tolvane-update-bench") {
        BuildGround({false, true});
        if (!world) return;
        crate = new Item();
        crate->name = HashStringBase<32>("crate");
        world->items.push_back(crate);
        world->scroll = vec2<float>(-200.0f * 64.0f, -(kSurface - 8) * 64.0f);
        world->UpdateViewport();
    }

    // The work of a busy frame.
    void Populate() {
        for (int i = 0; i < 1000; ++i) {
            DynamicEntity* drop = world->CreateDroppedResource(-1, -1);
            drop->position = vec2<float>(static_cast<float>(RandomRange(0, kSize * 64)),
                                         static_cast<float>(RandomRange(0, kSurface * 64)));
        }
        for (int i = 0; i < 300; ++i)
            world->CreateEntity(crate.Get(), vec2<int>(RandomRange(1, kSize - 1), kSurface - 1));
        RefillOrders();
        const vec2<int> view = world->ViewCenterCell();
        for (int i = 0; i < 50; ++i) {
            CellSoundRecord record;
            record.cellX = view.x - 10 + i % 20;
            record.cellY = view.y - 2 + i / 20;
            record.instance = new SoundInstance();
            world->cellSounds.push_back(record);
        }
    }
    // Orders end after a few idle seconds and removals at their time: both
    // are put back between measured stretches.
    void RefillOrders() {
        world->cellOrders.Clear();
        for (int i = 0; i < 100; ++i) world->AddCellOrder(10.0f, vec2<int>(100 + i, kSurface + 2));
        world->scheduledRemovals = ScheduledRemovals();
        for (int i = 0; i < 100; ++i) {
            const int index = world->CellIndex(300 + i % 50, kSurface + 1 + i / 50);
            world->scheduledRemovals.index[index] = i;
            world->scheduledRemovals.records.push_back({index, 1.0e6f, world->GetBlockIndexAt(300 + i % 50, kSurface + 1 + i / 50), 0});
        }
    }

    Ref<Item> crate;
};

void BM_WorldUpdateBusyFrame(benchmark::State& state) {
    Level level;
    if (!level.world) {
        state.SkipWithError("no engine");
        return;
    }
    level.Populate();
    int frames = 0;
    for (auto _ : state) {
        if (++frames % 120 == 0) {
            state.PauseTiming();
            level.RefillOrders();
            state.ResumeTiming();
        }
        level.world->Update(1.0f / 60.0f);
    }
    state.counters["dynamic"] = static_cast<double>(level.world->dynamicObjects.size());
    state.counters["objects"] = static_cast<double>(level.world->objects.size());
    state.counters["orders"] = static_cast<double>(level.world->cellOrders.keys.size());
    state.counters["removals"] = static_cast<double>(level.world->scheduledRemovals.records.size());
    state.counters["sounds"] = static_cast<double>(level.world->cellSounds.size());
    state.counters["budget_ms"] = 0.5;
}
BENCHMARK(BM_WorldUpdateBusyFrame)->Unit(benchmark::kMillisecond);

// Shapes, lights, water and objects derived for every cell. Its budget of
// 20 ms holds once the water simulation is real; printed until then.
void BM_FinishLevelSetup500(benchmark::State& state) {
    Level level;
    if (!level.world) {
        state.SkipWithError("no engine");
        return;
    }
    for (auto _ : state) level.world->FinishLevelSetup();
    state.counters["budget_ms"] = 20.0;
}
BENCHMARK(BM_FinishLevelSetup500)->Unit(benchmark::kMillisecond);

void BM_SaveMapFile500(benchmark::State& state) {
    Level level;
    if (!level.world) {
        state.SkipWithError("no engine");
        return;
    }
    level.Populate();
    const std::wstring path = std::filesystem::path(level.screen.folder.path() + "/level.map").wstring();
    for (auto _ : state)
        if (!level.world->SaveMapFile(path)) state.SkipWithError("the map was not written");
    engFile file;
    if (file.Open(path.c_str(), engFile::MODE_READ)) state.counters["bytes"] = file.GetSize();
    state.counters["budget_ms"] = 50.0;
}
BENCHMARK(BM_SaveMapFile500)->Unit(benchmark::kMillisecond);

void BM_LoadMapFile500(benchmark::State& state) {
    Level level;
    if (!level.world) {
        state.SkipWithError("no engine");
        return;
    }
    level.Populate();
    const std::wstring path = std::filesystem::path(level.screen.folder.path() + "/level.map").wstring();
    if (!level.world->SaveMapFile(path)) {
        state.SkipWithError("the map was not written");
        return;
    }
    for (auto _ : state)
        if (!level.world->LoadMapFile(nullptr, path)) state.SkipWithError("the map was not read");
    state.counters["objects"] = static_cast<double>(level.world->objects.size());
    state.counters["budget_ms"] = 50.0;
}
BENCHMARK(BM_LoadMapFile500)->Unit(benchmark::kMillisecond);

}  // namespace
