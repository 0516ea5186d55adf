// The goblin: its description, its pace around the camp, the shaman's
// bonus, whom it fights and when it flees, the kill count, the ladders it
// builds, what it steals and delivers, and its record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "FoeCreature.h"
#include "LogLines.h"
#include "PlacedWorker.h"
#include "SaveTestKit.h"
#include "creatures/PathMan.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "monsters/Goblin.h"
#include "monsters/GoblinCommander.h"
#include "monsters/GoblinShaman.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "net/OnlineAchievements.h"
#include "session/GameSaveHeader.h"
#include "world/nature/BlocksManager.h"

namespace {

const char* kGoblinTestCreatures =
    "<creatures>"
    "<creature name='goblin'><params><ai value='goblin'/><height value='40'/><width value='20'/>"
    "<healt value='40'/><walk_speed value='60'/><attack value='5'/><radius value='8'/>"
    "<wait_time value='10'/><laden_speed value='30'/><healt_restore value='25%'/><camp_radius value='4'/>"
    "<attack_healt value='50%'/><camp_fight_radius value='5'/><tour_distance value='2.5-4.4'/></params>"
    "</creature>"
    "<creature name='goblin_shaman'><params><ai value='goblin_shaman'/><height value='40'/><width value='20'/>"
    "<healt value='30'/></params></creature>"
    "</creatures>";

const char* kGoblinTestResources =
    "<resource name='wood' file='gfx/wood'/>"
    "<resource name='idol' file='gfx/idol' properties='totem'/>"
    "<resource name='rune' file='gfx/rune' properties='magic'/>"
    "<resource name='water_well' file='gfx/well' properties='infinity_count'/>";

class GoblinTest : public agenttest::AgentTest {
protected:
    GoblinTest() {
        LoadTables(kGoblinTestResources);
        PutFile("data/creatures.xml", kGoblinTestCreatures);
        PutFile("data/templates.xml", "<templates><planets/></templates>");
        XmlLoader::ClearInstance();
        LoadFixtureBlocks(std::string(agenttest::kAgentBlocks) +
                          "<block name='goblin_ladder' file='gfx/goblin_ladder' through='true' properties='ladder'/>");
        SeedRandom(11);
        MonstersManager::Instance();
        GoblinCommander::ClearInstance();
        OnlineAchievements::progress[Goblin::ACH_KILL_GOBLINS] = 0;
        OnlineAchievements::ClearState();
        // Open ground: the surface row is 5, the floor row 6.
        Map({"....................", "....................", "....................", "....................",
             "....................", "....................", "####################", "####################"});
        world->horizonRow = 5;
        world->trackedCell = vec2<int>(2, 5);
    }
    ~GoblinTest() override {
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        AIManager::ClearInstance();
        BlocksManager::ClearInstance();
        GoblinCommander::ClearInstance();
        OnlineAchievements::progress[Goblin::ACH_KILL_GOBLINS] = 0;
        OnlineAchievements::ClearState();
        SaveVersion = SAVE_FORMAT_VERSION;
    }

    static Ref<Goblin> MakeGoblin(int x, int y) { return Standing<Goblin>("goblin", x, y); }
    Worker* Dwarf(uint32_t id, const vec2<int>& at) {
        Ref<Worker> dwarf(new testsupport::PlacedWorker(id, at));
        AIManager::Instance()->workers.push_back(dwarf);
        return dwarf.Get();
    }
};

TEST_F(GoblinTest, TheDescriptionGivesItsOwnValues) {
    Ref<Goblin> goblin = MakeGoblin(4, 5);
    EXPECT_EQ(goblin->GetKind(), 0x8C0C);
    EXPECT_FLOAT_EQ(goblin->waitTime, 10.0f);
    EXPECT_EQ(goblin->ladenSpeed, 30);
    EXPECT_EQ(goblin->campRadius, 4);
    EXPECT_EQ(goblin->campFightRadius, 5);
    // Per cent of the maximum health.
    EXPECT_FLOAT_EQ(goblin->healtRestore, 10.0f);
    EXPECT_FLOAT_EQ(goblin->attackHealt, 20.0f);
    // Halves up: 2.5 is 3, 4.4 is 4.
    EXPECT_EQ(goblin->tourMin, 3);
    EXPECT_EQ(goblin->tourMax, 4);
    EXPECT_TRUE(goblin->walkDirection == 1 || goblin->walkDirection == -1);
    EXPECT_EQ(goblin->ranged, 0);
    EXPECT_EQ(goblin->roams, 0);
    EXPECT_EQ(goblin->colour, (TBaseColor3<int>{0, 0, 0}));
    // The registry makes it by its description's class.
    const vec2<int> cell(6, 5);
    EXPECT_NE(
        dynamic_cast<Goblin*>(MonstersManager::Instance()->CreateCreature(HashStringBase<32>("goblin"), &cell, 0)),
        nullptr);
}

// Inside the camp's fight radius it strolls at half speed; a cell beyond,
// with loot in its bag or in a fight it goes at full speed.
TEST_F(GoblinTest, ItStrollsAtHalfSpeedInsideTheCampsFightRadius) {
    GoblinCommander::Instance()->campCell = vec2<int>(10, 5);
    struct Case {
        const char* name;
        vec2<int> at;
        bool laden;
        bool attacking;
        float speed;
    } cases[] = {
        {"at the radius", {15, 5}, false, false, 0.5f},   {"diagonally inside", {13, 2}, false, false, 0.5f},
        {"one cell beyond", {16, 5}, false, false, 1.0f}, {"carrying loot", {15, 5}, true, false, 1.0f},
        {"attacking", {15, 5}, false, true, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Goblin> goblin = MakeGoblin(c.at.x, c.at.y);
        goblin->homeCooldown = 100.0f;
        if (c.laden) goblin->loot.push_back(0);
        if (c.attacking) goblin->job = AIAction::Attack;
        Step(*goblin);
        EXPECT_FLOAT_EQ(goblin->GetSpeed(), c.speed);
    }
}

// A shaman within squared distance 64 makes an attacking goblin faster and
// its strokes 0.1 stronger; at 65 it does nothing.
TEST_F(GoblinTest, AShamanNearAnAttackingGoblinStrengthensItsStrokes) {
    GoblinCommander::Instance()->campCell = vec2<int>(40, 5);
    struct Case {
        vec2<int> shaman;
        float bonus;
        float speed;
        float damage;
    } cases[] = {
        {{12, 5}, 0.1f, 1.2f, 5.1f},
        {{12, 6}, 0.0f, 1.0f, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shaman.y);
        MonstersManager::ClearInstance();
        MonstersManager::Instance()->CreateCreature(HashStringBase<32>("goblin_shaman"), &c.shaman, 0);
        Ref<Goblin> goblin = MakeGoblin(4, 5);
        Ref<testsupport::FoeCreature> victim(new testsupport::FoeCreature(700, {5, 5}));
        victim->health = victim->maxHealth = 20.0f;
        goblin->job = AIAction::Attack;
        Step(*goblin);
        EXPECT_FLOAT_EQ(goblin->attackBonus, c.bonus);
        EXPECT_FLOAT_EQ(goblin->GetSpeed(), c.speed);
        goblin->target = victim.Get();
        goblin->state = AIAction::Attack;
        goblin->AttackBuilding();
        EXPECT_NEAR(victim->maxHealth - (victim->health + victim->PendingValue()), c.damage, 1e-4f);
        // The bonus lasts for the stroke alone.
        EXPECT_FLOAT_EQ(goblin->attack, 5.0f);
    }
}

// With a fight radius of 5 around the camp column 10, a dwarf six columns
// out is never a target, and a hurt goblin six columns out flees while at
// five it fights on.
TEST_F(GoblinTest, TheCampsFightRadiusBoundsTargetsAndFlight) {
    GoblinCommander::Instance()->campCell = vec2<int>(10, 5);
    struct Case {
        int column;
        bool target;
        bool flees;
    } cases[] = {
        {15, true, false},
        {16, false, true},
        {4, false, true},
        {5, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        AIManager::ClearInstance();
        Worker* dwarf = Dwarf(300, {c.column, 5});
        Ref<Goblin> goblin = MakeGoblin(c.column + (c.column > 10 ? -1 : 1), 5);
        Ref<Goblin> stander = MakeGoblin(c.column, 4);
        EXPECT_EQ(goblin->FindCandidate().Get(), c.target ? static_cast<IEnemyBase*>(dwarf) : nullptr);
        EXPECT_EQ(goblin->candidateCounter, c.target ? 1 : 0);
        stander->health = stander->attackHealt;
        EXPECT_EQ(stander->ShouldAvoid(dwarf), c.flees);
        // Above its attack health it never flees.
        stander->health = stander->attackHealt + 0.5f;
        EXPECT_FALSE(stander->ShouldAvoid(dwarf));
    }
}

TEST_F(GoblinTest, TheNearestVisibleDwarfWithinItsSightIsTheTarget) {
    GoblinCommander::Instance()->campCell = vec2<int>(10, 5);
    Map({"....................", "....................", "....................", "....................",
         "..........#.........", "..........#.........", "####################", "####################"});
    Dwarf(301, {13, 5});
    Worker* nearest = Dwarf(302, {6, 5});
    // Behind a wall: out of sight.
    Dwarf(303, {11, 5});
    Ref<Goblin> goblin = MakeGoblin(9, 5);
    EXPECT_EQ(goblin->FindCandidate().Get(), static_cast<IEnemyBase*>(nearest));
    EXPECT_EQ(goblin->candidateCounter, 1);
}

// Hurt, it turns on the attacker and forgets its wait to go home; a blow
// from nowhere gives nothing to fight.
TEST_F(GoblinTest, AnAttackerBecomesItsTarget) {
    GoblinCommander::Instance()->campCell = vec2<int>(10, 5);
    Worker* dwarf = Dwarf(304, {5, 5});
    Ref<Goblin> goblin = MakeGoblin(4, 5);
    goblin->homeCooldown = 30.0f;
    goblin->OnDamage(nullptr, 1.0f, 0);
    EXPECT_FLOAT_EQ(goblin->homeCooldown, 0.0f);
    EXPECT_FALSE(goblin->target);
    goblin->OnDamage(dwarf, 1.0f, 0);
    EXPECT_EQ(goblin->target.Get(), static_cast<IEnemyBase*>(dwarf));
    EXPECT_EQ(goblin->job, AIAction::Attack);
    EXPECT_TRUE(goblin->IsHostileTo(dwarf));
    Ref<Goblin> other = MakeGoblin(6, 5);
    EXPECT_FALSE(goblin->IsHostileTo(other.Get()));
}

// Every goblin death counts, whatever ends it: the tenth unlocks the first
// achievement, the fiftieth the second.
TEST_F(GoblinTest, TheTenthAndFiftiethGoblinDeathsUnlockTheAchievements) {
    struct Case {
        const char* name;
        void (*end)(Goblin&);
    } endings[] = {
        {"killed", [](Goblin& g) { g.Die(); }},
        {"expired", [](Goblin& g) { g.Expire(); }},
        // Drowning and crushing end a creature without its own death.
        {"drowned",
         [](Goblin& g) {
             g.AI::Die();
             g.Update(1.0f / 60.0f);
         }},
    };
    for (int n = 1; n <= 50; ++n) {
        const auto& ending = endings[static_cast<size_t>(n) % 3];
        SCOPED_TRACE(std::to_string(n) + " " + ending.name);
        Ref<Goblin> goblin = MakeGoblin(4, 5);
        ending.end(*goblin);
        // A dead goblin's later frames count nothing more.
        goblin->Update(1.0f / 60.0f);
        EXPECT_EQ(OnlineAchievements::progress[Goblin::ACH_KILL_GOBLINS], n);
        EXPECT_EQ(OnlineAchievements::unlocked[Goblin::ACH_KILL_GOBLINS], n >= 10 ? 1u : 0u);
        EXPECT_EQ(OnlineAchievements::unlocked[Goblin::ACH_MEGAKILL_GOBLINS], n >= 50 ? 1u : 0u);
    }
}

// Dying or fleeing it drops its loot where it stands, an entry naming no
// resource left out; fleeing it also empties its bag and heads home.
TEST_F(GoblinTest, DyingOrFleeingItDropsItsLoot) {
    PutFile("data/items.xml", "<items><item name='goblins_camp' properties='goblins_camp'/></items>");
    world->LoadItems("data/items.xml");
    world->CreateEntity(world->FindItem(HashStringBase<32>("goblins_camp")), vec2<int>(15, 5));
    for (bool dies : {true, false}) {
        SCOPED_TRACE(dies ? "dies" : "flees");
        Ref<Goblin> goblin = MakeGoblin(4, 5);
        goblin->loot = {Resource("wood"), 77};
        const size_t before = world->dynamicObjects.size();
        if (dies)
            goblin->Die();
        else
            goblin->HandleNonEnemy(nullptr);
        EXPECT_EQ(world->dynamicObjects.size(), before + 1);
        if (!dies) {
            EXPECT_TRUE(goblin->loot.empty());
            EXPECT_EQ(goblin->job, Goblin::JOB_GO_HOME);
        }
    }
}

// Climbing a free column it builds its own ladder at the next waypoint;
// a column with a ladder is climbed as it is.
TEST_F(GoblinTest, ItBuildsLaddersUpAFreeColumnButNotWhereALadderIs) {
    struct Case {
        const char* name;
        bool ladder;
        int permit;
        const char* built;
    } cases[] = {
        {"free column", false, 1, "goblin_ladder"},
        {"ladder there", true, 1, "ladder"},
        {"no permit", false, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map({"....................", "....................", "....................", "....................",
             "....................", "....................", "####################", "####################"});
        world->horizonRow = 5;
        if (c.ladder)
            for (int y = 2; y <= 4; ++y) world->CellAt(8, y)->fg = static_cast<int16_t>(TypeIndex("ladder"));
        Ref<Goblin> goblin = MakeGoblin(8, 5);
        goblin->homeCooldown = 100.0f;
        goblin->ladderPermit = c.permit;
        GivePath(*goblin, {{8, 5}, {8, 4}, {8, 3}, {8, 2}});
        goblin->SetJob(Goblin::JOB_RAID);
        goblin->SetState(AIAction::Walk);
        Step(*goblin);
        const BlockType* next = world->GetBlockTypeAt(8, 4);
        if (c.built) {
            ASSERT_NE(next, nullptr);
            EXPECT_EQ(next, Block(c.built));
        } else {
            EXPECT_EQ(next, nullptr);
        }
    }
}

// Its path search plans straight climbs up free columns.
TEST_F(GoblinTest, ItsPathSearchClimbsFreeColumns) {
    Ref<Goblin> goblin = MakeGoblin(8, 5);
    PathPoint parent(8, 5);
    NeighbourContext& n = goblin->neighbourContext;
    n.parent = &parent;
    n.currentStandable = false;
    EXPECT_TRUE(goblin->CanMoveTo({8, 3}, {8, 4}));
    world->CellAt(8, 3)->fg = static_cast<int16_t>(TypeIndex("stone"));
    EXPECT_FALSE(goblin->CanMoveTo({8, 3}, {8, 4}));
    n.currentStandable = true;
    EXPECT_TRUE(goblin->CanMoveTo({8, 3}, {8, 4}));
}

// It takes one unit of an ordinary resource: never a totem, a magic or an
// endless one. With only those in stock it goes home empty-handed and the
// raid keeps its state.
TEST_F(GoblinTest, StealingTakesOnlyOrdinaryResources) {
    for (const char* name : {"idol", "rune", "water_well"}) world->ChangeResourceAmount(Resource(name), 5, false);
    GoblinCommander* raid = GoblinCommander::Instance();
    raid->raidState = GoblinCommander::Attack;
    Ref<Goblin> empty = MakeGoblin(4, 5);
    empty->Steal();
    EXPECT_TRUE(empty->loot.empty());
    EXPECT_EQ(raid->raidState, GoblinCommander::Attack);

    world->ChangeResourceAmount(Resource("wood"), 3, false);
    for (int k = 0; k < 3; ++k) {
        Ref<Goblin> thief = MakeGoblin(4, 5);
        thief->Steal();
        ASSERT_EQ(thief->loot, std::vector<int32_t>{Resource("wood")});
        // A full bag takes no more.
        thief->Steal();
        EXPECT_EQ(thief->loot.size(), 1u);
    }
    EXPECT_EQ(world->GetResourceAmount(Resource("wood")), 0);
    EXPECT_EQ(world->GetResourceAmount(Resource("idol")), 5);
    EXPECT_EQ(raid->raidState, GoblinCommander::Returning);
}

// Delivered loot goes to the stash and the raid waits the days of a
// successful raid; an empty bag changes nothing.
TEST_F(GoblinTest, DeliveringFillsTheStashAndTheRaidWaits) {
    Config* config = Config::Instance();
    config->daytime = 100.0f;
    config->nighttime = 60.0f;
    config->risefalltime = 20.0f;
    Goblin::successRaidTime = 2;
    GoblinCommander* raid = GoblinCommander::Instance();
    raid->raidState = GoblinCommander::Returning;
    raid->raidTimer = 3.0f;
    Ref<Goblin> idle = MakeGoblin(4, 5);
    idle->Deliver();
    EXPECT_EQ(raid->raidState, GoblinCommander::Returning);
    Ref<Goblin> goblin = MakeGoblin(4, 5);
    goblin->loot = {Resource("wood")};
    goblin->Deliver();
    EXPECT_TRUE(goblin->loot.empty());
    EXPECT_EQ(raid->stash, std::vector<int32_t>{Resource("wood")});
    EXPECT_EQ(raid->raidState, GoblinCommander::Waiting);
    EXPECT_FLOAT_EQ(raid->raidTimer, 2.0f * 200.0f);
    Goblin::successRaidTime = 0;
}

// At a warehouse's cell or at the start cell on a raid it steals and heads
// home; at home it delivers and tours.
TEST_F(GoblinTest, ArrivingOnARaidItStealsAndAtHomeItDelivers) {
    PutFile("data/items.xml", "<items><item name='goblins_camp' properties='goblins_camp'/></items>");
    world->LoadItems("data/items.xml");
    world->CreateEntity(world->FindItem(HashStringBase<32>("goblins_camp")), vec2<int>(15, 5));
    world->ChangeResourceAmount(Resource("wood"), 1, false);
    Ref<Goblin> goblin = MakeGoblin(2, 5);
    goblin->SetJob(Goblin::JOB_RAID);
    goblin->SetState(AIAction::Stopped);
    Step(*goblin);
    EXPECT_EQ(goblin->loot, std::vector<int32_t>{Resource("wood")});
    EXPECT_EQ(goblin->job, Goblin::JOB_GO_HOME);
    EXPECT_GT(goblin->homeCooldown, -1.0f);

    goblin->SetCell(15, 5);
    goblin->ladderPermit = 0;
    goblin->SetState(AIAction::Stopped);
    const int direction = goblin->walkDirection;
    Step(*goblin);
    EXPECT_TRUE(goblin->loot.empty());
    EXPECT_EQ(GoblinCommander::Instance()->stash, std::vector<int32_t>{Resource("wood")});
    EXPECT_EQ(goblin->ladderPermit, 1);
    EXPECT_EQ(goblin->job, Goblin::JOB_TOUR);
    EXPECT_EQ(goblin->walkDirection, -direction);
}

// While the raid holds, a raiding goblin stands for twice its wait time.
TEST_F(GoblinTest, TheRaidsHoldStopsARaidingGoblin) {
    GoblinCommander::Instance()->raidState = GoblinCommander::Hold;
    Ref<Goblin> goblin = MakeGoblin(10, 5);
    goblin->homeCooldown = 100.0f;
    goblin->SetJob(Goblin::JOB_RAID);
    goblin->SetState(AIAction::Walk);
    Step(*goblin);
    EXPECT_EQ(goblin->job, AIAction::TimedAction);
    EXPECT_FLOAT_EQ(goblin->timedActionTimer, 20.0f);
    EXPECT_EQ(goblin->resumeJob, AIAction::None);
    EXPECT_EQ(goblin->resumeState, AIAction::None);
}

// The record: its own fields, the loot, the name and colour, a marker, then
// the creature record.
TEST_F(GoblinTest, TheRecordKeepsItsFieldsNameAndColour) {
    Ref<Goblin> saved = MakeGoblin(4, 5);
    saved->waitTime = 7.5f;
    saved->ladderPermit = 3;
    saved->walkDirection = -1;
    saved->phaseCell = vec2<int>(6, 2);
    saved->loot = {Resource("wood"), 77};
    saved->goblinName = "Grik";
    saved->colour = TBaseColor3<int>{10, 20, 30};
    const std::string bytes = Written([&](engFile& f) { saved->Save(f); });
    std::string head;
    const float wait = 7.5f;
    head.append(reinterpret_cast<const char*>(&wait), 4);
    head.append("\x03\x00\x00\x00\xff\xff\xff\xff\x00\x00\x00\x00\x06\x00\x00\x00\x02\x00\x00\x00", 20);
    head.append("\x02\x00\x00\x00", 4);
    head.append("\x00\x00\x00\x00\x4d\x00\x00\x00", 8);
    head.append("\x05\x00\x00\x00Grik\x00", 9);
    head.append("\x1e\x14\x0a\xff\xff\xff\xff\x7f", 8);
    ASSERT_GT(bytes.size(), head.size());
    EXPECT_EQ(bytes.substr(0, head.size()), head);

    Ref<Goblin> loaded = MakeGoblin(1, 5);
    auto stream = Reading(bytes);
    ASSERT_TRUE(loaded->Load(*stream));
    EXPECT_FLOAT_EQ(loaded->waitTime, 7.5f);
    EXPECT_EQ(loaded->ladderPermit, 3);
    EXPECT_EQ(loaded->walkDirection, -1);
    EXPECT_EQ(loaded->phaseCell, vec2<int>(6, 2));
    // The loot is kept as stored, even an index no resource has.
    EXPECT_EQ(loaded->loot, (std::vector<int32_t>{Resource("wood"), 77}));
    EXPECT_EQ(loaded->goblinName, "Grik");
    EXPECT_EQ(loaded->colour, (TBaseColor3<int>{10, 20, 30}));
    EXPECT_EQ(loaded->cell, vec2<int>(4, 5));
}

// Version 90 and before hold no name and no colour: the marker follows the
// loot. Only the goblin's own fields are given, so the creature record
// after them fails to read.
TEST_F(GoblinTest, AVersion90RecordHasNoNameOrColour) {
    std::string fields;
    const float wait = 4.0f;
    fields.append(reinterpret_cast<const char*>(&wait), 4);
    fields.append(std::string(20, '\0'));
    fields.append("\x01\x00\x00\x00\x00\x00\x00\x00", 8);
    fields.append("\xff\xff\xff\x7f", 4);
    struct Case {
        int version;
        float wait;
    } cases[] = {{90, 4.0f}, {91, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        SaveVersion = c.version;
        Ref<Goblin> loaded(new Goblin(HashStringBase<32>("goblin"), {4, 5}));
        auto stream = Reading(fields);
        EXPECT_FALSE(loaded->Load(*stream));
        EXPECT_FLOAT_EQ(loaded->waitTime, c.wait);
        EXPECT_TRUE(loaded->goblinName.empty());
        EXPECT_EQ(loaded->colour, (TBaseColor3<int>{0, 0, 0}));
    }
}

// Broken records are refused with a log line, the goblin left as it was: a
// loot count the record cannot hold (before anything is made), a wait time
// that is no number.
TEST_F(GoblinTest, BrokenRecordsAreRefused) {
    const auto record = [](float wait, uint32_t count) {
        return savetest::Bytes()
            .F32(wait)
            .Raw(std::string(20, '\0'))
            .U32(count)
            .Raw(std::string("\x01\x00\x00\x00\x00", 5))
            .Raw(std::string(4, '\0'))
            .I32(0x7fffffff)
            .data;
    };
    struct Case {
        const char* name;
        std::string bytes;
        const wchar_t* logged;
    } cases[] = {
        {"loot count", record(1.0f, 0x7ffffff0u), L"loot count"},
        {"wait time", record(std::nanf(""), 0), L"not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Goblin> loaded(new Goblin(HashStringBase<32>("goblin"), {4, 5}));
        loaded->waitTime = 3.0f;
        auto stream = Reading(c.bytes);
        EXPECT_FALSE(loaded->Load(*stream));
        EXPECT_TRUE(loaded->loot.empty());
        EXPECT_FLOAT_EQ(loaded->waitTime, 3.0f);
        EXPECT_GE(log->CountContaining(c.logged), 1u);
    }
}

}  // namespace
