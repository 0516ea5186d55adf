// The frostlings, their spawner and their camp: the group limit, the camp
// search, the hostility clock and the dawn hunt, the saved blocks and their
// version gates, the frostling's cargo, stealing and hostility, and what a
// broken camp drops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "EnemyStub.h"
#include "SaveTestKit.h"
#include "creatures/PathMaker.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "fauna/Frostling.h"
#include "fauna/FrostlingCampEntity.h"
#include "fauna/FrostlingSpawner.h"
#include "fauna/PathFrostlingRetreat.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "objects/DynamicEntity.h"
#include "objects/MissileWeapon.h"
#include "session/GameSaveHeader.h"
#include "world/LevelPrism.h"
#include "world/World.h"

namespace {

const char* kFrostlingCreatures =
    "<creatures>"
    "<creature name='frostling'><params><ai value='frostling'/><height value='36'/><width value='18'/>"
    "<healt value='40'/><walk_speed value='60'/><radius value='9'/><attack_healt value='30%'/>"
    "<camp_fight_radius value='6'/><tour_distance value='2.6-5.4'/></params></creature>"
    "<creature name='frostling_knight'><params><ai value='frostling'/><healt value='60'/>"
    "<enable_hunting value='false'/><enable_missile value='false'/></params></creature>"
    "<spawn name='frostling'><params><spawn_count value='50%'/><distance value='3'/>"
    "<respawn_time value='1-2'/><hostility_time value='10'/><spawn_time value='30'/></params></spawn>"
    "</creatures>";

// Builds a small world around the real creature manager and spawner. The tests put creatures,
// stubs or saved bytes into it, call one method or a few updates directly, and read the result
// from the spawner's static fields, the creature or the world's loose objects. Those static
// fields, the save version and the manager instances outlive a single test, so the constructor
// sets them up afresh and the destructor puts them back.
class FrostlingTest : public agenttest::AgentTest {
protected:
    // The order matters. Resources come before the items, the data files are put in place before
    // the XML loader is used, and the spawner reset comes before the loading, since a later reset
    // would wipe the parameters just read.
    FrostlingTest() {
        LoadTables("<resource name='wood' file='gfx/w'/><resource name='apple' file='gfx/w'/>"
                   "<resource name='totem' file='gfx/w' properties='totem'/>"
                   "<resource name='axe' file='gfx/w'/><resource name='relic' file='gfx/w' properties='no_shop'/>"
                   "<resource name='bow_arrow' file='gfx/w' properties='no_shop'/>",
                   "<recipe name='axe' produce='axe' ingredients='wood-1'/>"
                   "<recipe name='relic' produce='relic' ingredients='wood-1'/>");
        // The first camp names its health and the second does not, so both the given value and the
        // default can be checked.
        PutFile("data/items.xml", "<items><item name='frostling_camp' properties='frostling_camp,healt=70'/>"
                                  "<item name='bare_camp' properties='frostling_camp'/></items>");
        world->LoadItems("data/items.xml");
        PutFile("data/creatures.xml", kFrostlingCreatures);
        PutFile("data/templates.xml", "<templates><planets/></templates>");
        // Drops any loader left by an earlier test, so that the Instance call further down builds
        // one with the files put above already in place.
        XmlLoader::ClearInstance();
        CurrentWorld = world.Get();
        // A fixed seed makes random draws, such as the patrol direction and the respawn days,
        // repeat from run to run.
        SeedRandom(11);
        PathMaker::ResetFrames();
        CreatureSpawners::ResetAll();
        XmlLoader::Instance();
        MonstersManager::Instance()->LoadSpawnerParams();
        // Saving and loading choose their fields by this global, so each test starts at the
        // current format; one test lowers it to 135.
        SaveVersion = SAVE_FORMAT_VERSION;
    }
    // Releases the world's entities first, while the managers and the spawner still exist, and
    // only then clears those.
    ~FrostlingTest() override {
        world->objects.clear();
        world->dynamicObjects.clear();
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        AIManager::ClearInstance();
        EnemyManager::ClearInstance();
        LevelPrism::ClearInstance();
        CreatureSpawners::ResetAll();
        SaveVersion = SAVE_FORMAT_VERSION;
    }

    // Makes a creature through the manager, as the game does. The result is null when the name
    // yields something that is not a Frostling. Knights pass the cast too, because their
    // description names the same AI. The pointer is a plain one, not a counted reference.
    Frostling* Make(const char* name, const vec2<int>& at) {
        return dynamic_cast<Frostling*>(MonstersManager::Instance()->CreateCreature(HashStringBase<32>(name), &at, 0));
    }
    // Counts every loose object in the world by resource index, whatever put it there, so a test
    // that breaks several camps has to clear the list between them. A resource that never dropped
    // has no entry, and at() then throws, which fails the test.
    std::map<int, int> Drops() const {
        std::map<int, int> counts;
        for (const Ref<DynamicEntity>& object : world->dynamicObjects)
            if (object) ++counts[object->resourceIndex];
        return counts;
    }
    // Runs the frostling's path searches to their ends.
    static void FinishPaths(AI& agent) {
        // The bound of 500 frames lets a search that never ends show up as a failed expectation
        // instead of a hanging test. StartFrame has to come before each round, because searches
        // draw on a quota that is renewed per frame.
        for (int frame = 0; frame < 500 && agent.HasPendingRequests(); ++frame) {
            PathMaker::StartFrame();
            agent.ProcessRequests();
        }
    }
    // Tells a retreat from an approach. Both leave the archer in WaitForPath, so the state alone
    // cannot show which was asked; the type of the maker behind an unfinished request can.
    static bool RetreatAsked(const AI& agent) {
        for (const Ref<PathInstance>& r : agent.requests)
            if (!r->finished && dynamic_cast<PathFrostlingRetreat*>(r->maker.Get())) return true;
        return false;
    }
    // Compares the name as well as the kind, since frostlings and knights share one kind and would
    // otherwise be counted together.
    int CountFrostlings(const char* name) const {
        int n = 0;
        for (const Ref<Creature>& c : MonstersManager::Instance()->creatures)
            if (c && c->GetKind() == Frostling::KIND && c->name == HashStringBase<32>(name)) ++n;
        return n;
    }
};

// --- the spawner ---

TEST_F(FrostlingTest, TheGroupLimitIsAShareOfTheLivingDwarvesAndFourAtLeast) {
    // The limit is the share rounded down, but not below 4. For example 50% of 7 is 3.5, cut to 3
    // and raised to 4, while 30% of 21 is 6.3 and gives 6. A share of 0% still leaves a group of
    // 4.
    const struct {
        int32_t percent, dwarves, limit;
    } cases[] = {{50, 0, 4}, {50, 20, 10}, {50, 7, 4}, {100, 9, 9}, {0, 40, 4}, {30, 21, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.percent) + "% of " + std::to_string(c.dwarves));
        FrostlingSpawner::spawnCount = c.percent;
        EXPECT_EQ(FrostlingSpawner::GroupLimit(c.dwarves), c.limit);
    }
}

// Nothing is loaded in the test itself: the values were read by the fixture's constructor from the
// spawn element. The share "50%" is kept as the whole number 50, and the range "1-2" is split into
// a low and a high day count.
TEST_F(FrostlingTest, TheSpawnElementArmsTheSpawnerAndLoadsItsParameters) {
    EXPECT_EQ(CreatureSpawners::frostling.armed, 1);
    EXPECT_EQ(FrostlingSpawner::spawnCount, 50);
    EXPECT_EQ(FrostlingSpawner::distance, 3);
    EXPECT_EQ(FrostlingSpawner::respawnDaysLow, 1);
    EXPECT_EQ(FrostlingSpawner::respawnDaysHigh, 2);
    EXPECT_FLOAT_EQ(FrostlingSpawner::hostilityTime, 10.0f);
    EXPECT_FLOAT_EQ(FrostlingSpawner::spawnTime, 30.0f);
    EXPECT_FALSE(FrostlingSpawner::HasCamp());
}

// Runs one search on level ground and checks the whole outcome: the remembered cell, the entity
// standing there and the first group. Row 3 is the open row directly above the solid one, so it
// serves as horizon and as the row of the tracked cell.
TEST_F(FrostlingTest, ACampSearchOnFlatGroundPlacesTheCampAndBringsFourFrostlingsAndOneKnight) {
    Map({"....................", "....................", "....................", "....................",
         "####################"});
    world->horizonRow = 3;
    world->trackedCell = vec2<int>(10, 3);
    world->shopCell = vec2<int>(0, 3);
    LevelPrism* prism = LevelPrism::Instance();
    // One entry per map row, five in all, each spanning columns 0 to 19, the full width of the
    // map.
    prism->firstColumn.assign(5, 0);
    prism->lastColumn.assign(5, 19);
    FrostlingSpawner::FindCampPlace();
    ASSERT_TRUE(FrostlingSpawner::HasCamp());
    std::vector<ItemEntity*> camps;
    world->CollectEntitiesWithProperty(camps, PROPERTY_FROSTLING_CAMP);
    ASSERT_EQ(camps.size(), 1u);
    EXPECT_EQ(camps[0]->GetCell(), FrostlingSpawner::campCell);
    // With the tracked cell in column 10 and a distance of 3, the camp lands in column 6 or 14.
    // Either side is accepted, hence the absolute value.
    EXPECT_EQ(std::abs(FrostlingSpawner::campCell.x - 10), 4) << "the middle of a run starting 3 columns out";
    EXPECT_NE(dynamic_cast<FrostlingCampEntity*>(camps[0]), nullptr) << "the factory makes the camp class";
    EXPECT_EQ(CountFrostlings("frostling"), 4);
    EXPECT_EQ(CountFrostlings("frostling_knight"), 1);
}

TEST_F(FrostlingTest, WithNoCampMadeNoGroupComesAndLaterSearchesBringNoneEither) {
    Map({"....................", "....................", "....................", "....................",
         "####################"});
    // A level whose items hold no camp: the search finds its place but
    // makes nothing there.
    auto& items = world->items;
    // Takes the camp types out of the item list itself; remove_if only moves the kept entries
    // forward, so erase has to cut off the tail.
    items.erase(std::remove_if(items.begin(), items.end(),
                               [](const Ref<Item>& i) { return i && i->bits.Has(PROPERTY_FROSTLING_CAMP); }),
                items.end());
    world->horizonRow = 3;
    world->trackedCell = vec2<int>(10, 3);
    LevelPrism* prism = LevelPrism::Instance();
    prism->firstColumn.assign(5, 0);
    prism->lastColumn.assign(5, 19);
    // Searching three times shows that a failed attempt leaves nothing behind that a later one
    // would take for a camp, which would bring a group with no home.
    for (int search = 0; search < 3; ++search) FrostlingSpawner::FindCampPlace();
    EXPECT_FALSE(FrostlingSpawner::HasCamp());
    EXPECT_EQ(CountFrostlings("frostling"), 0);
    EXPECT_EQ(CountFrostlings("frostling_knight"), 0);
}

TEST_F(FrostlingTest, ReinforcementsAreKnightsWhileEveryFrostlingHuntsAndFrostlingsOnceOneStaysHome) {
    Map({"..........", "..........", "..........", "..........", "##########"});
    // Setting the cell alone makes the spawner believe in a camp; no camp entity is needed here.
    // With a share of 0 the limit stays at its floor of 4, so there is room for both newcomers.
    FrostlingSpawner::campCell = vec2<int>(4, 3);
    FrostlingSpawner::spawnCount = 0;
    Make("frostling", {4, 3});
    FrostlingSpawner::Update(0.1f);
    EXPECT_EQ(CountFrostlings("frostling_knight"), 1);
    // The first reinforcement started the wait anew, so the countdown is set to zero by hand to
    // make the next one due at once.
    FrostlingSpawner::respawnCountdown = 0.0f;
    FrostlingSpawner::Update(0.1f);
    EXPECT_EQ(CountFrostlings("frostling"), 2) << "a knight stays home: the next one is a frostling";
    // The second reinforcement set the wait to the spawn time of 30 seconds. A step of 0.1 does
    // not use it up, so the total stays at 3: the frostling made by hand, one knight and one more
    // frostling.
    FrostlingSpawner::Update(0.1f);
    EXPECT_EQ(CountFrostlings("frostling") + CountFrostlings("frostling_knight"), 3) << "waits for the spawn time";
}

TEST_F(FrostlingTest, HostilityEndsAfterItsTime) {
    FrostlingSpawner::dwarfKilled = true;
    // The argument marks a hit on a frostling itself, which also clears the kill flag. A hit on
    // the camp leaves that flag alone, as the camp test shows.
    FrostlingSpawner::MakeHostile(true);
    EXPECT_TRUE(FrostlingSpawner::hostile);
    EXPECT_FALSE(FrostlingSpawner::dwarfKilled) << "a frostling hit starts the kill count afresh";
    FrostlingSpawner::campCell = vec2<int>(1, 1);
    // Far longer than the ten updates below, so no reinforcement comes due while the hostility
    // clock is watched.
    FrostlingSpawner::respawnCountdown = 1000.0f;
    // Nine steps of one second leave 1 of the 10 seconds, so the hostility still holds; the tenth
    // step brings the clock to zero and ends it.
    for (int i = 0; i < 9; ++i) FrostlingSpawner::Update(1.0f);
    EXPECT_TRUE(FrostlingSpawner::hostile);
    FrostlingSpawner::Update(1.0f);
    EXPECT_FALSE(FrostlingSpawner::hostile);
}

// Updates with a step of zero, so that only the day phase and its timer, both set by hand, decide
// whether the hunt goes out.
TEST_F(FrostlingTest, TheDawnHuntIsSentOncePerDayWithinItsFirstSecondByAtMostTwo) {
    Map({"..........", "..........", "..........", "..........", "##########"});
    FrostlingSpawner::campCell = vec2<int>(4, 3);
    FrostlingSpawner::respawnCountdown = 1000.0f;
    // No animal to hunt: the flag alone shows the hunt was sent.
    world->dayPhase = 0;
    world->phaseTimer = 1.5f;
    FrostlingSpawner::Update(0.0f);
    EXPECT_FALSE(FrostlingSpawner::dawnHuntSent) << "past the first second of the day";
    // Leaves phase 0 and comes back to it, so the second try counts as a new dawn. This time the
    // timer stands at 0.5, inside the first second, and the hunt is sent.
    world->dayPhase = 2;
    FrostlingSpawner::Update(0.0f);
    world->dayPhase = 0;
    world->phaseTimer = 0.5f;
    FrostlingSpawner::Update(0.0f);
    EXPECT_TRUE(FrostlingSpawner::dawnHuntSent);
}

TEST_F(FrostlingTest, ADestroyedCampWaitsAWholeNumberOfGameDays) {
    Config* config = Config::Instance();
    // One game day is the day, the night and two twilights: 100 + 50 + 2 * 10 = 170 seconds. The
    // wait must therefore be 170 or 340 seconds, and both divide to exactly 1 and 2 in floating
    // point, so a plain comparison is enough.
    config->daytime = 100.0f;
    config->nighttime = 50.0f;
    config->risefalltime = 10.0f;
    FrostlingSpawner::campCell = vec2<int>(4, 3);
    // The number of days is drawn at random from 1 to 2, so one call would prove little. From the
    // second round on no camp is left to destroy, and the call still has to set a valid wait.
    for (int i = 0; i < 20; ++i) {
        FrostlingSpawner::OnCampDestroyed();
        EXPECT_FALSE(FrostlingSpawner::HasCamp());
        const float days = FrostlingSpawner::campSearchCountdown / 170.0f;
        EXPECT_TRUE(days == 1.0f || days == 2.0f) << days;
    }
}

TEST_F(FrostlingTest, TheSpawnerBlockKeepsItsFieldsAndOldVersionsLackTheCountdownAndTheKilledFlag) {
    Ground();  // the camp cell is read against the level
    FrostlingSpawner::campSearchCountdown = 12.5f;
    FrostlingSpawner::campCell = vec2<int>(7, 9);
    FrostlingSpawner::hostile = true;
    FrostlingSpawner::hostilityCountdown = 44.0f;
    FrostlingSpawner::dwarfKilled = true;
    // The repeated 1 matters: the hoard is a list with one entry per unit, and loading must keep
    // both the order and the duplicates.
    FrostlingSpawner::hoard = {1, 3, 1};
    engMemoryFile out;
    FrostlingSpawner::Save(out);
    const std::string bytes = out.Bytes();
    // The sum follows the block's order: a leading byte, the search countdown, the camp cell as
    // two integers, the hostile flag, its countdown, the kill flag, the hoard count and three
    // entries of 4 bytes, 35 bytes together.
    EXPECT_EQ(bytes.size(), 1u + 4 + 8 + 1 + 4 + 1 + 4 + 12);

    // Clears the spawner before loading, so that the values checked afterwards can only have come
    // from the block.
    FrostlingSpawner::Reset();
    engMemoryFile in(bytes);
    ASSERT_TRUE(FrostlingSpawner::Load(in));
    EXPECT_FLOAT_EQ(FrostlingSpawner::campSearchCountdown, 12.5f);
    EXPECT_EQ(FrostlingSpawner::campCell, vec2<int>(7, 9));
    EXPECT_TRUE(FrostlingSpawner::hostile);
    EXPECT_FLOAT_EQ(FrostlingSpawner::hostilityCountdown, 44.0f);
    EXPECT_TRUE(FrostlingSpawner::dwarfKilled);
    EXPECT_EQ(FrostlingSpawner::hoard, (std::vector<int32_t>{1, 3, 1}));

    // Version 135: no countdown, no flag; they keep their values.
    SaveVersion = 135;
    // Chosen to differ from the 44 and the true loaded just before, so that finding them unchanged
    // shows the old block did not touch them.
    FrostlingSpawner::hostilityCountdown = 3.0f;
    FrostlingSpawner::dwarfKilled = false;
    savetest::Bytes old;
    // The same order as today without the hostility countdown and the kill flag: after the hostile
    // byte comes the hoard count of 1 and its single entry, 4.
    old.U8(0).F32(1.0f).I32(2).I32(3).U8(1).I32(1).I32(4);
    engMemoryFile oldIn(old.data);
    ASSERT_TRUE(FrostlingSpawner::Load(oldIn));
    EXPECT_FLOAT_EQ(FrostlingSpawner::hostilityCountdown, 3.0f);
    EXPECT_FALSE(FrostlingSpawner::dwarfKilled);
    EXPECT_EQ(FrostlingSpawner::campCell, vec2<int>(2, 3));
    EXPECT_EQ(FrostlingSpawner::hoard, (std::vector<int32_t>{4}));
    // The reader must stop exactly at the block's end. A wrong version gate would take the hoard
    // count for a countdown and shift whatever follows in the save.
    EXPECT_EQ(oldIn.Tell(), static_cast<int>(old.data.size()));
}

TEST_F(FrostlingTest, AHoardCountTheBlockCannotHoldOrAShortBlockFailsTheLoad) {
    Ground();
    savetest::Bytes huge;
    // The count claims 0x10000000 entries of 4 bytes, which is 1 GiB, while a single entry
    // follows. The load has to compare the count with the bytes left before it makes room for the
    // list.
    huge.U8(0).F32(0.0f).I32(0).I32(0).U8(0).F32(0.0f).U8(0).I32(0x10000000).I32(1);
    engMemoryFile in(huge.data);
    FrostlingSpawner::hoard = {5};
    EXPECT_FALSE(FrostlingSpawner::Load(in));
    EXPECT_EQ(FrostlingSpawner::hoard, (std::vector<int32_t>{5})) << "a refused block changes nothing";
    // The 9-byte block of earlier builds: its end mark would be the camp's column.
    savetest::Bytes old;
    old.U8(1).F32(40.0f).I32(0x7fffffff).I32(0).U8(0).F32(0.0f).U8(0).I32(0);
    engMemoryFile oldIn(old.data);
    EXPECT_FALSE(FrostlingSpawner::Load(oldIn));
    EXPECT_EQ(FrostlingSpawner::hoard, (std::vector<int32_t>{5}));
    // A full block with an empty hoard has 23 bytes. The cuts fall before the first byte, inside
    // the search countdown, right after the camp cell, and after the kill flag with the hoard
    // count missing.
    for (size_t cut : {0u, 3u, 13u, 19u}) {
        savetest::Bytes b;
        b.U8(0).F32(0.0f).I32(0).I32(0).U8(0).F32(0.0f).U8(0).I32(0);
        engMemoryFile shortIn(b.data.substr(0, cut));
        EXPECT_FALSE(FrostlingSpawner::Load(shortIn)) << cut;
    }
}

// --- the frostling ---

TEST_F(FrostlingTest, TheDescriptionGivesTheThresholdTheRadiusThePatrolAndTheFlags) {
    Map({"......", "......", "######"});
    Frostling* frostling = Make("frostling", {2, 1});
    ASSERT_NE(frostling, nullptr);
    EXPECT_EQ(frostling->GetKind(), Frostling::KIND);
    EXPECT_FLOAT_EQ(frostling->attackThreshold, 12.0f);
    EXPECT_EQ(frostling->campFightRadius, 6);
    // The limits are rounded to the nearest whole cell: 2.6 becomes 3 and 5.4 becomes 5. Cutting
    // off the fraction would give 2 for the lower one.
    EXPECT_EQ(frostling->patrolLow, 3);
    EXPECT_EQ(frostling->patrolHigh, 5);
    EXPECT_TRUE(frostling->hunting);
    EXPECT_TRUE(frostling->missiles);
    // The starting direction is drawn at random, so either sign is right, but zero would leave the
    // frostling without a way to patrol.
    EXPECT_TRUE(frostling->patrolDirection == 1 || frostling->patrolDirection == -1);
    Frostling* knight = Make("frostling_knight", {3, 1});
    ASSERT_NE(knight, nullptr);
    EXPECT_FALSE(knight->hunting);
    EXPECT_FALSE(knight->missiles);
}

TEST_F(FrostlingTest, HostilityAndThreatClassFollowTheSpawnerAndSpareKin) {
    Map({"......", "......", "######"});
    Frostling* frostling = Make("frostling", {2, 1});
    ASSERT_NE(frostling, nullptr);
    EXPECT_EQ(frostling->GetThreatClass(), 8);
    // Stays set for the cases below, so they show that kin are spared even while the frostlings
    // are hostile.
    FrostlingSpawner::hostile = true;
    EXPECT_EQ(frostling->GetThreatClass(), 2);
    const struct {
        int kind;
        bool hostile;
    } cases[] = {{Frostling::KIND, false}, {Frostling::CAMP_KIND, false}, {1, true}, {0x4000, true}};
    // The kind alone decides here. Another frostling and the camp are spared, while a dwarf (kind
    // 1) and a beast (0x4000) are enemies. Null and the frostling itself, checked after the loop,
    // are not.
    for (const auto& c : cases) {
        Ref<EnemyStub> other(new EnemyStub());
        other->kind = c.kind;
        EXPECT_EQ(frostling->IsHostileTo(other.Get()), c.hostile) << c.kind;
    }
    EXPECT_FALSE(frostling->IsHostileTo(nullptr));
    EXPECT_FALSE(frostling->IsHostileTo(frostling));
}

TEST_F(FrostlingTest, ADwarfsHitMakesEveryFrostlingHostileAndAPeacefulOneDropsADwarfTarget) {
    Map({"........", "........", "########"});
    Frostling* frostling = Make("frostling", {2, 1});
    ASSERT_NE(frostling, nullptr);
    Ref<EnemyStub> beast(new EnemyStub());
    beast->kind = 0x4000;
    frostling->OnDamage(beast.Get(), 1.0f, 0);
    EXPECT_FALSE(FrostlingSpawner::hostile) << "only a dwarf makes them hostile";
    Ref<EnemyStub> dwarf(new EnemyStub());
    dwarf->kind = 1;
    frostling->OnDamage(dwarf.Get(), 1.0f, 0);
    EXPECT_TRUE(FrostlingSpawner::hostile);
    // The clock starts at the full hostility time of the spawn element, 10 seconds.
    EXPECT_FLOAT_EQ(FrostlingSpawner::hostilityCountdown, 10.0f);

    // Ends the hostility by hand while the frostling is still attacking a dwarf. The next step
    // must notice that the peace is back and let the target go; with the flag still set it would
    // fight on.
    FrostlingSpawner::hostile = false;
    frostling->target = dwarf.Get();
    frostling->SetJob(AIAction::Attack);
    Step(*frostling);
    EXPECT_EQ(frostling->target.Get(), nullptr);
}

TEST_F(FrostlingTest, AKilledCarrierLeavesOneLooseResourcePerUnit) {
    Map({"......", "......", "######"});
    Frostling* frostling = Make("frostling", {2, 1});
    ASSERT_NE(frostling, nullptr);
    frostling->cargo = {Resource("apple"), Resource("apple"), Resource("wood")};
    frostling->Die();
    // The cargo is emptied as it is dropped, so the same units cannot be dropped a second time.
    EXPECT_TRUE(frostling->cargo.empty());
    const std::map<int, int> drops = Drops();
    EXPECT_EQ(drops.at(Resource("apple")), 2);
    EXPECT_EQ(drops.at(Resource("wood")), 1);
}

TEST_F(FrostlingTest, StealingTakesOneUnitOfAPlainStockAndNothingFromAnEmptyOne) {
    Map({"......", "......", "######"});
    Frostling* frostling = Make("frostling", {2, 1});
    ASSERT_NE(frostling, nullptr);
    // The totem is the only stock at this point, so an empty cargo afterwards shows that it was
    // passed over, not that another resource was picked first.
    world->resources[static_cast<size_t>(Resource("totem"))].SetStockCount(5);
    frostling->Steal();
    EXPECT_TRUE(frostling->cargo.empty()) << "a totem is never taken";
    world->resources[static_cast<size_t>(Resource("apple"))].SetStockCount(3);
    frostling->Steal();
    // With the totem excluded, apple is the only resource left to take, which makes the result
    // certain despite any random choice. The unit also leaves the stock, 3 down to 2.
    EXPECT_EQ(frostling->cargo, (std::vector<int32_t>{Resource("apple")}));
    EXPECT_EQ(world->GetResourceAmount(Resource("apple")), 2);
    frostling->Steal();
    EXPECT_EQ(frostling->cargo.size(), 1u) << "only with empty cargo";
}

TEST_F(FrostlingTest, TheRecordKeepsDirectionErrandAndCargoAndRefusesACargoCountTheRecordCannotHold) {
    Map({"......", "......", "######"});
    Frostling* frostling = Make("frostling", {2, 1});
    ASSERT_NE(frostling, nullptr);
    frostling->patrolDirection = -1;
    frostling->errand = Frostling::ERRAND_HUNTING;
    frostling->cargo = {2, 4};
    // A walk index left past an emptied path is written at its end, so the
    // record still loads.
    ASSERT_TRUE(frostling->path);
    frostling->path->points.clear();
    frostling->path->index = 1;
    engMemoryFile out;
    frostling->Save(out);
    const std::string bytes = out.Bytes();
    Frostling* loaded = Make("frostling", {3, 1});
    engMemoryFile in(bytes);
    ASSERT_TRUE(loaded->Load(in));
    EXPECT_EQ(loaded->patrolDirection, -1);
    EXPECT_EQ(loaded->errand, Frostling::ERRAND_HUNTING);
    EXPECT_EQ(loaded->cargo, (std::vector<int32_t>{2, 4}));
    EXPECT_EQ(loaded->path->index, 0);

    savetest::Bytes bad;
    // The third value is the cargo count. 0x20000000 entries of 4 bytes would need 2 GiB, and only
    // one entry follows, so the load must refuse it and leave the cargo empty.
    bad.I32(1).I32(0).I32(0x20000000).I32(1);
    engMemoryFile badIn(bad.data);
    Frostling* refused = Make("frostling", {4, 1});
    EXPECT_FALSE(refused->Load(badIn));
    EXPECT_TRUE(refused->cargo.empty());
}

// --- the archer ---

// From beyond a squared distance of 9 it asks for a way to the target (the
// goal or a cell above it), from 2 to 9 with a free line it shoots where it
// stands, nearer or without a line it looks for a shooting place within 9
// cells; a knight without a bow takes the plain attack path.
TEST_F(FrostlingTest, TheArcherClosesInFromAfarShootsWithinReachAndBacksOffWhenTooClose) {
    // The archer stands at column 5, row 1. Squared distances in order are 25, 9, 4, 2, 1 and 0:
    // both 9 and 2 still shoot, 25 closes in, and 1 and 0 back off. The last case is at 9 as well,
    // but the wall in column 6 blocks the line, so it looks for another place.
    const struct {
        const char* name;
        vec2<int> target;
        bool wall;
        int state;
        bool retreat;
    } cases[] = {
        {"five cells off", {10, 1}, false, AIAction::WaitForPath, false},
        {"three cells off", {8, 1}, false, AIAction::Attack, false},
        {"two cells off", {7, 1}, false, AIAction::Attack, false},
        {"diagonal, squared 2", {6, 0}, false, AIAction::Attack, false},
        {"adjacent", {6, 1}, false, AIAction::WaitForPath, true},
        {"on its cell", {5, 1}, false, AIAction::WaitForPath, true},
        {"three cells off behind a wall", {8, 1}, true, AIAction::WaitForPath, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Map({"....................", "....................", "####################"});
        if (c.wall) Map({"....................", "......#.............", "####################"});
        Frostling* archer = Make("frostling", {5, 1});
        ASSERT_NE(archer, nullptr);
        Ref<EnemyStub> prey(new EnemyStub());
        prey->kind = 0x4000;
        prey->cell = c.target;
        archer->target = prey.Get();
        archer->ReturnToIdle();
        EXPECT_EQ(archer->job, AIAction::Attack);
        EXPECT_EQ(archer->state, c.state);
        EXPECT_EQ(RetreatAsked(*archer), c.retreat);
        // Only the approach is checked for its flags: a shooting archer asks for no way, and a
        // retreat is known by its maker.
        if (c.state == AIAction::WaitForPath && !c.retreat) {
            EXPECT_EQ(archer->path->flags, 3);
        }
        // Asked again while a search runs, nothing new is asked.
        const size_t asked = archer->requests.size();
        archer->ReturnToIdle();
        EXPECT_EQ(archer->requests.size(), asked);
    }

    // Lays the open map again, because the last case left a wall in the very cell where the
    // knight's target is put.
    Map({"....................", "....................", "####################"});
    Frostling* knight = Make("frostling_knight", {5, 1});
    Ref<EnemyStub> prey(new EnemyStub());
    prey->kind = 0x4000;
    prey->cell = vec2<int>(6, 1);
    knight->target = prey.Get();
    knight->ReturnToIdle();
    EXPECT_FALSE(RetreatAsked(*knight)) << "no bow: it closes in to strike";
    EXPECT_EQ(knight->state, AIAction::WaitForPath);
}

// The way found, it walks on in its attack; the retreat keeps 2 to 9 cells
// from the target. A way that cannot be had remembers the target as out of
// reach and leaves the archer idle: a way that only holds the cell it
// stands on takes it nowhere.
TEST_F(FrostlingTest, TheArchersWaysEndInReachOrLeaveTheTargetRememberedAsOutOfReach) {
    Map({"....................", "....................", "####################"});
    Frostling* archer = Make("frostling", {5, 1});
    Ref<EnemyStub> prey(new EnemyStub());
    prey->kind = 0x4000;
    prey->cell = vec2<int>(6, 1);
    archer->target = prey.Get();
    archer->ReturnToIdle();
    FinishPaths(*archer);
    EXPECT_EQ(archer->job, AIAction::Attack);
    EXPECT_EQ(archer->state, AIAction::Walk);
    // More than one point is needed, since a way holding only the archer's own cell would not move
    // it.
    ASSERT_GT(archer->path->PointCount(), 1);
    const int d = (archer->path->points.back()->Cell() - prey->cell).LengthSquared();
    // Squared cells again: 4 is two cells and 81 is nine, the nearest and farthest place a retreat
    // may end at.
    EXPECT_GE(d, 4);
    EXPECT_LE(d, 81);

    // Each map fails in a different search. In the first the target is six columns away, squared
    // 36, so the approach is tried and the walls stop it. In the second the target is adjacent, so
    // a retreat is tried, but the two open cells lie at squared 1 and 0 from the target, both
    // under the 4 it needs.
    const struct {
        const char* name;
        std::vector<std::string> map;
        vec2<int> archerCell, targetCell;
    } failing[] = {
        {"no way out of a pocket", {"###.......", "#.#.......", "##########"}, {1, 1}, {7, 1}},
        {"no shooting place in a pocket", {"####", "#..#", "####"}, {1, 1}, {2, 1}},
    };
    for (const auto& c : failing) {
        SCOPED_TRACE(c.name);
        Map(c.map);
        Frostling* boxed = Make("frostling", c.archerCell);
        Ref<EnemyStub> far(new EnemyStub());
        far->kind = 0x4000;
        far->cell = c.targetCell;
        boxed->target = far.Get();
        boxed->ReturnToIdle();
        FinishPaths(*boxed);
        EXPECT_TRUE(boxed->IsTargetRemembered(far.Get()));
        EXPECT_EQ(boxed->job, AIAction::None);
        EXPECT_EQ(boxed->state, AIAction::None);
    }
}

// Each stroke looses a bow arrow at the target with the attack strength, a
// hit chance of 0.8 within the attack radius, counts the shot against the
// target and runs the reaction again; a knight strikes instead.
TEST_F(FrostlingTest, AnArchersStrokeLoosesAnArrowAndCountsTheShotAKnightsStrikes) {
    Map({"....................", "....................", "####################"});
    Frostling* archer = Make("frostling", {5, 1});
    archer->attack = 6.0f;
    Ref<EnemyStub> prey(new EnemyStub());
    prey->kind = 0x4000;
    prey->cell = vec2<int>(8, 1);
    // The middle of cell (8, 1) in pixels, with cells 32 wide: 8 * 32 + 16 = 272 and 32 + 16 = 48.
    // The stub keeps cell and position apart, so both have to be set.
    prey->position = vec2<float>(8 * 32 + 16, 48);
    archer->target = prey.Get();
    archer->SetJob(AIAction::Attack);
    archer->SetState(AIAction::Attack);
    // Despite its name this is the stroke against whatever the target is. Job and state are set by
    // hand before it, so no way has to be searched first.
    archer->AttackBuilding();
    std::vector<MissileWeapon*> arrows;
    for (const Ref<DynamicEntity>& object : world->dynamicObjects)
        if (auto* arrow = dynamic_cast<MissileWeapon*>(object.Get())) arrows.push_back(arrow);
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_EQ(arrows[0]->resourceIndex, Resource("bow_arrow"));
    // The shooter is held through the enemy base, so the archer is converted to that type before
    // the pointers are compared.
    EXPECT_EQ(arrows[0]->shooter.Get(), static_cast<IEnemyBase*>(archer));
    EXPECT_FLOAT_EQ(arrows[0]->damage, 6.0f);
    EXPECT_FLOAT_EQ(arrows[0]->accuracy, 0.8f);
    EXPECT_FLOAT_EQ(arrows[0]->effectiveDistance, 9.0f);
    EXPECT_EQ(prey->missCount, 1);
    EXPECT_EQ(archer->state, AIAction::Attack) << "still in reach: it shoots on";

    // Stands next to the target in column 8, close enough to strike. The count of loose objects
    // taken before the stroke, and the miss count still at 1, show that a strike neither makes an
    // arrow nor counts as a shot.
    Frostling* knight = Make("frostling_knight", {7, 1});
    knight->attack = 9.0f;
    knight->target = prey.Get();
    knight->SetJob(AIAction::Attack);
    knight->SetState(AIAction::Attack);
    const size_t before = world->dynamicObjects.size();
    knight->AttackBuilding();
    EXPECT_EQ(world->dynamicObjects.size(), before) << "no arrow";
    EXPECT_EQ(prey->missCount, 1);
}

// Far from the camp and hurt to its threshold it will not fight: it drops
// its cargo and heads home.
TEST_F(FrostlingTest, AHurtFrostlingFarFromTheCampFleesHomeDroppingItsCargo) {
    Map({"....................", "....................", "####################"});
    world->CreateEntity(world->FindItem(HashStringBase<32>("frostling_camp")), vec2<int>(2, 1));
    const struct {
        int column;
        float health;
        bool flees;
    } cases[] = {{9, 12.0f, true}, {9, 12.5f, false}, {8, 5.0f, false}, {1, 5.0f, false}};
    Ref<EnemyStub> dwarf(new EnemyStub());
    dwarf->kind = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + " with health " + std::to_string(c.health));
        Frostling* f = Make("frostling", {c.column, 1});
        f->health = c.health;
        EXPECT_EQ(f->ShouldAvoid(dwarf.Get()), c.flees);
    }
    // Calls the reaction directly without lowering the health, so this part checks what a flight
    // does, not when it is chosen.
    Frostling* carrier = Make("frostling", {9, 1});
    carrier->cargo = {Resource("apple")};
    carrier->HandleNonEnemy(dwarf.Get());
    EXPECT_TRUE(carrier->cargo.empty());
    EXPECT_EQ(Drops().at(Resource("apple")), 1);
    EXPECT_EQ(carrier->job, AIAction::GoHome);
}

// Waiting for a way to its target when no search runs any more (it was
// cancelled), the frostling gives the target up instead of waiting for ever.
TEST_F(FrostlingTest, AnAttackWaitingForAWayNoLongerSearchedDropsItsTarget) {
    Map({"....................", "....................", "####################"});
    // A search of one step a frame is still running after the first one; the
    // stub's miss count must not end the attack by itself.
    const int misses = Config::Instance()->cancelmisscount;
    Config::Instance()->cancelmisscount = 5;
    Config::Instance()->pathcalciterations = 1;
    Frostling* archer = Make("frostling", {5, 1});
    Ref<EnemyStub> prey(new EnemyStub());
    prey->kind = 0x4000;
    prey->cell = vec2<int>(15, 1);
    archer->target = prey.Get();
    archer->ReturnToIdle();
    ASSERT_EQ(archer->state, AIAction::WaitForPath);
    Step(*archer);
    EXPECT_EQ(archer->target.Get(), static_cast<IEnemyBase*>(prey.Get())) << "a running search is waited for";
    // Takes the search away while the archer still stands in WaitForPath. No answer can come any
    // more, so the next step has to find the empty request list and end the attack.
    archer->PurgeFinished();
    Step(*archer);
    EXPECT_EQ(archer->target.Get(), nullptr);
    EXPECT_EQ(archer->job, AIAction::None);
    Config::Instance()->cancelmisscount = misses;
}

// A camp walled in where no way leads: the frostling's search for the way
// home fails, and it tries again only once its retry time is over, not in
// the next frames (two frostlings doing so took every frame's search quota).
TEST_F(FrostlingTest, AFailedSearchForTheWayHomeIsTriedAgainOnlyAfterTheRetryTime) {
    // The camp's cell at column 16 is closed by walls on both sides, above and below, so each
    // search for the way home must fail.
    Map({"...............###..", "...............#.#..", "####################"});
    world->CreateEntity(world->FindItem(HashStringBase<32>("frostling_camp")), vec2<int>(16, 1));
    Config* config = Config::Instance();
    const float retry = config->doagaintime;
    config->doagaintime = 1.0f;
    Frostling* frostling = Make("frostling", {3, 1});
    // Only compared with the current pointer to notice that a new search object has appeared; it
    // is never read through, as the object may be gone by then.
    const PathMan* last = nullptr;
    int searches = 0;
    int walkedHome = 0;
    // Two and a half retry times at 60 frames a second.
    for (int frame = 0; frame < 150; ++frame) {
        PathMaker::StartFrame();
        Step(*frostling);
        if (frostling->pathMan && frostling->pathMan.Get() != last) {
            last = frostling->pathMan.Get();
            ++searches;
        }
        if (frostling->job == AIAction::GoHome && frostling->state == AIAction::Walk) ++walkedHome;
    }
    EXPECT_EQ(walkedHome, 0) << "a way into the walled camp was found";
    // In 2.5 seconds with a retry time of 1, searches fall at about 0, 1 and 2 seconds, so three
    // at most. Two are accepted as well, because the time a search itself takes can push the last
    // one past the end.
    EXPECT_GE(searches, 2) << "the way home is looked for again";
    EXPECT_LE(searches, 3) << "the way home is looked for again before the retry time is over";
    config->doagaintime = retry;
}

// --- the camp ---

TEST_F(FrostlingTest, ACampTakesItsHealthFromTheTypeAndADwarfsHitMakesTheFrostlingsHostile) {
    Map({"......", "......", "######"});
    Ref<FrostlingCampEntity> camp(new FrostlingCampEntity(world->FindItem(HashStringBase<32>("frostling_camp"))));
    camp->SetCell(2, 1);
    EXPECT_FLOAT_EQ(camp->health, 70.0f);
    EXPECT_FLOAT_EQ(camp->maxHealth, 70.0f);
    EXPECT_EQ(camp->GetKind(), 0x1816);
    Ref<FrostlingCampEntity> bare(new FrostlingCampEntity(world->FindItem(HashStringBase<32>("bare_camp"))));
    // This type names no health, so the default of 50 applies.
    EXPECT_FLOAT_EQ(bare->maxHealth, 50.0f);

    Ref<EnemyStub> beast(new EnemyStub());
    beast->kind = 0x4000;
    camp->OnDamage(beast.Get(), 5.0f, 0);
    EXPECT_FALSE(FrostlingSpawner::hostile);
    Ref<EnemyStub> dwarf(new EnemyStub());
    dwarf->kind = 1;
    // Set beforehand to show that a hit on the camp does not clear it, unlike a hit on a
    // frostling.
    FrostlingSpawner::dwarfKilled = true;
    camp->OnDamage(dwarf.Get(), 5.0f, 0);
    EXPECT_TRUE(FrostlingSpawner::hostile);
    EXPECT_TRUE(FrostlingSpawner::dwarfKilled) << "the camp leaves the kill flag";
    EXPECT_LT(camp->health, 70.0f);

    // Saved and loaded: the health kept, the maximum from the type.
    camp->health = 33.0f;
    // A maximum the type does not have. Loading must return 70 and not 99, which shows that the
    // maximum is taken from the type, so a changed item file also applies to old saves.
    camp->maxHealth = 99.0f;
    engMemoryFile out;
    ASSERT_TRUE(camp->Save(out));
    Ref<FrostlingCampEntity> loaded(new FrostlingCampEntity(world->FindItem(HashStringBase<32>("frostling_camp"))));
    engMemoryFile in(out.Bytes());
    ASSERT_TRUE(loaded->Load(in));
    EXPECT_FLOAT_EQ(loaded->health, 33.0f);
    EXPECT_FLOAT_EQ(loaded->maxHealth, 70.0f);
}

TEST_F(FrostlingTest, ABrokenCampDropsWoodTheHoardAndCraftedGoodsButNeverNoShopAndTellsTheSpawner) {
    Map({"......", "......", "######"});
    const Item* type = world->FindItem(HashStringBase<32>("frostling_camp"));
    {
        SCOPED_TRACE("empty hoard, no loot recipes");
        Ref<FrostlingCampEntity> camp(new FrostlingCampEntity(type));
        camp->SetCell(2, 1);
        FrostlingSpawner::campCell = vec2<int>(2, 1);
        EXPECT_TRUE(camp->OnBreak());
        EXPECT_TRUE(camp->removed);
        EXPECT_FALSE(FrostlingSpawner::HasCamp());
        const std::map<int, int> drops = Drops();
        // Exactly one kind of drop: with an empty hoard and no recipe enabled, only the wood
        // remains.
        ASSERT_EQ(drops.size(), 1u);
        EXPECT_EQ(drops.at(Resource("wood")), 1);
    }
    for (const char* name : {"axe", "relic"}) {
        // All three flags are set on both recipes, so the relic's no_shop property is the only
        // thing left that can keep it out of the loot.
        RecipeNamed(name).enabled = RecipeNamed(name).crafted = RecipeNamed(name).allowed = true;
    }
    FrostlingSpawner::hoard = {Resource("apple"), Resource("apple")};
    // The crafted loot is picked at random, so ten seeds are tried. The axe is the only good
    // allowed and must come each time, while a relic in any round would show that the exclusion
    // fails.
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE(seed);
        SeedRandom(seed);
        // Removes the drops of the round before, so the counts below belong to one camp.
        world->dynamicObjects.clear();
        Ref<FrostlingCampEntity> camp(new FrostlingCampEntity(type));
        camp->SetCell(2, 1);
        camp->OnBreak();
        const std::map<int, int> drops = Drops();
        EXPECT_EQ(drops.at(Resource("wood")), 1);
        EXPECT_EQ(drops.at(Resource("apple")), 2);
        EXPECT_EQ(drops.at(Resource("axe")), 1);
        EXPECT_EQ(drops.count(Resource("relic")), 0u);
    }
    // Breaking a camp copies the hoard into drops without emptying it, which is also why each of
    // the ten rounds finds two apples.
    EXPECT_EQ(FrostlingSpawner::hoard.size(), 2u) << "the hoard itself stays";
}

}  // namespace
