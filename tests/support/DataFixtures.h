// The fixture of the game-data tests: the recording engine with its files
// in memory, an application object, a World published as the current one,
// and every singleton of the data code fresh at the start and gone at the
// end. Streams over bytes built in the test stand in for save files.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "DataSingletons.h"
#include "LogLines.h"
#include "Platform.h"
#include "SaveTestKit.h"
#include "creatures/IEnemyBase.h"
#include "data/Backgrounds.h"
#include "data/BlockType.h"
#include "data/Border.h"
#include "data/Config.h"
#include "data/CrashVisitHistory.h"
#include "data/Farms.h"
#include "data/GameSettings.h"
#include "data/LevelConfig.h"
#include "data/Reciper.h"
#include "data/Scale.h"
#include "data/SoundBinder.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "framework/core/Random.h"
#include "framework/core/engFile.h"
#include "framework/core/engLocal.h"
#include "framework/core/engLog.h"
#include "framework/media/SpineAnimator.h"
#include "monsters/MonstersManager.h"
#include "quests/QuestsManager.h"
#include "session/Animator.h"
#include "session/Messager.h"
#include "session/Render.h"
#include "session/Sounds.h"
#include "world/World.h"
#include "world/generation/PlanetTypes.h"

namespace datatest {

using LogLines = testsupport::LogLines;

class DataTest : public ::testing::Test {
protected:
    DataTest() {
        ClearDataSingletons();
        SeedRandom(5489u);
        Platform::rand_seed(1);
        world = new World();
        world->gameMode = 1;
        world->blockSize = 40;
        CurrentWorld = world.Get();
        log = std::make_unique<LogLines>();
    }
    ~DataTest() override {
        log.reset();
        ClearDataSingletons();
        CurrentWorld = nullptr;
        world.Reset();
    }

    // The block types of a blocks file with these definitions.
    void LoadBlocks(const std::string& definitions) {
        PutFile("data/blocks.xml", "<blocks>" + definitions + "</blocks>");
        world->LoadBlocks("data/blocks.xml");
    }
    BlockType* Block(const char* name) const {
        BlockType* type = FindBlockTypeByHash(HashStringBase<32>(name).hash);
        EXPECT_NE(type, nullptr) << name;
        return type;
    }

    void PutFile(const std::string& path, const std::string& text) {
        engine.engine.PutFile(testsupport::Wide(path), text);
    }
    // The world's resource and recipe tables from the given elements; the
    // planet list holds "usual_medium" (default) and "desert", and every
    // resource is bound to "usual_medium", the world's planet.
    void LoadTables(const std::string& resources, const std::string& recipes = "") {
        PutFile("data/templates.xml",
                "<templates><planets><planet id='0' name='usual_medium' default='true'/>"
                "<planet id='1' name='desert'/></planets></templates>");
        PutFile("data/creatures.xml", "<creatures/>");
        PutFile("data/resource_bind.xml", "<binds></binds>");
        PutFile("data/rodad_resources.xml", "<resources>" + resources + "</resources>");
        PutFile("data/recipes.xml", "<recipes>" + recipes + "</recipes>");
        world->parallaxName = HashStringBase<32>("usual_medium");
        world->LoadResourceBinds("data/rodad_resources.xml");
        world->LoadRecipes("data/recipes.xml");
    }
    int Resource(const char* name) const { return world->FindResourceIndex(HashStringBase<32>(name)); }
    Recipe& RecipeNamed(const char* name) {
        Recipe* recipe = world->FindRecipe(HashStringBase<32>(name));
        EXPECT_NE(recipe, nullptr) << name;
        static Recipe none;
        return recipe ? *recipe : none;
    }

    // The on-screen message log's lines.
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        if (Messager* messager = Messager::PeekInstance())
            for (const MessageEntry& line : messager->lines) out.push_back(line.text);
        return out;
    }
    // The technology mode of the running game.
    void SetTechMode(int mode) { LevelConfig::Instance()->header->techMode = mode; }

    // What a writer puts into a stream, as bytes.
    template <class Write>
    std::string Written(Write write) {
        {
            engFile file(L"stream.bin", engFile::MODE_WRITE);
            write(file);
            file.Close();
        }
        return engine.engine.FileContent(L"stream.bin").value_or("");
    }
    // A reading stream over bytes.
    std::unique_ptr<engFile> Reading(const std::string& bytes) {
        engine.engine.PutFile(L"stream.bin", bytes);
        return std::make_unique<engFile>(L"stream.bin", engFile::MODE_MEMORY);
    }

    coretest::FakeEngineWorld engine;
    Ref<World> world;
    std::unique_ptr<LogLines> log;
};

}  // namespace datatest
