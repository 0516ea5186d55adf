// What the fuzz targets of the game-data readers share: the shipped content
// behind the recording engine's files (so a reader finds the other files it
// needs), every data singleton fresh for each input, and a World as the
// current one with the shipped resource and recipe tables when asked.
#pragma once

#include <string>

#include "DataSingletons.h"
#include "FuzzSupport.h"
#include "Platform.h"
#include "framework/core/Random.h"
#include "world/World.h"

namespace fuzzsupport {

class DataWorld {
public:
    // withTables: the shipped resources and recipes, bound to the shipped
    // planet "usual_medium".
    explicit DataWorld(bool withTables) {
        testsupport::RecordingEngine& engine = World().world.engine;
        engine.diskFolder = TOLVANE_CONTENT_DIR;
        datatest::ClearDataSingletons();
        SeedRandom(5489u);
        Platform::rand_seed(1);
        world = new ::World();
        world->gameMode = 1;
        world->blockSize = 40;
        CurrentWorld = world.Get();
        if (withTables) {
            world->parallaxName = HashStringBase<32>("usual_medium");
            world->LoadResourceBinds("data/rodad_resources.xml");
            world->LoadRecipes("data/recipes.xml");
        }
    }
    ~DataWorld() {
        datatest::ClearDataSingletons();
        CurrentWorld = nullptr;
        world.Reset();
        World().world.engine.files.clear();
    }
    DataWorld(const DataWorld&) = delete;
    DataWorld& operator=(const DataWorld&) = delete;

    Ref<::World> world;
};

}  // namespace fuzzsupport
