// The game file of a running 500 × 500 level with 2,000 dynamic objects and
// 500 world objects: Game::Save (built in memory, one file write) and
// Game::Load, each beside its budget (budget_ms).
#include <benchmark/benchmark.h>

#include <string>

#include "world/BenchLevel.h"
#include "data/Item.h"
#include "data/LevelConfig.h"
#include "framework/core/Random.h"
#include "framework/core/engLog.h"
#include "framework/core/engMemoryFile.h"
#include "objects/DynamicEntity.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"

namespace {

using benchlevel::kSize;
using benchlevel::kSurface;

// A Game in play over the benchmarks' ground level with its objects.
struct RunningGame : benchlevel::Screen {
    RunningGame() : benchlevel::Screen("tolvane-save-bench") {
        if (!screen.Ready()) return;
        engLog::Instance()->mask = 0;
        game = new Game();
        game->loading = false;
        game->mode = GameMode::Play;
        LevelConfig::Instance()->header->techMode = TechTree;
        BuildGround(benchlevel::GroundOptions{true, true});
        game->world = world;
        Ref<Item> crate(new Item());
        crate->name = HashStringBase<32>("crate");
        world->items.push_back(crate);
        for (int i = 0; i < 2000; ++i) {
            DynamicEntity* drop = world->CreateDroppedResource(-1, -1);
            drop->position = vec2<float>(static_cast<float>(RandomRange(0, kSize * 40)),
                                         static_cast<float>(RandomRange(0, kSurface * 40)));
        }
        for (int i = 0; i < 500; ++i) world->CreateEntity(crate.Get(), vec2<int>(RandomRange(1, kSize - 1), kSurface - 1));
        path = std::wstring(screen.folder.path().begin(), screen.folder.path().end()) + L"/game1.sav";
    }
    ~RunningGame() {
        game.Reset();
        Game::ClearInstance();
    }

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
    engMemoryFile bytes;
    running.game->Save(bytes);
    state.counters["bytes"] = static_cast<double>(bytes.Bytes().size());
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
