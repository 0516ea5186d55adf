// The flyer base and the little dragon: hover and hops, the kill reward, the
// record, growth, the cells it enters, its target and its fire; and the
// dragon spawner: the released flock, growing by health order, the
// dragon-less check, the eggs and the saved block.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "EnemyStub.h"
#include "PlacedWorker.h"
#include "data/BlockType.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "fauna/LittleDragon.h"
#include "fauna/LittleDragonSpawner.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "objects/ItemEntity.h"
#include "session/GameSaveHeader.h"
#include "world/LevelPrism.h"
#include "world/World.h"

namespace {

// The four creatures differ in rise_time: 120, an explicit 0, an element without a value, and no
// element. The missing element falls back to 120; both the 0 and the empty one make a dragon that
// is grown from the start.
const char* kDragonCreatures =
    "<creatures>"
    "<creature name='little_dragon'><params><ai value='little_dragon'/><height value='20'/><width value='20'/>"
    "<healt value='40'/><walk_speed value='70'/><radius value='6'/><rise_time value='120'/>"
    "<home_center_radius value='4'/></params></creature>"
    "<creature name='grown_dragon'><params><ai value='little_dragon'/><healt value='40'/>"
    "<rise_time value='0'/></params></creature>"
    "<creature name='bare_dragon'><params><ai value='little_dragon'/><healt value='40'/><rise_time/>"
    "</params></creature>"
    "<creature name='plain_dragon'><params><ai value='little_dragon'/><healt value='40'/></params></creature>"
    "<spawn name='little_dragon'><params><egg_spawn_time value='20'/><rise_ratio value='4'/></params></spawn>"
    "</creatures>";

// The missile's name equals the dragon's default fireName, so a dragon finds it without a
// parameter. The egg is recognised by its dragon_egg property, not by its name.
const char* kDragonItems =
    "<items><item name='dragon_fire' properties='magic_fireball,creature=worker,radius=1'/>"
    "<item name='egg' properties='dragon_egg'/></items>";

// Shared ground for the dragon and its spawner. It loads blocks, items and creatures into a fresh
// world, offers helpers to place dragons and dwarves and to set the view and the playable columns,
// and clears the global managers afterwards. Spawner settings are reset but not read from the XML
// here; tests set the ones they need.
class LittleDragonTest : public agenttest::AgentTest {
protected:
    LittleDragonTest() {
        // dirt4 has to exist in the world, because the cell under a laid egg turns into it.
        LoadFixtureBlocks(std::string(agenttest::kAgentBlocks) +
                          "<block name='dirt4' file='gfx/dirt' properties='dirt'/>");
        PutFile("data/items.xml", kDragonItems);
        world->LoadItems("data/items.xml");
        PutFile("data/creatures.xml", kDragonCreatures);
        PutFile("data/templates.xml", "<templates><planets/></templates>");
        XmlLoader::ClearInstance();
        CurrentWorld = world.Get();
        SeedRandom(7);
        PathMaker::ResetFrames();
        MonstersManager::Instance();
        clan = CharLevels::Instance();
        // At level 0 the clan adds nothing to the dragon count, so a test that needs dragons
        // allowed raises the level itself.
        clan->level = 0;
        CreatureSpawners::ResetAll();
        SaveVersion = SAVE_FORMAT_VERSION;
    }
    ~LittleDragonTest() override {
        world->objects.clear();
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        AIManager::ClearInstance();
        EnemyManager::ClearInstance();
        CharLevels::ClearInstance();
        LevelPrism::ClearInstance();
        // The Frustum holds a plain pointer to this fixture's world, so it has to go before the
        // world does.
        Frustum::ClearInstance();
        CreatureSpawners::ResetAll();
        SaveVersion = SAVE_FORMAT_VERSION;
    }
    void Open(int w, int h) {
        // Builds h rows of w open cells. The small view is part of it because the spawner puts no
        // dragon on a cell in view.
        Map(std::vector<std::string>(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.')));
        SmallView();
    }
    // The view at the top left, one cell in size: the bottom rows are out
    // of it.
    void SmallView() {
        Frustum::Instance()->world = world.Get();
        world->scroll = vec2<float>();
        world->viewportSize = vec2<int>(world->blockSize, world->blockSize);
    }
    LittleDragon* Make(int x, int y, const char* name = "little_dragon") {
        const vec2<int> at(x, y);
        // Null if the created creature is not a little dragon. The manager keeps the dragon alive;
        // the pointer returned is borrowed.
        return dynamic_cast<LittleDragon*>(MonstersManager::Instance()->CreateCreature(HashStringBase<32>(name), &at, 0));
    }
    testsupport::PlacedWorker* Dwarf(uint32_t id, const vec2<int>& at) {
        auto* dwarf = new testsupport::PlacedWorker(id, at, world.Get());
        // The worker list holds the owning reference, so the pointer returned stays good until
        // AIManager::ClearInstance.
        AIManager::Instance()->workers.push_back(Ref<Worker>(dwarf));
        return dwarf;
    }
    // Every row playable from first to last.
    void Columns(int first, int last) {
        LevelPrism* prism = LevelPrism::Instance();
        prism->width = world->width;
        prism->height = world->height;
        // The columns are stored per row, so both lists need one entry for each row of the map;
        // call this after the map is built, when the height is known.
        prism->firstColumn.assign(static_cast<size_t>(world->height), first);
        prism->lastColumn.assign(static_cast<size_t>(world->height), last);
    }
    std::vector<LittleDragon*> Dragons() const {
        std::vector<LittleDragon*> out;
        for (const Ref<Creature>& c : MonstersManager::Instance()->creatures)
            if (auto* d = dynamic_cast<LittleDragon*>(c.Get())) out.push_back(d);
        return out;
    }
    static void Run(AI& agent, float seconds, float dt = 0.05f) {
        // The small slack absorbs the rounding error of adding dt many times. Without it, a sum
        // that falls just short of the end would add one update too many.
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) agent.Update(dt);
    }

    CharLevels* clan = nullptr;
};

// --- the flyer and the dragon ---

TEST_F(LittleDragonTest, TheDragonIsAHostileFlyerWhoseMissingParametersReadTheirDefaults) {
    Open(20, 10);
    // plain_dragon gives just its AI and its health, so the values checked below are defaults.
    LittleDragon* plain = Make(5, 5, "plain_dragon");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetKind(), 0x8C13);
    EXPECT_EQ(plain->GetSide(), 2);
    EXPECT_EQ(plain->GetThreatClass(), 2);
    EXPECT_FLOAT_EQ(plain->riseTime, 120.0f);
    EXPECT_FLOAT_EQ(plain->riseTimer, 0.0f);
    EXPECT_EQ(plain->fireName, "dragon_fire");
    EXPECT_EQ(plain->hopMax, 10);
    EXPECT_EQ(plain->homeRadius, 0);
    EXPECT_EQ(plain->falls, 0) << "no gravity";
    EXPECT_FLOAT_EQ(plain->syncInterval, 0.2f);
    EXPECT_EQ(plain->eggResource, -1) << "no resource has \"dragon_egg\" here";
    // The full element overrides the default of 0 with its home_center_radius.
    EXPECT_EQ(Make(5, 5)->homeRadius, 4);
}

// Growth is the timer over the rise time, from 0 to 1. Maximum health is the base times 1 + 14 *
// growth, and size is 1 + growth: 15 and 2 when grown, 8 and 1.5 halfway.
TEST_F(LittleDragonTest, ADragonWithoutARiseTimeIsGrownAndAHalfGrownOneKeepsItsHealthFraction) {
    Open(20, 10);
    for (const char* name : {"grown_dragon", "bare_dragon"}) {
        LittleDragon* dragon = Make(5, 5, name);
        ASSERT_NE(dragon, nullptr) << name;
        // A rise time of 0 is replaced by 1 with the timer already at 1, so growth is 1 and
        // nothing is divided by 0.
        EXPECT_FLOAT_EQ(dragon->riseTime, 1.0f) << name;
        EXPECT_FLOAT_EQ(dragon->riseTimer, 1.0f) << name;
        // A step of no time is enough to bring health and size in line with the growth.
        dragon->Update(0.0f);
        EXPECT_FLOAT_EQ(dragon->maxHealth, 15.0f * dragon->baseMaxHealth) << name;
        EXPECT_FLOAT_EQ(dragon->health, dragon->maxHealth) << name;
        EXPECT_FLOAT_EQ(dragon->GrowthScale(), 2.0f) << name << ": twice the size";
    }
    LittleDragon* half = Make(5, 5);
    half->riseTimer = 60.0f;
    // Health is half of the old maximum before the update, and has to be half of the new one after
    // it: 4 of 8 times the base.
    half->health = half->maxHealth / 2.0f;
    half->Update(0.0f);
    EXPECT_FLOAT_EQ(half->maxHealth, 8.0f * half->baseMaxHealth);
    EXPECT_FLOAT_EQ(half->health, 4.0f * half->baseMaxHealth) << "half of the new maximum";
    EXPECT_FLOAT_EQ(half->GrowthScale(), 1.5f);
}

TEST_F(LittleDragonTest, ItNeverEntersACellUnderABlockNorOneOutsideItsHomeRadiusUnsquared) {
    // The one stone is at (4, 1). Cell (4, 2) beneath it is open itself and is refused because of
    // the cell above.
    Map({"..........", "....#.....", "..........", "..........", ".........."});
    LittleDragon* dragon = Make(2, 3);
    EXPECT_FALSE(dragon->CanEnterCell(4, 2, {3, 2})) << "stone above: the dragon is two cells tall";
    EXPECT_TRUE(dragon->CanEnterCell(5, 2, {4, 2}));
    dragon->homeX = 5;
    dragon->homeY = 3;
    ASSERT_EQ(dragon->homeRadius, 4);
    // The squared distance is compared with 4 itself: two cells away is the
    // edge, a knight's move is already out.
    EXPECT_TRUE(dragon->CanEnterCell(7, 3, {6, 3})) << "4 <= 4";
    EXPECT_TRUE(dragon->CanEnterCell(6, 4, {6, 3})) << "2 <= 4";
    EXPECT_FALSE(dragon->CanEnterCell(7, 4, {6, 4})) << "5 > 4, though within four cells";
    EXPECT_FALSE(dragon->CanEnterCell(8, 3, {7, 3})) << "9 > 4";
}

TEST_F(LittleDragonTest, AStoppedFlyerHoversOneSecondThenPlansTheNextHop) {
    Open(30, 20);
    LittleDragon* dragon = Make(15, 10, "plain_dragon");
    dragon->Update(0.0f);
    dragon->SetJob(AIAction::None);
    // The dragon is put into an idle stop by hand and its finished requests are cleared, so the
    // next update has nothing to do but begin the hover.
    dragon->SetState(AIAction::Stopped);
    dragon->PurgeFinished();
    dragon->Update(0.05f);
    EXPECT_EQ(dragon->state, AIAction::TimedAction);
    EXPECT_EQ(dragon->job, AIAction::TimedAction);
    EXPECT_FLOAT_EQ(dragon->velocity.x, 0.0f);
    // Together with the 0.05 s step above this comes to 0.9 s. The 0.15 s that follow pass the
    // one-second mark.
    Run(*dragon, 0.85f);
    EXPECT_EQ(dragon->state, AIAction::TimedAction) << "still hovering at 0.9 s";
    Run(*dragon, 0.15f);
    EXPECT_NE(dragon->state, AIAction::TimedAction) << "the hover ended at 1 s";
    dragon->Update(0.05f);
    // The path may still be waiting for its answer or may already be flown, so either counts as
    // planned.
    EXPECT_TRUE(dragon->IsPathPending(dragon) || dragon->state == AIAction::Walk) << "the next hop is planned";
}

TEST_F(LittleDragonTest, AHopFliesTheDragonIntoTheOpenAndEndsInAHover) {
    Open(30, 20);
    LittleDragon* dragon = Make(15, 10);
    // A radius of 0 lifts the home limit; with the element's 4 the hop would be held close to
    // home.
    dragon->homeRadius = 0;
    const vec2<float> start = dragon->position;
    bool walked = false, hovered = false;
    for (int frame = 0; frame < 600 && !hovered; ++frame) {
        // The path for a hop is asked for in one update and may be answered in a later one, so
        // each update gets its own PathMaker frame.
        PathMaker::StartFrame();
        dragon->Update(1.0f / 60.0f);
        walked = walked || dragon->state == AIAction::Walk;
        // A hover counts only once a flight was seen. Without that, a dragon that begins by
        // hovering would end the loop before its first hop.
        hovered = walked && dragon->state == AIAction::TimedAction;
    }
    EXPECT_TRUE(walked);
    EXPECT_TRUE(hovered);
    EXPECT_GT((dragon->position - start).LengthSquared(), 32.0f * 32.0f) << "it flew at least a cell";
    EXPECT_LE(dragon->CellDistanceSq(vec2<int>(15, 10)), 100) << "within its ten-cell hop";
}

TEST_F(LittleDragonTest, KillingAFlyerPaysKillMonsterOnce) {
    Open(20, 10);
    // Both numbers of the rule are 3, which leaves no room for chance in the reward.
    clan->expRules.push_back(ExpRule{"kill_monster", 3, 3, false});
    LittleDragon* dragon = Make(5, 5);
    const int32_t before = clan->experience;
    dragon->Kill();
    // Three updates after the kill: the reward must not come again while the dead dragon is still
    // being updated.
    for (int i = 0; i < 3; ++i) dragon->Update(0.05f);
    EXPECT_EQ(clan->experience - before, 3);
    LittleDragon* dead = Make(8, 5);
    // Die ends the dragon without a killer, unlike Kill, so the experience stays at the 3 from
    // before.
    dead->Die();
    dead->Update(0.05f);
    EXPECT_EQ(clan->experience - before, 3) << "a death nobody caused pays nothing";
}

TEST_F(LittleDragonTest, TheRecordKeepsGrowthAndHomeAndOlderSavesLeaveThemOut) {
    Open(20, 10);
    LittleDragon* dragon = Make(5, 5);
    dragon->riseTimer = 30.0f;
    dragon->homeX = 4;
    dragon->homeY = 6;
    engMemoryFile out;
    dragon->Save(out);
    LittleDragon* back = Make(2, 2);
    engMemoryFile in(out.Bytes());
    ASSERT_TRUE(back->Load(in));
    EXPECT_FLOAT_EQ(back->riseTimer, 30.0f);
    EXPECT_EQ(back->homeX, 4);
    EXPECT_EQ(back->homeY, 6);
    // Reading has to stop exactly at the end of what was written, or whatever follows in a save
    // would be read from the wrong place.
    EXPECT_EQ(in.Tell(), static_cast<int64_t>(out.Bytes().size()));
    // The float, then the home pair: the first 12 bytes.
    float timer = 0.0f;
    int32_t x = 0, y = 0;
    engMemoryFile head(out.Bytes());
    ASSERT_TRUE(ReadFloat(head, &timer) && ReadInt32(head, &x) && ReadInt32(head, &y));
    EXPECT_FLOAT_EQ(timer, 30.0f);
    EXPECT_EQ(vec2<int>(x, y), vec2<int>(4, 6));

    // Up to version 260 the home pair was not written: those bytes are not
    // read as one (what follows the float belongs to the creature's record).
    for (const int32_t version : {260, 261}) {
        // For version 260 the bytes of the home pair are taken as the start of the creature's
        // record, so what comes after is nonsense. That is why the test checks the timer and the
        // home pair and not the result of Load.
        SaveVersion = version;
        LittleDragon* old = Make(2, 2);
        engMemoryFile oldIn(out.Bytes());
        old->Load(oldIn);
        EXPECT_FLOAT_EQ(old->riseTimer, 30.0f) << version;
        EXPECT_EQ(vec2<int>(old->homeX, old->homeY), version == 260 ? vec2<int>() : vec2<int>(4, 6)) << version;
    }
    SaveVersion = 95;
    LittleDragon* oldest = Make(2, 2);
    engMemoryFile oldestIn(out.Bytes());
    oldest->Load(oldestIn);
    EXPECT_FLOAT_EQ(oldest->riseTimer, 0.0f) << "version 95 kept no growth";
    SaveVersion = SAVE_FORMAT_VERSION;

    const std::string bytes = out.Bytes();
    // The cuts leave nothing, part of the timer, the timer with one home coordinate, one byte
    // short of the second coordinate, and all but the last byte.
    for (size_t cut : {size_t(0), size_t(3), size_t(8), size_t(11), bytes.size() - 1}) {
        LittleDragon* broken = Make(2, 2);
        engMemoryFile shortIn(bytes.substr(0, cut));
        EXPECT_FALSE(broken->Load(shortIn)) << cut;
    }
}

// Distances are compared squared from (4, 2) with a radius of 6, so up to 36. The dwarf at (9, 2)
// is near enough at 25 but has the wall in column 6 before him, and the one at (11, 4) is out at
// 49 + 4 = 53.
TEST_F(LittleDragonTest, ItTakesTheNearestDwarfItSeesWithinItsSight) {
    Map({"..............", "......#.......", "......#.......", "..............", ".............."});
    LittleDragon* dragon = Make(4, 2);
    ASSERT_EQ(dragon->radius, 6);
    Dwarf(1, {9, 2});   // behind the wall
    Dwarf(2, {1, 2});   // 3 cells, in sight
    Dwarf(3, {11, 4});  // out of range
    Dwarf(4, {2, 4});   // nearer: 4 + 4 = 8 against 9
    Ref<IEnemyBase> found = dragon->FindCandidate();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetCell(), vec2<int>(2, 4));
    // Two dwarves passed both range and sight: the chosen one and the one at (1, 2).
    EXPECT_EQ(dragon->FoundDwarves(), 2);
    dragon->AddTarget(found.Get());
    found = dragon->FindCandidate();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetCell(), vec2<int>(1, 2)) << "a remembered dwarf is passed over";
}

TEST_F(LittleDragonTest, ADamagedDragonTurnsOnItsAttackerUnlessItAlreadyFights) {
    Open(20, 10);
    LittleDragon* dragon = Make(5, 5);
    Ref<EnemyStub> attacker(new EnemyStub());
    attacker->cell = vec2<int>(8, 5);
    // One hit sets the target, the job and the waiting state, and asks for a path to a place from
    // which to fire.
    dragon->OnDamage(attacker.Get(), 1.0f, 0);
    EXPECT_EQ(dragon->target.Get(), attacker.Get());
    EXPECT_EQ(dragon->job, AIAction::Attack);
    EXPECT_EQ(dragon->state, AIAction::WaitForPath);
    EXPECT_TRUE(dragon->IsPathPending(dragon)) << "the approach to the ring";
    // The first attacker is still the target and the job is still Attack, so the second hit must
    // change nothing.
    Ref<EnemyStub> second(new EnemyStub());
    dragon->OnDamage(second.Get(), 1.0f, 0);
    EXPECT_EQ(dragon->target.Get(), attacker.Get()) << "already attacking";
}

// Both cases enter Escape and wait for a path. The difference is whether a path was really asked
// for: with a retreat the target is dropped and a request is pending, while near an egg the target
// stays and there is no request to wait for.
TEST_F(LittleDragonTest, AfterSpittingItRetreatsUnlessItsTargetStandsNearAnEgg) {
    Open(30, 12);
    const struct {
        const char* name;
        bool egg;
        bool retreats;
    } cases[] = {{"no egg", false, true}, {"an egg within sight of the dwarf", true, false}};
    for (const auto& c : cases) {
        // Removes the objects of the case before, so each case has exactly the eggs it places
        // itself.
        world->objects.clear();
        LittleDragon* dragon = Make(10, 6);
        testsupport::PlacedWorker* dwarf = Dwarf(20 + (c.egg ? 1 : 0), {14, 6});
        if (c.egg) {
            // The egg lies four cells beyond the dwarf, who himself stands four cells from the
            // dragon.
            ASSERT_NE(world->CreateEntity(world->FindItem(HashStringBase<32>("egg")), vec2<int>(18, 6)), nullptr);
        }
        dragon->target = dwarf;
        dragon->SetJob(AIAction::Attack);
        dragon->SetState(AIAction::Attack);
        dragon->SpitFire();
        EXPECT_EQ(dragon->job, AIAction::Escape) << c.name;
        EXPECT_EQ(dragon->state, AIAction::WaitForPath) << c.name;
        EXPECT_EQ(dragon->HasPendingRequests(), c.retreats) << c.name;
        EXPECT_EQ(dragon->target.Get() == nullptr, c.retreats) << c.name;
        // Without a retreat it gives up waiting at once and chooses again.
        dragon->Update(0.0f);
        if (!c.retreats) {
            EXPECT_EQ(dragon->job, AIAction::None) << c.name;
        }
    }
    // Without its missile's item type it does nothing at all.
    LittleDragon* unarmed = Make(10, 6);
    // The missile type is looked up before anything else changes, so a failed lookup leaves job
    // and target as they were.
    unarmed->fireName = "no_such_fire";
    unarmed->target = Dwarf(30, {13, 6});
    unarmed->SetJob(AIAction::Attack);
    unarmed->SpitFire();
    EXPECT_EQ(unarmed->job, AIAction::Attack);
    EXPECT_NE(unarmed->target.Get(), nullptr);
}

TEST_F(LittleDragonTest, TheRetreatSearchSettlesInTheRingInSightOfTheThreat) {
    Map({"....................", "....................", ".........#..........", "....................",
         "...................."});
    LittleDragon* dragon = Make(8, 2);
    Ref<EnemyStub> threat(new EnemyStub());
    threat->cell = vec2<int>(6, 2);
    // The search scores cells by squared distance from the threat at (6, 2) and settles on low
    // scores. Cells in the ring from 3 to 5 cells with a clear line score their own distance, so
    // the inner edge wins; the rest get the outer limit, 25.
    Ref<PathFlyRetreat> search(new PathFlyRetreat(dragon, threat.Get(), 3, 5));
    // Inner 3 and outer 5: squared 9 .. 25, else 25.
    const struct {
        // (8, 2) is 2 cells away, 4 < 9, so too close. (10, 2) is 4 cells away and inside the
        // ring, but the stone at (9, 2) cuts the line. (0, 0) gives 36 + 4 = 40, past 25.
        vec2<int> node;
        int score;
        const char* why;
    } cases[] = {
        {{3, 2}, 9, "the inner ring, in sight"},  {{2, 2}, 16, "in the ring"},
        {{8, 2}, 25, "inside the inner ring"},    {{6, 2}, 25, "the threat's own cell"},
        {{10, 2}, 25, "in the ring behind the stone"}, {{0, 0}, 25, "beyond the outer ring"},
    };
    for (const auto& c : cases) {
        Ref<PathPoint> node(new PathPoint(c.node.x, c.node.y));
        EXPECT_EQ(search->Heuristic(node.Get(), nullptr), c.score) << c.why;
    }
    EXPECT_EQ(search->nearRadius, 5) << "never beyond the outer ring from the dragon";
    EXPECT_EQ(search->spare, 3);
    EXPECT_TRUE(search->centre.IsZero());
}

// --- the spawner ---

TEST_F(LittleDragonTest, TheSpawnerReadsItsElementAndMissingValuesReadZero) {
    Open(20, 10);
    XmlLoader::Instance();
    MonstersManager::Instance()->LoadSpawnerParams();
    EXPECT_FLOAT_EQ(LittleDragonSpawner::eggInterval, 20.0f);
    EXPECT_FLOAT_EQ(LittleDragonSpawner::riseDivisor, 4.0f);
    // The egg timer starts at the full interval, so the first egg comes no earlier than later
    // ones.
    EXPECT_FLOAT_EQ(LittleDragonSpawner::eggTimer, 20.0f);
    // One value has its element without a value and the other has no element; both have to read as
    // 0.
    PutFile("data/creatures.xml", "<creatures><spawn name='little_dragon'><params><rise_ratio/></params></spawn>"
                                  "</creatures>");
    // The loader keeps what it has read, so it must be dropped before the new file counts.
    XmlLoader::ClearInstance();
    XmlLoader::Instance();
    MonstersManager::Instance()->LoadSpawnerParams();
    EXPECT_FLOAT_EQ(LittleDragonSpawner::eggInterval, 0.0f);
    EXPECT_FLOAT_EQ(LittleDragonSpawner::riseDivisor, 0.0f);
    EXPECT_FLOAT_EQ(LittleDragonSpawner::eggTimer, 0.0f);
}

TEST_F(LittleDragonTest, TheCountIsTheWidthOverFiftyPlusTheClanLevelOverThree) {
    Open(200, 6);
    clan->level = 7;
    // Both divisions drop the remainder: 200 / 50 = 4 and 7 / 3 = 2.
    EXPECT_EQ(LittleDragonSpawner::DragonCount(), 6);
}

TEST_F(LittleDragonTest, TheFlockIsSpreadEvenlyOverThePlayableColumnsOfTheBottomRow) {
    const struct {
        int first, last, n;
        std::vector<int32_t> columns;
    } cases[] = {
        {13, 50, 3, {13, 31, 50}}, {3, 0, 2, {3, 3}}, {5, 9, 1, {5}}, {4, 8, 5, {4, 5, 6, 7, 8}}, {1, 9, 0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LittleDragonSpawner::FlockColumns(c.first, c.last, c.n), c.columns) << c.first << ".." << c.last;

    // 120 cells at clan level 6: 2 + 2 dragons over columns 13 .. 110.
    Open(120, 20);
    // The flock starts three columns inside the first playable one, at 13, and ends on the last,
    // 110. The row is the height less 5, so 15.
    Columns(10, 110);
    clan->level = 6;
    LittleDragonSpawner::Release();
    EXPECT_EQ(LittleDragonSpawner::released, 1);
    std::vector<int> columns;
    for (LittleDragon* dragon : Dragons()) {
        EXPECT_EQ(dragon->GetCell().y, 15);
        columns.push_back(dragon->GetCell().x);
    }
    // Four dragons over 97 columns are 32.33 apart: 13, 45.33, 77.67 and 110, with the fractions
    // dropped.
    EXPECT_EQ(columns, (std::vector<int>{13, 45, 77, 110}));
    // A second dug block releases nothing more.
    LittleDragonSpawner::Release();
    EXPECT_EQ(Dragons().size(), 4u);
}

TEST_F(LittleDragonTest, AReleaseWhileADragonLivesBringsNoFlock) {
    Open(120, 20);
    Columns(10, 110);
    Make(30, 8);
    // The release is marked as used up even though it brings no flock, so a later call cannot
    // bring one either.
    LittleDragonSpawner::Release();
    EXPECT_EQ(LittleDragonSpawner::released, 1);
    EXPECT_EQ(Dragons().size(), 1u);
}

TEST_F(LittleDragonTest, TheWeakestDragonGrowsAtFullSpeedTheOthersByTheirPlaceOverTheDivisor) {
    Open(40, 20);
    LittleDragonSpawner::released = 1;
    LittleDragonSpawner::riseDivisor = 3.0f;
    // Both timers are far off, so no new dragon or egg disturbs the health order.
    LittleDragonSpawner::checkTimer = 100.0f;
    LittleDragonSpawner::eggTimer = 100.0f;
    LittleDragon* strong = Make(5, 5);
    LittleDragon* weak = Make(10, 5);
    LittleDragon* middle = Make(15, 5);
    // Sorted by health the places are weak 0, middle 1 and strong 2. Place 0 gets the whole 0.3 s;
    // the others get place * 0.3 / 3, so 0.1 s and 0.2 s.
    strong->health = 12.0f;
    weak->health = 5.0f;
    middle->health = 9.0f;
    const float dt = 0.3f;
    LittleDragonSpawner::Update(dt);
    EXPECT_FLOAT_EQ(weak->riseTimer, dt);
    EXPECT_FLOAT_EQ(middle->riseTimer, dt / 3.0f);
    EXPECT_FLOAT_EQ(strong->riseTimer, 2.0f * dt / 3.0f);
    // A grown dragon stops at its rise time; a paused frame grows nothing.
    weak->riseTimer = weak->riseTime - 0.1f;
    LittleDragonSpawner::Update(dt);
    EXPECT_FLOAT_EQ(weak->riseTimer, weak->riseTime);
    const float kept = middle->riseTimer;
    // With a divisor and a step both 0, the share would be 0 / 0, which is not a number. A paused
    // frame must therefore leave the timers alone.
    LittleDragonSpawner::riseDivisor = 0.0f;
    LittleDragonSpawner::Update(0.0f);
    EXPECT_FLOAT_EQ(middle->riseTimer, kept);
    // Nothing grows before the release.
    LittleDragonSpawner::released = 0;
    LittleDragonSpawner::riseDivisor = 3.0f;
    LittleDragonSpawner::Update(dt);
    EXPECT_FLOAT_EQ(middle->riseTimer, kept);
}

TEST_F(LittleDragonTest, WithTheWholeBottomRowInViewTheCheckSpawnsNothingAndTriesAgainFiveSecondsLater) {
    Open(20, 12);
    Columns(2, 17);
    Frustum::Instance()->world = world.Get();
    world->scroll = vec2<float>();
    // The view covers all 12 rows, so every cell of the spawn row is visible and no place is left
    // for a dragon.
    world->viewportSize = vec2<int>(20 * world->blockSize, 12 * world->blockSize);
    LittleDragonSpawner::released = 1;
    LittleDragonSpawner::checkTimer = 0.0f;
    LittleDragonSpawner::eggTimer = 1000.0f;
    LittleDragonSpawner::Update(0.1f);
    EXPECT_TRUE(Dragons().empty());
    // The failed attempt still sets the next check, so the spawner does not search the row every
    // frame.
    EXPECT_FLOAT_EQ(LittleDragonSpawner::checkTimer, 5.0f);
    // The view leaves the bottom rows; the next check comes after 5 s.
    world->viewportSize = vec2<int>(20 * world->blockSize, 3 * world->blockSize);
    // 49 steps come to 4.9 s. The three steps that follow pass 5 s with room for rounding, yet
    // bring just one dragon.
    for (int i = 0; i < 49; ++i) LittleDragonSpawner::Update(0.1f);
    EXPECT_TRUE(Dragons().empty()) << "not before five seconds";
    for (int i = 0; i < 3; ++i) LittleDragonSpawner::Update(0.1f);
    ASSERT_EQ(Dragons().size(), 1u);
    // The spawn row is the height less 5: 12 - 5 = 7, well below the three rows now in view.
    EXPECT_EQ(Dragons()[0]->GetCell().y, 7);
    EXPECT_GE(Dragons()[0]->GetCell().x, 2);
    EXPECT_LE(Dragons()[0]->GetCell().x, 17);
}

TEST_F(LittleDragonTest, AnEggGoesOnAFreeCellOfTheBottomRowOverFreshDeepDirtAndNeverOnABlock) {
    std::vector<std::string> rows(12, std::string(20, '.'));
    // Row 7 is the spawn row of a 12-row map. Filled with stone, it offers an egg no free cell.
    rows[7] = std::string(20, '#');
    Map(rows);
    SmallView();
    Columns(2, 17);
    // The width of 20 adds nothing to the count, so level 3 is what allows the single dragon, and
    // with it a single egg.
    clan->level = 3;
    ASSERT_EQ(LittleDragonSpawner::DragonCount(), 1);
    // A living dragon is needed here; on a level without one, the egg timer would bring a dragon
    // in place of the egg.
    Make(5, 3);
    LittleDragonSpawner::released = 1;
    LittleDragonSpawner::checkTimer = 100.0f;
    LittleDragonSpawner::eggInterval = 20.0f;
    LittleDragonSpawner::eggTimer = 0.05f;
    std::vector<ItemEntity*> eggs;
    LittleDragonSpawner::Update(0.1f);
    eggs.clear();
    world->CollectEntitiesWithProperty(eggs, PROPERTY_DRAGON_EGG);
    EXPECT_TRUE(eggs.empty()) << "the whole row is stone";
    // An attempt that finds no cell still uses up the interval, and the next one comes 20 s later.
    EXPECT_FLOAT_EQ(LittleDragonSpawner::eggTimer, 20.0f);

    // The row opened: the egg comes, and the cell below turns to dirt4.
    for (int x = 0; x < 20; ++x) world->SetBlock(x, 7, -1, false);
    LittleDragonSpawner::eggTimer = 0.0f;
    LittleDragonSpawner::Update(0.1f);
    eggs.clear();
    world->CollectEntitiesWithProperty(eggs, PROPERTY_DRAGON_EGG);
    ASSERT_EQ(eggs.size(), 1u);
    const vec2<int> at = eggs[0]->cell;
    EXPECT_EQ(at.y, 7);
    EXPECT_GE(at.x, 2);
    EXPECT_LE(at.x, 17);
    const BlockType* below = world->GetBlockTypeAt(at.x, at.y + 1);
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(below->name, HashStringBase<32>("dirt4"));
    // No more eggs than the level allows dragons.
    LittleDragonSpawner::eggTimer = 0.0f;
    // The timer has run out again, but one egg already matches the dragon count of 1.
    LittleDragonSpawner::Update(0.1f);
    eggs.clear();
    world->CollectEntitiesWithProperty(eggs, PROPERTY_DRAGON_EGG);
    EXPECT_EQ(eggs.size(), 1u);
}

TEST_F(LittleDragonTest, ALevelWithoutDragonsGetsOneAtTheEggTimeInsteadOfAnEgg) {
    Open(20, 12);
    Columns(2, 17);
    // At width 20 and clan level 0 the dragon count is 0, yet an empty level still gets its one
    // dragon.
    LittleDragonSpawner::released = 1;
    LittleDragonSpawner::checkTimer = 100.0f;
    LittleDragonSpawner::eggInterval = 20.0f;
    LittleDragonSpawner::eggTimer = 0.05f;
    LittleDragonSpawner::Update(0.1f);
    // After bringing a dragon the timer is set to 10, half of the interval of 20, so the next
    // attempt comes sooner than after an egg.
    EXPECT_FLOAT_EQ(LittleDragonSpawner::eggTimer, 10.0f);
    EXPECT_EQ(Dragons().size(), 1u);
}

TEST_F(LittleDragonTest, TheSpawnerBlockIsReadFromVersion95AndACutBlockIsRefused) {
    LittleDragonSpawner::checkTimer = 2.5f;
    LittleDragonSpawner::eggTimer = 7.0f;
    LittleDragonSpawner::released = 1;
    engMemoryFile out;
    LittleDragonSpawner::Save(out);
    ASSERT_EQ(out.Bytes().size(), 9u) << "f32, f32, u8";
    // Puts the fields back to their starting values, so the checks below cannot pass on what was
    // left in memory.
    LittleDragonSpawner::Reset();
    engMemoryFile in(out.Bytes());
    SaveVersion = 95;
    ASSERT_TRUE(LittleDragonSpawner::Load(in));
    EXPECT_FLOAT_EQ(LittleDragonSpawner::checkTimer, 2.5f);
    EXPECT_FLOAT_EQ(LittleDragonSpawner::eggTimer, 7.0f);
    EXPECT_EQ(LittleDragonSpawner::released, 1);

    LittleDragonSpawner::Reset();
    // A value different from the saved 7 shows that the older version leaves memory alone. Such a
    // load still succeeds, since a save that old has no block to read.
    LittleDragonSpawner::eggTimer = 3.0f;
    SaveVersion = 94;
    engMemoryFile older(out.Bytes());
    EXPECT_TRUE(LittleDragonSpawner::Load(older));
    EXPECT_EQ(older.Tell(), 0) << "nothing read";
    EXPECT_FLOAT_EQ(LittleDragonSpawner::eggTimer, 3.0f) << "the values in memory stay";

    SaveVersion = SAVE_FORMAT_VERSION;
    const std::string bytes = out.Bytes();
    // The cuts leave nothing, the first timer alone, and both timers without the closing byte. In
    // each case the released flag has to stay 0.
    for (size_t cut : {size_t(0), size_t(4), size_t(8)}) {
        LittleDragonSpawner::Reset();
        engMemoryFile shortIn(bytes.substr(0, cut));
        EXPECT_FALSE(LittleDragonSpawner::Load(shortIn)) << cut;
        EXPECT_EQ(LittleDragonSpawner::released, 0) << cut;
    }
}

}  // namespace
