// The game file of a running 500 × 500 level with 2,000 dynamic objects and
// 500 world objects: Game::Save (built in memory, one file write) and
// Game::Load, each beside its budget (budget_ms).
#include <benchmark/benchmark.h>

#include <string>

#include "BenchEngine.h"
#include "data/BlockType.h"
#include "data/Item.h"
#include "data/LevelConfig.h"
#include "framework/app/engGameApp.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/Random.h"
#include "framework/core/engLog.h"
#include "objects/DynamicEntity.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "world/World.h"

namespace {

constexpr int kSize = 500;
constexpr int kSurface = 60;

struct SaveBenchApp : engGameApp {
    SaveBenchApp() : engGameApp(L"bench") {}
};

// A Game in play over a level of earth and rock with its objects.
struct RunningGame {
    RunningGame() : folder("tolvane-save-bench") {
        if (folder.path().empty()) return;
        engine = MakeBenchEngine(folder.path());
        engine->SetOption(IEngine::OPTION_NO_SOUND, 1);
        engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
        engine->Init();
        SetEngineInterface(engine.get());
        engLog::Instance()->mask = 0;
        app = std::make_unique<SaveBenchApp>();
        game = new Game();
        game->loading = false;
        game->mode = GameMode::Play;
        LevelConfig::Instance()->header->techMode = TechTree;
        World& world = *game->world;
        CurrentWorld = &world;
        for (const char* name : {"earth", "rock"}) {
            BlockType* type = new BlockType();
            type->index = static_cast<int32_t>(world.blockTypes.size());
            type->name = HashStringBase<32>(name);
            world.blockTypes.push_back(type);
        }
        world.InitGrid(kSize, kSize);
        world.horizonRow = kSurface;
        SeedRandom(2024u);
        for (int y = kSurface; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                WorldCell& cell = *world.CellAt(x, y);
                cell.fg = static_cast<int16_t>(y < kSurface + 8 ? 0 : 1);
                cell.flags = y < kSurface + 20 ? 0 : CELL_UNREVEALED;
                cell.variants = static_cast<uint8_t>(RandomBelow(256));
            }
        Ref<Item> crate(new Item());
        crate->name = HashStringBase<32>("crate");
        world.items.push_back(crate);
        for (int i = 0; i < 2000; ++i) {
            DynamicEntity* drop = world.CreateDroppedResource(-1, -1);
            drop->position = vec2<float>(static_cast<float>(RandomRange(0, kSize * 40)),
                                         static_cast<float>(RandomRange(0, kSurface * 40)));
        }
        for (int i = 0; i < 500; ++i) world.CreateEntity(crate.Get(), vec2<int>(RandomRange(1, kSize - 1), kSurface - 1));
        path = std::wstring(folder.path().begin(), folder.path().end()) + L"/game1.sav";
    }
    ~RunningGame() {
        game.Reset();
        Game::ClearInstance();
        CurrentWorld = nullptr;
        app.reset();
        SetEngineInterface(nullptr);
    }

    BenchFolder folder;
    std::unique_ptr<BenchEngine> engine;
    std::unique_ptr<engGameApp> app;
    Ref<Game> game;
    std::wstring path;
};

void BM_GameSave(benchmark::State& state) {
    RunningGame running;
    if (!running.game) {
        state.SkipWithError("no engine");
        return;
    }
    for (auto _ : state)
        if (!running.game->Save(false, true, running.path)) state.SkipWithError("the save failed");
    state.counters["budget_ms"] = 50;
    state.counters["objects"] = static_cast<double>(running.game->world->dynamicObjects.size());
    state.counters["world_objects"] = static_cast<double>(running.game->world->objects.size());
}
BENCHMARK(BM_GameSave)->Unit(benchmark::kMillisecond);

void BM_GameLoad(benchmark::State& state) {
    RunningGame running;
    if (!running.game || !running.game->Save(false, true, running.path)) {
        state.SkipWithError("no engine or no save");
        return;
    }
    for (auto _ : state)
        if (!running.game->Load(running.path)) state.SkipWithError("the load failed");
    state.counters["budget_ms"] = 50;
    state.counters["objects"] = static_cast<double>(running.game->world->dynamicObjects.size());
    state.counters["world_objects"] = static_cast<double>(running.game->world->objects.size());
}
BENCHMARK(BM_GameLoad)->Unit(benchmark::kMillisecond);

}  // namespace
