// The cave goblin's body on a small cave: its description, the cells it may
// dig open, whom it picks as a target and whom it spares, the call to arms
// of its settlement, leaving the settlement when it dies, the ladders of the
// invasion goblin, the walk and dig tasks it queues and its record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "EnemyStub.h"
#include "LogLines.h"
#include "ScriptedAnimation.h"
#include "SpineFixtures.h"
#include "creatures/PassRights.h"
#include "creatures/TargetSearchGrid.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "fauna/CaveGoblin.h"
#include "fauna/CaveGoblinPaths.h"
#include "fauna/CaveGoblinSpawner.h"
#include "fauna/Sheep.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engMemoryFile.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "skeleton/Attachments.h"
#include "skeleton/Skeleton.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "session/GameSaveHeader.h"
#include "world/World.h"

namespace {

// The plain goblin alone states dig_radius 20 and activity_radius 12; the warrior and the invader
// leave both out, so the description test reads the defaults 50 and 30 from them. The plain goblin
// is also the one with tools: "pick" has one piece in the hand, "weapon" has one in the hand and
// one on the back.
const char* kCreatures =
    "<creatures>"
    "<creature name='cave_goblin'><params><ai value='cave_goblin'/><healt value='40'/><radius value='8'/>"
    "<dig_radius value='20'/><activity_radius value='12'/></params>"
    "<animations><ani name='rodad_back4' ani='nothing\\rodad_back4'/><ani name='climb_idle' ani='nothing\\climb'/>"
    "</animations>"
    "<ani_tools><slot value='hand'><tool alias='pick' ani='pick_head'/><tool alias='weapon' ani='spear_head'/></slot>"
    "<slot value='back'><tool alias='weapon' ani='shield'/></slot></ani_tools></creature>"
    "<creature name='cave_goblin_warrior'><params><ai value='cave_goblin'/><healt value='60'/><radius value='8'/>"
    "<specialization value='warrior'/></params></creature>"
    "<creature name='cave_goblin_invader'><params><ai value='cave_goblin'/><healt value='40'/><radius value='8'/>"
    "<specialization value='invasion'/></params></creature>"
    "<creature name='sheep'><params><ai value='sheep'/><healt value='25'/></params></creature>"
    "</creatures>";

// The ladder must stay the last entry. The fixture cuts this string at the start of the
// cave_ladder block to get a level without ladders, so a block added after it would disappear from
// that level too.
const char* kBlocks =
    "<block name='crumble' file='gfx/stone' properties='path_permeable'/>"
    "<block name='scaffold' file='gfx/stone' properties='staging'/>"
    "<block name='cave_ladder' file='gfx/glass' through='true' properties='ladder'/>";

// Sets up one cave, one set of descriptions and fresh shared managers for the tests. A test that
// needs other ground calls Map again before it makes its goblins.
class CaveGoblinBodyTest : public agenttest::AgentTest {
protected:
    // With withLadder false the substring runs from 0 to the place where the ladder's text begins,
    // which leaves crumble and scaffold. With true the length is npos, so the whole string is
    // loaded. The symbols are set before Map is called, since Map reads the letters through them.
    explicit CaveGoblinBodyTest(bool withLadder = true) {
        LoadFixtureBlocks(std::string(kBlocks).substr(0, withLadder ? std::string::npos
                                                                     : std::string(kBlocks).find("<block name='cave_ladder'")));
        // P has no CELL_BUILT, so a goblin can break it only through its path_permeable property.
        // W, S, G and K are marked as built, unlike the plain '#', which uses the same kind of
        // stone but belongs to nobody.
        legend['P'] = worldtest::MapSymbol{"crumble", "", 0, 0};
        legend['W'] = worldtest::MapSymbol{"stone", "", CELL_BUILT, 0};
        legend['S'] = worldtest::MapSymbol{"scaffold", "", CELL_BUILT, 0};
        legend['G'] = worldtest::MapSymbol{"glass", "", CELL_BUILT, 0};
        legend['K'] = worldtest::MapSymbol{"door", "", CELL_BUILT, 0};
        PutFile("data/creatures.xml", kCreatures);
        PutFile("data/templates.xml", "<templates><planets/></templates>");
        XmlLoader::ClearInstance();
        CurrentWorld = world.Get();
        // A fixed seed makes random choices repeat from run to run, which the test that counts the
        // work animations relies on.
        SeedRandom(5);
        CreatureSpawners::ResetAll();
        SaveVersion = SAVE_FORMAT_VERSION;
        MonstersManager::Instance();
        // A cave: stone around an open room 2..13 × 2..5, the floor row 6.
        Map({"################", "################", "##............##", "##............##", "##............##",
             "##............##", "################", "################"});
    }
    // Spawners, managers and these switches are shared statics that outlive a test, so whatever is
    // left in them would reach the next one. linearScans is put back here as well, in case a test
    // ends before it does so itself.
    ~CaveGoblinBodyTest() override {
        CreatureSpawners::ResetAll();
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        AIManager::ClearInstance();
        EnemyManager::ClearInstance();
        TargetSearchGrid::linearScans = false;
        SaveVersion = SAVE_FORMAT_VERSION;
    }

    // Creates the goblin through the manager by the hash of its name, the way the game does it.
    // The cast gives null when the description is absent or builds another class. Since the method
    // returns a value it can only EXPECT, so the caller still receives the null and must check it
    // where that matters.
    CaveGoblin* Make(const char* type, const vec2<int>& at) {
        auto* goblin =
            dynamic_cast<CaveGoblin*>(MonstersManager::Instance()->CreateCreature(HashStringBase<32>(type), &at, 0));
        EXPECT_NE(goblin, nullptr) << type;
        if (goblin) {
            // Set for all kinds, so that an invader starts on the ground too instead of hanging
            // from its parachute. The box is placed after that; a test that later moves a goblin
            // with SetCell calls PlaceBox again.
            goblin->landed = 1;
            goblin->PlaceBox();
        }
        return goblin;
    }
    // A settlement of the skin over the room, holding the goblins.
    CaveGoblinSettlement& Settle(int32_t id, int32_t skin, const std::vector<CaveGoblin*>& members) {
        CaveGoblinSettlement s;
        s.id = id;
        s.skin = skin;
        s.anchor = vec2<int>(7, 5);
        // The bounds are in cells and match the open room, columns 2 to 13 and rows 2 to 5. The
        // call to arms test narrows them through the returned reference.
        s.area.SetMinMax(vec2<float>(2.0f, 2.0f), vec2<float>(13.0f, 5.0f));
        for (CaveGoblin* g : members) {
            // Membership is held on both sides: the goblin keeps the settlement's id and the
            // settlement keeps the goblin's. Setting only one of them would give a half member
            // that no real settlement has.
            g->settlementId = id;
            s.members.push_back(static_cast<int32_t>(g->id));
        }
        // The population is a count of its own beside the list, so the two can drift apart. The
        // death test makes them do so on purpose.
        s.population = static_cast<int32_t>(members.size());
        CaveGoblinSpawner::settlements.push_back(s);
        // The reference points into the shared list. Use it at once and not after another Settle,
        // because adding an entry may move the ones before it.
        return CaveGoblinSpawner::settlements.back();
    }
    Ref<EnemyStub> Stub(int kind, const vec2<int>& at, int side = SIDE_HOSTILE) {
        Ref<EnemyStub> stub(new EnemyStub());
        stub->kind = kind;
        stub->side = side;
        stub->cell = at;
        // The position is the centre of the cell in world units of 32 to a cell: column 9 gives (9
        // + 0.5) * 32 = 304. It is computed once here, so a test that later changes only the cell
        // leaves the position behind.
        stub->position = vec2<float>((static_cast<float>(at.x) + 0.5f) * 32.0f, (static_cast<float>(at.y) + 0.5f) * 32.0f);
        return stub;
    }
    // Looks in the running queue and in the pending list, because a task added during an update
    // may still wait in the second. A task matches by its kind and by its first argument, which
    // must be a point; the float coordinates are cut to whole cells. A task without arguments is
    // passed over instead of being read.
    static bool Queued(const CaveGoblin& g, int32_t kind, const vec2<int>& at) {
        const auto holds = [&](const AI_TaskInstance& t) {
            return t.kind == kind && !t.arguments.empty() && t.arguments[0].kind == EntityMessage::KIND_POINT &&
                   static_cast<int>(t.arguments[0].FloatAt(0)) == at.x &&
                   static_cast<int>(t.arguments[0].FloatAt(1)) == at.y;
        };
        for (const AI_TaskInstance& t : g.AI_TaskManager::queue)
            if (holds(t)) return true;
        for (const AI_TaskInstance& t : g.pending)
            if (holds(t)) return true;
        return false;
    }
};

// With a skeleton of four slots the goblin's description draws from.
class CaveGoblinSkeletonTest : public CaveGoblinBodyTest {
protected:
    // The base constructor has already written its own creature file, so this one replaces it and
    // drops the loader again; otherwise the earlier descriptions could still be served. The
    // animator is dropped after the registry is written for the same reason.
    CaveGoblinSkeletonTest() {
        spinetest::PutHero(engine.engine, "anim/goblin", false);
        spinetest::PutRegistry(engine.engine, "<goblin path='anim/goblin' json='hero.json'/>");
        SpineAnimator::ClearInstance();
        PutFile("data/creatures.xml",
                "<creatures><creature name='cave_goblin'><params><ai value='cave_goblin'/><healt value='40'/></params>"
                "<animations><ani name='move' ani='goblin\\walk'/><ani name='attack_spear' ani='goblin\\raise'/>"
                "<ani name='rodad_back' ani='goblin\\hold'/></animations>"
                "<ani_tools><slot value='arm'><tool alias='pick' ani='arm'/></slot>"
                "<slot value='cape'><tool alias='weapon' ani='cape'/></slot></ani_tools></creature></creatures>");
        XmlLoader::ClearInstance();
    }
    ~CaveGoblinSkeletonTest() override {
        // The goblins go before the animator that their bodies were made with. The base destructor
        // runs after this one and would drop them only when the animator was already gone.
        MonstersManager::Instance()->creatures.clear();
        SpineAnimator::ClearInstance();
    }
    // Reads the settings kept on the entity, not the skeleton. A slot that has no settings counts
    // as visible, which is how the untouched "body" slot passes.
    static bool Visible(SpineAnimationEntity& body, const char* slot) {
        for (const SpineSlotSettings& settings : body.slotSettings)
            if (settings.name == HashStringBase<32>(slot)) return settings.visible;
        return true;
    }
    // Reads the live skeleton and gives the name of the attachment in the slot. A missing
    // skeleton, a missing slot and an empty slot all give the empty string.
    static std::string Shown(SpineAnimationEntity& body, const char* slot) {
        const skel::Slot* found = body.GetSkeleton() ? body.GetSkeleton()->FindSlot(slot) : nullptr;
        return found && found->attachment ? found->attachment->name : std::string();
    }
};

class CaveGoblinWithoutLadderTest : public CaveGoblinBodyTest {
protected:
    // The test framework builds a fixture without arguments, so the choice to leave the ladder out
    // needs a class of its own.
    CaveGoblinWithoutLadderTest() : CaveGoblinBodyTest(false) {}
};

// --- the description ---

TEST_F(CaveGoblinBodyTest, TheSpecializationNamesTheKindAndAnythingElseIsCommon) {
    // The match is exact: a capital letter, an added "s" or an empty text all end as common,
    // without an error.
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {{"warrior", CAVE_GOBLIN_WARRIOR}, {"invasion", CAVE_GOBLIN_INVASION}, {"common", CAVE_GOBLIN_COMMON},
                 {"Warrior", CAVE_GOBLIN_COMMON},  {"", CAVE_GOBLIN_COMMON},            {"invasions", CAVE_GOBLIN_COMMON}};
    for (const auto& c : cases) EXPECT_EQ(CaveGoblin::SpecializationOf(c.text), c.value) << c.text;
}

TEST_F(CaveGoblinBodyTest, TheDescriptionSetsRadiiSpecializationParachuteTableAndTools) {
    const struct {
        const char* type;
        int32_t dig, activity, specialization;
        bool parachute;
    } cases[] = {{"cave_goblin", 20, 12, CAVE_GOBLIN_COMMON, false},
                 {"cave_goblin_warrior", 50, 30, CAVE_GOBLIN_WARRIOR, false},
                 {"cave_goblin_invader", 50, 30, CAVE_GOBLIN_INVASION, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        CaveGoblin* g = Make(c.type, vec2<int>(4, 5));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->GetKind(), 35870);
        EXPECT_EQ(g->digRadius, c.dig);
        EXPECT_EQ(g->activityRadius, c.activity);
        EXPECT_EQ(g->specialization, c.specialization);
        // Only the invasion goblin comes with its parachute in use.
        EXPECT_EQ(g->inUse, c.parachute);
        // This binds the parachutist alone. For the other two kinds c.parachute is false, so the
        // line holds whatever AvoidsFalls answers.
        EXPECT_FALSE(g->AvoidsFalls() && c.parachute) << "a parachutist weighs no drops";
        EXPECT_GE(g->animationTable.size(), 49u);
        EXPECT_EQ(g->settlementId, 0);
        EXPECT_EQ(g->ladders, 1);
        EXPECT_EQ(g->handlers.size(), 9u);
        ASSERT_NE(g->canDigs.Get(), nullptr);
    }
    CaveGoblin* g = Make("cave_goblin", vec2<int>(5, 5));
    ASSERT_NE(g->tools.Find("weapon"), nullptr);
    // One alias may own pieces in several slots, and Find gathers them: "weapon" gives two
    // although each slot lists it once.
    EXPECT_EQ(g->tools.Find("weapon")->size(), 2u) << "a spear in the hand and a shield on the back";
    EXPECT_EQ(g->tools.Find("pick")->size(), 1u);
    EXPECT_EQ(g->tools.Find("torch"), nullptr);
    // The empty name means no tool, so it must find nothing, just like a name that no slot lists.
    EXPECT_EQ(g->tools.Find(""), nullptr);
    EXPECT_EQ(g->tools.slots.size(), 2u);
}

TEST_F(CaveGoblinBodyTest, ItsAnimationNamesStayOutOfTheSharedTable) {
    // The dwarves file "climb_idle" far past the goblin's slots; a goblin
    // read first must not move it, nor add names of its own.
    Make("cave_goblin", vec2<int>(4, 5));
    EXPECT_EQ(AI::FindAnimationIndex(HashStringBase<32>("rodad_back4")), -1);
    const int32_t climbIdle = AI::FindAnimationIndex(HashStringBase<32>("climb_idle"));
    // Both outcomes are right: -1 when nobody has filed the name yet, or the slot another species
    // gave it. Only the goblin's own slot number would show that it wrote into the shared table.
    EXPECT_TRUE(climbIdle == -1 || climbIdle != CaveGoblin::ANI_CLIMB_IDLE);
    for (const auto& entry : CaveGoblin::AnimationNames()) {
        // Its own names take slots from 40 up to ANI_COUNT - 1. The slots below are left to the
        // shared numbering, for example 1 for the walk and 2 for the stop.
        EXPECT_GE(entry.second, 40);
        EXPECT_LT(entry.second, CaveGoblin::ANI_COUNT);
    }
}

TEST_F(CaveGoblinBodyTest, TheShownToolChangesByNameAndAnAttackShowsTheWeapon) {
    CaveGoblin* g = Make("cave_goblin", vec2<int>(4, 5));
    EXPECT_EQ(g->tools.shown, "");
    g->SetTool("pick");
    EXPECT_EQ(g->tools.shown, "pick");
    g->SetJob(AIAction::Attack);
    EXPECT_EQ(g->tools.shown, "weapon");
    EXPECT_EQ(g->job, AIAction::Attack);
    // The name is stored even though no slot has a piece for it, so shown tells what was asked for
    // and not what can be seen.
    g->SetTool("no_such_tool");
    EXPECT_EQ(g->tools.shown, "no_such_tool") << "an unknown name shows nothing but is the one shown";
    // After Leave, a later SetJob is ignored. Code that wants to give a leaving goblin new work
    // cannot do it through this method.
    g->SetJob(AIAction::Leave);
    g->SetJob(AIAction::None);
    EXPECT_EQ(g->job, AIAction::Leave) << "leaving is final";
}

TEST_F(CaveGoblinSkeletonTest, ItsOwnAnimationsTakeItsSlotsAndTheToolShowsOnItsSkeleton) {
    CaveGoblin* g = Make("cave_goblin", vec2<int>(4, 5));
    ASSERT_NE(g, nullptr);
    EXPECT_NE(g->AnimationAt(1), nullptr) << "the walk";
    EXPECT_NE(g->AnimationAt(CaveGoblin::ANI_ATTACK_SPEAR), nullptr);
    EXPECT_NE(g->AnimationAt(CaveGoblin::ANI_DIG_FIRST), nullptr) << "its own first work animation";
    // The walk, the spear attack and the first work animation all come from the same Spine path,
    // so they share one keyed body. Slot visibility therefore has to be set in one place only.
    ASSERT_EQ(g->keyedAnimations.size(), 1u);
    SpineAnimationEntity& body = *g->keyedAnimations[0].second;
    // The skeleton must exist before its slots can be read; without it Shown would return empty
    // strings for everything.
    ASSERT_TRUE(body.EnsureCreated());
    // The pick comes twice so that its slot is shown again after the weapon has hidden it. The
    // empty name and the unknown "torch" must hide both slots rather than leave the last tool in
    // view.
    const struct {
        const char* tool;
        bool arm, cape;
    } cases[] = {{"pick", true, false}, {"weapon", false, true}, {"pick", true, false}, {"", false, false},
                 {"torch", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        g->SetTool(c.tool);
        EXPECT_EQ(Visible(body, "arm"), c.arm);
        EXPECT_EQ(Visible(body, "cape"), c.cape);
        if (c.arm) {
            EXPECT_EQ(Shown(body, "arm"), "arm");
        }
        if (c.cape) {
            EXPECT_EQ(Shown(body, "cape"), "cape");
        }
        EXPECT_TRUE(Visible(body, "body")) << "slots of no tool stay as they are";
    }
}

// --- the cells ---

TEST_F(CaveGoblinBodyTest, BreakableCellsArePermeableOrBuiltInTheWayButNeverStaging) {
    // Row 2 puts one case in each column: P at 2, W at 3, S at 4, G at 5, K at 6, open ground at
    // 7, and unbuilt stone at 8. The door is left out of the table because its answer depends on
    // the goblin's pass rights.
    Map({"................", "................", "..PWSGK.#.......", "................"});
    CaveGoblin* g = Make("cave_goblin", vec2<int>(1, 2));
    const struct {
        int x;
        bool breakable;
        const char* what;
    } cases[] = {{2, true, "a path_permeable block"},   {3, true, "a built stone in the way"},
                 {4, false, "a built staging block"},    {5, false, "built glass that stops nobody"},
                 {8, false, "stone nobody built"},       {9, false, "an empty cell"},
                 {-1, false, "off the level"}};
    for (const auto& c : cases) EXPECT_EQ(g->IsBreakableOnPath(vec2<int>(c.x, 2)), c.breakable) << c.what;
    // A built door the goblin's pass rights let it through.
    g->StopAtDoors();
    // Once the goblin stops at doors, the door at column 6 is both built and in its way, the same
    // two conditions that make the stone at column 3 breakable.
    EXPECT_TRUE(g->IsBreakableOnPath(vec2<int>(6, 2)));
}

TEST_F(CaveGoblinBodyTest, PermeableCellsAreFreeForItsSearchesOnly) {
    Map({"................", "..P#............", "................"});
    CaveGoblin* g = Make("cave_goblin", vec2<int>(1, 1));
    // The third argument tells a path search from real movement. The search may plan through the
    // crumbling cell at column 2, while with false the same cell still stops the body, which then
    // has to dig. Plain stone at column 3 blocks the search too.
    EXPECT_FALSE(g->IsCellBlocked(2, 1, true, vec2<int>(1, 1)));
    EXPECT_TRUE(g->IsCellBlocked(2, 1, false, vec2<int>(1, 1)));
    EXPECT_TRUE(g->IsCellBlocked(3, 1, true, vec2<int>(1, 1)));
    EXPECT_FALSE(g->IsCellBlocked(5, 1, true, vec2<int>(1, 1)));
}

TEST_F(CaveGoblinBodyTest, AnInvaderNotAttackingPlansThroughWhatTheColonyBuiltAndClimbsWithItsLadder) {
    Map({"................", "..W#............", "################"});
    CaveGoblin* invader = Make("cave_goblin_invader", vec2<int>(1, 1));
    CaveGoblin* common = Make("cave_goblin", vec2<int>(1, 1));
    // A precondition of the lines below: if the built stone did not carry this code, the invader's
    // answers would say nothing about colony blocks.
    ASSERT_EQ(world->GetCellActionCodeAt(2, 1, 1), 5) << "a built block the colony may dig";
    EXPECT_FALSE(invader->IsCellBlocked(2, 1, true, vec2<int>(1, 1)));
    EXPECT_TRUE(invader->IsCellBlocked(2, 1, false, vec2<int>(1, 1)));
    EXPECT_TRUE(invader->IsCellBlocked(3, 1, true, vec2<int>(1, 1))) << "nobody built that one";
    EXPECT_TRUE(common->IsCellBlocked(2, 1, true, vec2<int>(1, 1)));
    // The job alone changes the answer for the same cell, so paths planned before an attack may
    // lead through cells that are blocked once it begins.
    invader->SetJob(AIAction::Attack);
    EXPECT_TRUE(invader->IsCellBlocked(2, 1, true, vec2<int>(1, 1))) << "attacking it keeps to open ways";

    // Straight up from an open cell while it has a ladder; the plain rule
    // refuses the same step.
    const vec2<int> from(6, 1), up(6, 0);
    // CanMoveTo takes the destination first and the start second. The step from (6, 1) to (6, 0)
    // has nothing to climb on, so only the ladder the invader carries allows it, and with ladders
    // at 0 it is refused as well.
    EXPECT_TRUE(invader->CanMoveTo(up, from));
    EXPECT_FALSE(common->CanMoveTo(up, from));
    EXPECT_FALSE(invader->CanMoveTo(vec2<int>(7, 0), from)) << "only up its own column";
    invader->ladders = 0;
    EXPECT_FALSE(invader->CanMoveTo(up, from));
}

TEST_F(CaveGoblinBodyTest, AWalkerBlockedByABreakableCellQueuesADigInFrontOnce) {
    Map({"################", "################", "##......P.....##", "################"});
    CaveGoblin* g = Make("cave_goblin", vec2<int>(7, 2));
    g->SetJob(AIAction::Dig);
    // The path starts at the goblin's own cell, so the first step leads into the crumbling block
    // at column 8 and the dig is asked for there, not at the path's end.
    GivePath(*g, {vec2<int>(7, 2), vec2<int>(8, 2), vec2<int>(9, 2)});
    g->SetState(AIAction::Walk);
    Step(*g, 1);
    EXPECT_TRUE(Queued(*g, CAVE_GOBLIN_TASK_DIG_AT, vec2<int>(8, 2)));
    size_t digs = 0;
    // The cell still blocks the way, so a second movement pass meets the same condition. The count
    // covers both the queue and the pending list, since a duplicate could sit in either.
    g->UpdateMovement();
    for (const AI_TaskInstance& t : g->AI_TaskManager::queue) digs += t.kind == CAVE_GOBLIN_TASK_DIG_AT;
    for (const AI_TaskInstance& t : g->pending) digs += t.kind == CAVE_GOBLIN_TASK_DIG_AT;
    EXPECT_EQ(digs, 1u) << "a waiting dig of the cell is not queued again";
}

// --- walking to a cell ---

TEST_F(CaveGoblinBodyTest, GoToCellQueuesAWalkOnAnEmptyQueueOrWhenForcedAndAlwaysKeepsTheCell) {
    CaveGoblin* g = Make("cave_goblin", vec2<int>(4, 5));
    // The result is true in all the cases here, even where no walk is queued, so it must not be
    // taken as proof that the goblin sets off. The kept cell is what changes on each call.
    EXPECT_TRUE(g->GoToCell(vec2<int>(10, 5), false));
    EXPECT_TRUE(Queued(*g, CAVE_GOBLIN_TASK_GO_TO, vec2<int>(10, 5)));
    EXPECT_EQ(g->cellPair, vec2<int>(10, 5));
    EXPECT_TRUE(g->GoToCell(vec2<int>(11, 5), false));
    EXPECT_FALSE(Queued(*g, CAVE_GOBLIN_TASK_GO_TO, vec2<int>(11, 5))) << "a busy queue keeps its work";
    EXPECT_EQ(g->cellPair, vec2<int>(11, 5));
    // Forcing replaces the work at hand instead of adding to it: the queue holds one task
    // afterwards, the walk to column 12.
    EXPECT_TRUE(g->GoToCell(vec2<int>(12, 5), true));
    EXPECT_EQ(g->AI_TaskManager::queue.size(), 1u);
    EXPECT_TRUE(Queued(*g, CAVE_GOBLIN_TASK_GO_TO, vec2<int>(12, 5)));
    // Still hanging from its parachute it only remembers the cell.
    CaveGoblin* flyer = Make("cave_goblin_invader", vec2<int>(6, 2));
    // Force does not help here: without ground under it the goblin queues nothing, and the cell
    // waits in cellPair.
    flyer->grounded = false;
    EXPECT_TRUE(flyer->GoToCell(vec2<int>(3, 5), true));
    EXPECT_TRUE(flyer->AI_TaskManager::queue.empty());
    EXPECT_EQ(flyer->cellPair, vec2<int>(3, 5));
}

// --- the invasion ladders ---

void ExpectLadderRule(World& world, CaveGoblin* g, bool built) {
    // A failed ASSERT leaves only this helper, and the calling test goes on with its next line.
    ASSERT_NE(g, nullptr);
    g->SetJob(AIAction::Dig);
    // The first step of the path is straight up from (7, 5) to (7, 4), a climb with nothing to
    // hold on to.
    agenttest::GivePath(*g, {vec2<int>(7, 5), vec2<int>(7, 4), vec2<int>(7, 3)});
    g->SetState(AIAction::Walk);
    g->Update(1.0f / 60.0f);
    // Checked before the block, because the ladder is spent whether or not the level knows a
    // ladder block. Without one the goblin loses it and the cell stays empty.
    EXPECT_EQ(g->ladders, 0) << "the ladder is used up";
    const int ladder = world.FindBlockTypeIndex(HashStringBase<32>("cave_ladder"));
    if (built) {
        // A negative index means that the level has no such block type. The ladder goes into the
        // cell the goblin stands in, not the one above it.
        ASSERT_GE(ladder, 0);
        EXPECT_EQ(world.CellAt(7, 5)->fg, ladder) << "built where it stands";
    } else {
        EXPECT_LT(ladder, 0);
        EXPECT_EQ(world.GetBlockTypeAt(7, 5), nullptr);
    }
}

TEST_F(CaveGoblinBodyTest, AnInvasionGoblinStoppedByAClimbBuildsALadderWhereItStands) {
    CaveGoblin* g = Make("cave_goblin_invader", vec2<int>(7, 5));
    ExpectLadderRule(*world, g, true);
    // No ladder left: the next climb builds none.
    g->SetCell(9, 5);
    g->PlaceBox();
    g->SetJob(AIAction::Dig);
    GivePath(*g, {vec2<int>(9, 5), vec2<int>(9, 4), vec2<int>(9, 3)});
    g->SetState(AIAction::Walk);
    Step(*g, 1);
    EXPECT_EQ(world->GetBlockTypeAt(9, 5), nullptr);
    // A common goblin never builds one.
    CaveGoblin* common = Make("cave_goblin", vec2<int>(11, 5));
    common->SetJob(AIAction::Dig);
    GivePath(*common, {vec2<int>(11, 5), vec2<int>(11, 4), vec2<int>(11, 3)});
    common->SetState(AIAction::Walk);
    Step(*common, 1);
    // Each kind starts with one ladder, so the count alone does not make a builder; the common
    // goblin keeps its one unused.
    EXPECT_EQ(common->ladders, 1);
    EXPECT_EQ(world->GetBlockTypeAt(11, 5), nullptr);
}

TEST_F(CaveGoblinWithoutLadderTest, ALevelWithoutLadderBlocksStillUsesTheLadderUp) {
    ExpectLadderRule(*world, Make("cave_goblin_invader", vec2<int>(7, 5)), false);
}

// --- targets ---

TEST_F(CaveGoblinBodyTest, GoblinsOfEqualSkinsNeverPickEachOtherAndOfDifferentSkinsFightWhileHalfWell) {
    // Skin 0 is a real skin and fights skin 2. In the last row the second goblin has no
    // settlement, and then neither picks the other although the first one does belong to one.
    const struct {
        int32_t skinA, skinB;
        bool settledB, target;
    } cases[] = {{1, 1, true, false}, {1, 2, true, true}, {0, 2, true, true}, {1, 2, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.skinA) + " against " + std::to_string(c.skinB) + (c.settledB ? "" : " unsettled"));
        // Settlements are cleared here and creatures at the end of the round; a goblin left over
        // from an earlier row could otherwise be picked in a later one.
        CaveGoblinSpawner::settlements.clear();
        CaveGoblin* a = Make("cave_goblin", vec2<int>(4, 5));
        CaveGoblin* b = Make("cave_goblin", vec2<int>(7, 5));
        Settle(1, c.skinA, {a});
        if (c.settledB) Settle(2, c.skinB, {b});
        EXPECT_EQ(a->FindCandidate().Get() == b, c.target);
        EXPECT_EQ(b->FindCandidate().Get() == a, c.target);
        MonstersManager::Instance()->creatures.clear();
    }
    // Neither of these two belongs to a settlement, yet IsEnemy answers by their health alone. The
    // rules on skins and settlements show in FindCandidate above, so the two methods are not
    // interchangeable.
    CaveGoblin* a = Make("cave_goblin", vec2<int>(4, 5));
    CaveGoblin* b = Make("cave_goblin", vec2<int>(7, 5));
    // Both shares must reach one half, and exactly 0.5 still counts. At 0.45 on either side the
    // answer is no, so a weak goblin is neither sent to fight nor picked by its own kind.
    const struct {
        float ownShare, otherShare;
        bool enemy;
    } health[] = {{1.0f, 1.0f, true}, {0.5f, 0.5f, true}, {0.45f, 1.0f, false}, {1.0f, 0.45f, false}};
    for (const auto& h : health) {
        a->health = h.ownShare * a->maxHealth;
        b->health = h.otherShare * b->maxHealth;
        EXPECT_EQ(a->IsEnemy(b), h.enemy) << h.ownShare << " " << h.otherShare;
    }
    Ref<EnemyStub> dwarf = Stub(1, vec2<int>(9, 5));
    a->health = 0.1f * a->maxHealth;
    EXPECT_TRUE(a->IsEnemy(dwarf.Get())) << "a stranger is always an enemy";
}

TEST_F(CaveGoblinBodyTest, TheNearestOfItsKindsInSightAndLineIsTheTargetButNeverAFencedOne) {
    CaveGoblin* g = Make("cave_goblin", vec2<int>(4, 5));
    const vec2<int> pen(5, 5);
    auto* fenced =
        dynamic_cast<Sheep*>(MonstersManager::Instance()->CreateCreature(HashStringBase<32>("sheep"), &pen, 0));
    ASSERT_NE(fenced, nullptr);
    fenced->farmAnimal = 1;
    // From column 4 the sheep is 1 cell away, this one 2 and the animal 4. The farthest wins
    // because the other two are ruled out before distance is weighed.
    Ref<EnemyStub> stranger = Stub(0x8C03, vec2<int>(6, 5));
    Ref<EnemyStub> animal = Stub(0x4000, vec2<int>(8, 5));
    EXPECT_EQ(g->FindCandidate().Get(), animal.Get()) << "the fenced sheep is nearer, the zombie no kind of its";
    fenced->farmAnimal = 0;
    // The cast turns the sheep's pointer into the base type that FindCandidate returns, so both
    // sides compare the same kind of pointer.
    EXPECT_EQ(g->FindCandidate().Get(), static_cast<IEnemyBase*>(fenced)) << "a free sheep is prey";
    fenced->farmAnimal = 1;
    // Walls between: no straight line to it.
    Ref<EnemyStub> walled = Stub(1, vec2<int>(4, 0));
    animal->alive = false;
    EXPECT_EQ(g->FindCandidate().Get(), nullptr);
    // The dwarf is 8 columns off and the friendly one 7, so the nearer of two allowed targets is
    // expected.
    Ref<EnemyStub> dwarf = Stub(1, vec2<int>(12, 5));
    Ref<EnemyStub> friendly = Stub(35874, vec2<int>(11, 5), SIDE_PLAYER);
    EXPECT_EQ(g->FindCandidate().Get(), friendly.Get());
    g->playerAllied = 1;
    EXPECT_EQ(g->FindCandidate().Get(), nullptr) << "a peaceful goblin spares the player's side";
    g->playerAllied = 0;
    // The invader looks only for the colony.
    CaveGoblin* invader = Make("cave_goblin_invader", vec2<int>(9, 5));
    // Alive again at column 8, the animal is only 1 cell from the invader while the dwarf is 3
    // away. The invader must pass over the nearer one, which a common goblin would have taken.
    animal->alive = true;
    friendly->alive = false;
    EXPECT_EQ(invader->FindCandidate().Get(), dwarf.Get());
    // Out of sight (radius 8) nothing.
    dwarf->cell = vec2<int>(13, 2);
    invader->SetCell(3, 5);
    invader->PlaceBox();
    EXPECT_EQ(invader->FindCandidate().Get(), nullptr);
}

TEST_F(CaveGoblinBodyTest, TheSearchOverTheGridAnswersAsTheLiteralScan) {
    std::vector<CaveGoblin*> goblins;
    // Gives four goblins, at columns 2, 5, 8 and 11. Two settlements of different skins make them
    // candidates for each other as well as for the stubs.
    for (int x = 2; x <= 13; x += 3) goblins.push_back(Make("cave_goblin", vec2<int>(x, 5)));
    Settle(1, 0, {goblins[0], goblins[1]});
    Settle(2, 1, {goblins[2], goblins[3]});
    std::vector<Ref<EnemyStub>> targets;
    const int kinds[] = {1, 0x4000, 41, 0x8C03, 35842};
    // The remainders spread twenty targets over the room without leaving it: columns 2 to 13 and
    // rows 2 to 5. For i = 1 that is (9, 5) and for i = 2 it is (4, 4). The kinds take turns, so
    // wanted and unwanted ones are mixed.
    for (int i = 0; i < 20; ++i)
        targets.push_back(Stub(kinds[i % 5], vec2<int>(2 + (i * 7) % 12, 2 + (i * 3) % 4)));
    const auto answers = [&](bool grid) {
        TargetSearchGrid::linearScans = !grid;
        std::vector<IEnemyBase*> found;
        {
            // The grid is open only while this object lives, so the searches must run inside its
            // block. With linearScans set, Open gives null and FindCandidate has to scan the list.
            const TargetSearchGrid::Steps steps(world.Get(), MonstersManager::Instance()->creatures);
            EXPECT_EQ(TargetSearchGrid::Open() != nullptr, grid);
            for (CaveGoblin* g : goblins) found.push_back(g->FindCandidate().Get());
        }
        TargetSearchGrid::linearScans = false;
        return found;
    };
    const std::vector<IEnemyBase*> literal = answers(false);
    EXPECT_EQ(answers(true), literal);
    // Two lists of nulls would be equal too; this makes sure that at least the first goblin had
    // something to find.
    EXPECT_NE(literal[0], nullptr);
}

// --- the call to arms ---

TEST_F(CaveGoblinBodyTest, ADwarfsHitInsideTheAreaCallsTheOtherMembersAtMostOnceInTenSeconds) {
    CaveGoblin* hit = Make("cave_goblin", vec2<int>(4, 5));
    CaveGoblin* idle = Make("cave_goblin", vec2<int>(8, 5));
    CaveGoblin* fighting = Make("cave_goblin", vec2<int>(10, 5));
    CaveGoblin* stranger = Make("cave_goblin", vec2<int>(12, 5));
    // The area ends at column 9: the room goes on beyond it.
    Settle(3, 0, {hit, idle, fighting}).area.SetMinMax(vec2<float>(2.0f, 2.0f), vec2<float>(9.0f, 5.0f));
    Ref<EnemyStub> other = Stub(0x4000, vec2<int>(12, 4));
    // Given before the hit, so the call to arms meets a member that is already fighting and must
    // leave its target alone.
    fighting->target = other.Get();
    fighting->SetJob(AIAction::Attack);
    Ref<EnemyStub> dwarf = Stub(1, vec2<int>(5, 5));

    hit->OnDamage(dwarf.Get(), 1.0f, 0);
    EXPECT_EQ(hit->target.Get(), dwarf.Get());
    EXPECT_EQ(hit->job, AIAction::Attack);
    EXPECT_EQ(idle->target.Get(), dwarf.Get());
    EXPECT_EQ(idle->job, AIAction::Attack);
    EXPECT_EQ(fighting->target.Get(), other.Get()) << "one fighting keeps its enemy";
    EXPECT_EQ(stranger->target.Get(), nullptr) << "not a member";
    EXPECT_FLOAT_EQ(hit->alarmCooldown, CaveGoblin::ALARM_PERIOD);

    // Within the ten seconds the settlement is not called again.
    idle->target.Reset();
    // Target and job are both cleared before each new hit. Otherwise a target left from the first
    // call would look like a second one.
    idle->SetJob(AIAction::None);
    hit->target.Reset();
    hit->SetJob(AIAction::None);
    // Leaves about 0.1 of the ten seconds, so the next hit must not call the others. Taking off
    // another 0.2 below brings the wait under zero, and the hit after that calls again.
    hit->alarmCooldown -= 9.9f;
    hit->OnDamage(dwarf.Get(), 1.0f, 0);
    EXPECT_EQ(idle->target.Get(), nullptr);
    hit->alarmCooldown -= 0.2f;
    hit->target.Reset();
    hit->SetJob(AIAction::None);
    hit->OnDamage(dwarf.Get(), 1.0f, 0);
    EXPECT_EQ(idle->target.Get(), dwarf.Get()) << "ten seconds later it calls again";

    // A dwarf outside the area calls nobody, and a hit from no one nothing.
    idle->target.Reset();
    idle->SetJob(AIAction::None);
    hit->target.Reset();
    hit->SetJob(AIAction::None);
    // With no wait left, only the place of the attacker can keep the others quiet: column 11 is
    // past the area's edge at column 9. The goblin that was hit still fights back.
    hit->alarmCooldown = 0.0f;
    Ref<EnemyStub> outside = Stub(1, vec2<int>(11, 5));
    hit->OnDamage(outside.Get(), 1.0f, 0);
    EXPECT_EQ(hit->target.Get(), outside.Get());
    EXPECT_EQ(idle->target.Get(), nullptr);
    hit->target.Reset();
    hit->SetJob(AIAction::None);
    // Damage without an attacker must pass without touching the target, so OnDamage has to accept
    // null.
    hit->OnDamage(nullptr, 1.0f, 0);
    EXPECT_EQ(hit->target.Get(), nullptr);
}

// --- animations ---

TEST_F(CaveGoblinBodyTest, TheStateChoosesTheSpeciesAnimation) {
    CaveGoblin* g = Make("cave_goblin", vec2<int>(4, 5));
    CaveGoblin* warrior = Make("cave_goblin_warrior", vec2<int>(6, 5));
    for (CaveGoblin* each : {g, warrior})
        for (int slot = 0; slot < CaveGoblin::ANI_COUNT; ++slot) agenttest::GiveAnimation(*each, slot);
    // Forces state, job, resume state and the current slot, then runs one animation event and
    // returns the slot it chose. The starting slot matters, because the choice depends on what was
    // playing: 2 is the stop.
    const auto animate = [](CaveGoblin* who, int state, int resume, int from) {
        who->state = state;
        who->job = state;
        who->resumeState = resume;
        who->animationIndex = from;
        who->OnAnimationEvent(1.0f / 60.0f);
        return who->animationIndex;
    };
    EXPECT_EQ(animate(g, AIAction::Attack, 0, 2), CaveGoblin::ANI_ATTACK_SPEAR);
    EXPECT_NE(animate(warrior, AIAction::Attack, 0, 2), CaveGoblin::ANI_ATTACK_SPEAR) << "only the common goblin";
    // The timed action itself has no picture here; the state it will return to decides, so a
    // goblin paused on a climb hangs instead of standing.
    EXPECT_EQ(animate(g, AIAction::TimedAction, AIAction::Climb, 2), CaveGoblin::ANI_CLIMB_IDLE);
    EXPECT_EQ(animate(g, AIAction::None, 0, CaveGoblin::ANI_CLIMB_IDLE), 2) << "its own slots fall back to the stop";
    // The work animation: one of the five, kept until it ends.
    std::vector<int> seen(CaveGoblin::ANI_COUNT, 0);
    // Every round starts again from the stop, which forces a new pick. If the five were picked
    // evenly, one given slot would be missed in all sixty rounds about 0.8^60 of the time, roughly
    // one in 700,000.
    for (int round = 0; round < 60; ++round) {
        const int picked = animate(g, AIAction::Rodad, 0, 2);
        ASSERT_GE(picked, CaveGoblin::ANI_DIG_FIRST);
        ASSERT_LE(picked, CaveGoblin::ANI_DIG_LAST);
        ++seen[static_cast<size_t>(picked)];
        // The cast holds because each slot was filled with a scripted animation above. Its
        // finished flag lets the test decide when an animation ends.
        auto* playing = static_cast<testsupport::ScriptedAnimation*>(g->AnimationAt(picked));
        g->OnAnimationEvent(1.0f / 60.0f);
        EXPECT_EQ(g->animationIndex, picked) << "a running work animation goes on";
        playing->finished = true;
        g->OnAnimationEvent(1.0f / 60.0f);
        // After the end a new pick is made, which may be the same slot again, so only the range is
        // checked.
        EXPECT_GE(g->animationIndex, CaveGoblin::ANI_DIG_FIRST);
        // The slot keeps this same object, and a flag left set would make the animation look
        // finished when a later round picks it.
        playing->finished = false;
    }
    for (int slot = CaveGoblin::ANI_DIG_FIRST; slot <= CaveGoblin::ANI_DIG_LAST; ++slot)
        EXPECT_GT(seen[static_cast<size_t>(slot)], 0) << slot;
}

TEST_F(CaveGoblinBodyTest, AnInvaderFliesUntilItLandsThenPlaysItsLandingOnce) {
    CaveGoblin* g = Make("cave_goblin_invader", vec2<int>(7, 3));
    for (int slot = 0; slot < CaveGoblin::ANI_COUNT; ++slot) agenttest::GiveAnimation(*g, slot);
    // Undoes what Make did: the goblin is in the air again with its parachute in use and has not
    // touched the ground.
    g->inUse = true;
    g->landed = 0;
    g->landedOnce = false;
    g->OnAnimationEvent(1.0f / 60.0f);
    EXPECT_EQ(g->animationIndex, CaveGoblin::ANI_FLY);
    g->landed = 1;
    g->landedOnce = true;
    // The landing state lasts over several events and is ended by the animation, not by the
    // landing itself. Only when the scripted landing is finished does the state go to none and the
    // goblin fall back to slot 2.
    g->chuteState = ParachuteImpl::STATE_LANDING;
    g->OnAnimationEvent(1.0f / 60.0f);
    EXPECT_EQ(g->animationIndex, CaveGoblin::ANI_LANDING);
    g->OnAnimationEvent(1.0f / 60.0f);
    EXPECT_EQ(g->chuteState, ParachuteImpl::STATE_LANDING) << "still landing";
    static_cast<testsupport::ScriptedAnimation*>(g->AnimationAt(CaveGoblin::ANI_LANDING))->finished = true;
    g->OnAnimationEvent(1.0f / 60.0f);
    EXPECT_EQ(g->chuteState, ParachuteImpl::STATE_NONE) << "the descent is over";
    EXPECT_EQ(g->animationIndex, 2);
}

// --- traffic and crowding ---

TEST_F(CaveGoblinBodyTest, AGoblinIdlingOnAnotherIdlersCellDropsItsTasksAndWalksOff) {
    CaveGoblin* g = Make("cave_goblin", vec2<int>(6, 5));
    CaveGoblin* other = Make("cave_goblin", vec2<int>(6, 5));
    g->AddTask(CAVE_GOBLIN_TASK_IDLE);
    g->AddTask(CAVE_GOBLIN_TASK_PATROL);
    // Both share column 6, but only this one has stood for a while; the other has just come to
    // rest. The one stepped here gives up both queued tasks and leaves.
    g->idleTime = 0.5f;
    other->idleTime = 0.0f;
    Step(*g, 1);
    EXPECT_TRUE(g->AI_TaskManager::queue.empty());
    EXPECT_EQ(g->job, AIAction::EscapeFromCell) << "it searches a way off the cell";
    // Alone on its cell, or not yet standing long, it stays.
    CaveGoblin* lone = Make("cave_goblin", vec2<int>(10, 5));
    // The same idle time as the goblin that walked off, so the difference is only that nobody
    // shares the cell.
    lone->idleTime = 0.5f;
    lone->AddTask(CAVE_GOBLIN_TASK_PATROL);
    lone->thinkTimer = 5.0f;
    Step(*lone, 1);
    EXPECT_NE(lone->job, AIAction::EscapeFromCell);
}

// --- the attack path ---

TEST_F(CaveGoblinBodyTest, AnAttackerOnTheMoveAsksForAPathToItsTargetAndTakesIt) {
    CaveGoblin* g = Make("cave_goblin", vec2<int>(4, 5));
    Ref<EnemyStub> dwarf = Stub(1, vec2<int>(9, 5));
    g->target = dwarf.Get();
    g->SetJob(AIAction::Attack);
    g->SetState(AIAction::Walk);
    g->DecideIdleOrEscape();
    // The goblin is named as the owner of its own request. While that request is pending, a second
    // decision must not start another, and the state stays at Walk.
    EXPECT_TRUE(g->IsPathPending(g));
    EXPECT_EQ(g->state, AIAction::Walk);
    g->DecideIdleOrEscape();
    EXPECT_TRUE(g->IsPathPending(g)) << "one request at a time";
    // The answer: a found path is walked, none sends it back to idle rules.
    Ref<PathContainer> found(new PathContainer());
    found->points.push_back(new PathPoint(4, 5));
    found->points.push_back(new PathPoint(5, 5));
    // The answer is built by hand and passed straight to the callback, so the test does not wait
    // for a search to run.
    PathCaveGoblin maker(g, found.Get(), vec2<int>(), 10);
    // The state is moved away from Walk first, so that the Walk checked below can only come from
    // the callback.
    g->SetState(AIAction::Stopped);
    g->OnAttackPathBuilt(true, &maker);
    EXPECT_EQ(g->path.Get(), found.Get());
    EXPECT_EQ(g->state, AIAction::Walk);
    g->OnAttackPathBuilt(false, &maker);
    EXPECT_EQ(g->state, AIAction::WaitForPath) << "back to the creature's way to its target";
}

// --- death ---

TEST_F(CaveGoblinBodyTest, ADeadGoblinLeavesItsSettlementOnce) {
    CaveGoblin* a = Make("cave_goblin", vec2<int>(4, 5));
    CaveGoblin* b = Make("cave_goblin", vec2<int>(6, 5));
    CaveGoblin* c = Make("cave_goblin", vec2<int>(8, 5));
    Settle(4, 0, {a, b, c});
    a->Die();
    CaveGoblinSettlement* s = CaveGoblinSpawner::FindSettlement(4);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->population, 2);
    // The member is taken out by its id and the others keep their order.
    EXPECT_EQ(s->members, (std::vector<int32_t>{static_cast<int32_t>(b->id), static_cast<int32_t>(c->id)}));
    a->Die();
    // The second death must not count again, or each repeated call would shrink the settlement by
    // one.
    EXPECT_EQ(s->population, 2) << "dead already";
    // A count that ran out of step: at 0 the list goes, never below 0.
    s->population = 1;
    b->Die();
    EXPECT_EQ(s->population, 0);
    EXPECT_TRUE(s->members.empty());
    c->Die();
    EXPECT_EQ(s->population, 0);
    // A goblin of no settlement dies alone.
    CaveGoblin* homeless = Make("cave_goblin", vec2<int>(10, 5));
    homeless->Die();
    EXPECT_EQ(homeless->state, AIAction::Dead);
}

// --- the record ---

std::string Head(int32_t settlement, int32_t specialization, const std::string& tool,
                 const std::vector<int32_t>& bag) {
    // Writes the goblin's part of the record field by field, apart from Save, so that a change of
    // order or width there shows up. The bag's count comes last before its indices; with an empty
    // bag it is the final four bytes, which the test of refused records cuts off.
    engMemoryFile head;
    WriteInt32(head, settlement);
    WriteInt32(head, specialization);
    WriteString(head, tool);
    WriteInt32(head, static_cast<int32_t>(bag.size()));
    for (int32_t index : bag) WriteInt32(head, index);
    return head.Bytes();
}

TEST_F(CaveGoblinBodyTest, TheRecordHoldsSettlementSpecializationToolAndBagBeforeTheCreature) {
    CaveGoblin* g = Make("cave_goblin_warrior", vec2<int>(4, 5));
    // Settlement ids are object identifiers: any int32, negative ones too.
    g->settlementId = -3256333;
    g->SetTool("pick");
    g->bag = {3, 1};
    engMemoryFile out;
    g->Save(out);
    engMemoryFile creature;
    // The qualified call skips the goblin's own Save and gives the plain creature's bytes. Joined
    // to the head they must equal the full record, so any field added between the two breaks old
    // records and this line.
    g->Monster::Save(creature);
    const std::string head = Head(-3256333, CAVE_GOBLIN_WARRIOR, "pick", {3, 1});
    EXPECT_EQ(out.Bytes(), head + creature.Bytes());

    const struct {
        const char* tool;
        std::vector<int32_t> bag;
    } cases[] = {{"pick", {3, 1}}, {"", {}}, {"weapon", {2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("tool '") + c.tool + "'");
        g->SetTool(c.tool);
        g->bag = c.bag;
        engMemoryFile saved;
        g->Save(saved);
        CaveGoblin* back = Make("cave_goblin_warrior", vec2<int>(9, 5));
        // Filled beforehand to show that Load replaces the bag instead of adding to it. The goblin
        // also stands at another cell than the saved one.
        back->bag = {9, 9, 9};
        engMemoryFile in(saved.Bytes());
        ASSERT_TRUE(back->Load(in));
        EXPECT_EQ(back->settlementId, -3256333);
        EXPECT_EQ(back->specialization, CAVE_GOBLIN_WARRIOR);
        EXPECT_EQ(back->tools.shown, c.tool) << "an empty name restores no tool";
        EXPECT_EQ(back->bag, c.bag);
        engMemoryFile again;
        back->Save(again);
        // Saving the loaded goblin must give the same bytes, which also covers the creature's part
        // that is not checked field by field above.
        EXPECT_EQ(again.Bytes(), saved.Bytes());
    }
}

TEST_F(CaveGoblinBodyTest, AHostileOrTruncatedRecordIsRefusedWithALogLine) {
    CaveGoblin* g = Make("cave_goblin", vec2<int>(4, 5));
    engMemoryFile creature;
    g->Monster::Save(creature);
    // The count still says two, but the last index is cut off, so the record ends in the middle of
    // the bag.
    std::string truncated = Head(1, 0, "", {5, 6});
    truncated.resize(truncated.size() - 4);
    const std::string noBag = Head(1, 0, "", {});
    // Without its last four bytes the empty head ends just before the count, so a chosen count can
    // be put in its place.
    const std::string upToCount = noBag.substr(0, noBag.size() - 4);
    // The first record is cut two bytes after its two numbers, inside the tool's name. The two
    // counts that follow are, read low byte first, 1073741823 and -1: one far more than the bytes
    // behind it can hold, one negative. Specializations 5 and -1 lie on either side of the known
    // kinds.
    const struct {
        std::string bytes;
        const wchar_t* line;
    } cases[] = {
        {Head(1, 0, "", {}).substr(0, 10), L"CaveGoblin: short"},
        {upToCount + std::string("\xff\xff\xff\x3f", 4) + creature.Bytes(),
         L"CaveGoblin: bag count does not fit the record"},
        {upToCount + std::string("\xff\xff\xff\xff", 4) + creature.Bytes(),
         L"CaveGoblin: bag count does not fit the record"},
        {truncated, L"CaveGoblin: "},
        {Head(1, 5, "", {}) + creature.Bytes(), L"not a cave goblin record"},
        {Head(1, -1, "", {}) + creature.Bytes(), L"not a cave goblin record"},
        // As a build that kept the goblin as a plain monster wrote it.
        {creature.Bytes(), L"CaveGoblin: "},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        SCOPED_TRACE(i);
        // A new collector for each record, so a line logged for an earlier one cannot satisfy the
        // check.
        testsupport::LogLines log;
        CaveGoblin* back = Make("cave_goblin", vec2<int>(9, 5));
        back->bag = {4};
        engMemoryFile in(cases[i].bytes);
        EXPECT_FALSE(back->Load(in));
        EXPECT_GE(log.CountContaining(cases[i].line), 1u);
        // Load must read and check the bag before it hands it over; clearing it first would lose
        // the one the goblin already had.
        EXPECT_EQ(back->bag, std::vector<int32_t>{4}) << "a refused bag leaves the one it had";
    }
}

}  // namespace
