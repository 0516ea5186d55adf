// One play frame of the Game, Game::Update plus Game::Draw, over the shipped
// content (main.pak beside the program: campaign level 1, which the loading
// steps generate from "levels/1.xml") on a 1920 × 1080 screen drawn into the
// engine's null device.
#include <benchmark/benchmark.h>

#include "ShippedGame.h"
#include "session/Game.h"
#include "session/Render.h"
#include "world/World.h"

namespace {

void BM_GamePlayFrame1080p(benchmark::State& state) {
    ShippedGame shipped("tolvane-frame-bench");
    if (!shipped.Load()) {
        state.SkipWithError("the shipped level did not load (main.pak beside the program?)");
        return;
    }
    Game& game = *shipped.game;
    World& world = *game.world;
    // Play over the middle of the level, where the surface meets the caves.
    game.mode = GameMode::Play;
    game.paused = false;
    world.CenterViewOn(world.CellCenter(vec2<int>(world.width / 2, world.horizonRow)));
    for (auto _ : state) {
        game.Update(1.0f / 60.0f);
        game.Draw();
    }
    size_t entries = 0;
    for (const auto& layer : Render::Instance()->layers) entries += layer.size();
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["cells"] = static_cast<double>(world.width * world.height);
}
BENCHMARK(BM_GamePlayFrame1080p)->Unit(benchmark::kMillisecond);

}  // namespace
