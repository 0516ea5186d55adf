// The Game as the program runs it, over the shipped content: the real engine
// over the program's folder (main.pak beside it) drawing into a 1920 × 1080
// null device without sound, the application of that size, and a Game that its own
// update takes through the loading steps to the main menu over campaign
// level 1 ("levels/1.xml", generated).
#pragma once

#include <stdlib.h>

#include <memory>

#include "BenchEngine.h"
#include "FullHdScreen.h"
#include "ShippedEngine.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/engLog.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "data/XmlLoader.h"
#include "session/Game.h"
#include "session/Messager.h"
#include "world/LevelPrism.h"
#include "world/World.h"
#include "world/generation/PlanetTypes.h"
#include "world/nature/BlocksManager.h"
#include "world/water/Water.h"

class ShippedGame {
public:
    explicit ShippedGame(const char* folder) : home(folder) {
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        engine = std::make_unique<CountingEngine>();
        engine->Construct();
        engine->SetOption(IEngine::OPTION_NO_SOUND, 1);
        engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
        // The device as large as the screen, so that whatever asks the
        // engine for the video mode sees what the application shows.
        engine->SetVideoMode(1920, 1080, true);
        engine->Init();
        SetEngineInterface(engine.get());
        engLog::Instance()->mask = 0;
        app = std::make_unique<FullHdScreen::App>();
        ClearData();
        game = new Game();
    }
    ~ShippedGame() {
        game.Reset();
        Game::ClearInstance();
        app.reset();
        ClearData();
        SetEngineInterface(nullptr);
    }
    ShippedGame(const ShippedGame&) = delete;
    ShippedGame& operator=(const ShippedGame&) = delete;

    // Updates the Game a frame of 1/60 s at a time until its loading steps
    // are done; false when they did not end in a level.
    bool Load() {
        for (int i = 0; i < 4 * Game::LAST_LOADING_STEP && game->loading; ++i) game->Update(1.0f / 60.0f);
        return !game->loading && game->world && game->world->width > 0;
    }

    BenchFolder home;
    // The real engine over the program's folder, drawing into the null device.
    std::unique_ptr<CountingEngine> engine;
    std::unique_ptr<engGameApp> app;
    Ref<Game> game;

private:
    // The data singletons start afresh with the Game and go with it: the
    // benchmarks before and after this one build worlds of their own.
    static void ClearData() {
        Config::ClearInstance();
        LevelConfig::ClearInstance();
        XmlLoader::ClearInstance();
        PlanetTypes::ClearInstance();
        Messager::ClearInstance();
        BlocksManager::ClearInstance();
        Water::ClearInstance();
        LevelPrism::ClearInstance();
    }
};
