// The guardians of the shipped predefined rooms: the "beholder" creature
// loads from the shipped description with its icon and drops, and a level of
// the usual planet generated over the shipped archives stamps its required
// room with beholders inside it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "DataFixtures.h"
#include "TestSupport.h"
#include "creatures/Creature.h"
#include "creatures/MonstersManager.h"
#include "framework/app/engGameApp.h"
#include "framework/core/engXml.h"
#include "world/LevelGenerator.h"
#include "world/LevelPrism.h"
#include "world/Water.h"

namespace {

class ShippedRoomGuards : public ::testing::Test {
protected:
    ShippedRoomGuards()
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
    ~ShippedRoomGuards() override {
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
    std::vector<Creature*> Beholders() const {
        std::vector<Creature*> out;
        for (const Ref<Creature>& creature : MonstersManager::Instance()->creatures)
            if (creature && creature->name == HashStringBase<32>("beholder")) out.push_back(creature.Get());
        return out;
    }

    testsupport::TempDir dir;
    std::unique_ptr<testsupport::TestEngine> engine;
    coretest::BoundEngine bound;
    std::unique_ptr<engGameApp> app;
    std::unique_ptr<datatest::LogLines> log;
    Ref<World> world;
};

TEST_F(ShippedRoomGuards, TheBeholderLoadsWithItsIconAndDrops) {
    Start();
    world->LoadResourceBinds("data/rodad_resources.xml");
    const vec2<int> cell(3, 4);
    Creature* made = MonstersManager::Instance()->CreateCreature(HashStringBase<32>("beholder"), &cell, 1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetCell(), cell);
    engXmlNode element;
    made->LoadParams(element);
    ASSERT_TRUE(element.IsValid());
    EXPECT_GT(made->maxHealth, 0.0f);
    EXPECT_EQ(made->health, made->maxHealth);
    EXPECT_GT(made->walkSpeed, 0);
    EXPECT_GT(made->attack, 0.0f);
    EXPECT_GE(made->radius, 2);
    EXPECT_TRUE(made->marker.IsValid());
    ASSERT_EQ(made->drops.size(), 1u);
    EXPECT_GE(made->drops[0].type, 0);
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

// "levels/1.xml" is a usual-planet level: the vault, required there, is
// placed and gets floor(85 / 40 + 0.5) = 2 beholders in its open inside.
TEST_F(ShippedRoomGuards, AGeneratedLevelPutsBeholdersIntoItsRoom) {
    LoadLevelData("levels/1.xml");
    ASSERT_EQ(LevelConfig::Instance()->planetId, 0);
    new Water();
    LevelGenerator::SetFixedSeeds(3, 20261215);
    LevelGenerator generator;
    int status = 0;
    ASSERT_TRUE(generator.Generate(world.Get(), &status, "levels/1.xml"));

    const PlacedRoom* vault = nullptr;
    for (const PlacedRoom& room : generator.placedRooms)
        if (room.file == L"room_vault.map") vault = &room;
    ASSERT_NE(vault, nullptr);
    ASSERT_FALSE(vault->position.IsZero());
    const int perBeholder = Config::Instance()->beholderonblocks;
    ASSERT_GT(perBeholder, 0);
    const int expected =
        static_cast<int>(std::floor(static_cast<float>(vault->size.x * vault->size.y) / perBeholder + 0.5f));
    ASSERT_GE(expected, 1);

    // Every beholder stands inside one of the stamped rooms, in the open.
    int inVault = 0;
    for (Creature* beholder : Beholders()) {
        const vec2<int> at = beholder->GetCell();
        bool inRoom = false;
        for (const PlacedRoom& room : generator.placedRooms) {
            if (room.position.IsZero()) continue;
            const vec2<int> half((room.size.x + 1) / 2, (room.size.y + 1) / 2);
            if (std::abs(at.x - room.position.x) <= half.x && std::abs(at.y - room.position.y) <= half.y) {
                inRoom = true;
                inVault += &room == vault ? 1 : 0;
            }
        }
        EXPECT_TRUE(inRoom) << at.x << ", " << at.y;
        EXPECT_FALSE(world->IsBlocked(at.x, at.y, false, false, vec2<int>()) &&
                     world->IsBlocked(at.x, at.y - 1, false, false, vec2<int>()))
            << at.x << ", " << at.y;
    }
    EXPECT_EQ(inVault, expected);
}

}  // namespace

// Every shipped kind is described under the keys the creature code reads:
// a kind made from it has health and walks.
TEST_F(ShippedRoomGuards, EveryShippedCreatureHasHealthAndAWalkSpeed) {
    Start();
    world->LoadResourceBinds("data/rodad_resources.xml");
    engXml creatures;
    ASSERT_TRUE(creatures.LoadFile("data/creatures.xml"));
    int kinds = 0;
    for (engXmlNode node = creatures.root.FirstChildElement("creature"); node.IsValid();
         node = node.NextSiblingElement("creature")) {
        std::string name;
        ASSERT_TRUE(node.GetAttribute("name", name));
        const vec2<int> cell(3, 4);
        Creature* made = MonstersManager::Instance()->CreateCreature(HashStringBase<32>(name.c_str()), &cell, 1);
        ASSERT_NE(made, nullptr) << name;
        engXmlNode element;
        made->LoadParams(element);
        EXPECT_GT(made->maxHealth, 0.0f) << name;
        EXPECT_GT(made->walkSpeed, 0) << name;
        ++kinds;
    }
    EXPECT_GE(kinds, 2);
}
