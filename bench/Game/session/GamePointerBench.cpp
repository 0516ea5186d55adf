// The Game's pointer input over a 500 × 500 level with 2,000 world objects
// (the hover test runs for every one on every event): a move without a
// button, printed beside its budget of 0.1 ms; and Game::OnWorldClick with
// 2,000 dynamic objects around the clicked cell, printed.
#include <benchmark/benchmark.h>

#include "FullHdScreen.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "session/ActionMenu.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

constexpr int OBJECTS = 2000;

// A Game in play over a stone level with an open top half.
Ref<Game> PlayingGame() {
    Ref<Game> game(new Game());
    World& world = *game->world;
    world.InitGrid(500, 500);
    // Explored: the objects' hover tests run over revealed cells only.
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x) {
            world.CellAt(x, y)->flags &= static_cast<uint16_t>(~CELL_UNREVEALED);
            if (y >= 250) world.CellAt(x, y)->fg = -1;
        }
    game->loading = false;
    game->mode = GameMode::Play;
    game->aiManager = AIManager::Instance();
    world.UpdateViewport();
    world.CenterViewOn(world.CellCenter(vec2<int>(250, 240)));
    return game;
}

void BM_PointerMoveOver2000Objects(benchmark::State& state) {
    FullHdScreen screen("tolvane-pointer-bench");
    if (!screen.Ready()) {
        state.SkipWithError("no engine");
        return;
    }
    Ref<Game> game = PlayingGame();
    World& world = *game->world;
    SeedRandom(7u);
    for (int i = 0; i < OBJECTS; ++i) {
        Ref<ItemEntity> object(new ItemEntity());
        object->SetCell(RandomRange(0, 499), RandomRange(0, 499));
        object->extent = vec2<float>(40.0f, 40.0f);
        object->hoverTracking = (i % 2) == 0;
        world.objects.push_back(object);
    }
    int step = 0;
    for (auto _ : state) {
        // Every event lands on a new point, so none is dropped early.
        step = (step + 1) % 800;
        game->OnPointer(10, 400 + step, 300 + step / 2);
    }
    state.counters["objects"] = OBJECTS;
    state.counters["budget_ms"] = 0.1;
    game.Reset();
    Game::ClearInstance();
    AIManager::ClearInstance();
}
BENCHMARK(BM_PointerMoveOver2000Objects)->Unit(benchmark::kMillisecond);

void BM_WorldClickAmong2000DynamicObjects(benchmark::State& state) {
    FullHdScreen screen("tolvane-click-bench");
    if (!screen.Ready()) {
        state.SkipWithError("no engine");
        return;
    }
    Ref<Game> game = PlayingGame();
    World& world = *game->world;
    const vec2<int> cell(250, 250);
    const vec2<float> centre = world.CellCenter(cell);
    SeedRandom(11u);
    for (int i = 0; i < OBJECTS; ++i) {
        Ref<DynamicEntity> object(new DynamicEntity(0, -1));
        object->position = vec2<float>(centre.x + static_cast<float>(RandomRange(-400, 400)),
                                       centre.y + static_cast<float>(RandomRange(-400, 400)));
        // Lying ready but still on their pick-up timer: each is looked at
        // and none is taken.
        object->state = 4;
        object->pickupTimer = 1.0f;
        world.dynamicObjects.push_back(object);
    }
    const vec2<float> screenPoint = world.WorldToScreen(centre);
    for (auto _ : state) {
        game->OnWorldClick(static_cast<int>(screenPoint.x), static_cast<int>(screenPoint.y));
        // The click toggles the cell's dig order; take it away again.
        AIManager::Instance()->orders.clear();
    }
    state.counters["dynamic_objects"] = OBJECTS;
    game.Reset();
    Game::ClearInstance();
    AIManager::ClearInstance();
}
BENCHMARK(BM_WorldClickAmong2000DynamicObjects)->Unit(benchmark::kMillisecond);

}  // namespace
