// The hidden ambushes of biome levels: a dwarf within reach of an active
// zombie or elf point fires it once through the board's dwarf pass, each
// further point sends more monsters, the peer hears of it, and a peer's
// fired point only deactivates our copy of an existing point.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "DwarfWorkFixtures.h"
#include "creatures/Creature.h"
#include "data/LevelConfig.h"
#include "data/XmlLoader.h"
#include "framework/core/Random.h"
#include "monsters/MonstersManager.h"
#include "net/NetMessage.h"
#include "net/NetworkHelper.h"
#include "session/Effecter.h"
#include "session/Game.h"

namespace {

// Builds an open biome level with a playing game, on which the tests place ambush points and drive
// the board, either through its pass over the dwarves or by handing it a cell directly. The
// outcome is read back from the points' active flags and from the creatures collected by the
// monsters manager.
class AmbushPointTest : public dwarftest::DwarfWorkTest {
protected:
    AmbushPointTest() {
        LoadFixtureBlocks();
        Map(std::vector<std::string>(30, std::string(40, '.')));
        PutFile("data/creatures.xml",
                "<creatures><creature name='zombie_boost'><params><ai value='zombie'/></params></creature><creature "
                "name='elf_spearman'><params><ai value='elf'/></params></creature>"
                "<creature name='elf_archer'><params><ai value='elf'/></params></creature></creatures>");
        // Cleared after creatures.xml is written, so that the loader made at the next use cannot
        // hold data from before it.
        XmlLoader::ClearInstance();
        LevelConfig::Instance()->isBiome = true;
        StartPlaying();
        board = AIManager::Instance();
        board->world = world.Get();
        SeedRandom(52);
    }

    // A slot of -1 means that the point has no effect attached; only the fading test passes a real
    // one.
    static void AddZombiePoint(World& w, int x, int y, int slot = -1) {
        SpawnPointRecord point;
        point.x = x;
        point.y = y;
        point.effectSlot = slot;
        point.active = 1;
        w.zombieSpawnPoints.push_back(point);
    }
    static void AddElfPoint(World& w, int x, int y) {
        AreaPointRecord point;
        point.x = x;
        point.y = y;
        point.active = 1;
        w.areaPoints.push_back(point);
    }
    // The creatures made since the last call, by kind name.
    std::map<std::string, int> Spawned() {
        std::map<std::string, int> out;
        auto& list = MonstersManager::Instance()->creatures;
        for (const Ref<Creature>& creature : list) {
            ++out[creature->AI::name.text];
            EXPECT_EQ(creature->lifeTime, -1.0f) << "an ambusher stays until killed";
        }
        // Emptying the manager's list is what makes the next call count new creatures only.
        list.clear();
        return out;
    }
    static int Count(const std::map<std::string, int>& kinds) {
        int total = 0;
        for (const auto& entry : kinds) total += entry.second;
        return total;
    }

    AIManager* board = nullptr;
};

TEST_F(AmbushPointTest, APointFiresOnlyWithinSquaredDistance36OfADwarfOnABiomeLevel) {
    const struct Case {
        const char* name;
        vec2<int> dwarf;
        bool biome;
        bool fires;
    } cases[] = {
        {"six cells straight away (36)", {16, 10}, true, true},
        {"a diagonal of 4, 4 (32)", {14, 14}, true, true},
        {"one row off six cells away (37)", {16, 11}, true, false},
        {"on the point", {10, 10}, true, true},
        {"on the point outside biome levels", {10, 10}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world->zombieSpawnPoints.clear();
        world->areaPoints.clear();
        // A dwarf left from an earlier case would spoil a later one: the one at (14, 14) would
        // still fire the point in the case that expects no firing at distance 37.
        board->workers.clear();
        // The counters decide how many monsters the next point sends. Without the reset the second
        // case would get two zombies instead of one.
        board->zombieSpawnCount = board->elfSpawnCount = 0;
        LevelConfig::Instance()->isBiome = c.biome;
        AddZombiePoint(*world, 10, 10);
        AddElfPoint(*world, 10, 10);
        Dwarf(c.dwarf);
        board->CheckWorkers();
        EXPECT_EQ(world->zombieSpawnPoints[0].active, c.fires ? 0 : 1);
        EXPECT_EQ(world->areaPoints[0].active, c.fires ? 0 : 1);
        const std::map<std::string, int> kinds = Spawned();
        EXPECT_EQ(kinds.count("zombie_boost") ? kinds.at("zombie_boost") : 0, c.fires ? 1 : 0);
        // The first zombie point and the first elf point send one creature each, hence two in all.
        EXPECT_EQ(Count(kinds), c.fires ? 2 : 0);
    }
}

TEST_F(AmbushPointTest, EachFurtherPointSendsMoreZombiesUpToFourAndElvesWithoutLimit) {
    // Neighbouring points lie 7 cells apart, a squared distance of 49, and the two rows are 18
    // apart. Each cell checked below therefore reaches exactly one point.
    for (int i = 0; i < 5; ++i) AddZombiePoint(*world, 2 + 7 * i, 2);
    for (int i = 0; i < 4; ++i) AddElfPoint(*world, 2 + 7 * i, 20);
    // The count grows by one with each fired point and stays at four from the fourth on.
    const int zombies[] = {1, 2, 3, 4, 4};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        board->CheckAmbushPoints(vec2<int>(2 + 7 * i, 2));
        // A fired point never fires again.
        board->CheckAmbushPoints(vec2<int>(2 + 7 * i, 2));
        const std::map<std::string, int> kinds = Spawned();
        EXPECT_EQ(Count(kinds), zombies[i]);
        EXPECT_EQ(kinds.count("zombie_boost") ? kinds.at("zombie_boost") : 0, zombies[i]);
    }
    std::map<std::string, int> elves;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        board->CheckAmbushPoints(vec2<int>(2 + 7 * i, 20));
        board->CheckAmbushPoints(vec2<int>(2 + 7 * i, 20));
        const std::map<std::string, int> kinds = Spawned();
        // The elves start again at one although five zombie points have fired, so the two kinds of
        // point are counted separately.
        EXPECT_EQ(Count(kinds), i + 1);
        for (const auto& entry : kinds) elves[entry.first] += entry.second;
    }
    EXPECT_EQ(elves.size(), 2u) << "spearmen and archers both come, and nothing else";
    // Four points send 1 + 2 + 3 + 4 = 10 elves. How they split between the two kinds is left
    // open.
    EXPECT_EQ(elves["elf_spearman"] + elves["elf_archer"], 10);
}

TEST_F(AmbushPointTest, TwoDwarvesNearTwoPointsFireBothInOnePass) {
    AddZombiePoint(*world, 3, 3);
    AddZombiePoint(*world, 30, 3);
    AddZombiePoint(*world, 30, 25);
    Dwarf(vec2<int>(4, 3), 70);
    // At squared distance 2 from (30, 3) but 442 from (30, 25), so the third point stays active.
    Dwarf(vec2<int>(31, 4), 71);
    board->CheckWorkers();
    EXPECT_EQ(world->zombieSpawnPoints[0].active, 0);
    EXPECT_EQ(world->zombieSpawnPoints[1].active, 0);
    EXPECT_EQ(world->zombieSpawnPoints[2].active, 1);
    // One zombie from the first point and two from the second: the count rises within a single
    // pass.
    EXPECT_EQ(Count(Spawned()), 1 + 2);
}

TEST_F(AmbushPointTest, AFiredZombiePointFadesItsLoopingEffect) {
    PutEffect("ambush_glow");
    Effecter* effecter = Effecter::Instance();
    const int slot =
        effecter->Spawn("ambush_glow", vec2<float>(100.0f, 100.0f), 1, 0, -1.0f, 93, 0.0f, 0, 0, 0.0f, 0.0f);
    // The slot is used as an index below, so a failed spawn has to end the test here.
    ASSERT_GE(slot, 0);
    AddZombiePoint(*world, 2, 2, slot);
    board->CheckAmbushPoints(vec2<int>(2, 2));
    const EffectSlot& glow = effecter->slots[static_cast<size_t>(slot)];
    EXPECT_TRUE(glow.stopping);
    EXPECT_FALSE(glow.looping);
    // The glow is not cut off at once; its removal is set 3 units past the time it has already
    // run.
    EXPECT_FLOAT_EQ(glow.removalTime, glow.elapsed + 3.0f);
}

TEST_F(AmbushPointTest, AFiredPointIsAnnouncedToThePeerIn12Bytes) {
    // The constructor has already started a game, which is dropped before the network game begins.
    Game::ClearInstance();
    StartNetworkGame();
    LevelConfig::Instance()->isBiome = true;
    AddZombiePoint(*world, 5, 6);
    AddElfPoint(*world, 7, 8);
    // This cell is at squared distance 2 from both points, so one call fires the two of them.
    board->CheckAmbushPoints(vec2<int>(6, 7));
    // The creatures the points made are announced as well (kind 42).
    std::vector<OutgoingMessage> sent;
    for (const OutgoingMessage& message : Sent())
        if (!message.data.empty() && message.data[0] != 42) sent.push_back(message);
    // Asserted because the loop indexes both entries. The zombie point's message comes first, then
    // the elf point's.
    ASSERT_EQ(sent.size(), 2u);
    const struct {
        uint8_t kind;
        vec2<int> cell;
    } expected[] = {{54, {5, 6}}, {55, {7, 8}}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(sent[i].reliable);
        ASSERT_EQ(sent[i].data.size(), 12u);
        EXPECT_EQ(sent[i].data[0], expected[i].kind);
        // The kind fills byte 0 and the next three stay zero, which puts x at offset 4 and y at
        // offset 8.
        EXPECT_EQ(sent[i].data[1] | sent[i].data[2] | sent[i].data[3], 0);
        EXPECT_EQ(GetNetInt32(sent[i].data.data(), 4), expected[i].cell.x);
        EXPECT_EQ(GetNetInt32(sent[i].data.data(), 8), expected[i].cell.y);
    }
}

TEST_F(AmbushPointTest, APeersFiredPointOnlyDeactivatesAnExistingPointAtAGridCell) {
    testsupport::LogLines log;
    const struct Case {
        const char* name;
        uint8_t kind;
        size_t size;
        vec2<int> cell;
        bool applied;
        const char* logged;
    } cases[] = {
        {"a zombie point", 54, 12, {5, 6}, true, nullptr},
        {"an elf point", 55, 12, {7, 8}, true, nullptr},
        {"a zombie message at the elf point", 54, 12, {7, 8}, false, "spawn point used refused: no zombie point"},
        {"an elf message at an empty cell", 55, 12, {1, 1}, false, "trigger point used refused: no elf point"},
        {"outside the grid", 54, 12, {5, -6}, false, "spawn point used refused: cell outside the grid"},
        {"short", 55, 11, {7, 8}, false, "trigger point used refused: short message of 11 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world->zombieSpawnPoints.clear();
        world->areaPoints.clear();
        AddZombiePoint(*world, 5, 6);
        AddElfPoint(*world, 7, 8);
        // Emptied for each case, so that a refusal must be logged exactly once by that case.
        log.lines.clear();
        std::vector<uint8_t> bytes(12, 0);
        bytes[0] = c.kind;
        PutNetInt32(bytes, 4, c.cell.x);
        PutNetInt32(bytes, 8, c.cell.y);
        NetMessage message;
        message.data = bytes.data();
        // The buffer always has 12 bytes; the short case only declares 11, so the refusal rests on
        // the declared size and not on the contents.
        message.size = c.size;
        message.sender = 2;
        const bool applied = c.kind == 54 ? ApplySpawnPointUsedMessage(message) : ApplyTriggerPointUsedMessage(message);
        EXPECT_EQ(applied, c.applied);
        // Counts the fired points of both kinds: one if the message was applied, none if it was
        // refused.
        const int inactive = (world->zombieSpawnPoints[0].active ? 0 : 1) + (world->areaPoints[0].active ? 0 : 1);
        EXPECT_EQ(inactive, c.applied ? 1 : 0);
        EXPECT_EQ(world->zombieSpawnPoints.size() + world->areaPoints.size(), 2u) << "nothing is added";
        // Applying the message makes no monsters here, since the side that fired the point
        // announces its creatures in messages of their own.
        EXPECT_TRUE(MonstersManager::Instance()->creatures.empty());
        if (c.logged) {
            EXPECT_EQ(log.CountContaining(testsupport::Wide(c.logged)), 1u) << c.logged;
        }
    }
}

}  // namespace
