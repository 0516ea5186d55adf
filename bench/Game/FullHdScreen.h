// The headless engine over a benchmark folder of its own, bound as the
// engine while it lives, with the application as a 1920 × 1080 screen
// whatever the null device says.
#pragma once

#include <memory>

#include "BenchEngine.h"
#include "framework/app/engGameApp.h"
#include "framework/core/GlobalObjects.h"

struct FullHdScreen {
    explicit FullHdScreen(const char* name) : folder(name) {
        if (folder.path().empty()) return;
        engine = MakeBenchEngine(folder.path());
        engine->SetOption(IEngine::OPTION_NO_SOUND, 1);
        engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
        engine->Init();
        SetEngineInterface(engine.get());
        app = std::make_unique<App>();
    }
    ~FullHdScreen() {
        app.reset();
        if (engine) SetEngineInterface(nullptr);
    }
    FullHdScreen(const FullHdScreen&) = delete;
    FullHdScreen& operator=(const FullHdScreen&) = delete;

    bool Ready() const { return engine != nullptr; }

    struct App : engGameApp {
        App() : engGameApp(L"bench") {
            screenSize[0] = 1920;
            screenSize[1] = 1080;
        }
    };

    BenchFolder folder;
    std::unique_ptr<BenchEngine> engine;
    std::unique_ptr<engGameApp> app;
};
