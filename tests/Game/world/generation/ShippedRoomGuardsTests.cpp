// The guardians of the shipped predefined rooms: the "beholder" creature
// loads from the shipped description with its icon and drops, and a level of
// the usual planet generated over the shipped archives stamps its required
// room with beholders inside it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ShippedWorldFixture.h"
#include "creatures/Creature.h"
#include "framework/core/engXml.h"
#include "data/XmlLoader.h"
#include "monsters/MonstersManager.h"

namespace {

class ShippedRoomGuards : public shippedtest::ShippedWorldTest {
protected:
    std::vector<Creature*> Beholders() const {
        std::vector<Creature*> out;
        for (const Ref<Creature>& creature : MonstersManager::Instance()->creatures)
            if (creature && creature->name == HashStringBase<32>("beholder")) out.push_back(creature.Get());
        return out;
    }
};

TEST_F(ShippedRoomGuards, TheBeholderLoadsWithItsIconAndDrops) {
    Start();
    world->LoadResourceBinds("data/rodad_resources.xml");
    const vec2<int> cell(3, 4);
    Creature* made = MonstersManager::Instance()->CreateCreature(HashStringBase<32>("beholder"), &cell, 1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetCell(), cell);
    // The factory loaded the description.
    ASSERT_TRUE(XmlLoader::Instance()->GetCreatureNode(HashStringBase<32>("beholder")).IsValid());
    EXPECT_GT(made->maxHealth, 0.0f);
    EXPECT_EQ(made->health, made->maxHealth);
    EXPECT_GT(made->walkSpeed, 0);
    EXPECT_GT(made->attack, 0.0f);
    EXPECT_GE(made->radius, 2);
    EXPECT_NE(made->Marker(), nullptr);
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
        // The dwarves' description is made by the colony, not the creature
        // factory.
        if (name == "worker") continue;
        const vec2<int> cell(3, 4);
        Creature* made = MonstersManager::Instance()->CreateCreature(HashStringBase<32>(name.c_str()), &cell, 1);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_GT(made->maxHealth, 0.0f) << name;
        EXPECT_GT(made->walkSpeed, 0) << name;
        ++kinds;
    }
    EXPECT_GE(kinds, 2);
}

}  // namespace
