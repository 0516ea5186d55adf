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

#include "data/LevelConfig.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"

namespace fuzzsupport {

// A Game over the shipped block, item, resource and recipe tables with a
// small level in play, made once per process: what a game file is read
// into.
inline Game& GameLevel() {
    static Game* game = [] {
        testsupport::RecordingEngine& engine = World().world.engine;
        engine.diskFolder = TOLVANE_CONTENT_DIR;
        SeedRandom(5489u);
        Platform::rand_seed(1);
        auto* made = new Game();
        ::World* world = made->world.Get();
        CurrentWorld = world;
        world->parallaxName = HashStringBase<32>("usual_medium");
        world->LoadResourceBinds("data/rodad_resources.xml");
        world->LoadRecipes("data/recipes.xml");
        world->LoadItems("data/items.xml");
        world->LoadBlocks("data/blocks.xml");
        world->InitGrid(8, 6);
        made->loading = false;
        made->mode = GameMode::Play;
        LevelConfig::Instance()->header->techMode = TechTree;
        return made;
    }();
    return *game;
}

}  // namespace fuzzsupport
