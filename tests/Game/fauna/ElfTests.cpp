// The elves: their specialisations and the witch count, the witch spawner,
// the witch's way back to the crystal, the held archer, the spearman's whip
// and slave, the target choice, the bow's angle, the arrow, hostility and
// the network record.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "EnemyStub.h"
#include "LobbyFixtures.h"
#include "ScriptedAnimation.h"
#include "creatures/AI_Tasks.h"
#include "creatures/PathMaker.h"
#include "creatures/PathMakers.h"
#include "data/LevelConfig.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "fauna/Elfs.h"
#include "fauna/FlyPaths.h"
#include "fauna/PathFrostlingRetreat.h"
#include "framework/core/EntityMessage.h"
#include "framework/core/Random.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "objects/MissileWeapon.h"
#include "session/Game.h"
#include "world/World.h"
#include "world/WorldCell.h"

namespace {

// Checks the elves' rules one at a time, on a small level with creature descriptions of its own.
// The fixture loads tables and files, then the managers; a test makes elves, puts stub targets
// into the enemy manager or a crystal into the world, and calls one step such as Think,
// ReturnToIdle or UpdateWhip. The outcome is read from the elf's job, state and task queue, from
// the world's objects or from the signals a stub received. Many tests run a table of cases in a
// single fixture, so each case has to undo or avoid what the one before left behind, such as
// targets and the static witch count.
const char* kElfCreatures =
    "<creatures>"
    "<creature name='elf_archer'><params><ai value='elf'/><specialization value='archer'/><healt value='30'/>"
    "<height value='30'/><width value='16'/><radius value='6'/><walk_speed value='60'/></params></creature>"
    "<creature name='elf_spearman'><params><ai value='elf'/><specialization value='spearman'/><healt value='50'/>"
    "<height value='30'/><width value='16'/><radius value='6'/></params></creature>"
    "<creature name='elf_witch'><params><ai value='elf'/><specialization value='witch'/><healt value='40'/>"
    "<height value='30'/><width value='16'/><radius value='6'/><walk_speed value='80'/></params></creature>"
    "<creature name='elf_odd'><params><ai value='elf'/><specialization value='knight'/></params></creature>"
    "<creature name='elf_plain'><params><ai value='elf'/></params></creature>"
    "</creatures>";

// A target whose threat class the test sets.
class ThreatStub : public IdentifiedEnemyStub {
public:
    // The identifier goes to both bases because BaseIdentifierItem is a virtual base: the most
    // derived class has to construct it, and the value the middle class passes on is ignored.
    explicit ThreatStub(uint32_t identifier) : BaseIdentifierItem(identifier), IdentifiedEnemyStub(identifier) {}
    int GetThreatClass() override { return threat; }
    int GetState() override { return agentState; }
    // Keeps the signals in order of arrival, so a test can see both which ones came and that no
    // others did.
    void OnSignal(const std::string& key) override { signals.push_back(key); }
    // The default of 2 is the class that elves attack, so a stub is a valid target unless a test
    // changes it.
    int threat = 2;
    int agentState = 0;
    std::vector<std::string> signals;
};

// Owns the level and the singletons around it for one test. Setting up runs from files to loaders
// to managers, and taking down runs through the world's objects first, then the managers, then the
// static counters.
class ElfTest : public agenttest::AgentTest {
protected:
    ElfTest() {
        LoadTables("<resource name='bow_arrow' file='gfx/w' properties='no_shop'/>");
        // The item is called elf_crystal, but it is its property biome1_crystal that marks it as
        // the biome's crystal.
        PutFile("data/items.xml", "<items><item name='elf_crystal' properties='biome1_crystal'/></items>");
        world->LoadItems("data/items.xml");
        PutFile("data/creatures.xml", kElfCreatures);
        PutFile("data/templates.xml", "<templates><planets/></templates>");
        // Cleared after the files are put and asked for again below, so that the loader reads the
        // descriptions above and the spawner parameters are taken from them.
        XmlLoader::ClearInstance();
        CurrentWorld = world.Get();
        // A fixed seed makes the random parts of a test repeat from run to run. Tests that depend
        // on a certain draw seed again themselves.
        SeedRandom(7);
        PathMaker::ResetFrames();
        CreatureSpawners::ResetAll();
        XmlLoader::Instance();
        MonstersManager::Instance()->LoadSpawnerParams();
        Elfs::ResetWitches();
        // Eight open rows over a solid one: row 7 is where walkers stand, and any smaller y is
        // open air for the witches.
        Map({"..............................", "..............................", "..............................",
             "..............................", "..............................", "..............................",
             "..............................", "..............................", "##############################"});
    }
    ~ElfTest() override {
        world->objects.clear();
        world->dynamicObjects.clear();
        // Destroying the manager's witches lowers the static witch count, so this has to come
        // before ResetWitches.
        MonstersManager::ClearInstance();
        AIManager::ClearInstance();
        EnemyManager::ClearInstance();
        LevelConfig::ClearInstance();
        CreatureSpawners::ResetAll();
        Elfs::ResetWitches();
    }

    // The manager keeps the elf, so the bare pointer is good only until the manager is cleared.
    // Null means an unknown name or a creature that is not an elf.
    Elfs* Make(const char* name, const vec2<int>& at) {
        return dynamic_cast<Elfs*>(MonstersManager::Instance()->CreateCreature(HashStringBase<32>(name), &at, 0));
    }
    // Changes the foreground and flags of a single cell in the finished map, using the same
    // symbols as Map. The cell must lie on the level.
    void Put(int x, int y, char symbol) {
        const worldtest::MapSymbol& m = legend[symbol];
        WorldCell& c = *world->CellAt(x, y);
        c.fg = static_cast<int16_t>(TypeIndex(m.fg));
        c.flags = m.flags;
    }
    // Adds a living stub to the enemy manager and sorts the list at once, so it is in order before
    // an elf looks through it. The position is the centre of the 32 pixel cell: column 6 gives x =
    // 208. The stub stays listed until the test removes it.
    Ref<ThreatStub> Target(uint32_t identifier, const vec2<int>& at, int kind = 1) {
        Ref<ThreatStub> t(new ThreatStub(identifier));
        t->kind = kind;
        t->cell = at;
        t->position = vec2<float>(at.x * 32 + 16.0f, at.y * 32 + 16.0f);
        EnemyManager::Instance()->AddTarget(t.Get());
        EnemyManager::Instance()->SortTargets();
        return t;
    }
    ItemEntity* Crystal(const vec2<int>& at) {
        return world->CreateEntity(world->FindItem(HashStringBase<32>("elf_crystal")), at);
    }
    // Counts the witches in the manager's list and does not ask witchCount, so the spawner tests
    // do not rest on the very counter that the spawner works with.
    int CountWitches() const {
        int n = 0;
        for (const Ref<Creature>& c : MonstersManager::Instance()->creatures)
            if (auto* elf = dynamic_cast<Elfs*>(c.Get())) n += elf->specialization == Elfs::WITCH;
        return n;
    }
    // Tries seeds from 1 upwards until the first draw falls on the wanted side of the bound, then
    // seeds again so that the caller's next draw is that same one. Nothing may draw between this
    // call and the code under test. The wanted side must be possible: asking for a draw below zero
    // would loop for ever.
    static uint32_t SeedDrawing(bool below, float bound) {
        for (uint32_t seed = 1;; ++seed) {
            SeedRandom(seed);
            if ((RandomUnit() < bound) == below) {
                SeedRandom(seed);
                return seed;
            }
        }
    }
    // True when the first queued task is a walk whose path maker is a Maker or a class derived
    // from it. Asking for the base class PathMaker therefore matches the special makers too, which
    // callers have to rule out themselves.
    template <class Maker>
    static bool FirstGoesWith(Elfs& elf) {
        if (elf.queue.empty()) return false;
        auto* go = dynamic_cast<AI_TaskGoto*>(elf.queue[0]);
        return go && dynamic_cast<Maker*>(go->maker.Get()) != nullptr;
    }
};

// --- specialisations and the witch count ---

TEST_F(ElfTest, TheSpecialisationTextPicksTheKindAnythingElseIsASpearman) {
    // The last two types cover an unknown word and no word at all; both end as a spearman. Only
    // the witch raises the count.
    const struct {
        const char* type;
        int32_t specialization;
        uint8_t ranged;
        int witches;
    } cases[] = {{"elf_archer", Elfs::ARCHER, 1, 0},
                 {"elf_spearman", Elfs::SPEARMAN, 0, 0},
                 {"elf_witch", Elfs::WITCH, 0, 1},
                 {"elf_odd", Elfs::SPEARMAN, 0, 0},
                 {"elf_plain", Elfs::SPEARMAN, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Elves of earlier cases stay in the manager, so the count is set back for each case to
        // show only what this elf adds.
        Elfs::ResetWitches();
        Elfs* elf = Make(c.type, {5, 7});
        ASSERT_NE(elf, nullptr);
        EXPECT_EQ(elf->specialization, c.specialization);
        EXPECT_EQ(elf->ranged, c.ranged) << "only archers shoot missiles";
        EXPECT_EQ(elf->GetKind(), Elfs::KIND);
        EXPECT_EQ(elf->GetThreatClass(), 2);
        EXPECT_GE(elf->animationTable.size(), static_cast<size_t>(Elfs::ANI_SLOTS));
        EXPECT_EQ(Elfs::witchCount, c.witches);
    }
}

TEST_F(ElfTest, TheWitchCountFollowsLivingWitchesAndNeverGoesBelowZero) {
    Make("elf_witch", {5, 7});
    Make("elf_witch", {8, 7});
    Make("elf_archer", {10, 7});
    EXPECT_EQ(Elfs::witchCount, 2);
    // Puts the count one below the truth. Destroying the first witch takes it to 0, and the second
    // must leave it there and not make it -1.
    Elfs::witchCount = 1;
    MonstersManager::ClearInstance();
    EXPECT_EQ(Elfs::witchCount, 0) << "two witches destroyed with one counted";
}

// --- the witch spawner ---

TEST_F(ElfTest, WitchesArriveEverySixtySecondsOnlyOnTheElfBiomeWhileFewerThanTwoLive) {
    // Each refusal differs from an accepted case in one condition. With none alive, witches come
    // at 60 and 120 seconds; with one alive the first arrival makes two, so the second is held
    // back.
    const struct {
        const char* what;
        bool biome;
        int planet;
        int living;
        bool crystal;
        float seconds;
        int arrived;
    } cases[] = {
        {"a biome of planet 5 after 60 s", true, 5, 0, true, 60.0f, 1},
        {"not yet at 59 s", true, 5, 0, true, 59.0f, 0},
        {"two per 120 s", true, 5, 0, true, 120.0f, 2},
        {"one alive: one more", true, 5, 1, true, 120.0f, 1},
        {"two alive: none", true, 5, 2, true, 120.0f, 0},
        {"another planet", true, 4, 0, true, 120.0f, 0},
        {"not a biome level", false, 5, 0, true, 120.0f, 0},
        {"no crystal", true, 5, 0, false, 120.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MonstersManager::ClearInstance();
        MonstersManager::Instance();
        world->objects.clear();
        // Reset after the old manager is gone, because witches destroyed with it still change the
        // count. It also gives each case a full countdown.
        Elfs::ResetWitches();
        LevelConfig* level = LevelConfig::Instance();
        level->isBiome = c.biome;
        level->planetId = c.planet;
        if (c.crystal) Crystal({15, 7});
        for (int i = 0; i < c.living; ++i) Make("elf_witch", {3 + i, 7});
        // Steps of half a second: 60 seconds make 120 calls and 59 seconds make 118. The margin of
        // a quarter second lies between two steps, so rounding cannot add or lose a call.
        for (float t = 0.0f; t < c.seconds - 0.25f; t += 0.5f) Elfs::UpdateWitchSpawner(0.5f);
        EXPECT_EQ(CountWitches() - c.living, c.arrived);
        // Columns 3 and 4 hold the witches the case made itself. Any other creature was brought by
        // the spawner and must be in the crystal's column.
        for (const Ref<Creature>& creature : MonstersManager::Instance()->creatures)
            if (creature && creature->GetCell().x != 3 && creature->GetCell().x != 4) {
                EXPECT_EQ(creature->GetCell().x, 15) << "on the crystal's column";
            }
    }
}

TEST_F(ElfTest, NoWitchArrivesOnANetworkClientTheHostBringsThem) {
    LevelConfig* level = LevelConfig::Instance();
    level->isBiome = true;
    level->planetId = Elfs::WITCH_PLANET;
    Crystal({15, 7});
    Game* game = new Game();
    // Being a client or a host matters only while the game counts as multiplayer, so the flag is
    // set before the cases and taken back after them.
    game->multiplayer = 1;
    const struct {
        const char* what;
        bool server;
        int arrived;
    } cases[] = {{"a client", false, 0}, {"the host", true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MonstersManager::ClearInstance();
        MonstersManager::Instance();
        Elfs::ResetWitches();
        nettest::InstallPlayingLobby(c.server);
        // Points back to the fixture's world after the lobby is installed, since the spawner has
        // to find the crystal there.
        CurrentWorld = world.Get();
        // 61 steps of a second go just past one arrival and stay well short of a second.
        for (int i = 0; i < 61; ++i) Elfs::UpdateWitchSpawner(1.0f);
        EXPECT_EQ(CountWitches(), c.arrived);
    }
    game->multiplayer = 0;
    MonstersManager::ClearInstance();
    Game::ClearInstance();
    LobbyInstance::ClearInstance();
}

TEST_F(ElfTest, TheMonstersFrameTicksTheWitchSpawner) {
    LevelConfig* level = LevelConfig::Instance();
    level->isBiome = true;
    level->planetId = 5;
    Crystal({15, 7});
    MonstersManager* monsters = MonstersManager::Instance();
    // The witches are timed inside the manager's own spawner update, which this switch turns on;
    // the test goes through it to show that the two are connected.
    monsters->spawnerSwitch = 1;
    for (int i = 0; i < 61; ++i) monsters->UpdateSpawners(1.0f);
    EXPECT_EQ(CountWitches(), 1);
}

// --- witch planning ---

TEST_F(ElfTest, AWitchFarFromTheCrystalAlwaysFliesBackNearItOnlyOneTimeInTen) {
    // The crystal at (15, 7) is the point the distances are taken from. From (9, 6) that is 6 * 6
    // + 1 * 1 = 37, from (9, 7) it is 36, and only above 36 does the witch fly back without luck.
    Crystal({15, 7});
    const struct {
        const char* what;
        vec2<int> at;
        bool lowDraw;
        bool flyBack;
    } cases[] = {
        {"squared distance 37, high draw", {9, 6}, false, true},
        {"squared distance 36, high draw: roams", {9, 7}, false, false},
        {"squared distance 36, low draw", {9, 7}, true, true},
        {"beside it, high draw: roams", {14, 7}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Elfs* witch = Make("elf_witch", c.at);
        ASSERT_NE(witch, nullptr);
        witch->SetCell(c.at.x, c.at.y);
        // Empties the queue so that the tasks checked below come from this one call of Think.
        witch->ClearTasks();
        // Forces the chance to one side. The far case is given the high draw, so its flight back
        // can only come from the distance.
        SeedDrawing(c.lowDraw, Elfs::RETURN_CHANCE);
        witch->Think();
        ASSERT_EQ(witch->queue.size(), 2u);
        EXPECT_EQ(FirstGoesWith<FlyPath>(*witch), c.flyBack);
        EXPECT_EQ(FirstGoesWith<PathFlyFree>(*witch), !c.flyBack);
        auto* go = dynamic_cast<AI_TaskGoto*>(witch->queue[0]);
        EXPECT_EQ(go->job, Elfs::JOB_GO);
        if (c.flyBack) {
            // The goal is drawn from a box about the crystal: from two columns left of it to one
            // right, and from four rows above it down to its own row.
            EXPECT_GE(go->target.x, 13);
            EXPECT_LE(go->target.x, 16);
            EXPECT_GE(go->target.y, 3);
            EXPECT_LE(go->target.y, 7);
        }
        // A pause of two to four seconds follows the flight, whichever kind of flight it was.
        auto* idle = dynamic_cast<AI_TaskIdle*>(witch->queue[1]);
        ASSERT_NE(idle, nullptr);
        EXPECT_GE(idle->duration, 2.0f);
        EXPECT_LT(idle->duration, 4.0f);
    }
}

TEST_F(ElfTest, AHeldElfPlansNothing) {
    Elfs* archer = Make("elf_archer", {5, 7});
    archer->HandleMessage("hold", EntityMessage());
    EXPECT_TRUE(archer->held);
    // The cell is noted when the message arrives, so being held means being held to this place.
    EXPECT_EQ(archer->heldCell, vec2<int>(5, 7));
    archer->Think();
    EXPECT_TRUE(archer->queue.empty());
}

// --- the attack reaction ---

TEST_F(ElfTest, AHeldArcherAtItsCellShootsFromThereAndNeverWalksToAShootingPlace) {
    // With the archer at (5, 7) and its radius of 6, the targets are 1, 4 and 15 columns away: too
    // close, in reach and out of reach. Each distance is tried free and held, and a held archer
    // must never get a walking task.
    const struct {
        const char* what;
        bool held;
        vec2<int> target;
        int job, state;
        bool retreat, approach;
    } cases[] = {
        {"free, too close: backs off", false, {6, 7}, AIAction::Attack, AIAction::WaitForPath, true, false},
        {"held, too close: shoots", true, {6, 7}, AIAction::Attack, AIAction::Attack, false, false},
        {"free, in reach with a line: shoots", false, {9, 7}, AIAction::Attack, AIAction::Attack, false, false},
        {"held, in reach with a line: shoots", true, {9, 7}, AIAction::Attack, AIAction::Attack, false, false},
        {"free, out of reach: closes in", false, {20, 7}, AIAction::Attack, AIAction::WaitForPath, false, true},
        {"held, out of reach: stands", true, {20, 7}, AIAction::None, AIAction::None, false, false},
    };
    uint32_t id = 900;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Elfs* archer = Make("elf_archer", {5, 7});
        if (c.held) archer->HandleMessage("hold", EntityMessage());
        Ref<ThreatStub> foe = Target(++id, c.target);
        archer->target = foe.Get();
        // Going idle with a target set makes the elf choose its reaction, so one call is enough to
        // see the choice.
        archer->ReturnToIdle();
        EXPECT_EQ(archer->job, c.job);
        EXPECT_EQ(archer->state, c.state);
        EXPECT_EQ(FirstGoesWith<PathFrostlingRetreat>(*archer), c.retreat);
        // The retreat's maker can match PathMaker as well, so a retreat is ruled out to leave only
        // a walk towards the target.
        EXPECT_EQ(FirstGoesWith<PathMaker>(*archer) && !c.retreat, c.approach);
        // Taken out again so that the next archer does not find this case's target.
        EnemyManager::Instance()->RemoveTarget(foe.Get());
    }
}

TEST_F(ElfTest, AnArchersArrowFliesWithFactorPointNineAndItsAttackRadius) {
    Elfs* archer = Make("elf_archer", {5, 7});
    archer->attack = 7.0f;
    Ref<ThreatStub> foe = Target(77, {9, 7});
    archer->target = foe.Get();
    archer->SetJob(AIAction::Attack);
    archer->SetState(AIAction::Attack);
    // Called directly, this makes the shot without waiting for an animation. The job and state are
    // set first, as they would be in a fight.
    archer->AttackBuilding();
    std::vector<MissileWeapon*> arrows;
    for (const Ref<DynamicEntity>& object : world->dynamicObjects)
        if (auto* arrow = dynamic_cast<MissileWeapon*>(object.Get())) arrows.push_back(arrow);
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_EQ(arrows[0]->resourceIndex, Resource("bow_arrow"));
    EXPECT_FLOAT_EQ(arrows[0]->damage, 7.0f);
    EXPECT_FLOAT_EQ(arrows[0]->accuracy, 0.9f);
    // The 6 is the radius from the archer's description, as the damage is the attack value set
    // above.
    EXPECT_FLOAT_EQ(arrows[0]->effectiveDistance, 6.0f);

    Elfs* spearman = Make("elf_spearman", {8, 7});
    spearman->target = foe.Get();
    spearman->SetJob(AIAction::Attack);
    spearman->SetState(AIAction::Attack);
    // The archer's arrow is already in the world, so the spearman's blow is checked against this
    // count and not against zero.
    const size_t before = world->dynamicObjects.size();
    spearman->AttackBuilding();
    EXPECT_EQ(world->dynamicObjects.size(), before) << "a spearman strikes";
}

TEST_F(ElfTest, TheBowAimsUpOrDownOnlyAboveFortyFiveDegrees) {
    // All shots start at (5, 7). A target at (9, 3) is 4 across and 4 up, exactly 45 degrees, and
    // still takes the level bow; (9, 2) is 4 across and 5 up, about 51 degrees, and takes the
    // raised one. The left side mirrors the right.
    const struct {
        vec2<int> to;
        int animation;
    } cases[] = {{{9, 5}, Elfs::ANI_BOW},      {{9, 3}, Elfs::ANI_BOW},      {{9, 2}, Elfs::ANI_BOW_UP},
                 {{1, 2}, Elfs::ANI_BOW_UP},   {{9, 12}, Elfs::ANI_BOW_DOWN}, {{1, 5}, Elfs::ANI_BOW},
                 {{5, 9}, Elfs::ANI_BOW_DOWN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.to.x) + "," + std::to_string(c.to.y));
        EXPECT_EQ(Elfs::BowAnimation({5, 7}, c.to), c.animation);
    }
    // The angle has no sign and does not depend on the vectors' lengths: (-3, 0) against (1, 0)
    // gives half a turn.
    EXPECT_NEAR(AngleBetween({1, 0}, {0, 1}), M_PI / 2.0, 1e-6);
    EXPECT_NEAR(AngleBetween({1, 1}, {1, 0}), M_PI / 4.0, 1e-6);
    EXPECT_NEAR(AngleBetween({-3, 0}, {1, 0}), M_PI, 1e-6);
}

// --- target choice and hostility ---

TEST_F(ElfTest, TargetsAreDangerousOnesAndYetisUnlessNeutral) {
    // The threat numbers used are 2 for dangerous, 4 for neutral and 8 for harmless. A yeti is
    // taken even when harmless, though not when neutral, and an elf is refused although its class
    // is 2.
    const struct {
        const char* what;
        int kind;
        int threat;
        bool chosen;
    } cases[] = {
        {"a dwarf", 1, 2, true},
        {"a harmless animal", 0x4C04, 8, false},
        {"a neutral monster", 0x8C03, 4, false},
        {"a yeti, dangerous", Elfs::KIND_YETI, 2, true},
        {"a yeti, harmless", Elfs::KIND_YETI, 8, true},
        {"a yeti, neutral", Elfs::KIND_YETI, 4, false},
        {"another elf", Elfs::KIND, 2, false},
    };
    Elfs* elf = Make("elf_spearman", {5, 7});
    uint32_t id = 500;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<ThreatStub> t = Target(++id, {8, 7}, c.kind);
        t->threat = c.threat;
        EXPECT_EQ(elf->FindCandidate().Get() == t.Get(), c.chosen);
        EnemyManager::Instance()->RemoveTarget(t.Get());
    }
    // The elf is at column 5 with a radius of 6. This target is 7 columns off and out of reach;
    // the next two are 2 columns off on either side, and the one added first wins.
    Ref<ThreatStub> far = Target(600, {12, 7});
    Ref<ThreatStub> near = Target(601, {7, 7});
    Ref<ThreatStub> tie = Target(602, {3, 7});
    EXPECT_EQ(elf->FindCandidate().Get(), near.Get()) << "the nearest, the first of a tie";
    // With the nearer one dead the choice falls to the other at the same distance, not to the far
    // one.
    near->alive = false;
    EXPECT_EQ(elf->FindCandidate().Get(), tie.Get()) << "the dead are skipped, the far one is out of reach";
}

TEST_F(ElfTest, AHitTurnsTheElfOnItsAttackerUnlessItFightsOneNoFartherAway) {
    // The attacker is 3 columns away. The current targets are 9, 1 and 3 columns away, so equal
    // distance counts as a reason to stay.
    const struct {
        const char* what;
        bool fighting;
        vec2<int> current;
        bool remembered;
        bool turns;
    } cases[] = {
        {"idle: turns", false, {0, 0}, false, true},
        {"fighting a farther one: turns", true, {14, 7}, false, true},
        {"fighting a nearer one: stays", true, {6, 7}, false, false},
        {"fighting one as near: stays", true, {8, 7}, false, false},
        {"an attacker given up on: stays", false, {0, 0}, true, false},
    };
    uint32_t id = 700;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Elfs* elf = Make("elf_spearman", {5, 7});
        // Enough health that a hit of 1 does not kill the elf before it can turn.
        elf->health = elf->maxHealth = 50.0f;
        Ref<ThreatStub> attacker = Target(++id, {8, 7});
        Ref<ThreatStub> current = Target(++id, c.current);
        if (c.fighting) {
            elf->target = current.Get();
            elf->SetJob(AIAction::Attack);
        }
        // Enters the attacker in the elf's own memory of targets it gave up on, which must
        // outweigh the hit.
        if (c.remembered) elf->AddTarget(attacker.Get(), -1.0f);
        elf->OnDamage(attacker.Get(), 1.0f, 0);
        EXPECT_EQ(elf->target.Get() == attacker.Get(), c.turns);
        if (c.turns) {
            EXPECT_EQ(elf->job, AIAction::Attack);
        }
        // Both stubs leave the manager after each case, or the next elf could pick one of them up.
        EnemyManager::Instance()->RemoveTarget(attacker.Get());
        EnemyManager::Instance()->RemoveTarget(current.Get());
    }
}

TEST_F(ElfTest, ElvesAreHostileToAllButThemselvesElvesAndTheNeutral) {
    Elfs* elf = Make("elf_spearman", {5, 7});
    Elfs* other = Make("elf_archer", {6, 7});
    Ref<ThreatStub> dwarf = Target(10, {8, 7}, 1);
    dwarf->side = SIDE_PLAYER;
    Ref<ThreatStub> bird = Target(11, {8, 7}, 0x4C04);
    // The bird is spared for its neutral side, while the other elf above is spared though the test
    // gives it no such side.
    bird->side = SIDE_NEUTRAL;
    EXPECT_FALSE(elf->IsHostileTo(nullptr));
    EXPECT_FALSE(elf->IsHostileTo(elf));
    EXPECT_FALSE(elf->IsHostileTo(other));
    EXPECT_FALSE(elf->IsHostileTo(bird.Get()));
    EXPECT_TRUE(elf->IsHostileTo(dwarf.Get()));
}

// --- the spearman and its slave ---

TEST_F(ElfTest, ASpearmanWhipsItsSlaveAndStopsFollowingItOnceDeadAtTheNextCheck) {
    Elfs* spearman = Make("elf_spearman", {5, 7});
    spearman->OnFirstUpdate();
    // The spearman knows its slave only by this identifier, which the message below has to repeat
    // for the lookup to succeed.
    Ref<ThreatStub> slave = Target(321, {6, 7}, 0x0414);
    spearman->HandleMessage("slave", EntityMessage::FromInt(321));
    ASSERT_EQ(spearman->slaveId, 321);
    // A timer at zero makes the check due on the next update, however short that update is.
    spearman->whipTimer = 0.0f;
    spearman->UpdateWhip(0.1f);
    EXPECT_TRUE(spearman->whipping);
    EXPECT_EQ(spearman->whipTarget, 321);
    EXPECT_GE(spearman->whipTimer, 2.0f);
    EXPECT_LT(spearman->whipTimer, 4.0f);
    // The whip is laid as three tasks: stand still, wait 2.5 seconds, then restore the job and
    // state from before. Without the third the spearman would stay standing after the stroke.
    ASSERT_EQ(spearman->queue.size(), 3u);
    const std::vector<AI_TaskInterface*>& tasks = spearman->queue;
    auto* stop = dynamic_cast<AI_TaskSetState*>(tasks[0]);
    auto* wait = dynamic_cast<AI_TaskWait*>(tasks[1]);
    ASSERT_NE(stop, nullptr);
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(stop->state, AIAction::None);
    EXPECT_FLOAT_EQ(wait->duration, 2.5f);
    EXPECT_NE(dynamic_cast<AI_TaskSetState*>(tasks[2]), nullptr) << "then the former job and state";

    // Far away the slave is followed; dead, it is dropped at the next check.
    spearman->ClearTasks();
    spearman->whipping = false;
    // 15 columns from the spearman, far enough that it goes after the slave instead of roaming.
    slave->cell = vec2<int>(20, 7);
    spearman->Think();
    ASSERT_FALSE(spearman->queue.empty());
    auto* follow = dynamic_cast<AI_TaskGoto*>(spearman->queue[0]);
    ASSERT_NE(follow, nullptr);
    EXPECT_EQ(spearman->queue.size(), 1u) << "a follow has no idle after it";
    const vec2<int> followed = follow->target;
    EXPECT_EQ(followed, vec2<int>(18, 7)) << "the first standable cell two columns from the slave";
    spearman->ClearTasks();
    slave->alive = false;
    // The slave is looked up only when this timer runs out. The first half second leaves 0.5 and
    // keeps the identifier of the dead slave; the second reaches zero and drops it.
    spearman->whipTimer = 1.0f;
    spearman->UpdateWhip(0.5f);
    EXPECT_EQ(spearman->slaveId, 321) << "not before the check";
    spearman->UpdateWhip(0.5f);
    EXPECT_EQ(spearman->slaveId, 0);
    // With no slave left, Think plans an ordinary walk again, so the goal must differ from the one
    // beside the slave.
    spearman->Think();
    ASSERT_FALSE(spearman->queue.empty());
    auto* walk = dynamic_cast<AI_TaskGoto*>(spearman->queue[0]);
    ASSERT_NE(walk, nullptr);
    EXPECT_NE(walk->target, followed) << "no longer after the slave";
}

TEST_F(ElfTest, TheWhipStrokeHurtsTheSlaveAndTheWhipEndsWithItsAnimation) {
    Elfs* spearman = Make("elf_spearman", {5, 7});
    Ref<ThreatStub> slave = Target(333, {6, 7}, 0x0414);
    // A scripted animation lets the test raise the stroke event and end the animation by hand. The
    // standing one is given too, so there is something to go back to.
    testsupport::ScriptedAnimation* whip = agenttest::GiveAnimation(*spearman, Elfs::ANI_WHIP);
    agenttest::GiveAnimation(*spearman, 2);
    spearman->HandleMessage("slave", EntityMessage::FromInt(333));
    spearman->whipTimer = 0.0f;
    spearman->UpdateWhip(0.0f);
    ASSERT_TRUE(spearman->whipping);
    spearman->OnAnimationEvent(0.0f);
    EXPECT_EQ(spearman->animationIndex, Elfs::ANI_WHIP) << "the whip replaces what played";
    // The stroke is an event of the animation, not the start of the whip: the slave is hurt when
    // Update finds the event, and the event is used up so that one stroke hurts once.
    whip->event = "whip";
    spearman->Update(0.0f);
    EXPECT_EQ(slave->signals, (std::vector<std::string>{"damage"}));
    EXPECT_TRUE(whip->event.empty());
    whip->finished = true;
    spearman->OnAnimationEvent(0.0f);
    EXPECT_FALSE(spearman->whipping) << "the stroke is over with its animation";
    // The same event once more, now with whipping ended: Update must not pass it on to the slave.
    whip->event = "whip";
    slave->signals.clear();
    spearman->Update(0.0f);
    EXPECT_TRUE(slave->signals.empty()) << "no stroke without the whip";
}

TEST_F(ElfTest, TheSlaveMessageTakesIntegersAndWholeFloatsOnly) {
    Elfs* spearman = Make("elf_spearman", {5, 7});
    // Floats lose their fraction and are not rounded, so 17.8 gives 17. A negative number, one
    // that is not a number and a text all give 0, which means no slave.
    const struct {
        EntityMessage value;
        int32_t slave;
    } cases[] = {{EntityMessage::FromInt(42), 42},
                 {EntityMessage::FromFloat(17.8f), 17},
                 {EntityMessage::FromFloat(-3.0f), 0},
                 {EntityMessage::FromFloat(NAN), 0},
                 {EntityMessage::FromText("12"), 0}};
    for (const auto& c : cases) {
        // A value that none of the messages carries, so a result of 0 shows that the old slave was
        // cleared and not just left alone.
        spearman->slaveId = 99;
        spearman->HandleMessage("slave", c.value);
        EXPECT_EQ(spearman->slaveId, c.slave);
    }
}

TEST_F(ElfTest, ADyingSpearmanFreesItsSlaveAndTheWhipStrokeHurtsIt) {
    Elfs* spearman = Make("elf_spearman", {5, 7});
    // Keeps the elf in existence past its death, whatever the manager does with a dead creature.
    Ref<Creature> keep(spearman);
    Ref<ThreatStub> slave = Target(222, {6, 7}, 0x0414);
    spearman->HandleMessage("slave", EntityMessage::FromInt(222));
    spearman->Die();
    EXPECT_EQ(slave->signals, (std::vector<std::string>{"you_free"}));

    Elfs* archer = Make("elf_archer", {9, 7});
    Ref<Creature> keepArcher(archer);
    // Written straight into the field, so that the archer holds the same slave as the spearman did
    // and only its specialisation differs.
    archer->slaveId = 222;
    slave->signals.clear();
    archer->Die();
    EXPECT_TRUE(slave->signals.empty()) << "only a spearman drives a slave";
}

// --- flight and move tests ---

TEST_F(ElfTest, AWitchFliesStraightAtItsWaypointAndStopsAtTheGoal) {
    Elfs* witch = Make("elf_witch", {5, 3});
    witch->position = witch->CellCentre({5, 3});
    // The last point is also set as the waypoint below, so the witch aims for it at once and does
    // not follow the points in between.
    GivePath(*witch, {{5, 3}, {6, 2}, {12, 2}});
    witch->SetState(AIAction::Walk);
    witch->nextWaypoint = vec2<int>(12, 2);
    // The expected speed is worked out from the witch's own values, so the check holds if the
    // description's walking speed changes.
    const float speed = witch->GetSpeed() * static_cast<float>(witch->walkSpeed);
    witch->UpdateWitchFlight(0.1f);
    const float length = std::sqrt(witch->velocity.x * witch->velocity.x + witch->velocity.y * witch->velocity.y);
    EXPECT_NEAR(length, speed, 0.01f) << "full speed while far";
    EXPECT_GT(witch->velocity.x, 0.0f);
    EXPECT_LT(witch->velocity.y, 0.0f) << "straight at the waypoint, up too";
    EXPECT_EQ(witch->falls, 0) << "hovering";

    // Within about 10 pixels of the goal it stops and stands.
    witch->position = vec2<float>(witch->CellCentre({12, 2}).x - 8.0f, witch->CellCentre({12, 2}).y);
    witch->path->index = 2;
    witch->UpdateWitchFlight(0.1f);
    EXPECT_EQ(witch->velocity, vec2<float>(0.0f, 0.0f));
    EXPECT_EQ(witch->state, AIAction::Arrive);
}

TEST_F(ElfTest, AWitchReachesTheFirstLaterPointItsBoxCovers) {
    // Over (7, 3), the third point, the witch skips the second and aims at index 3. Over the last
    // point the index stays at 4, since nothing comes after it. At (5, 5) its box covers no point
    // and index 1 remains.
    const struct {
        const char* what;
        vec2<int> at;
        int index;
        vec2<int> next, second;
    } cases[] = {
        {"over the third point", {7, 3}, 3, {8, 3}, {9, 3}},
        {"over the last point: it stays the aim", {9, 3}, 4, {9, 3}, {-1, -1}},
        {"between points in no box: unchanged", {5, 5}, 1, {6, 3}, {-1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Elfs* witch = Make("elf_witch", {5, 3});
        GivePath(*witch, {{5, 3}, {6, 3}, {7, 3}, {8, 3}, {9, 3}});
        witch->path->index = 1;
        witch->nextWaypoint = vec2<int>(6, 3);
        // The cell (-1, -1) means that there is no second waypoint, and it is what must remain
        // when the path has none to give.
        witch->secondWaypoint = vec2<int>(-1, -1);
        witch->position = witch->CellCentre(c.at);
        // The points are tested against the box, so it has to be moved along after the position is
        // changed.
        witch->PlaceBox();
        witch->UpdateTargetPoint();
        EXPECT_EQ(witch->path->index, c.index);
        EXPECT_EQ(witch->nextWaypoint, c.next);
        EXPECT_EQ(witch->secondWaypoint, c.second);
    }
}

TEST_F(ElfTest, WitchesGoAnywhereTallElvesNeverStepIntoACoveredCell) {
    Elfs* witch = Make("elf_witch", {5, 3});
    Elfs* archer = Make("elf_archer", {9, 7});
    // A little taller than one cell, so a place fits only if the cell above it is free too.
    witch->height = archer->height = archer->CellSize() + 6;
    // The block at (10, 5) sits right above (10, 6), which makes that cell covered while (11, 6)
    // beside it stays open.
    Put(10, 5, '#');
    const vec2<int> covered(10, 6), open(11, 6), from(9, 7);
    EXPECT_TRUE(witch->IsWalkableCell(5, 3, false, true)) << "in the open air";
    EXPECT_TRUE(witch->CanMoveTo({5, 2}, {5, 3}));
    EXPECT_TRUE(witch->CanGoDown({5, 4}, {5, 3}));
    EXPECT_TRUE(witch->CanDropTo(open, from));
    EXPECT_FALSE(witch->CanJumpTo(covered, from)) << "the height rule holds for witches too";
    EXPECT_FALSE(archer->CanJumpTo(covered, from));
    EXPECT_FALSE(archer->CanDropTo(covered, from));
    EXPECT_FALSE(archer->CanGoUp(covered, from));
    EXPECT_FALSE(archer->IsWalkableCell(5, 3, false, true)) << "walkers need ground";
}

TEST_F(ElfTest, AHoveringWitchShowsItsAirAnimationsInsteadOfStandingAndAttacking) {
    // Animation 2 is standing and 25 is attacking. In the air, or when moving just above the
    // floor, a witch shows the air form of both; other numbers such as 16 pass unchanged
    // everywhere.
    const struct {
        const char* what;
        vec2<int> at;
        vec2<float> velocity;
        int asked, shown;
    } cases[] = {
        {"still in the air", {5, 3}, {0.0f, 0.0f}, 2, Elfs::ANI_AIR_IDLE},
        {"attacking in the air", {5, 3}, {0.0f, 0.0f}, 25, Elfs::ANI_AIR_ATTACK},
        {"moving above the floor", {5, 7}, {20.0f, 0.0f}, 2, Elfs::ANI_AIR_IDLE},
        {"standing on the floor", {5, 7}, {0.0f, 0.0f}, 2, 2},
        {"attacking on the floor", {5, 7}, {0.0f, 0.0f}, 25, 25},
        {"another animation in the air", {5, 3}, {0.0f, 0.0f}, 16, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Elfs* witch = Make("elf_witch", c.at);
        // The cell decides whether there is floor below, and it must be set before the animation
        // is asked for, since the swap happens in that call.
        witch->SetCell(c.at.x, c.at.y);
        witch->velocity = c.velocity;
        witch->SetAnimationIndex(c.asked);
        EXPECT_EQ(witch->animationIndex, c.shown);
    }
    Elfs* archer = Make("elf_archer", {5, 3});
    archer->SetAnimationIndex(2);
    EXPECT_EQ(archer->animationIndex, 2) << "only witches fly";
}

// --- the network record ---

TEST_F(ElfTest, TheSixteenByteRecordCarriesTheHeldAndHomeCells) {
    Elfs* elf = Make("elf_spearman", {5, 7});
    elf->OnFirstUpdate();
    elf->HandleMessage("hold", EntityMessage());
    void* out = nullptr;
    ASSERT_EQ(elf->GetStateBlob(&out, 64), Elfs::SYNC_SIZE);
    const auto* bytes = static_cast<const uint8_t*>(out);
    // Copied out before the next call, since the pointer leads to memory that belongs to the elf's
    // side and not to the test.
    const std::vector<uint8_t> record(bytes, bytes + Elfs::SYNC_SIZE);
    // Four numbers of four bytes, lowest byte first: the held cell (5, 7), then the home cell (5,
    // 7). Both are the cell the elf was made at.
    EXPECT_EQ(record, (std::vector<uint8_t>{5, 0, 0, 0, 7, 0, 0, 0, 5, 0, 0, 0, 7, 0, 0, 0}));
    EXPECT_EQ(elf->GetStateBlob(&out, 8), 0) << "no room: no record";

    Elfs* copy = Make("elf_spearman", {9, 7});
    // A held cell of (0, 0) means not held, while the home cell is still taken. In the last record
    // the bytes FF FF 00 00 read as column 65535, off the level, and then nothing of it is used,
    // not even its valid home cell.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool held;
        vec2<int> heldCell, home;
    } cases[] = {
        {"too short", {3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0}, false, {0, 0}, {0, 0}},
        {"no held cell", {0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 7, 0, 0, 0}, false, {0, 0}, {8, 7}},
        {"held", {3, 0, 0, 0, 4, 0, 0, 0, 8, 0, 0, 0, 7, 0, 0, 0}, true, {3, 4}, {8, 7}},
        {"a cell off the level", {0xFF, 0xFF, 0, 0, 4, 0, 0, 0, 8, 0, 0, 0, 7, 0, 0, 0}, false, {0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared before each case, so that a refused record shows as fields left at zero and not
        // as values from the case before.
        copy->held = false;
        copy->heldCell = copy->homeCell = vec2<int>(0, 0);
        copy->ApplyStateBlob(c.bytes.data(), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(copy->held, c.held);
        EXPECT_EQ(copy->heldCell, c.heldCell);
        EXPECT_EQ(copy->homeCell, c.home);
    }
}

}  // namespace
