// A World over the shipped archives, for tests of the data the build ships
// and of levels generated from it with seeded generators.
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
#include "framework/core/StringTable.h"
#include "world/LevelPrism.h"
#include "world/World.h"
#include "world/generation/LevelGenerator.h"
#include "world/water/Water.h"

namespace shippedtest {

// Gives each test its own World, bound as CurrentWorld before the test body runs. The singletons
// it relies on are global, so the constructor clears those an earlier test may have left and the
// destructor clears them again. The engine is not started here; a test that needs it running calls
// Start itself.
class ShippedWorldTest : public ::testing::Test {
protected:
    ShippedWorldTest()
        : engine(testsupport::MakeEngineOverArchives(dir, TOLVANE_MAIN_PAK, TOLVANE_LANG_PAK)), bound(engine.get()) {
        engLog::ClearInstance();
        app = std::make_unique<engGameApp>(L"1.2.3");
        datatest::ClearDataSingletons();
        log = std::make_unique<datatest::LogLines>();
        world = new World();
        world->gameMode = 1;
        // With blocks of 40, the 800 x 600 view divides evenly into 20 by 15.
        world->blockSize = 40;
        world->viewportSize = vec2<int>(800, 600);
        CurrentWorld = world.Get();
    }
    ~ShippedWorldTest() override {
        LevelGenerator::ClearFixedSeeds();
        // CurrentWorld was set from this World, so it is emptied before the reference goes.
        CurrentWorld = nullptr;
        // Dropped by hand because members are destroyed only after this body, when the singletons
        // and the app are already gone.
        world.Reset();
        Water::ClearInstance();
        LevelPrism::ClearInstance();
        log.reset();
        datatest::ClearDataSingletons();
        StringTable::ClearInstance();
        app.reset();
        engLog::ClearInstance();
    }
    void Start() { testsupport::StartHeadless(*engine); }
    // The data a new map reads, as the session's loading steps read it.
    void LoadLevelData(const std::string& levelFile) {
        world->LoadResourceBinds("data/rodad_resources.xml");
        world->LoadItems("data/items.xml");
        world->LoadBlocks("data/blocks.xml");
        XmlLoader::Instance()->LoadTemplates();
        new Config("data/world.xml");
        new LevelConfig(levelFile);
    }

    // Declared first: the engine is built from this folder and bound from the engine, and
    // destruction runs in reverse.
    testsupport::TempDir dir;
    std::unique_ptr<testsupport::TestEngine> engine;
    coretest::BoundEngine bound;
    std::unique_ptr<engGameApp> app;
    std::unique_ptr<datatest::LogLines> log;
    Ref<World> world;
};

}  // namespace shippedtest
