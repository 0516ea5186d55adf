// A World over the shipped archives with the data a new map reads, for tests
// that generate the shipped levels with seeded generators.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "CoreFixtures.h"
#include "DataFixtures.h"
#include "TestSupport.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "data/XmlLoader.h"
#include "framework/app/engGameApp.h"
#include "world/LevelGenerator.h"
#include "world/LevelPrism.h"
#include "world/Water.h"
#include "world/World.h"

namespace shippedlevel {

class ShippedLevelTest : public ::testing::Test {
protected:
    ShippedLevelTest()
        : engine(testsupport::MakeEngineOverArchives(dir, TOLVANE_MAIN_PAK, TOLVANE_LANG_PAK)), bound(engine.get()) {
        engLog::ClearInstance();
        app = std::make_unique<engGameApp>(L"1.2.3");
        datatest::ClearDataSingletons();
        log = std::make_unique<datatest::LogLines>();
        world = new World();
        world->gameMode = 1;
        world->blockSize = 40;
        world->viewportSize = vec2<int>(800, 600);
        CurrentWorld = world.Get();
    }
    ~ShippedLevelTest() override {
        LevelGenerator::ClearFixedSeeds();
        CurrentWorld = nullptr;
        world.Reset();
        Water::ClearInstance();
        LevelPrism::ClearInstance();
        log.reset();
        datatest::ClearDataSingletons();
        app.reset();
        engLog::ClearInstance();
    }
    // A graphics device (Irrlicht's null one) and a silent sound device,
    // so pictures and sounds decode.
    void Start() {
        if (!std::getenv("ALSOFT_DRIVERS")) setenv("ALSOFT_DRIVERS", "null", 1);
        engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
        engine->Init();
    }
    // The data a new map reads, as the session's loading steps read it.
    void LoadLevelData(const std::string& levelFile) {
        world->LoadResourceBinds("data/rodad_resources.xml");
        world->LoadItems("data/items.xml");
        world->LoadBlocks("data/blocks.xml");
        XmlLoader::Instance()->LoadTemplates();
        new Config("data/world.xml");
        new LevelConfig(levelFile);
    }

    testsupport::TempDir dir;
    std::unique_ptr<testsupport::TestEngine> engine;
    coretest::BoundEngine bound;
    std::unique_ptr<engGameApp> app;
    std::unique_ptr<datatest::LogLines> log;
    Ref<World> world;
};

}  // namespace shippedlevel
