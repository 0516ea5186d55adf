// One play frame of the Game, Game::Update plus Game::Draw, over the shipped
// content (main.pak beside the program: the original level after the loading
// steps) on a 1920 × 1080 screen drawn into the engine's null device.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include "BenchEngine.h"
#include "data/Scale.h"
#include "framework/app/engGameApp.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/engLog.h"
#include "session/Game.h"
#include "session/Render.h"
#include "world/World.h"

namespace {

// The real engine over the program's folder, drawing into the null device.
class ShippedNullEngine : public EngineImplWin32 {
public:
    irr::IrrlichtDevice* createGraphicsDevice(const irr::SIrrlichtCreationParameters& p) override {
        irr::SIrrlichtCreationParameters params = p;
        params.DriverType = irr::video::EDT_NULL;
        params.Fullscreen = false;
        return irr::createDeviceEx(params);
    }
};

struct FullHdApp : engGameApp {
    FullHdApp() : engGameApp(L"bench") {
        screenSize[0] = 1920;
        screenSize[1] = 1080;
    }
};

void BM_GamePlayFrame1080p(benchmark::State& state) {
    BenchFolder home("tolvane-frame-bench");
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    auto engine = std::make_unique<ShippedNullEngine>();
    engine->Construct();
    engine->SetOption(IEngine::OPTION_NO_SOUND, 1);
    engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
    engine->Init();
    SetEngineInterface(engine.get());
    engLog::Instance()->mask = 0;
    {
        FullHdApp app;
        Ref<Game> game(new Game());
        for (int i = 0; i < 40 && game->loading; ++i) game->Update(1.0f / 60.0f);
        World& world = *game->world;
        if (game->loading || world.width == 0) {
            state.SkipWithError("the shipped level did not load (main.pak beside the program?)");
        } else {
            // Play over the middle of the level, where the surface meets the
            // caves.
            game->mode = GameMode::Play;
            game->paused = false;
            world.CenterViewOn(world.CellCenter(vec2<int>(world.width / 2, world.horizonRow)));
            for (auto _ : state) {
                game->Update(1.0f / 60.0f);
                game->Draw();
            }
            size_t entries = 0;
            for (const auto& layer : Render::Instance()->layers) entries += layer.size();
            state.counters["entries"] = static_cast<double>(entries);
            state.counters["cells"] = static_cast<double>(world.width * world.height);
        }
        game.Reset();
        Game::ClearInstance();
    }
    SetEngineInterface(nullptr);
}
BENCHMARK(BM_GamePlayFrame1080p)->Unit(benchmark::kMillisecond);

}  // namespace
