// A 500 × 500 level generated from "levels/default.xml" over the shipped
// data with fixed seeds, as the current World seen through a 1920 × 1080
// view; the data singletons go with it.
#pragma once

#include <functional>
#include <string>

#include "ShippedEngine.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "framework/core/engFile.h"
#include "session/Messager.h"
#include "world/LevelPrism.h"
#include "world/World.h"
#include "world/generation/LevelGenerator.h"
#include "world/generation/PlanetTypes.h"
#include "world/nature/BlocksManager.h"
#include "world/water/Water.h"

namespace benchlevel {

class GeneratedLevel {
public:
    GeneratedLevel() {
        if (ShippedBytes({"levels/default.xml", "data/templates.xml", "data/blocks.xml"}) == 0) {
            error = "main.pak is not beside the program";
            return;
        }
        ClearData();
        world = new World();
        world->gameMode = 1;
        world->blockSize = 40;
        world->viewportSize = vec2<int>(1920, 1080);
        CurrentWorld = world.Get();
        new Config("data/world.xml");
        world->LoadBlocks("data/blocks.xml");
        // The shipped sizes stop short of 500 × 500: one more joins them.
        std::string templates;
        engFile file;
        if (file.OpenUtf8("data/templates.xml", engFile::MODE_READ)) {
            templates.resize(static_cast<size_t>(file.GetSize()));
            file.Read(templates.data(), templates.size());
        }
        const size_t sizes = templates.find("<sizes>");
        if (sizes == std::string::npos ||
            !XmlLoader::Instance()->templates.Parse(templates.insert(sizes + 7, "<bench value='500,500'/>"))) {
            error = "no sizes in the shipped templates";
            return;
        }
        LevelConfig* config = new LevelConfig("levels/default.xml");
        config->sizeTemplate = "bench";
        LevelGenerator::SetFixedSeeds(1, 20261215);
    }
    ~GeneratedLevel() {
        LevelGenerator::ClearFixedSeeds();
        // The board points into the world: it goes first.
        AIManager::ClearInstance();
        CurrentWorld = nullptr;
        world.Reset();
        ClearData();
    }
    GeneratedLevel(const GeneratedLevel&) = delete;
    GeneratedLevel& operator=(const GeneratedLevel&) = delete;

    // A new Water and the level generated into the World; false (error set)
    // when it was not.
    bool Generate(const std::function<void(int)>& phaseDone = {}) {
        if (!error.empty()) return false;
        new Water();
        LevelGenerator generator(2);
        generator.phaseDone = phaseDone;
        int status = 0;
        if (!generator.Generate(world.Get(), &status, "levels/default.xml")) error = "the level was not generated";
        return error.empty();
    }

    ShippedEngine shipped;
    Ref<World> world;
    // Why there is no level; empty when there is.
    std::string error;

private:
    static void ClearData() {
        LevelConfig::ClearInstance();
        XmlLoader::ClearInstance();
        PlanetTypes::ClearInstance();
        Config::ClearInstance();
        Messager::ClearInstance();
        BlocksManager::ClearInstance();
        Water::ClearInstance();
        LevelPrism::ClearInstance();
    }
};

}  // namespace benchlevel
