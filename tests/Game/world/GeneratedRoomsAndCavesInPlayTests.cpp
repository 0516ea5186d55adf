// What the level generator places from the shipped data, met in the running
// game: each planet's rooms hold their lockboxes, prize urns, furniture,
// soul keeper, mine rails, dripping rock, idol and coin shrine; an urn dug
// out by the colony gives its prizes; the dragon cave's nest lies on deep
// dirt whose digging wakes the little dragons, which lay eggs that hatch;
// the biome matches hide zombie ambushes that a dwarf sets off.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "PlayingGameFixture.h"
#include "data/BlockInstance.h"
#include "data/BlockType.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "fauna/LittleDragon.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "net/Lobby.h"
#include "objects/ItemEntity.h"
#include "world/World.h"
#include "world/WorldCell.h"
#include "world/nature/BlocksManager.h"
#include "world/nature/GrowingBlocks.h"
#include "world/nature/SmallBlocks.h"

namespace generated_rooms {

using gametest::PlayingGameTest;

class GeneratedRoomsAndCaves : public PlayingGameTest {
protected:
    ~GeneratedRoomsAndCaves() override {
        MatchType = MATCH_NONE;
        MatchLevelFile.clear();
        CreatureSpawners::ResetAll();
    }

    World& W() const { return *game->world; }
    void NewLevel(int number) {
        game->levelNumber = number;
        game->NewMap(false, false);
    }
    int Type(const char* name) const { return W().FindBlockTypeIndex(HashStringBase<32>(name)); }
    // The cells whose foreground is the named block.
    std::vector<vec2<int>> CellsOf(const char* name) const {
        std::vector<vec2<int>> out;
        const int type = Type(name);
        if (type < 0) return out;
        for (int y = 0; y < W().height; ++y)
            for (int x = 0; x < W().width; ++x)
                if (W().GetBlockIndexAt(x, y) == type) out.push_back(vec2<int>(x, y));
        return out;
    }
    std::vector<ItemEntity*> ObjectsNamed(const char* name) const {
        std::vector<ItemEntity*> out;
        for (const Ref<ItemEntity>& object : W().objects)
            if (object && object->GetName() == name) out.push_back(object.Get());
        return out;
    }
    // The first dwarf, standing at the cell.
    Worker* DwarfAt(const vec2<int>& at) {
        Worker* dwarf = WaitForFirstDwarf();
        if (!dwarf) return nullptr;
        const float b = static_cast<float>(W().blockSize);
        dwarf->SetCell(at.x, at.y);
        dwarf->position = vec2<float>((static_cast<float>(at.x) + 0.5f) * b, (static_cast<float>(at.y) + 0.5f) * b);
        return dwarf;
    }
    int CountKind(int kind) const { return MonstersManager::Instance()->CountByKind(kind); }
};

TEST_F(GeneratedRoomsAndCaves, EachPlanetsRoomsHoldWhatTheClansBeforeLeftInThem) {
    Load();
    Play();
    const struct {
        int level;
        std::vector<const char*> objects;
        std::vector<const char*> blocks;
    } cases[] = {
        // The vault and the crypt.
        {1, {"lockbox", "level_portal", "soul_keep", "brazier", "banner"}, {"sealed_urn"}},
        // The crypt.
        {2, {"soul_keep", "brazier", "banner"}, {"sealed_urn"}},
        // The mine.
        {3, {"crate", "rain_barrel", "signpost", "lockbox_v2"}, {"rail", "drip_rock"}},
        // The mine and the shrine.
        {4,
         {"crate", "rain_barrel", "signpost", "lockbox_v2", "monument", "banner", "brazier"},
         {"rail", "drip_rock", "idol", "coin_shrine"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        NewLevel(c.level);
        Step(2);
        for (const char* name : c.objects) EXPECT_FALSE(ObjectsNamed(name).empty()) << name;
        for (const char* name : c.blocks) {
            const std::vector<vec2<int>> cells = CellsOf(name);
            ASSERT_FALSE(cells.empty()) << name;
            // Found in a room of the generator, hidden until a dwarf finds it.
            for (const vec2<int>& at : cells) EXPECT_TRUE(W().TestCellFlag(at.x, at.y, CELL_GEN_MARK)) << name;
        }
        // The blocks' behaviours run: a rail knows its run, the rock drips,
        // the idol is drawn by its skeleton, the shrine counts for the clan.
        BlocksManager* blocks = BlocksManager::Instance();
        const auto instanceIs = [blocks](const vec2<int>& at, auto* sample) {
            return dynamic_cast<decltype(sample)>(blocks->GetAt(at)) != nullptr;
        };
        for (const vec2<int>& at : CellsOf("rail")) EXPECT_TRUE(instanceIs(at, static_cast<Rail*>(nullptr)));
        for (const vec2<int>& at : CellsOf("drip_rock")) EXPECT_TRUE(instanceIs(at, static_cast<DropRain*>(nullptr)));
        for (const vec2<int>& at : CellsOf("idol")) EXPECT_TRUE(instanceIs(at, static_cast<SpineBlock*>(nullptr)));
        for (const vec2<int>& at : CellsOf("coin_shrine")) {
            EXPECT_TRUE(instanceIs(at, static_cast<AffectBlock*>(nullptr)));
            EXPECT_TRUE(W().TestCellFlag(at.x, at.y, CELL_BUILT)) << "it counts once its room is found";
        }
    }
}

TEST_F(GeneratedRoomsAndCaves, AnUrnDugOutOfItsRoomGivesItsPrizesAndARebuiltOneNone) {
    Load();
    Play();
    NewLevel(1);
    Step(2);
    const std::vector<vec2<int>> urns = CellsOf("sealed_urn");
    ASSERT_GE(urns.size(), 2u);
    World& w = W();
    const BlockType* urn = w.GetBlockTypeAt(urns[0].x, urns[0].y);
    ASSERT_NE(urn, nullptr);
    const int prizes = static_cast<int>(urn->properties.GetFloat(PROPERTY_GIVE_PRIZE, 1.0f, 0.0f));
    ASSERT_GT(prizes, 0);
    const auto dug = [&w](const vec2<int>& at) {
        const size_t before = w.dynamicObjects.size();
        w.DestroyBlock(at.x, at.y, -1, 0, 0, true, true);
        return w.dynamicObjects.size() - before;
    };
    // The first urn as found; the second as if the clan had built it there.
    const size_t found = dug(urns[0]);
    w.SetCellFlags(urns[1].x, urns[1].y, CELL_BUILT);
    const size_t built = dug(urns[1]);
    EXPECT_GE(found, built + static_cast<size_t>(prizes)) << "the found urn's prizes";
}

TEST_F(GeneratedRoomsAndCaves, DiggingTheDragonNestsDirtWakesTheLittleDragonsWhoseEggsHatch) {
    Load();
    Play();
    NewLevel(4);
    ASSERT_TRUE(LevelConfig::Instance()->underground);
    World& w = W();
    const int deep = Type("dirt4");
    ASSERT_GE(deep, 0);
    // The nest lies on the deep dirt.
    const std::vector<vec2<int>> nests = CellsOf("dragon_cave_nest");
    ASSERT_FALSE(nests.empty()) << "the level's dragon caves";
    for (const vec2<int>& nest : nests) EXPECT_EQ(w.GetBlockIndexAt(nest.x, nest.y + 1), deep);
    ASSERT_EQ(CountKind(LittleDragon::KIND), 0) << "no dragon before the dirt is dug";

    // A dwarf in the cave beside the nest digs the dirt under it, with the
    // level's guards and waves away (its spawners stay: they lay the eggs):
    // the test is the nest, not the fight.
    const vec2<int> dirt(nests[0].x, nests[0].y + 1);
    Worker* dwarf = DwarfAt(vec2<int>(nests[0].x - 1, nests[0].y));
    ASSERT_NE(dwarf, nullptr);
    MonstersManager* monsters = MonstersManager::Instance();
    monsters->waveSwitch = false;
    monsters->RemoveAllMonsters();
    for (int y = dirt.y - 2; y <= dirt.y + 1; ++y)
        for (int x = dirt.x - 3; x <= dirt.x + 3; ++x) w.ClearCellFlags(x, y, CELL_UNREVEALED);
    ASSERT_NE(AIManager::Instance()->AddDigOrder(dirt), nullptr);
    for (int frames = 0; frames < 60 * 40 && CountKind(LittleDragon::KIND) == 0; ++frames) Step(1);
    ASSERT_GT(CountKind(LittleDragon::KIND), 0) << "the dig woke no dragon";
    EXPECT_NE(w.GetBlockIndexAt(dirt.x, dirt.y), deep) << "the dirt was dug";

    // They lay an egg on deep dirt, and with one of them gone it hatches.
    ItemEntity* egg = nullptr;
    for (int frames = 0; frames < 10 * 150 && !egg; ++frames) {
        Step(1, 0.1f);
        std::vector<ItemEntity*> eggs;
        w.CollectEntitiesWithProperty(eggs, PROPERTY_DRAGON_EGG);
        if (!eggs.empty()) egg = eggs[0];
    }
    ASSERT_NE(egg, nullptr) << "no egg was laid";
    Ref<ItemEntity> held(egg);
    EXPECT_EQ(w.GetBlockIndexAt(egg->GetCell().x, egg->GetCell().y + 1), deep);
    std::vector<Ref<Creature>> dragons;
    MonstersManager::Instance()->CollectByKind(LittleDragon::KIND, dragons);
    ASSERT_FALSE(dragons.empty());
    const int before = CountKind(LittleDragon::KIND);
    dragons[0]->Die();
    for (int frames = 0; frames < 60 * 10 && CountKind(LittleDragon::KIND) == before; ++frames) Step(1);
    ASSERT_EQ(CountKind(LittleDragon::KIND), before - 1);
    for (int frames = 0; frames < 10 * 120 && CountKind(LittleDragon::KIND) < before; ++frames) Step(1, 0.1f);
    EXPECT_EQ(CountKind(LittleDragon::KIND), before) << "the egg hatched a dragon";
}

TEST_F(GeneratedRoomsAndCaves, TheBiomeMatchesHideZombieAmbushesThatADwarfSetsOff) {
    Load();
    Play();
    for (const char* match : {"levels/l1_coop.xml", "levels/l4_coop.xml", "levels/biome_coop.xml"}) {
        SCOPED_TRACE(match);
        MatchLevelFile = match;
        game->InitLevel(true);
        World& w = W();
        ASSERT_FALSE(w.zombieSpawnPoints.empty()) << "the level placed no ambush";
        for (const SpawnPointRecord& point : w.zombieSpawnPoints) {
            EXPECT_TRUE(point.active);
            ASSERT_NE(w.CellAt(point.x, point.y), nullptr);
            EXPECT_LT(w.CellAt(point.x, point.y)->fg, 0) << "in a cave, not in rock";
            for (const vec2<int>& start : w.spawnCells) {
                const int dx = point.x - start.x, dy = point.y - start.y;
                EXPECT_GT(dx * dx + dy * dy, 36) << "out of the start's reach";
            }
        }
    }
    // The last one, biome ice: the task board's check for a dwarf that
    // walks up to a point sets it off, once.
    World& w = W();
    const SpawnPointRecord point = w.zombieSpawnPoints[0];
    const HashStringBase<32> zombie("zombie_boost");
    const auto zombies = [&zombie] {
        int n = 0;
        for (const Ref<Creature>& c : MonstersManager::Instance()->creatures)
            if (c && !c->IsInactive() && c->name == zombie) ++n;
        return n;
    };
    const int before = zombies();
    AIManager::Instance()->CheckAmbushPoints(vec2<int>(point.x + 7, point.y));
    EXPECT_TRUE(w.zombieSpawnPoints[0].active) << "7 cells away is out of its reach";
    AIManager::Instance()->CheckAmbushPoints(vec2<int>(point.x + 2, point.y));
    EXPECT_FALSE(w.zombieSpawnPoints[0].active) << "fired once";
    EXPECT_GT(zombies(), before) << "the ambush's zombies";
    Step(10);
    EXPECT_GT(zombies(), before) << "they stay";
}

}  // namespace generated_rooms
