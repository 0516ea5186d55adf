// The skeleton: its armour and retaliation, leaving at dawn and sinking, the
// guard stance and its shield, which zombies it follows, where it heads, the
// bone bridges of a builder, its path rules and its record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "FoeCreature.h"
#include "LogLines.h"
#include "PlacedWorker.h"
#include "creatures/CanDigs.h"
#include "creatures/PathMan.h"
#include "data/PropertyKeywords.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "monsters/SkeletonCreature.h"
#include "monsters/SkeletonPaths.h"
#include "monsters/SkeletonSpawner.h"
#include "session/GameSaveHeader.h"
#include "world/nature/BlocksManager.h"

namespace {

using testsupport::FoeCreature;
using testsupport::ScriptedAnimation;

const char* kSkeletonTestCreatures =
    "<creatures>"
    "<creature name='skeleton'><params><ai value='skeleton'/><height value='28'/><width value='20'/>"
    "<healt value='100'/><walk_speed value='50'/><attack value='5'/><radius value='8'/>"
    "<distance value='1-2'/><tour_distance value='2.5-4.4'/><armor_arrow value='2'/><armor_tesla value='0'/>"
    "<armor_fireball value='-3'/><no_static value='false'/></params></creature>"
    "<creature name='skeleton_builder'><params><ai value='skeleton'/><height value='28'/><width value='20'/>"
    "<healt value='100'/><walk_speed value='50'/><builder value='3'/><max_hole value='4'/></params></creature>"
    "<creature name='skeleton_shielder'><params><ai value='skeleton'/><height value='28'/><width value='20'/>"
    "<healt value='100'/></params></creature>"
    "</creatures>";

class SkeletonCreatureTest : public agenttest::AgentTest {
protected:
    SkeletonCreatureTest() {
        PutFile("data/creatures.xml", kSkeletonTestCreatures);
        PutFile("data/templates.xml", "<templates><planets/></templates>");
        XmlLoader::ClearInstance();
        LoadFixtureBlocks(std::string(agenttest::kAgentBlocks) +
                          "<block name='grave' file='gfx/grave' stayon='true' properties='grave'/>"
                          "<block name='bone_bridge' file='gfx/bones' through='true' stayon='true'/>");
        legend['G'] = worldtest::MapSymbol{"grave", "", 0, 0};
        legend['W'] = worldtest::MapSymbol{"stone", "", CELL_BUILT, 0};
        skeletonSpawner = SkeletonSpawnerState();
        SeedRandom(9);
        // Night: nothing leaves unless a test says so.
        world->dayPhase = 3;
        // The registry reads the spawner's parameters when it is made.
        MonstersManager::Instance();
    }
    ~SkeletonCreatureTest() override {
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        AIManager::ClearInstance();
        BlocksManager::ClearInstance();
        skeletonSpawner = SkeletonSpawnerState();
        SaveVersion = SAVE_FORMAT_VERSION;
    }

    // A skeleton of the type standing in the cell, its description read.
    static Ref<SkeletonCreature> Skeleton(const char* type, int x, int y) {
        return Standing<SkeletonCreature>(type, x, y);
    }
};

TEST_F(SkeletonCreatureTest, TheDescriptionGivesItsOwnValues) {
    Ground();
    Ref<SkeletonCreature> skeleton = Skeleton("skeleton", 4, 5);
    EXPECT_EQ(skeleton->GetKind(), 0x8C0A);
    EXPECT_EQ(skeleton->zombieReachRange, (IntRange{1, 2}));
    // Halves up: 2.5 is 3, 4.4 is 4.
    EXPECT_EQ(skeleton->tourDistanceRange, (IntRange{3, 4}));
    EXPECT_FLOAT_EQ(skeleton->armorArrow, 2.0f);
    EXPECT_EQ(skeleton->widestHole, 10);
    EXPECT_EQ(skeleton->bridgeBudget, 0);
    EXPECT_FALSE(skeleton->noGuardStance);
    EXPECT_GE(skeleton->actionSpeed, 0.8f);
    EXPECT_LE(skeleton->actionSpeed, 1.2f);
    EXPECT_EQ(skeleton->homeCell, vec2<int>(4, 5));
    Ref<SkeletonCreature> builder = Skeleton("skeleton_builder", 4, 5);
    EXPECT_EQ(builder->bridgeBudget, 3);
    EXPECT_EQ(builder->widestHole, 4);
}

// The registry makes each skeleton type by its description's class, on the
// cell it is made on, which becomes its home.
TEST_F(SkeletonCreatureTest, TheRegistryMakesEverySkeletonTypeAsASkeleton) {
    Ground();
    const struct Case {
        const char* type;
        int budget;
    } cases[] = {{"skeleton", 0}, {"skeleton_shielder", 0}, {"skeleton_builder", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const vec2<int> cell(6, 5);
        Creature* made = MonstersManager::Instance()->CreateCreature(HashStringBase<32>(c.type), &cell, 0);
        auto* skeleton = dynamic_cast<SkeletonCreature*>(made);
        ASSERT_NE(skeleton, nullptr);
        EXPECT_EQ(skeleton->GetKind(), SkeletonCreature::KIND);
        EXPECT_EQ(skeleton->homeCell, cell);
        EXPECT_EQ(skeleton->bridgeBudget, c.budget);
        EXPECT_FLOAT_EQ(skeleton->maxHealth, 100.0f);
    }
}

// The walk is drawn from the walks the description has; with none of them
// it stays the first skeleton walk instead of drawing from nothing.
TEST_F(SkeletonCreatureTest, TheWalkIsDrawnFromTheWalksTheDescriptionHas) {
    Ground();
    struct Case {
        std::vector<int> given;
        int walk;
    } cases[] = {
        {{}, SkeletonCreature::MoveSlot(1)},
        {{SkeletonCreature::MoveSlot(2)}, SkeletonCreature::MoveSlot(2)},
        {{1}, 1},
        {{SkeletonCreature::MoveSlot(3)}, SkeletonCreature::MoveSlot(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.walk);
        Ref<SkeletonCreature> skeleton(new SkeletonCreature(HashStringBase<32>("skeleton"), {4, 5}));
        for (int slot : c.given) agenttest::GiveAnimation(*skeleton, slot);
        engXmlNode description;
        skeleton->LoadParams(description);
        EXPECT_EQ(skeleton->walkAnimation, c.walk);
    }
    EXPECT_EQ(SkeletonCreature::MoveSlot(1), 41);
    EXPECT_EQ(SkeletonCreature::ShieldSlot(), 40);
    EXPECT_EQ(SkeletonCreature::ShieldDownSlot(), 44);
}

// Armour divides the damage of its own kind, and only when someone dealt it;
// 1.0, 0 and below leave the damage whole.
TEST_F(SkeletonCreatureTest, ArmourDividesOnlyItsOwnDamageAndOnlyFromAnAttacker) {
    Ground();
    Ref<FoeCreature> archer = FoeCreature::Listed(7, {9, 5});
    archer->side = SIDE_PLAYER;
    struct Case {
        const char* name;
        int kind;
        bool withAttacker;
        float taken;
    } cases[] = {
        {"arrow, armour 2", PROPERTY_ARROW, true, 5.0f},
        {"arrow without an attacker", PROPERTY_ARROW, false, 10.0f},
        {"spark, armour 0", PROPERTY_MAGIC_SPARK, true, 10.0f},
        {"fireball, armour -3", PROPERTY_MAGIC_FIREBALL, true, 10.0f},
        {"no kind", 0, true, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<SkeletonCreature> skeleton = Skeleton("skeleton", 4, 5);
        skeleton->OnDamage(c.withAttacker ? archer.Get() : nullptr, 10.0f, c.kind);
        EXPECT_FLOAT_EQ(skeleton->maxHealth - (skeleton->health + skeleton->PendingValue()), c.taken);
    }
    Ref<SkeletonCreature> plain = Skeleton("skeleton", 4, 5);
    plain->armorArrow = 1.0f;
    plain->OnDamage(archer.Get(), 10.0f, PROPERTY_ARROW);
    EXPECT_FLOAT_EQ(plain->maxHealth - (plain->health + plain->PendingValue()), 10.0f);
}

TEST_F(SkeletonCreatureTest, AttackedWhileAttackingItKeepsItsTarget) {
    Ground();
    Ref<FoeCreature> first = FoeCreature::Listed(7, {6, 5});
    Ref<FoeCreature> second = FoeCreature::Listed(8, {2, 5});
    first->side = second->side = SIDE_PLAYER;
    Ref<SkeletonCreature> busy = Skeleton("skeleton", 4, 5);
    busy->target = first.Get();
    busy->job = AIAction::Attack;
    busy->state = AIAction::Attack;
    busy->OnDamage(second.Get(), 1.0f, 0);
    EXPECT_EQ(busy->target.Get(), static_cast<IEnemyBase*>(first.Get()));

    // An idle one turns on whoever hit it; a blow from nowhere starts no fight.
    Ref<SkeletonCreature> idle = Skeleton("skeleton", 4, 5);
    idle->OnDamage(second.Get(), 1.0f, 0);
    EXPECT_EQ(idle->target.Get(), static_cast<IEnemyBase*>(second.Get()));
    EXPECT_EQ(idle->GetJob(), AIAction::Attack);
    Ref<SkeletonCreature> trapped = Skeleton("skeleton", 4, 5);
    trapped->OnDamage(nullptr, 1.0f, 0);
    EXPECT_EQ(trapped->target.Get(), nullptr);
    EXPECT_NE(trapped->GetJob(), AIAction::Attack);
}

// At day it leaves in the same frame when its life timer is unset; a
// running timer keeps it, and so does standing more than two rows below
// the surface.
TEST_F(SkeletonCreatureTest, AtDayItWalksHomeUnlessDeepOrStillTimed) {
    Ground();
    Map({"....................", "....................", "....................", "....................",
         "....................", "....................", "....................", "....................",
         "....................", "####################"});
    world->horizonRow = 5;
    AIManager::Instance()->workers.push_back(Ref<Worker>(new testsupport::PlacedWorker(90, {1, 8})));
    struct Case {
        int row;
        float lifeTime;
        int phase;
        bool leaves;
    } cases[] = {
        {6, -1.0f, 0, true}, {7, -1.0f, 5, true}, {8, -1.0f, 0, false}, {6, 20.0f, 0, false}, {6, -1.0f, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " life " << c.lifeTime << " phase " << c.phase);
        world->dayPhase = c.phase;
        Ref<SkeletonCreature> skeleton = Skeleton("skeleton", 4, c.row);
        skeleton->homeCell = vec2<int>(12, 8);
        skeleton->lifeTime = c.lifeTime;
        Step(*skeleton);
        EXPECT_EQ(skeleton->GetJob() == AIAction::Leave, c.leaves);
        if (c.leaves) {
            EXPECT_TRUE(skeleton->IsPathPending(skeleton.Get()));
            EXPECT_GE(skeleton->lifeTime, 0.0f);
            EXPECT_LT(skeleton->lifeTime, 3.0f);
        }
    }
}

// Home, it sinks: a second down by its height, a second and a half of
// fading, behind the ground; then it is gone without a kill.
TEST_F(SkeletonCreatureTest, AtHomeItSinksIntoTheGroundAndIsGone) {
    Ground();
    Ref<SkeletonCreature> skeleton = Skeleton("skeleton", 4, 5);
    skeleton->job = AIAction::Leave;
    skeleton->state = AIAction::Stopped;
    const vec2<float> start = skeleton->position;
    Step(*skeleton);
    EXPECT_EQ(skeleton->drawLayer, SkeletonCreature::LAYER_SINKING);
    EXPECT_EQ(skeleton->falls, 0);
    EXPECT_EQ(skeleton->movesByVelocity, 0);
    EXPECT_EQ(skeleton->animations.size(), 2u);
    Step(*skeleton, 61);
    EXPECT_NEAR(skeleton->position.y, start.y + 28.0f, 0.01f);
    EXPECT_EQ(skeleton->position.x, start.x);
    EXPECT_GT(skeleton->tint.a, 0);
    EXPECT_FALSE(skeleton->IsDead());
    Step(*skeleton, 31);
    EXPECT_EQ(skeleton->tint.a, 0);
    Step(*skeleton, 2);
    EXPECT_TRUE(skeleton->IsDead());
    EXPECT_EQ(skeleton->killedByPlayer, 0);
}

// Guarding it holds job and state 0 behind its raised shield; the first
// blow drops the guard and the shield comes down once before it stands.
TEST_F(SkeletonCreatureTest, TheGuardHoldsItsShieldUntilTheFirstBlow) {
    Ground();
    Ref<SkeletonCreature> skeleton = Skeleton("skeleton", 4, 5);
    ScriptedAnimation* shield = agenttest::GiveAnimation(*skeleton, SkeletonCreature::ShieldSlot());
    ScriptedAnimation* down = agenttest::GiveAnimation(*skeleton, SkeletonCreature::ShieldDownSlot());
    agenttest::GiveAnimation(*skeleton, 2);
    skeleton->guarding = 1;
    skeleton->standOn = 1;
    // No choice of a place meanwhile.
    skeleton->orderCooldown = 100.0f;
    skeleton->job = AIAction::Walk;
    skeleton->state = AIAction::Walk;
    Step(*skeleton, 3);
    EXPECT_EQ(skeleton->GetJob(), 0);
    EXPECT_EQ(skeleton->GetState(), 0);
    EXPECT_EQ(skeleton->animationIndex, SkeletonCreature::ShieldSlot());
    EXPECT_TRUE(shield->looping);

    skeleton->OnDamage(nullptr, 1.0f, 0);
    EXPECT_EQ(skeleton->guarding, 0);
    EXPECT_EQ(skeleton->standOn, 0);
    Step(*skeleton);
    EXPECT_EQ(skeleton->animationIndex, SkeletonCreature::ShieldDownSlot());
    EXPECT_FALSE(down->looping);
    EXPECT_EQ(down->plays, 1);
    Step(*skeleton, 2);
    EXPECT_EQ(skeleton->animationIndex, SkeletonCreature::ShieldDownSlot());
    EXPECT_EQ(down->plays, 1);
    down->finished = true;
    Step(*skeleton);
    EXPECT_EQ(skeleton->animationIndex, 2);
}

// Taking the guard calls one more skeleton out of the nearest grave, up to
// the spawner's most; a wave skeleton calls nobody.
TEST_F(SkeletonCreatureTest, TheGuardStanceRaisesOneSkeletonUnlessItCameWithAWave) {
    Map({"....................", "....................", "....................", "....................",
         "....................", "..G..............#..", "####################"});
    world->horizonRow = 5;
    world->trackedCell = vec2<int>(3, 5);
    BlocksManager::Instance()->GetOrCreate({2, 5}, TypeIndex("grave"), true);
    struct Case {
        bool wave;
        int count;
        int most;
        int risen;
        int countAfter;
    } cases[] = {{false, 0, 50, 1, 1}, {true, 0, 50, 0, 1}, {false, 50, 50, 0, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "wave " << c.wave << " count " << c.count);
        MonstersManager::ClearInstance();
        MonstersManager::Instance();
        skeletonSpawner.riseCount = c.count;
        skeletonSpawner.riseMax = c.most;
        Ref<SkeletonCreature> skeleton = Skeleton("skeleton", 16, 5);
        skeleton->speciesFlag = c.wave ? 1 : 0;
        skeleton->TakeGuardStance();
        EXPECT_EQ(skeleton->guarding, 1);
        EXPECT_EQ(skeleton->standOn, 1);
        EXPECT_EQ(skeletonSpawner.riseCount, c.countAfter);
        EXPECT_EQ(static_cast<int>(MonstersManager::Instance()->creatures.size()), c.risen);
        if (c.risen) {
            Creature* risen = MonstersManager::Instance()->creatures[0].Get();
            EXPECT_EQ(risen->GetCell(), vec2<int>(2, 5));
            EXPECT_EQ(risen->drawLayer, SkeletonCreature::LAYER_RISING);
        }
    }
    // Stuck inside a block it cannot stand guard: it dies.
    Ref<SkeletonCreature> walled = Skeleton("skeleton", 17, 5);
    walled->TakeGuardStance();
    EXPECT_TRUE(walled->IsDead());
    EXPECT_EQ(walled->guarding, 0);
}

// Skeletons follow only zombies that rest: not one that walks, not the boss.
TEST_F(SkeletonCreatureTest, ItFollowsOnlyARestingPlainZombie) {
    Ground();
    struct Case {
        const char* name;
        int kind;
        int job;
        bool follows;
    } cases[] = {
        {"resting zombie", 0x8C03, AIAction::None, true},
        {"walking zombie", 0x8C03, AIAction::Walk, false},
        {"boss zombie", 0x8C2B, AIAction::None, false},
        {"goblin", 0x8C1E, AIAction::None, false},
    };
    uint32_t id = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonstersManager::ClearInstance();
        MonstersManager::Instance();
        Ref<FoeCreature> zombie = FoeCreature::Listed(id++, {10, 5}, c.kind);
        zombie->job = c.job;
        Ref<SkeletonCreature> skeleton = Skeleton("skeleton", 4, 5);
        skeleton->idleTime = 5.0f;
        skeleton->FollowNearestZombie();
        ASSERT_TRUE(skeleton->pathMan.IsValid());
        EXPECT_EQ(skeleton->pathMan->requests.size(), c.follows ? 1u : 0u);
        if (c.follows) {
            EXPECT_EQ(skeleton->GetJob(), AIAction::Walk);
            EXPECT_EQ(skeleton->GetState(), AIAction::WaitForPath);
            EXPECT_EQ(skeleton->idleTime, 0.0f);
            EXPECT_GE(skeleton->zombieReach, 1);
            EXPECT_LE(skeleton->zombieReach, 2);
        } else {
            EXPECT_EQ(skeleton->GetJob(), AIAction::GoHome);
            EXPECT_EQ(skeleton->GetState(), SkeletonCreature::STATE_CHOOSE_PLACE);
        }
    }
}

// The search towards a zombie ends on the first place to stand within the
// reach's columns, and the skeleton then follows that zombie.
TEST_F(SkeletonCreatureTest, AFoundZombiePathMakesItFollowThatZombie) {
    Ground();
    Ref<FoeCreature> zombie = FoeCreature::Listed(30, {12, 5});
    Ref<SkeletonCreature> skeleton = Skeleton("skeleton", 3, 5);
    skeleton->FollowNearestZombie();
    for (int frame = 0; frame < 30 && skeleton->GetState() == AIAction::WaitForPath; ++frame) Step(*skeleton);
    EXPECT_EQ(skeleton->followedZombie.Get(), static_cast<Creature*>(zombie.Get()));
    ASSERT_GT(skeleton->path->PointCount(), 0);
    const vec2<int> end = skeleton->path->points.back()->Cell();
    EXPECT_LE(std::abs(end.x - 12), skeleton->zombieReach);
    EXPECT_LT(end.x, 12);
}

// A zombie that left the target registry while the search ran is not
// followed; the found path is walked all the same.
TEST_F(SkeletonCreatureTest, AZombieGoneFromTheRegistryIsNotFollowed) {
    Ground();
    Ref<FoeCreature> zombie = FoeCreature::Listed(31, {12, 5});
    Ref<SkeletonCreature> skeleton = Skeleton("skeleton", 3, 5);
    skeleton->FollowNearestZombie();
    ASSERT_EQ(skeleton->GetState(), AIAction::WaitForPath);
    EnemyManager::Instance()->RemoveTarget(zombie.Get());
    for (int frame = 0; frame < 30 && skeleton->GetState() == AIAction::WaitForPath; ++frame) Step(*skeleton);
    EXPECT_EQ(skeleton->followedZombie.Get(), nullptr);
    EXPECT_EQ(skeleton->GetJob(), AIAction::Walk);
    EXPECT_GT(skeleton->path->PointCount(), 0);
    EnemyManager::Instance()->AddTarget(zombie.Get());
}

// With no active house and no revealed warehouse there is nowhere to go: it
// leaves.
TEST_F(SkeletonCreatureTest, WithNowhereToGoItLeaves) {
    Ground();
    Ref<SkeletonCreature> skeleton = Skeleton("skeleton", 4, 5);
    skeleton->orderCooldown = 0.0f;
    skeleton->ChooseTourTarget();
    EXPECT_EQ(skeleton->GetJob(), AIAction::Leave);
    // The cooldown holds a second choice back.
    Ref<SkeletonCreature> waiting = Skeleton("skeleton", 4, 5);
    waiting->orderCooldown = 1.0f;
    waiting->ChooseTourTarget();
    EXPECT_NE(waiting->GetJob(), AIAction::Leave);
}

// A builder walking up to a hole throws a bridge when the hole is narrower
// than its widest; the measured width counts the open columns past the
// first. Budget 0 never builds, a used-up budget no more.
TEST_F(SkeletonCreatureTest, ABuilderBridgesHolesNarrowerThanItsWidest) {
    // A hole four columns wide (6 to 9) in the floor of row 7.
    Map({"................", "................", "................", "................", "................",
         "................", "................", "######....######", "######....######", "######....######",
         "######....######", "######....######", "################"});
    world->horizonRow = 6;
    struct Case {
        const char* name;
        int budget;
        int built;
        int widest;
        bool bridges;
    } cases[] = {
        {"narrower", 3, 0, 4, true},
        {"exactly as wide", 3, 0, 3, false},
        {"no budget", 0, 0, 10, false},
        {"budget used up", 3, 3, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world->CellAt(6, 7)->fg = -1;
        Ref<SkeletonCreature> builder = Skeleton("skeleton_builder", 5, 6);
        EXPECT_EQ(builder->MeasureHoleWidth({6, 6}, 10, 1), 3);
        builder->bridgeBudget = c.budget;
        builder->bridgeBlocksBuilt = c.built;
        builder->widestHole = c.widest;
        builder->facing = 1;
        GivePath(*builder, {{5, 6}, {6, 6}, {7, 6}});
        builder->SetJob(AIAction::Walk);
        builder->SetState(AIAction::Walk);
        Step(*builder, 2);
        const int bridge = world->FindBlockTypeIndex(HashStringBase<32>("bone_bridge"));
        // Without a build animation the block goes up as soon as it builds.
        EXPECT_EQ(world->CellAt(6, 7)->fg == bridge, c.bridges);
        EXPECT_EQ(builder->bridgeBlocksBuilt, c.built + (c.bridges ? 1 : 0));
    }
}

// With a build animation the block goes up on its "build" event, once, and
// the builder stands when the animation has finished.
TEST_F(SkeletonCreatureTest, TheBridgeBlockGoesUpOnTheBuildEvent) {
    Map({"................", "................", "................", "................", "................",
         "................", "................", "######....######", "######....######", "######....######",
         "######....######", "######....######", "################"});
    world->horizonRow = 6;
    Ref<SkeletonCreature> builder = Skeleton("skeleton_builder", 5, 6);
    ScriptedAnimation* build = agenttest::GiveAnimation(*builder, 28);
    builder->facing = 1;
    GivePath(*builder, {{5, 6}, {6, 6}, {7, 6}});
    builder->SetJob(AIAction::Walk);
    builder->SetState(AIAction::Walk);
    Step(*builder, 3);
    ASSERT_EQ(builder->GetState(), AIAction::Build);
    EXPECT_EQ(builder->animationIndex, 28);
    EXPECT_FALSE(build->looping);
    const int bridge = world->FindBlockTypeIndex(HashStringBase<32>("bone_bridge"));
    EXPECT_NE(world->CellAt(6, 7)->fg, bridge);
    build->event = "build";
    Step(*builder);
    EXPECT_EQ(world->CellAt(6, 7)->fg, bridge);
    EXPECT_EQ(builder->bridgeBlocksBuilt, 1);
    EXPECT_TRUE(build->event.empty());
    Step(*builder, 3);
    EXPECT_EQ(builder->bridgeBlocksBuilt, 1);
    build->finished = true;
    Step(*builder);
    EXPECT_EQ(builder->animationIndex, 2);
    EXPECT_NE(builder->GetState(), AIAction::Build);
}

// It takes the nearest dwarf it sees within its sight; one behind a wall or
// out of sight is left alone.
TEST_F(SkeletonCreatureTest, ItTakesTheNearestDwarfItSees) {
    Map({"....................", "....................", "....................", "....................",
         "....................", "..........#.........", "####################"});
    world->horizonRow = 5;
    struct Case {
        const char* name;
        std::vector<vec2<int>> dwarves;
        int target;
    } cases[] = {
        {"two in sight", {{6, 5}, {8, 5}}, 1},
        {"behind a wall", {{12, 5}}, -1},
        {"out of sight", {{0, 5}}, -1},
    };
    uint32_t id = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AIManager::ClearInstance();
        std::vector<Ref<Worker>> dwarves;
        for (const vec2<int>& at : c.dwarves) {
            dwarves.push_back(Ref<Worker>(new testsupport::PlacedWorker(id++, at)));
            AIManager::Instance()->workers.push_back(dwarves.back());
        }
        Ref<SkeletonCreature> skeleton = Skeleton("skeleton", 9, 5);
        Ref<IEnemyBase> seen = skeleton->FindCandidate();
        if (c.target < 0) {
            EXPECT_EQ(seen.Get(), nullptr);
        } else {
            EXPECT_EQ(seen.Get(), static_cast<IEnemyBase*>(dwarves[static_cast<size_t>(c.target)].Get()));
        }
    }
}

// Walking into what the colony built, it digs; the world's own rock it
// leaves to the path search.
TEST_F(SkeletonCreatureTest, ItDigsThroughWhatTheColonyBuiltInItsWay) {
    struct Case {
        char wall;
        bool digs;
    } cases[] = {{'W', true}, {'#', false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wall);
        std::string row = "....................";
        row[7] = c.wall;
        Map({"....................", "....................", "....................", "....................",
             "....................", row, "####################"});
        world->horizonRow = 5;
        Ref<SkeletonCreature> skeleton = Skeleton("skeleton", 6, 5);
        skeleton->facing = 1;
        GivePath(*skeleton, {{6, 5}, {7, 5}, {8, 5}});
        skeleton->SetJob(AIAction::Walk);
        skeleton->SetState(AIAction::Walk);
        Step(*skeleton);
        EXPECT_EQ(skeleton->canDigs->digCell == vec2<int>(7, 5), c.digs);
        if (c.digs) {
            const int s = skeleton->GetState();
            EXPECT_TRUE(s == AIAction::Dig || (s == AIAction::StepRight && skeleton->pendingState == AIAction::Dig))
                << s;
        }
    }
}

// Stepping onto bone costs 50 more than onto a block of the same make.
TEST_F(SkeletonCreatureTest, BoneBridgesCostFiftyMoreToStepOn) {
    Map({"..........", "..........", "..........", "..........", "====..####", "##########"});
    const int plank = world->FindBlockTypeIndex(HashStringBase<32>("plank"));
    const int bone = world->FindBlockTypeIndex(HashStringBase<32>("bone_bridge"));
    world->CellAt(2, 4)->fg = static_cast<int16_t>(bone);
    ASSERT_GE(plank, 0);
    Ref<SkeletonCreature> skeleton = Skeleton("skeleton", 0, 3);
    Ref<PathSkeleton> maker(new PathSkeleton(skeleton.Get(), skeleton->path.Get()));
    Ref<PathPoint> from(new PathPoint(1, 4)), onBone(new PathPoint(2, 4)), onPlank(new PathPoint(2, 4));
    const int bridgeCost = maker->StepCost(from.Get(), onBone.Get());
    world->CellAt(2, 4)->fg = static_cast<int16_t>(plank);
    const int plankCost = maker->StepCost(from.Get(), onPlank.Get());
    EXPECT_EQ(bridgeCost - plankCost, PathSkeleton::BONE_BRIDGE_COST);
    EXPECT_EQ(PathSkeleton::BONE_BRIDGE_COST, 50);
}

// A marching skeleton climbs a step of one cell and comes down it again;
// a step of two it climbs once it has dug the step's top away, from the
// foot only; a wall of three stops it.
TEST_F(SkeletonCreatureTest, ItsPathStepsUpOneCellAndTwoByDiggingButNotThree) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        vec2<int> from, to;
        bool found;
    } cases[] = {
        {"up a step", {"..........", "..........", "..........", ".....#####", "##########"}, {1, 3}, {8, 2}, true},
        {"down a step", {"..........", "..........", "..........", "#####.....", "##########"}, {1, 2}, {8, 3}, true},
        {"a wall of two", {"..........", "..........", ".....#####", ".....#####", "##########"}, {1, 3}, {8, 1}, true},
        {"a wall of three", {"..........", ".....#####", ".....#####", ".....#####", "##########"}, {1, 3}, {8, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map(c.rows);
        Ref<SkeletonCreature> skeleton = Skeleton("skeleton", c.from.x, c.from.y);
        Ref<PathContainer> path(new PathContainer());
        path->SetRequest(c.to, 1);
        Ref<PathSkeleton> maker(new PathSkeleton(skeleton.Get(), path.Get()));
        bool finished = false;
        bool found = false;
        for (int i = 0; i < 20 && !finished; ++i) {
            PathMaker::ResetFrames();
            found = maker->Calculate(finished, 500, c.from);
        }
        ASSERT_TRUE(finished);
        EXPECT_EQ(found, c.found);
    }
    // The top of the two is open only to a mover from the air over the foot.
    Map({"..........", "..........", ".....#####", ".....#####", "##########"});
    EXPECT_TRUE(PathSkeleton::IsStepTopToDig(*world, {5, 2}, {4, 2}));
    EXPECT_FALSE(PathSkeleton::IsStepTopToDig(*world, {5, 2}, {5, 1}));
    EXPECT_FALSE(PathSkeleton::IsStepTopToDig(*world, {5, 3}, {4, 3}));
    EXPECT_FALSE(PathSkeleton::IsStepTopToDig(*world, {6, 2}, {5, 2}));
}

// What the colony built and a dig would remove is open to a marching
// skeleton's path, closed to an attacking one.
TEST_F(SkeletonCreatureTest, AttackingItTreatsDiggableBuiltCellsAsBlocked) {
    Map({"..........", "..........", "..........", "..........", "......W#..", "##########"});
    ASSERT_EQ(world->GetCellActionCodeAt(6, 4, 1), 5);
    Ref<SkeletonCreature> skeleton = Skeleton("skeleton", 4, 4);
    struct Case {
        int job;
        int x;
        bool blocked;
    } cases[] = {
        {AIAction::None, 6, false}, {AIAction::Walk, 6, false}, {AIAction::Attack, 6, true}, {AIAction::None, 7, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "job " << c.job << " column " << c.x);
        skeleton->job = c.job;
        EXPECT_EQ(skeleton->IsCellBlocked(c.x, 4, true, vec2<int>(5, 4)), c.blocked);
    }
    // Without the passable test the World decides.
    skeleton->job = AIAction::None;
    EXPECT_TRUE(skeleton->IsCellBlocked(6, 4, false, vec2<int>(5, 4)));
}

TEST_F(SkeletonCreatureTest, TheRecordKeepsItsFieldsBeforeTheCreatureRecord) {
    Ground();
    Ref<SkeletonCreature> saved = Skeleton("skeleton_builder", 4, 5);
    saved->guarding = 1;
    saved->zombieReach = 2;
    saved->orderCooldown = 1.5f;
    saved->homeCell = vec2<int>(7, 5);
    saved->goalPoint = vec2<int>(11, 4);
    saved->walkAnimation = SkeletonCreature::MoveSlot(3);
    saved->bridgeBlocksBuilt = 3;
    const std::string bytes = Written([&](engFile& f) { saved->Save(f); });
    std::string head("\x01\x02\x00\x00\x00", 5);
    const float cooldown = 1.5f;
    head.append(reinterpret_cast<const char*>(&cooldown), 4);
    head.append("\x07\x00\x00\x00\x05\x00\x00\x00\x0b\x00\x00\x00\x04\x00\x00\x00", 16);
    head.append("\x2b\x00\x00\x00\x03\x00\x00\x00", 8);
    ASSERT_GT(bytes.size(), head.size());
    EXPECT_EQ(bytes.substr(0, head.size()), head);

    Ref<SkeletonCreature> loaded = Skeleton("skeleton_builder", 1, 5);
    auto stream = Reading(bytes);
    ASSERT_TRUE(loaded->Load(*stream));
    EXPECT_EQ(loaded->guarding, 1);
    EXPECT_EQ(loaded->zombieReach, 2);
    EXPECT_FLOAT_EQ(loaded->orderCooldown, 1.5f);
    EXPECT_EQ(loaded->homeCell, vec2<int>(7, 5));
    EXPECT_EQ(loaded->goalPoint, vec2<int>(11, 4));
    EXPECT_EQ(loaded->walkAnimation, SkeletonCreature::MoveSlot(3));
    EXPECT_EQ(loaded->bridgeBlocksBuilt, 3);
}

// Older files: the walk from version 97, the bridge count from 164, the
// digging state in the record before 189. Only the skeleton's own fields
// are given, so the creature record after them fails to read.
TEST_F(SkeletonCreatureTest, OlderRecordsKeepTheDefaultsOfFieldsTheyLack) {
    Ground();
    std::string fields("\x00\x01\x00\x00\x00", 5);
    const float cooldown = 0.0f;
    fields.append(reinterpret_cast<const char*>(&cooldown), 4);
    fields.append(std::string(16, '\0'));
    // The digging state of an old file: value, starting flag, block type;
    // the flag from 131, the cell from 141.
    const std::string dig96("\x00\x00\x00\x00\x00\xff\xff\xff\xff", 9);
    const std::string dig163 = dig96 + std::string("\x00", 1) + std::string(8, '\0');
    const std::string walk("\x2a\x00\x00\x00", 4);
    const std::string built("\x02\x00\x00\x00", 4);
    struct Case {
        int version;
        std::string tail;
        int walk;
        int built;
    } cases[] = {
        {96, dig96 + walk + built, SkeletonCreature::MoveSlot(1), 0},
        {97, dig96 + walk + built, SkeletonCreature::MoveSlot(2), 0},
        {163, dig163 + walk + built, SkeletonCreature::MoveSlot(2), 0},
        {164, dig163 + walk + built, SkeletonCreature::MoveSlot(2), 2},
        {189, walk + built, SkeletonCreature::MoveSlot(2), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        SaveVersion = c.version;
        Ref<SkeletonCreature> loaded(new SkeletonCreature(HashStringBase<32>("skeleton"), {4, 5}));
        auto stream = Reading(fields + c.tail);
        EXPECT_FALSE(loaded->Load(*stream));
        EXPECT_EQ(loaded->zombieReach, 1);
        EXPECT_EQ(loaded->walkAnimation, c.walk);
        EXPECT_EQ(loaded->bridgeBlocksBuilt, c.built);
    }
}

TEST_F(SkeletonCreatureTest, ARecordWithAWalkThatIsNoWalkIsRefused) {
    Ground();
    Ref<SkeletonCreature> saved = Skeleton("skeleton", 4, 5);
    std::string bytes = Written([&](engFile& f) { saved->Save(f); });
    // The walk sits after the flag, reach, cooldown and the two cells.
    bytes.replace(25, 4, std::string("\x07\x00\x00\x00", 4));
    Ref<SkeletonCreature> loaded = Skeleton("skeleton", 4, 5);
    const int walk = loaded->walkAnimation;
    auto stream = Reading(bytes);
    EXPECT_FALSE(loaded->Load(*stream));
    EXPECT_EQ(loaded->walkAnimation, walk);
    EXPECT_EQ(log->CountContaining(L"none of the walks"), 1u);
}

// A home or goal cell no level holds is a damaged record's: the skeleton's
// distance sums to it would overflow. The farthest a level reaches loads.
TEST_F(SkeletonCreatureTest, ARecordWithAHomeOrGoalBeyondAnyLevelIsRefused) {
    Ground();
    struct Case {
        const char* name;
        vec2<int> home;
        vec2<int> goal;
        bool loads;
    };
    const Case cases[] = {
        {"both on the level", {7, 5}, {11, 4}, true},
        {"a home beyond", {-50397194, 5}, {11, 4}, false},
        {"a goal beyond", {7, 5}, {3, 1 << 20}, false},
    };
    for (const Case& c : cases) {
        std::string bytes;
        {
            // Gone before the load: two live creatures never share the identifier.
            Ref<SkeletonCreature> saved = Skeleton("skeleton", 4, 5);
            saved->homeCell = c.home;
            saved->goalPoint = c.goal;
            bytes = Written([&](engFile& f) { saved->Save(f); });
        }
        Ref<SkeletonCreature> loaded = Skeleton("skeleton", 4, 5);
        testsupport::LogLines lines;
        auto stream = Reading(bytes);
        EXPECT_EQ(loaded->Load(*stream), c.loads) << c.name;
        EXPECT_EQ(lines.CountContaining(L"home or goal cell lies beyond any level"), c.loads ? 0u : 1u) << c.name;
        if (!c.loads) {
            EXPECT_EQ(loaded->homeCell, vec2<int>(4, 5)) << c.name;
        }
    }
}

// The digging state older records carry: a dig cell no level holds is
// refused before the skeleton could dig at it. Only the skeleton's own
// fields are given, so the load fails either way; the log tells which.
TEST_F(SkeletonCreatureTest, AnOldRecordWithADigCellBeyondAnyLevelIsRefused) {
    Ground();
    std::string fields("\x00\x01\x00\x00\x00", 5);
    fields.append(std::string(4 + 16, '\0'));
    const std::string dig("\x00\x00\x00\x00\x00\xff\xff\xff\xff\x00", 10);
    const std::string tail("\x2a\x00\x00\x00\x02\x00\x00\x00", 8);
    struct Case {
        const char* name;
        std::string cell;
        size_t lines;
    } cases[] = {
        {"a cell on the level", std::string("\x07\x00\x00\x00\x05\x00\x00\x00", 8), 0},
        {"a cell beyond", std::string("\x00\x00\x00\x01\x05\x00\x00\x00", 8), 1},
    };
    SaveVersion = 163;
    for (const Case& c : cases) {
        Ref<SkeletonCreature> loaded(new SkeletonCreature(HashStringBase<32>("skeleton"), {4, 5}));
        testsupport::LogLines lines;
        auto stream = Reading(fields + dig + c.cell + tail);
        EXPECT_FALSE(loaded->Load(*stream)) << c.name;
        EXPECT_EQ(lines.CountContaining(L"dig cell 16777216,5 lies beyond any level"), c.lines) << c.name;
        EXPECT_EQ(lines.CountContaining(L"short digging record"), c.lines) << c.name;
    }
}

}  // namespace
