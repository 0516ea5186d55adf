// The zombies of the night: the size of a group by the colony's roster, its
// bosses, the cells a group may use (out of sight, away from home, in a
// network game away from the peers' views and the ambush points), the
// skeletons of a biome level, the messages, the saved block and the quiet
// spawner of a description without a positive period.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "LobbyFixtures.h"
#include "LogLines.h"
#include "PlacedWorker.h"
#include "creatures/Creature.h"
#include "data/BlockType.h"
#include "data/LevelConfig.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engLocal.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "monsters/SkeletonSpawner.h"
#include "monsters/ZombieSpawner.h"
#include "net/LobbyInstance.h"
#include "net/NetworkHelper.h"
#include "session/Game.h"
#include "session/Messager.h"

namespace {

const char* kSpawnerZombieCreatures =
    "<creatures>"
    "<creature name='zombie'><params><ai value='zombie'/><height value='28'/><width value='20'/>"
    "<healt value='30'/></params></creature>"
    "<creature name='zombie_boss'><params><ai value='zombie'/><height value='28'/><width value='20'/>"
    "<healt value='90'/></params></creature>"
    "<creature name='skeleton'><params><ai value='skeleton'/><height value='28'/><width value='20'/>"
    "<healt value='30'/></params></creature>"
    "%SPAWN%"
    "</creatures>";

std::string ZombieXml(const std::string& spawn) {
    std::string xml = kSpawnerZombieCreatures;
    xml.replace(xml.find("%SPAWN%"), 7, spawn);
    return xml;
}

std::string SpawnElement(const std::string& time, const std::string& ratio) {
    return "<spawn name='zombie'><params><spawn_time value='" + time +
           "'/><spawn_radius value='4'/><boss_ratio value='" + ratio + "'/></params></spawn>";
}

class ZombieSpawnerTest : public agenttest::AgentTest {
protected:
    ZombieSpawnerTest() {
        PutFile("data/creatures.xml", ZombieXml(SpawnElement("30", "5")));
        PutFile("data/templates.xml", "<templates><planets/></templates>");
        PutFile("data/local/zombies.xml",
                "<local><ZombiesCantSpawn>No place for zombies</ZombiesCantSpawn>"
                "<ZombiesSpawned>Zombies came: %1</ZombiesSpawned></local>");
        engLocal::Instance()->LoadFile(L"data/local/zombies.xml");
        XmlLoader::ClearInstance();
        SeedRandom(11);
        MonstersManager::Instance();
        // A wide flat surface; the view shows the first ten columns, home
        // lies at column 20.
        Map({std::string(40, '.'), std::string(40, '.'), std::string(40, '.'), std::string(40, '#')});
        world->horizonRow = 3;
        world->trackedCell = vec2<int>(20, 2);
        Frustum::Instance()->world = world.Get();
        world->scroll = vec2<float>();
        world->viewportSize = vec2<int>(8 * world->blockSize, 4 * world->blockSize);
        zombieSpawner = ZombieSpawnerState();
        zombieSpawner.period = 30.0f;
        zombieSpawner.spawnRadius = 4;
    }
    ~ZombieSpawnerTest() override {
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        AIManager::ClearInstance();
        Messager::ClearInstance();
        NetworkHelper::ClearInstance();
        Game::ClearInstance();
        LobbyInstance::Instance()->SetLobby(nullptr);
        LevelConfig::Instance()->isBiome = false;
        Frustum::Instance()->world = nullptr;
        engLocal::ClearInstance();
        XmlLoader::ClearInstance();
        zombieSpawner = ZombieSpawnerState();
        skeletonSpawner = SkeletonSpawnerState();
    }

    void Dwarves(int n, int dead = 0) {
        for (int i = 0; i < n; ++i) {
            Ref<Worker> dwarf(new testsupport::PlacedWorker(100 + static_cast<uint32_t>(i), {2 + i % 5, 2}));
            if (i < dead) dwarf->dead = true;
            AIManager::Instance()->workers.push_back(dwarf);
        }
    }
    // A fresh registry with the listed kinds switched off.
    MonstersManager* Fresh(const std::vector<const char*>& disabled = {}) {
        MonstersManager::ClearInstance();
        Messager::ClearInstance();
        MonstersManager* monsters = MonstersManager::Instance();
        for (const char* name : disabled) monsters->fauna.push_back(FaunaRecord{HashStringBase<32>(name), false});
        return monsters;
    }
    std::vector<std::string> Made() const {
        std::vector<std::string> names;
        for (const Ref<Creature>& c : MonstersManager::Instance()->creatures) names.push_back(c->name.text);
        return names;
    }
    // The spawner's countdown has run out.
    void RunOut() {
        zombieSpawner.countdown = 0.0f;
        UpdateZombieSpawner(1.0f / 60.0f);
    }
    const MessageEntry* Line(const std::string& text) const {
        if (Messager* messager = Messager::PeekInstance())
            for (const MessageEntry& line : messager->lines)
                if (line.text == text) return &line;
        return nullptr;
    }
};

TEST_F(ZombieSpawnerTest, TheParametersComeFromTheSpawnElement) {
    LoadZombieSpawnerParams(XmlLoader::Instance()->creatures.root.FirstChildElement("spawn"));
    EXPECT_FLOAT_EQ(zombieSpawner.period, 30.0f);
    EXPECT_FLOAT_EQ(zombieSpawner.countdown, 30.0f);
    EXPECT_EQ(zombieSpawner.spawnRadius, 4);
    EXPECT_EQ(zombieSpawner.bossRatio, 5);
    EXPECT_FALSE(zombieSpawner.nightPending);
}

// The group has floor(W / 3 + 0.5) to floor((W + 1) / 2) members, W the
// whole roster with its dead; an empty roster sends none and the night
// stays pending.
TEST_F(ZombieSpawnerTest, TheGroupSizeFollowsTheRosterDeadIncluded) {
    struct Case {
        int dwarves;
        int dead;
        int least;
        int most;
    } cases[] = {{6, 0, 2, 3}, {6, 4, 2, 3}, {1, 0, 0, 1}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dwarves) + " dwarves, " + std::to_string(c.dead) + " dead");
        AIManager::ClearInstance();
        Dwarves(c.dwarves, c.dead);
        std::vector<int> seen;
        for (uint32_t seed = 1; seed <= 30; ++seed) {
            SeedRandom(seed);
            Fresh();
            zombieSpawner.nightPending = true;
            RunOut();
            const int made = static_cast<int>(Made().size());
            EXPECT_GE(made, c.least);
            EXPECT_LE(made, c.most);
            seen.push_back(made);
            const MessageEntry* line = Line("Zombies came: " + std::to_string(made));
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->category, 4);
            EXPECT_EQ(line->id, -1);
            EXPECT_EQ(zombieSpawner.nightPending, made == 0);
            EXPECT_FLOAT_EQ(zombieSpawner.countdown, 30.0f);
        }
        EXPECT_EQ(*std::min_element(seen.begin(), seen.end()), c.least);
        EXPECT_EQ(*std::max_element(seen.begin(), seen.end()), c.most);
    }
}

// Member 0 of every group is a boss, and every ratio-th after it; a ratio
// of 0 or less makes no bosses at all. Three cells for a group of seven or
// more: every pass uses up a cell, whether it creates anything or not.
TEST_F(ZombieSpawnerTest, BossesComeAtMultiplesOfTheRatioAndEveryPassUsesACell) {
    struct Case {
        const char* name;
        int ratio;
        std::vector<const char*> disabled;
        int cells;
        std::vector<std::string> made;
        int passes;
    } cases[] = {
        {"ratio 5", 5, {}, 10, {}, 0},
        {"ratio 0", 0, {}, 10, {}, 0},
        {"ratio -3", -3, {}, 10, {}, 0},
        {"ratio 2, three cells", 2, {}, 3, {"zombie_boss", "zombie", "zombie_boss"}, 3},
        {"ratio 2, three cells, no plain zombies", 2, {"zombie"}, 3, {"zombie_boss", "zombie_boss"}, 3},
        {"ratio 2, three cells, no bosses", 2, {"zombie_boss"}, 3, {"zombie", "zombie", "zombie"}, 3},
    };
    Dwarves(20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The open surface right of the view, cut to the case's cells.
        std::string top(40, '#');
        std::string ground(40, '#');
        for (int x = 30; x < 30 + c.cells; ++x) top[static_cast<size_t>(x)] = '.';
        Map({std::string(40, '#'), top, top, ground});
        world->horizonRow = 3;
        world->viewportSize = vec2<int>(8 * world->blockSize, 4 * world->blockSize);
        Fresh(c.disabled);
        zombieSpawner.bossRatio = c.ratio;
        RunOut();
        const std::vector<std::string> made = Made();
        if (c.made.empty()) {
            // Twenty dwarves: seven to ten members.
            ASSERT_GE(made.size(), 7u);
            for (size_t k = 0; k < made.size(); ++k)
                EXPECT_EQ(made[k], c.ratio > 0 && k % static_cast<size_t>(c.ratio) == 0 ? "zombie_boss" : "zombie")
                    << "member " << k;
        } else {
            EXPECT_EQ(made, c.made);
            EXPECT_NE(Line("Zombies came: " + std::to_string(c.passes)), nullptr);
        }
    }
}

TEST_F(ZombieSpawnerTest, NoCellOnScreenOrNearerHomeThanTheRadiusIsUsed) {
    std::vector<vec2<int>> cells;
    CollectZombieSpawnCells(cells);
    ASSERT_FALSE(cells.empty());
    for (const vec2<int>& cell : cells) {
        EXPECT_FALSE(Frustum::Instance()->IsCellVisible(cell)) << cell.x;
        EXPECT_GE((cell.x - 20) * (cell.x - 20) + (cell.y - 2) * (cell.y - 2), 16) << cell.x;
    }
    EXPECT_NE(std::find(cells.begin(), cells.end(), vec2<int>(24, 2)), cells.end());
    EXPECT_EQ(std::find(cells.begin(), cells.end(), vec2<int>(23, 2)), cells.end());
    // The group lands on them.
    Dwarves(20);
    RunOut();
    ASSERT_FALSE(MonstersManager::Instance()->creatures.empty());
    for (const Ref<Creature>& zombie : MonstersManager::Instance()->creatures)
        EXPECT_NE(std::find(cells.begin(), cells.end(), zombie->GetCell()), cells.end()) << zombie->GetCell().x;
}

// In a network game a cell within 0.7 of a peer's full view size around its
// centre is dropped, as is one below squared distance 64 of an ambush point.
TEST_F(ZombieSpawnerTest, ANetworkGameDropsWhatAPeerSeesAndTheCellsNearAmbushPoints) {
    nettest::InstallPlayingLobby(true);
    Game* game = new Game();
    CurrentWorld = world.Get();
    // The game takes the view culling over with its screen: the test's view
    // comes back.
    Frustum::Instance()->world = world.Get();
    world->scroll = vec2<float>();
    // Only the first three columns in view.
    world->viewportSize = vec2<int>(2 * world->blockSize, 4 * world->blockSize);
    const float b = static_cast<float>(world->blockSize);
    NetworkHelper::Instance()->peerViews.push_back(
        PeerView{vec2<float>(32.5f * b, 2.5f * b), vec2<float>(4.0f * b, 4.0f * b)});
    SpawnPointRecord ambush;
    ambush.x = 12;
    ambush.y = 2;
    world->zombieSpawnPoints.push_back(ambush);
    struct Case {
        int multiplayer;
        int x;
        bool kept;
    } cases[] = {
        {0, 13, true}, {0, 31, true},  {0, 5, true},   {1, 13, false}, {1, 9, false}, {1, 16, false}, {1, 5, false},
        {1, 4, true},  {1, 30, false}, {1, 34, false}, {1, 29, true},  {1, 35, true}, {1, 24, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.multiplayer) + " column " + std::to_string(c.x));
        game->multiplayer = c.multiplayer;
        std::vector<vec2<int>> cells;
        CollectZombieSpawnCells(cells);
        EXPECT_EQ(std::find(cells.begin(), cells.end(), vec2<int>(c.x, 2)) != cells.end(), c.kept);
    }
}

TEST_F(ZombieSpawnerTest, OnABiomeLevelSomeZombiesBringASkeleton) {
    Dwarves(30);
    int skeletons = 0;
    int zombies = 0;
    for (bool biome : {false, true}) {
        SCOPED_TRACE(biome);
        LevelConfig::Instance()->isBiome = biome;
        skeletons = zombies = 0;
        for (uint32_t seed = 1; seed <= 10; ++seed) {
            SeedRandom(seed);
            Fresh();
            RunOut();
            for (const Ref<Creature>& c : MonstersManager::Instance()->creatures) {
                if (c->GetKind() == 0x8C0A)
                    ++skeletons;
                else
                    ++zombies;
            }
        }
        if (biome) {
            // Some zombies bring one, never all of them: the share follows
            // the game's generator, whose draws the zombies' own creation
            // also takes, so only its bounds are checked.
            EXPECT_GT(skeletons, zombies / 10);
            EXPECT_LT(skeletons, zombies * 3 / 5);
        } else {
            EXPECT_EQ(skeletons, 0);
        }
    }
}

TEST_F(ZombieSpawnerTest, TheNightCountsDownOnTheLogAndAGroupWithoutCellsSaysSo) {
    Dwarves(6);
    world->dayPhase = 3;
    world->phaseTimer = 0.5f;
    zombieSpawner.countdown = 10.0f;
    UpdateZombieSpawner(0.5f);
    EXPECT_TRUE(zombieSpawner.nightPending);
    const MessageEntry* countdown = Line("To spawn zombies remains: 9 sec");
    ASSERT_NE(countdown, nullptr);
    EXPECT_EQ(countdown->id, 4);
    EXPECT_EQ(countdown->category, 1);
    // Later in the night the countdown runs on; by day it stands still.
    world->phaseTimer = 5.0f;
    UpdateZombieSpawner(2.0f);
    EXPECT_FLOAT_EQ(zombieSpawner.countdown, 7.5f);
    world->dayPhase = 0;
    UpdateZombieSpawner(2.0f);
    EXPECT_FLOAT_EQ(zombieSpawner.countdown, 7.5f);

    // The whole surface in view: nowhere to come out.
    world->viewportSize = vec2<int>(40 * world->blockSize, 4 * world->blockSize);
    RunOut();
    const MessageEntry* none = Line("No place for zombies");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->category, 8);
    EXPECT_EQ(none->id, -1);
    EXPECT_TRUE(MonstersManager::Instance()->creatures.empty());
    EXPECT_TRUE(zombieSpawner.nightPending);
    EXPECT_FLOAT_EQ(zombieSpawner.countdown, 30.0f);
}

// Without a positive "spawn_time" (or without the element) the countdown
// would run out at every tick: the spawner stays quiet and says why.
TEST_F(ZombieSpawnerTest, WithoutAPositiveSpawnTimeNoZombiesComeAndALineSaysWhy) {
    struct Case {
        const char* name;
        std::string spawn;
    } cases[] = {
        {"spawn time 0", SpawnElement("0", "5")}, {"spawn time -4", SpawnElement("-4", "5")}, {"no element", ""}};
    Dwarves(6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zombieSpawner = ZombieSpawnerState();
        PutFile("data/creatures.xml", ZombieXml(c.spawn));
        XmlLoader::ClearInstance();
        testsupport::LogLines log;
        MonstersManager* monsters = Fresh();
        world->dayPhase = 3;
        for (int frame = 0; frame < 120; ++frame) monsters->UpdateSpawners(1.0f / 60.0f);
        EXPECT_TRUE(monsters->creatures.empty());
        EXPECT_GE(log.CountContaining(L"Zombie spawner"), 1u);
    }
}

// The registry's frame runs the tick, and its section keeps the block.
TEST_F(ZombieSpawnerTest, TheRegistrysFrameSendsTheGroupAndTheBlockIsSaved) {
    Dwarves(6);
    zombieSpawner.countdown = 0.0f;
    MonstersManager::Instance()->Update(1.0f / 60.0f);
    EXPECT_FALSE(MonstersManager::Instance()->creatures.empty());

    zombieSpawner.nightPending = true;
    zombieSpawner.countdown = 12.5f;
    engMemoryFile out;
    SaveZombieSpawnerState(out);
    const std::string bytes = out.Bytes();
    ASSERT_EQ(bytes.size(), 9u);
    zombieSpawner = ZombieSpawnerState();
    engMemoryFile in(bytes);
    ASSERT_TRUE(LoadZombieSpawnerState(in));
    EXPECT_TRUE(zombieSpawner.nightPending);
    EXPECT_FLOAT_EQ(zombieSpawner.countdown, 12.5f);

    std::string broken = bytes;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(&broken[1], &nan, 4);
    engMemoryFile bad(broken);
    EXPECT_FALSE(LoadZombieSpawnerState(bad));
    engMemoryFile shortFile(bytes.substr(0, 3));
    EXPECT_FALSE(LoadZombieSpawnerState(shortFile));
    EXPECT_FLOAT_EQ(zombieSpawner.countdown, 12.5f);
}

}  // namespace
