// A 500 × 500 level the benchmark builds (a surface, rock with caves, lamps,
// water pools and lava): one World::Update with 1,000 dynamic objects, 300
// world objects, 100 cell orders, 100 scheduled removals and 50 cell sounds;
// the level setup of the whole grid; and the level written to and read from
// a map file. Each prints its figure beside its budget (budget_ms).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "BenchEngine.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/Item.h"
#include "framework/app/engGameApp.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/Random.h"
#include "framework/core/engFile.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "session/Game.h"
#include "session/Render.h"
#include "session/Sounds.h"
#include "world/World.h"

namespace {

constexpr int kSize = 500;
constexpr int kSurface = 60;

BlockType* MakeType(World& world, const char* name, int layer, bool through) {
    BlockType* type = new BlockType();
    type->index = static_cast<int32_t>(world.blockTypes.size());
    type->name = HashStringBase<32>(name);
    type->drawLayer = layer;
    type->through = through;
    world.blockTypes.push_back(type);
    return type;
}

struct FullHdApp : engGameApp {
    FullHdApp() : engGameApp(L"bench") {
        screenSize[0] = 1920;
        screenSize[1] = 1080;
    }
};

// The headless engine over a folder of its own, the application and a
// level: earth under the surface, rock below with 60 caves of water and
// lava, the rock unrevealed.
struct Level {
    Level() : folder("tolvane-update-bench") {
        if (folder.path().empty()) return;
        engine = MakeBenchEngine(folder.path());
        engine->SetOption(IEngine::OPTION_NO_SOUND, 1);
        engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
        engine->Init();
        SetEngineInterface(engine.get());
        app = std::make_unique<FullHdApp>();
        world = new World();
        CurrentWorld = world.Get();
        const int earth = MakeType(*world, "earth", DRAW_LAYER_NORMAL, false)->index;
        const int rock = MakeType(*world, "rock", DRAW_LAYER_NORMAL, false)->index;
        world->lavaType = MakeType(*world, "lava", DRAW_LAYER_FRONT, true)->index;
        world->InitGrid(kSize, kSize);
        world->horizonRow = kSurface;
        SeedRandom(2024u);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                WorldCell& cell = *world->CellAt(x, y);
                cell.flags = y < kSurface + 20 ? 0 : CELL_UNREVEALED;
                cell.variants = static_cast<uint8_t>(RandomBelow(256));
                if (y >= kSurface) cell.fg = static_cast<int16_t>(y < kSurface + 8 ? earth : rock);
            }
        for (int cave = 0; cave < 60; ++cave) {
            const int cx = RandomRange(5, kSize - 20);
            const int cy = RandomRange(kSurface + 5, kSize - 10);
            for (int y = cy; y < cy + 6; ++y)
                for (int x = cx; x < cx + 14; ++x) {
                    WorldCell& cell = *world->CellAt(x, y);
                    cell.fg = -1;
                    cell.flags = 0;
                    cell.water = y >= cy + 4 ? 0x1f : 0;
                }
            world->CellAt(cx + 3, cy + 5)->fg = static_cast<int16_t>(world->lavaType);
        }
        crate = new Item();
        crate->name = HashStringBase<32>("crate");
        world->items.push_back(crate);
        // In view of a 1920 × 1080 screen at the surface.
        world->scroll = vec2<float>(-200.0f * 64.0f, -(kSurface - 8) * 64.0f);
        world->UpdateViewport();
    }
    ~Level() {
        Render::ClearInstance();
        Sounds::ClearInstance();
        CurrentWorld = nullptr;
        world.Reset();
        Frustum::ClearInstance();
        app.reset();
        SetEngineInterface(nullptr);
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

    BenchFolder folder;
    std::unique_ptr<BenchEngine> engine;
    std::unique_ptr<engGameApp> app;
    Ref<World> world;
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
    const std::wstring path = std::filesystem::path(level.folder.path() + "/level.map").wstring();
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
    const std::wstring path = std::filesystem::path(level.folder.path() + "/level.map").wstring();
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
