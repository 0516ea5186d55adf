// The goblin raid: when it starts, how big the band is, the hold while the
// dwarves defend in numbers, which dwarves count as defenders, when a camp
// is placed, the spawner's parameters, and the raid's and spawner's blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "LogLines.h"
#include "PlacedWorker.h"
#include "SaveTestKit.h"
#include "creatures/PathContainer.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/Goblin.h"
#include "monsters/GoblinCommander.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "session/GameSaveHeader.h"
#include "session/Messager.h"
#include "world/nature/BlocksManager.h"

namespace {

const char* kRaidTestCreatures =
    "<creatures>"
    "<creature name='goblin'><params><ai value='goblin'/><height value='40'/><width value='20'/>"
    "<healt value='40'/><walk_speed value='60'/><attack value='5'/><radius value='6'/>"
    "<wait_time value='10'/><attack_healt value='50%'/><camp_fight_radius value='5'/>"
    "<tour_distance value='2-3'/></params></creature>"
    "<creature name='goblin_shaman'><params><ai value='goblin_shaman'/><height value='40'/><width value='20'/>"
    "<healt value='30'/></params></creature>"
    "<spawn name='goblin'><params><level value='3'/><spawn_count value='50%'/><distance value='12'/>"
    "<success_raid_time value='2'/><killed_raid_time value='3'/><raid_time value='1.5-2.4'/></params></spawn>"
    "</creatures>";

class GoblinRaidTest : public agenttest::AgentTest {
protected:
    GoblinRaidTest() {
        LoadTables("<resource name='wood' file='gfx/wood'/><resource name='stone_r' file='gfx/stone'/>");
        PutFile("data/creatures.xml", kRaidTestCreatures);
        PutFile("data/templates.xml", "<templates><planets/></templates>");
        PutFile("data/items.xml", "<items><item name='goblins_camp' properties='goblins_camp'/></items>");
        world->LoadItems("data/items.xml");
        XmlLoader::ClearInstance();
        XmlLoader::Instance();
        SeedRandom(3);
        Config* config = Config::Instance();
        config->daytime = 100.0f;
        config->nighttime = 60.0f;
        config->risefalltime = 20.0f;
        GoblinCommander::ClearInstance();
        // The registry reads the spawner's parameters when it is made.
        MonstersManager::Instance();
        CharLevels::Instance()->level = 3;
        Map({"..............................", "..............................", "..............................",
             "..............................", "..............................", "..............................",
             "##############################", "##############################"});
        world->horizonRow = 5;
        world->trackedCell = vec2<int>(4, 5);
        world->dayPhase = 2;
        world->phaseTimer = 10.0f;
    }
    ~GoblinRaidTest() override {
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        AIManager::ClearInstance();
        BlocksManager::ClearInstance();
        CreatureSpawners::ResetAll();
        GoblinCommander::ClearInstance();
        CharLevels::ClearInstance();
        SaveVersion = SAVE_FORMAT_VERSION;
    }

    GoblinCommander& Raid() { return *GoblinCommander::Instance(); }
    void Dwarves(int n, const vec2<int>& at) {
        for (int i = 0; i < n; ++i)
            AIManager::Instance()->workers.push_back(
                Ref<Worker>(new testsupport::PlacedWorker(200 + static_cast<uint32_t>(i), at)));
    }
    void Camp(const vec2<int>& at) { world->CreateEntity(world->FindItem(HashStringBase<32>("goblins_camp")), at); }
    Goblin* ListedGoblin(const vec2<int>& at) {
        auto* goblin =
            dynamic_cast<Goblin*>(MonstersManager::Instance()->CreateCreature(HashStringBase<32>("goblin"), &at, 0));
        EXPECT_NE(goblin, nullptr);
        goblin->landed = 1;
        return goblin;
    }
    static void GoalAt(Goblin& goblin, const vec2<int>& goal) { agenttest::GivePath(goblin, {goblin.cell, goal}); }
    const MessageEntry* Line(int id) const {
        if (Messager* messager = Messager::PeekInstance())
            for (const MessageEntry& line : messager->lines)
                if (line.id == id) return &line;
        return nullptr;
    }
    int Goblins() const {
        int n = 0;
        for (const Ref<Creature>& c : MonstersManager::Instance()->creatures)
            if (c->GetKind() == Goblin::KIND) ++n;
        return n;
    }
};

TEST_F(GoblinRaidTest, TheSpawnElementGivesTheRaidsParameters) {
    EXPECT_EQ(Goblin::spawnLevel, 3);
    EXPECT_EQ(Goblin::spawnCount, 50);
    EXPECT_EQ(Goblin::campDistance, 12);
    EXPECT_EQ(Goblin::successRaidTime, 2);
    EXPECT_EQ(Goblin::killedRaidTime, 3);
    // Halves up: 1.5 is 2, 2.4 is 2.
    EXPECT_EQ(Goblin::raidTimeMin, 2);
    EXPECT_EQ(Goblin::raidTimeMax, 2);
    EXPECT_FLOAT_EQ(DayLength(), 200.0f);
    // Loading the element starts the raid afresh, waiting for a morning.
    Raid().raidState = GoblinCommander::Attack;
    Raid().campCell = vec2<int>(9, 5);
    Raid().stash = {1};
    Raid().newDay = true;
    Goblin::campLostCountdown = 5.0f;
    MonstersManager::ClearInstance();
    MonstersManager::Instance();
    EXPECT_EQ(Raid().raidState, GoblinCommander::Waiting);
    EXPECT_EQ(Raid().campCell, vec2<int>(0, 0));
    EXPECT_TRUE(Raid().stash.empty());
    EXPECT_FALSE(Raid().newDay);
    EXPECT_FLOAT_EQ(Goblin::campLostCountdown, 0.0f);
}

// Below the clan level of the element nothing happens, not even the
// countdown line; from it on the raid counts down in the message log.
TEST_F(GoblinRaidTest, NothingRunsBelowTheClanLevel) {
    struct Case {
        int clan;
        bool runs;
    } cases[] = {{2, false}, {3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clan);
        Messager::ClearInstance();
        CharLevels::Instance()->level = c.clan;
        Raid().raidTimer = 30.0f;
        Raid().raidState = GoblinCommander::Waiting;
        Goblin::UpdateSpawner(1.0f);
        const MessageEntry* line = Line(GoblinCommander::COUNTDOWN_MESSAGE_ID);
        if (c.runs) {
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->text, "To attack goblins remains: 30 sec");
            EXPECT_EQ(line->category, 1);
            EXPECT_FLOAT_EQ(Raid().raidTimer, 29.0f);
        } else {
            EXPECT_EQ(line, nullptr);
            EXPECT_FLOAT_EQ(Raid().raidTimer, 30.0f);
        }
    }
}

// The registry's own frame runs the raid.
TEST_F(GoblinRaidTest, TheRegistrysFrameRunsTheRaid) {
    Raid().raidTimer = 12.5f;
    MonstersManager::Instance()->Update(0.5f);
    const MessageEntry* line = Line(GoblinCommander::COUNTDOWN_MESSAGE_ID);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text, "To attack goblins remains: 12 sec");
}

// With a camp and no band, the band is the living dwarves times the spawn
// count, cut to a whole number: 7 at 50 % make 3.
TEST_F(GoblinRaidTest, TheBandIsAShareOfTheLivingDwarves) {
    struct Case {
        int dwarves;
        int goblins;
    } cases[] = {{7, 3}, {1, 0}, {0, 0}, {8, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dwarves);
        MonstersManager::ClearInstance();
        MonstersManager::Instance();
        AIManager::ClearInstance();
        world->objects.clear();
        Camp({20, 5});
        Dwarves(c.dwarves, {2, 5});
        Raid().raidTimer = 0.0f;
        Goblin::UpdateSpawner(0.1f);
        EXPECT_EQ(Goblins(), c.goblins);
        EXPECT_EQ(static_cast<int>(Raid().goblins.size()), c.goblins);
        for (const Ref<Goblin>& goblin : Raid().goblins) EXPECT_EQ(goblin->cell, vec2<int>(20, 5));
        EXPECT_FLOAT_EQ(Raid().raidTimer, 5.0f);
        EXPECT_EQ(Raid().raidState, GoblinCommander::Waiting);
    }
}

// When the waiting runs out with a band, all of it goes raiding.
TEST_F(GoblinRaidTest, TheBandRaidsWhenTheWaitRunsOut) {
    Goblin* a = ListedGoblin({20, 5});
    Goblin* b = ListedGoblin({21, 5});
    Raid().CollectGoblins();
    Raid().raidTimer = 0.0f;
    Goblin::UpdateSpawner(0.1f);
    EXPECT_EQ(Raid().raidState, GoblinCommander::Attack);
    EXPECT_EQ(a->job, Goblin::JOB_RAID);
    EXPECT_EQ(b->job, Goblin::JOB_RAID);
    EXPECT_EQ(a->state, AIAction::WaitForPath);
}

// As many defenders as goblins hold the raid for the first goblin's wait
// time; still as many then, the raid is given up for whole days; fewer
// before that, the attack resumes at once.
TEST_F(GoblinRaidTest, DefendersInNumbersHoldTheRaidAndMakeItGiveUp) {
    for (bool defendersLeave : {false, true}) {
        SCOPED_TRACE(defendersLeave ? "defenders leave" : "defenders stay");
        MonstersManager::ClearInstance();
        MonstersManager::Instance();
        AIManager::ClearInstance();
        Raid().goblins.clear();
        Goblin* a = ListedGoblin({10, 5});
        Goblin* b = ListedGoblin({11, 5});
        GoalAt(*a, {4, 5});
        GoalAt(*b, {4, 5});
        Raid().CollectGoblins();
        Raid().raidState = GoblinCommander::Attack;
        Raid().raidTimer = 50.0f;
        Raid().recheckTimer = 0.0f;
        Dwarves(2, {8, 5});
        Goblin::UpdateSpawner(0.1f);
        ASSERT_EQ(Raid().raidState, GoblinCommander::Hold);
        EXPECT_FLOAT_EQ(Raid().raidTimer, 10.0f);
        EXPECT_FLOAT_EQ(Raid().recheckTimer, 5.0f);
        if (defendersLeave) {
            AIManager::Instance()->workers.pop_back();
            Goblin::UpdateSpawner(5.0f);
            EXPECT_EQ(Raid().raidState, GoblinCommander::Attack);
            EXPECT_EQ(a->job, Goblin::JOB_RAID);
            EXPECT_EQ(b->job, Goblin::JOB_RAID);
        } else {
            for (int k = 0; k < 3; ++k) Goblin::UpdateSpawner(3.0f);
            EXPECT_EQ(Raid().raidState, GoblinCommander::Hold);
            Goblin::UpdateSpawner(1.5f);
            EXPECT_EQ(Raid().raidState, GoblinCommander::Waiting);
            // Two whole days of 200 s, less nothing of this frame.
            EXPECT_FLOAT_EQ(Raid().raidTimer, 400.0f);
        }
    }
}

// Counting defenders, a dwarf more than a row below the first active
// goblin's path goal never counts, however near it stands; goblins in a
// jump are passed over.
TEST_F(GoblinRaidTest, DwarvesBelowTheGoblinsGoalAreNoDefenders) {
    struct Case {
        const char* name;
        vec2<int> dwarf;
        int firstState;
        int defenders;
    } cases[] = {
        {"on the goal's row", {9, 5}, AIAction::Walk, 1},
        {"one row below the goal", {9, 6}, AIAction::Walk, 1},
        {"two rows below the goal", {9, 7}, AIAction::Walk, 0},
        {"beyond the goblins' sight", {17, 5}, AIAction::Walk, 0},
        // The jumping first goblin's deep goal is not asked.
        {"first goblin jumping", {9, 7}, AIAction::Jump, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonstersManager::ClearInstance();
        MonstersManager::Instance();
        AIManager::ClearInstance();
        Raid().goblins.clear();
        Goblin* first = ListedGoblin({10, 5});
        Goblin* second = ListedGoblin({10, 4});
        GoalAt(*first, {4, 5});
        GoalAt(*second, {4, 9});
        first->state = c.firstState;
        Raid().CollectGoblins();
        Dwarves(1, c.dwarf);
        EXPECT_EQ(Raid().CountDefenders(), c.defenders);
    }
}

// The last goblin's death leaves the raid waiting for the days after a
// lost band.
TEST_F(GoblinRaidTest, TheLastGoblinsDeathStartsTheLongWait) {
    Goblin* goblin = ListedGoblin({10, 5});
    Raid().CollectGoblins();
    Raid().raidState = GoblinCommander::Attack;
    goblin->Die();
    Goblin::UpdateSpawner(0.5f);
    EXPECT_TRUE(Raid().goblins.empty());
    EXPECT_EQ(Raid().raidState, GoblinCommander::Waiting);
    EXPECT_FLOAT_EQ(Raid().raidTimer, 600.0f - 0.5f);
}

// The first camp waits for a morning; then a dwarf on the surface within 5
// columns of the start puts it off by 5 s. Without a flat run the raid says
// it found no place.
TEST_F(GoblinRaidTest, TheCampWaitsForAMorningAndForTheStartToBeClear) {
    const std::string noPlace = "No place for goblin`s camp found. Process terraformer.";
    const auto said = [&] {
        for (const std::string& line : Messages())
            if (line == noPlace) return true;
        return false;
    };
    Raid().raidTimer = 0.0f;
    Goblin::UpdateSpawner(0.1f);
    EXPECT_FALSE(Raid().newDay);
    EXPECT_FALSE(said());

    world->dayPhase = 0;
    world->phaseTimer = 0.5f;
    Dwarves(1, {9, 5});
    Raid().raidTimer = 0.0f;
    Goblin::UpdateSpawner(0.1f);
    EXPECT_TRUE(Raid().newDay);
    EXPECT_FLOAT_EQ(Raid().raidTimer, 5.0f);
    EXPECT_FALSE(said());

    struct Case {
        const char* name;
        vec2<int> dwarf;
        bool placing;
    } cases[] = {
        {"left edge", {-1, 5}, false},
        {"above the start", {6, 2}, false},
        {"six columns away", {10, 5}, true},
        {"below the start row", {5, 6}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Messager::ClearInstance();
        AIManager::ClearInstance();
        Dwarves(1, c.dwarf);
        Raid().raidTimer = 0.0f;
        Raid().PlaceCamp();
        EXPECT_EQ(said(), c.placing);
        EXPECT_FLOAT_EQ(Raid().raidTimer, c.placing ? 0.0f : 5.0f);
    }
}

// A camp placed by the raid gets its shaman; the band comes at the next
// run-out of the wait.
TEST_F(GoblinRaidTest, AnExistingCampGetsNoSecondShamanButItsBand) {
    Camp({20, 5});
    Dwarves(2, {2, 5});
    Raid().raidTimer = 0.0f;
    Goblin::UpdateSpawner(0.1f);
    EXPECT_EQ(Goblins(), 1);
    EXPECT_EQ(MonstersManager::Instance()->CountByKind(0x8C12), 0);
}

// The raid block: timer, state, camp, the stash by name hash, the recheck
// timer and a marker; the spawner block wraps it with the reserved switch,
// the camp's countdown and a second marker.
TEST_F(GoblinRaidTest, TheSpawnerBlockHoldsTheRaidBlockAndBothMarkers) {
    const int wood = Resource("wood");
    const int stone = Resource("stone_r");
    Raid().raidTimer = 12.0f;
    Raid().raidState = GoblinCommander::Returning;
    Raid().campCell = vec2<int>(21, 5);
    Raid().stash = {wood, stone, 99};
    Raid().recheckTimer = 2.5f;
    Goblin::spawnerSwitch = 1;
    Goblin::campLostCountdown = 4.0f;
    Goblin* goblin = ListedGoblin({10, 5});
    const std::string bytes = Written([&](engFile& f) { Goblin::SaveSpawner(f); });
    std::string expected("\x01", 1);
    const float countdown = 4.0f, timer = 12.0f, recheck = 2.5f;
    expected.append(reinterpret_cast<const char*>(&countdown), 4);
    expected.append(reinterpret_cast<const char*>(&timer), 4);
    expected.append("\x03\x00\x00\x00\x15\x00\x00\x00\x05\x00\x00\x00\x03\x00\x00\x00", 16);
    for (uint32_t hash : {HashStringBase<32>("wood").hash, HashStringBase<32>("stone_r").hash, 0u})
        expected.append(reinterpret_cast<const char*>(&hash), 4);
    expected.append(reinterpret_cast<const char*>(&recheck), 4);
    expected.append("\xff\xff\xff\x7f\xff\xff\xff\x7f", 8);
    EXPECT_EQ(bytes, expected);

    Raid().Reset();
    Raid().newDay = false;
    Goblin::spawnerSwitch = 0;
    auto stream = Reading(bytes);
    ASSERT_TRUE(Goblin::LoadSpawner(*stream));
    EXPECT_EQ(Goblin::spawnerSwitch, 1);
    EXPECT_FLOAT_EQ(Goblin::campLostCountdown, 4.0f);
    EXPECT_FLOAT_EQ(Raid().raidTimer, 12.0f);
    EXPECT_EQ(Raid().raidState, GoblinCommander::Returning);
    EXPECT_EQ(Raid().campCell, vec2<int>(21, 5));
    // The entry no resource had is left out instead of repeating the one
    // before it.
    EXPECT_EQ(Raid().stash, (std::vector<int32_t>{wood, stone}));
    EXPECT_EQ(log->CountContaining(L"names no resource"), 1u);
    EXPECT_FLOAT_EQ(Raid().recheckTimer, 2.5f);
    // The band is the registry's goblins again, and a loaded game has seen
    // its morning.
    ASSERT_EQ(Raid().goblins.size(), 1u);
    EXPECT_EQ(Raid().goblins[0].Get(), goblin);
    EXPECT_TRUE(Raid().newDay);
}

// Through the whole creature section: the goblin's record with its loot,
// then the raid's block, whose band is the loaded registry's goblins.
TEST_F(GoblinRaidTest, TheSectionBringsBackTheGoblinsAndTheirBand) {
    Goblin* goblin = ListedGoblin({10, 5});
    goblin->loot = {Resource("wood")};
    goblin->waitTime = 6.0f;
    Raid().CollectGoblins();
    Raid().raidState = GoblinCommander::Returning;
    Raid().stash = {Resource("stone_r")};
    engMemoryFile out;
    MonstersManager::Instance()->Save(out);
    const std::string bytes = out.Bytes();

    MonstersManager::ClearInstance();
    MonstersManager::Instance();
    ASSERT_TRUE(Raid().goblins.empty());
    engMemoryFile in(bytes);
    ASSERT_TRUE(MonstersManager::Instance()->Load(in));
    ASSERT_EQ(MonstersManager::Instance()->creatures.size(), 1u);
    auto* loaded = dynamic_cast<Goblin*>(MonstersManager::Instance()->creatures[0].Get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->loot, std::vector<int32_t>{Resource("wood")});
    EXPECT_FLOAT_EQ(loaded->waitTime, 6.0f);
    ASSERT_EQ(Raid().goblins.size(), 1u);
    EXPECT_EQ(Raid().goblins[0].Get(), loaded);
    EXPECT_EQ(Raid().raidState, GoblinCommander::Returning);
    EXPECT_EQ(Raid().stash, std::vector<int32_t>{Resource("stone_r")});
    engMemoryFile again;
    MonstersManager::Instance()->Save(again);
    EXPECT_EQ(again.Bytes(), bytes);
}

// Before version 146 the stash holds the resource indices themselves.
TEST_F(GoblinRaidTest, OldStashesHoldRawIndices) {
    std::string block;
    const float zero = 0.0f;
    block.append(reinterpret_cast<const char*>(&zero), 4);
    block.append("\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 12);
    block.append("\x02\x00\x00\x00\x01\x00\x00\x00\x2a\x00\x00\x00", 12);
    block.append(reinterpret_cast<const char*>(&zero), 4);
    block.append("\xff\xff\xff\x7f", 4);
    SaveVersion = 145;
    auto stream = Reading(block);
    ASSERT_TRUE(Raid().Load(*stream));
    EXPECT_EQ(Raid().stash, (std::vector<int32_t>{1, 42}));
}

// Broken blocks are refused with a log line: a stash count beyond the
// bytes left, a state the raid does not have, a timer that is no number,
// a short block.
TEST_F(GoblinRaidTest, BrokenRaidBlocksAreRefused) {
    const auto block = [](float timer, int32_t state, uint32_t count, vec2<int> camp = {0, 0}) {
        const std::string zeros(8, '\0');
        return savetest::Bytes().F32(timer).I32(state).I32(camp.x).I32(camp.y).U32(count).Raw(zeros).data;
    };
    struct Case {
        const char* name;
        std::string bytes;
        const wchar_t* logged;
    } cases[] = {
        {"stash count", block(1.0f, 2, 0x10000000u), L"stash count"},
        {"state", block(1.0f, 9, 0), L"raid state 9"},
        {"timer", block(std::nanf(""), 2, 0), L"not a number"},
        {"short", std::string(10, '\0'), L"short raid block"},
        {"camp off the level", block(1.0f, 2, 0, {-1179636, 7}), L"lies off the level"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Raid().stash = {1};
        Raid().raidState = GoblinCommander::Attack;
        auto stream = Reading(c.bytes);
        EXPECT_FALSE(Raid().Load(*stream));
        EXPECT_EQ(Raid().raidState, GoblinCommander::Attack);
        EXPECT_GE(log->CountContaining(c.logged), 1u);
    }
}

}  // namespace
