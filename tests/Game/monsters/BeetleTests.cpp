// Beetles and their nests on ASCII-map levels: the nest placement and its
// refusals, the nests' brood upkeep and destruction, the spawner that opens
// nests near walking dwarves, the spawner record across save versions, the
// beetle's record, its target choice, its walks and pauses, the dwarf that
// blocks its path, and the free-neighbour grid walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "PlacedWorker.h"
#include "SaveTestKit.h"
#include "creatures/PassRights.h"
#include "creatures/PathMaker.h"
#include "creatures/PathMan.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/Beetle.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "net/OnlineAchievements.h"
#include "session/Game.h"
#include "session/Messager.h"
#include "world/AnimatedItemEntity.h"
#include "world/nature/BlocksManager.h"

namespace {

// The numbers here are the ones the tests below compute with: sight radius 6, brood radius 8, and
// for the spawner 20 seconds and a reach of 3. The beetle_plain entry has no brood_radius node.
const char* kBeetleTestCreatures =
    "<creatures>"
    "<creature name='beetle'><params><ai value='beetle'/><height value='24'/><width value='24'/>"
    "<healt value='30'/><walk_speed value='60'/><radius value='6'/><brood_radius value='8'/></params></creature>"
    "<creature name='beetle_plain'><params><ai value='beetle'/><healt value='30'/></params></creature>"
    "<creature name='zombie'><params><ai value='zombie'/><healt value='30'/><radius value='6'/></params></creature>"
    "<spawn name='beetle'><params><spawn_time value='20'/><spawn_radius value='3'/></params></spawn>"
    "</creatures>";

// An open cave 40 columns wide: rows 1 to 9 free, the floor at row 10.
std::vector<std::string> BeetleCave() {
    // The map is 13 rows of 40 columns. Row 0, rows 10 to 12 and the columns 0 and 39 stay solid,
    // so row 9 is the lowest free row and the one where walkers are put to stand on the floor.
    std::vector<std::string> rows(13, std::string(40, '#'));
    for (int y = 1; y <= 9; ++y) rows[static_cast<size_t>(y)] = "#" + std::string(38, '.') + "#";
    return rows;
}

// Shared ground for the beetle tests. The spawner, the achievements and the managers are static or
// singleton state that outlives a test, so the constructor and the destructor both reset it; a
// test that adds another such global has to be covered in both places.
class BeetleTest : public agenttest::AgentTest {
protected:
    // Order matters here. The data files are put in place before the XML loader is dropped, so the
    // loader made afterwards reads these texts, and the fixture block and the legend symbols exist
    // before the map that may use them is built.
    BeetleTest() {
        PutFile("data/creatures.xml", kBeetleTestCreatures);
        PutFile("data/templates.xml", "<templates><planets/></templates>");
        PutFile("data/items.xml", "<items><item name='beetle_nest' size='40' properties='animated_entity'/></items>");
        LoadFixtureBlocks("<block name='pyramid' file='gfx/pyramid' properties='pyramid_block'/>");
        // On the ASCII maps 'P' stands for a cell holding the pyramid block, while 'r' gives a
        // cell without a block that carries flag 0x100. Those are the two things that keep a nest
        // out of its square.
        legend['P'] = worldtest::MapSymbol{"pyramid", "", 0, 0};
        legend['r'] = worldtest::MapSymbol{"", "", 0x100, 0};
        XmlLoader::ClearInstance();
        // A fixed seed makes the random draws, such as those behind the pauses while walking, come
        // out the same on repeated runs.
        SeedRandom(23);
        Beetle::ResetSpawner();
        OnlineAchievements::ClearState();
        OnlineAchievements::ClearState();
        MonstersManager::Instance();
        Messager::Instance();
        Map(BeetleCave());
        world->horizonRow = 0;
        world->LoadItems("data/items.xml");
    }
    // SaveVersion is a global that the record tests lower to old versions. It goes back to the
    // current format here, or whatever saves or loads next in the same process would use an old
    // layout.
    ~BeetleTest() override {
        Beetle::ResetSpawner();
        OnlineAchievements::ClearState();
        OnlineAchievements::ClearState();
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        AIManager::ClearInstance();
        Messager::ClearInstance();
        BlocksManager::ClearInstance();
        XmlLoader::ClearInstance();
        SaveVersion = SAVE_FORMAT_VERSION;
    }

    testsupport::PlacedWorker* Dwarf(int x, int y) {
        // The id is 90 plus the number of workers already listed: 90 for the first dwarf, 91 for
        // the second. It starts over at 90 once a test has cleared the AIManager.
        auto* dwarf =
            new testsupport::PlacedWorker(90 + static_cast<uint32_t>(AIManager::Instance()->workers.size()), {x, y});
        // The list's reference keeps the dwarf alive. The raw pointer handed back is good as long
        // as the manager holds it, so it must not be used after AIManager::ClearInstance.
        AIManager::Instance()->workers.push_back(Ref<Worker>(dwarf));
        return dwarf;
    }
    // The dwarves stand side by side on the floor from column 2 on: three of them take columns 2,
    // 3 and 4. Where a test is about the brood, their number is what counts, as a nest hatches two
    // beetles for each living dwarf.
    void Dwarves(int n) {
        for (int i = 0; i < n; ++i) Dwarf(2 + i, 9);
    }
    // The beetle comes from the manager's own factory, so it is in the creatures list that
    // Beetles() reads. Writing nestId afterwards does not raise the living count of that nest; a
    // test that cares must give its nest a count that already includes this beetle.
    Beetle* MakeBeetle(int x, int y, int32_t nest = 0) {
        const vec2<int> at(x, y);
        auto* beetle = dynamic_cast<Beetle*>(MonstersManager::Instance()->CreateCreature(Beetle::KIND_NAME, &at, 0));
        // ASSERT_NE cannot stand in a function that returns a value, so this check lets the run go
        // on. A caller gets null back on failure and has to test the pointer itself before using
        // it.
        EXPECT_NE(beetle, nullptr);
        if (beetle) {
            beetle->nestId = nest;
            beetle->landed = 1;
            beetle->PlaceBox();
        }
        return beetle;
    }
    // Dead beetles are not filtered out: one that has died is still returned while the manager
    // lists it. For the number alive according to a nest, read the nest's living field instead.
    std::vector<Beetle*> Beetles() const {
        std::vector<Beetle*> out;
        for (const Ref<Creature>& c : MonstersManager::Instance()->creatures)
            if (auto* beetle = dynamic_cast<Beetle*>(c.Get())) out.push_back(beetle);
        return out;
    }
    // Builds a plain record without placing an object or any beetles. The living count is just a
    // number here, so a nest may claim beetles that do not exist. The respawn timer and the
    // destroyed flag keep the struct's defaults unless the test sets them.
    static BeetleNest Nest(int32_t id, int x, int y, int living, int spawned, float radius = 4.0f) {
        BeetleNest nest;
        nest.id = id;
        nest.x = x;
        nest.y = y;
        nest.radius = radius;
        nest.living = living;
        nest.spawnedTotal = spawned;
        return nest;
    }
    std::vector<AnimatedItemEntity*> NestObjects() const {
        std::vector<AnimatedItemEntity*> out;
        for (const Ref<ItemEntity>& object : world->objects)
            if (auto* nest = dynamic_cast<AnimatedItemEntity*>(object.Get())) out.push_back(nest);
        return out;
    }
    bool Logged(const std::string& text) const {
        for (const MessageEntry& line : Messager::Instance()->lines)
            if (line.text == text) return true;
        return false;
    }
    // A cave area of the world, plain unless told.
    ZoneRecord& Area(float cx, float cy, float w, float h, uint8_t flag = 0, uint32_t kind = 0) {
        ZoneRecord area;
        // The box is made from its centre and its full size. The nest later goes to the cell
        // nearest the centre: (8.2, 6.4) gives cell (8, 6), and (11.6, 6.3) gives (12, 6), so the
        // coordinates are rounded and not cut.
        area.box = BBox(vec2<float>(cx, cy), vec2<float>(w, h));
        area.flag = flag;
        area.nameHash = kind;
        world->zones.push_back(area);
        // The reference points into the zones vector. A further call of Area may move the elements
        // and leave it dangling, so keep it only while no other zone is added.
        return world->zones.back();
    }
    // Frames of the creature alone, each opening the searches' frame quota.
    static void Frames(AI& agent, int frames) {
        // Thirty frames are half a second. Nothing but this agent moves on: neither the spawner
        // nor the nests get their updates from here, so their clocks stand still meanwhile.
        for (int i = 0; i < frames; ++i) {
            PathMaker::StartFrame();
            agent.Update(1.0f / 60.0f);
        }
    }
};

TEST_F(BeetleTest, TheDescriptionGivesItsKindAndBroodRadiusAndDoorsStopIt) {
    Beetle* beetle = MakeBeetle(10, 9);
    ASSERT_NE(beetle, nullptr);
    EXPECT_EQ(beetle->GetKind(), 0x8C11);
    EXPECT_EQ(beetle->broodRadius, 8);
    EXPECT_EQ(beetle->nestId, 0);
    EXPECT_FLOAT_EQ(beetle->pauseClock, 2.0f);
    // Standing rights and refused moves: a door carries it, it never enters one.
    ASSERT_TRUE(beetle->passRights[0]);
    // These are asserted before the item counts because the next lines dereference both slots; a
    // null one would crash the whole run instead of failing this test.
    ASSERT_TRUE(beetle->passRights[2]);
    EXPECT_EQ(beetle->passRights[0]->items.size(), 1u);
    EXPECT_EQ(beetle->passRights[2]->items.size(), 1u);
    // This beetle is made directly and is owned by the Ref, not by the manager. It is given an
    // empty node, so the brood radius comes out as the default 15 and not as the 8 that the
    // fixture gives to the kind beetle.
    Ref<Beetle> plain(new Beetle(HashStringBase<32>("beetle_plain"), vec2<int>(3, 3)));
    engXmlNode none;
    plain->LoadParams(none);
    EXPECT_EQ(plain->broodRadius, 15) << "without the node";
}

TEST_F(BeetleTest, ANestClearsItsSquareHatchesTwoBeetlesADwarfAndSaysSo) {
    Dwarves(3);
    std::vector<std::string> rows = BeetleCave();
    // Columns 10 to 12 of rows 5 to 7 are filled with rock, which is exactly the 3 by 3 square
    // around the nest cell (11, 6). The cave is open there otherwise, and the clearing would have
    // nothing to show.
    for (int y = 5; y <= 7; ++y) rows[static_cast<size_t>(y)].replace(10, 3, "###");
    Map(rows);
    Beetle::SpawnNest(vec2<int>(11, 6), 5);
    ASSERT_EQ(Beetle::spawner.nests.size(), 1u);
    const BeetleNest& nest = Beetle::spawner.nests[0];
    // The id must not be 0, because a beetle with nestId 0 is one that belongs to no nest.
    EXPECT_NE(nest.id, 0);
    EXPECT_EQ(vec2<int>(nest.x, nest.y), vec2<int>(11, 6));
    EXPECT_FLOAT_EQ(nest.radius, 5.0f);
    // Three dwarves at two beetles each make six. Both counters start equal; later the living
    // count falls with deaths while the total keeps growing with hatchings.
    EXPECT_EQ(nest.living, 6);
    EXPECT_EQ(nest.spawnedTotal, 6);
    EXPECT_FLOAT_EQ(nest.respawnTimer, -1.0f);
    EXPECT_EQ(nest.destroyed, 0);
    for (int x = 10; x <= 12; ++x)
        for (int y = 5; y <= 7; ++y) EXPECT_LT(world->CellAt(x, y)->fg, 0) << x << "," << y;
    const std::vector<Beetle*> beetles = Beetles();
    ASSERT_EQ(beetles.size(), 6u);
    for (Beetle* beetle : beetles) {
        EXPECT_EQ(beetle->nestId, nest.id);
        EXPECT_EQ(beetle->GetNestCell(), vec2<int>(11, 6));
    }
    ASSERT_EQ(NestObjects().size(), 1u);
    EXPECT_EQ(NestObjects()[0]->GetCell(), vec2<int>(11, 6));
    EXPECT_TRUE(Logged("6 beetle spawned."));
}

// Any of the nine cells with a "pyramid_block" block or flag 0x100 keeps
// the nest out: no record, no beetles, no object, the blocks kept.
TEST_F(BeetleTest, APyramidBlockOrARoomCellAnywhereInTheSquareRefusesTheNest) {
    // The nest cell is (20, 6), so its square covers columns 19 to 21 and rows 5 to 7. Column 22
    // and row 8 lie one step outside and must not matter, which pins the size of the square on two
    // sides.
    const struct Case {
        const char* name;
        char symbol;
        vec2<int> at;
        bool placed;
    } cases[] = {
        {"pyramid block in the centre", 'P', {20, 6}, false},
        {"pyramid block in a corner", 'P', {21, 7}, false},
        {"room cell above", 'r', {20, 5}, false},
        {"room cell at the far corner", 'r', {19, 5}, false},
        {"pyramid block just outside", 'P', {22, 6}, true},
        {"room cell just below", 'r', {20, 8}, true},
    };
    Dwarves(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one world, so spawner, creatures and objects are emptied each time
        // round; otherwise the counts below would include what the previous case had placed.
        Beetle::ResetSpawner();
        MonstersManager::Instance()->creatures.clear();
        world->objects.clear();
        std::vector<std::string> rows = BeetleCave();
        rows[static_cast<size_t>(c.at.y)][static_cast<size_t>(c.at.x)] = c.symbol;
        Map(rows);
        Beetle::SpawnNest(vec2<int>(20, 6), 4);
        EXPECT_EQ(Beetle::spawner.nests.size(), c.placed ? 1u : 0u);
        EXPECT_EQ(Beetles().size(), c.placed ? 2u : 0u);
        EXPECT_EQ(NestObjects().size(), c.placed ? 1u : 0u);
        // Only the pyramid cases have a block to look at. Refusing must come before any digging,
        // or the square would be partly cleared although no nest was opened.
        if (!c.placed && c.symbol == 'P') {
            EXPECT_GE(world->CellAt(c.at.x, c.at.y)->fg, 0) << "the block stays";
        }
    }
}

TEST_F(BeetleTest, WithoutADwarfANestHasNoBroodAndBreaksAtItsFirstLookAndFadesAway) {
    Beetle::SpawnNest(vec2<int>(20, 8), 4);
    ASSERT_EQ(Beetle::spawner.nests.size(), 1u);
    EXPECT_EQ(Beetle::spawner.nests[0].living, 0);
    EXPECT_TRUE(Beetles().empty());
    ASSERT_EQ(NestObjects().size(), 1u);
    // The reference keeps the object alive for the frames run by hand below, whoever else lets go
    // of it after the nest breaks.
    Ref<AnimatedItemEntity> object(NestObjects()[0]);
    // No dwarf means a brood of 2 x 0 = 0, so the nest starts with nobody living, and a look that
    // finds a living count of 0 breaks the nest.
    Beetle::UpdateNests();
    EXPECT_EQ(Beetle::spawner.nests[0].destroyed, 1);
    EXPECT_EQ(OnlineAchievements::progress[Beetle::DESTROYED_NESTS_COUNTER], 1);
    EXPECT_FLOAT_EQ(Beetle::spawner.nestClock, Beetle::NEST_PERIOD);
    EXPECT_TRUE(object->removed) << "the broken nest is on its way out";
    EXPECT_TRUE(object->IsAnimating()) << "it fades";
    // A destroyed nest stays listed and is not broken again.
    Beetle::UpdateNests();
    EXPECT_EQ(OnlineAchievements::progress[Beetle::DESTROYED_NESTS_COUNTER], 1);
    // The radius test does not skip destroyed nests. As the spawner refuses an area inside a
    // nest's radius, a broken nest goes on keeping new ones away from its place.
    EXPECT_TRUE(Beetle::IsInsideNestRadius(vec2<int>(20, 8)));
    // The World lets it go when its countdown has run out: after the fade.
    EXPECT_FLOAT_EQ(object->removeCountdown, Beetle::NEST_FADE);
    // Nine frames are 0.15 seconds and leave the object partly transparent; twelve more make 0.35
    // seconds in all, by which time it must be fully gone. The fade therefore has to end between
    // those two moments.
    for (int i = 0; i < 9; ++i) object->Update(1.0f / 60.0f);
    EXPECT_LT(object->color.a, 255) << "fading";
    EXPECT_GT(object->color.a, 0);
    for (int i = 0; i < 12; ++i) object->Update(1.0f / 60.0f);
    EXPECT_EQ(object->color.a, 0) << "faded out";
}

TEST_F(BeetleTest, TheTenthDestroyedNestOfTheRunUnlocksTheDisinsector) {
    for (int i = 0; i < 12; ++i) {
        // With a living count of 0 the nest breaks at the look that follows. The nests broken in
        // earlier rounds are still listed and looked at again, so a counter that took them twice
        // would unlock well before the tenth.
        Beetle::AddNest(Nest(100 + i, 3 * i + 2, 8, 0, 0));
        Beetle::UpdateNests();
        const bool expected = i >= 9;
        EXPECT_EQ(OnlineAchievements::unlocked[Beetle::ACH_DISINSECTOR] == 1, expected) << "nest " << i + 1;
    }
    // The counter does not stop at the unlock; it goes on to 12 for the two nests after the tenth.
    EXPECT_EQ(OnlineAchievements::progress[Beetle::DESTROYED_NESTS_COUNTER], 12);
}

// The brood is two beetles a living dwarf; a nest below it hatches one
// beetle ten seconds (two looks) after it first notices, until it has
// hatched three broods.
TEST_F(BeetleTest, ANestTopsUpItsBroodUntilItHatchedThreeBroods) {
    // With two dwarves the brood is 4 and the hatching limit 3 x 4 = 12, so a total of 11 still
    // allows one beetle and 12 allows none. A third dwarf raises the brood to 6 and the limit to
    // 18, and the same total of 12 no longer stops the nest.
    const struct Case {
        const char* name;
        int dwarves;
        int living;
        int spawned;
        int hatched;
    } cases[] = {
        {"one short", 2, 3, 4, 1},
        {"full brood", 2, 4, 4, 0},
        {"three broods hatched", 2, 1, 12, 0},
        {"one below three broods", 2, 1, 11, 1},
        {"more dwarves raise the limit", 3, 1, 12, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The brood is worked out from the dwarves alive at the time, so those of the previous
        // case have to go before the new ones are added.
        AIManager::ClearInstance();
        Beetle::ResetSpawner();
        MonstersManager::Instance()->creatures.clear();
        Dwarves(c.dwarves);
        Beetle::AddNest(Nest(7, 20, 8, c.living, c.spawned));
        Beetle::UpdateNests();
        // The reference stays valid through the looks that follow, since they change the record in
        // place; adding another nest could move it.
        BeetleNest& nest = Beetle::spawner.nests[0];
        // The first look arms the timer at 10 seconds and hatches nothing. The second brings it
        // down to 5, the third to 0, and that is when the beetle comes. A nest that needs no
        // beetle keeps the timer at -1, which means not armed.
        EXPECT_FLOAT_EQ(nest.respawnTimer, c.hatched ? 10.0f : -1.0f);
        Beetle::UpdateNests();
        EXPECT_TRUE(Beetles().empty()) << "not yet after five seconds";
        Beetle::UpdateNests();
        EXPECT_EQ(Beetles().size(), static_cast<size_t>(c.hatched));
        EXPECT_EQ(nest.living, c.living + c.hatched);
        EXPECT_EQ(nest.spawnedTotal, c.spawned + c.hatched);
        if (c.hatched) {
            EXPECT_EQ(Beetles()[0]->nestId, 7);
        }
    }
}

TEST_F(BeetleTest, AKindSwitchedOffHatchesNothingAndTheCountsStay) {
    Dwarves(2);
    // Two settings are needed together: the kind's own record says off, and enableAll is cleared
    // as well.
    MonstersManager::Instance()->fauna.push_back(FaunaRecord{Beetle::KIND_NAME, false});
    MonstersManager::Instance()->enableAll = false;
    Beetle::AddNest(Nest(7, 20, 8, 1, 1));
    // These three looks arm the timer, halve it and let it run out. The hatching is then refused,
    // so neither count may move: raising them without a beetle would leave a nest whose living
    // count never falls to 0.
    for (int i = 0; i < 3; ++i) Beetle::UpdateNests();
    EXPECT_TRUE(Beetles().empty());
    EXPECT_EQ(Beetle::spawner.nests[0].living, 1);
    EXPECT_EQ(Beetle::spawner.nests[0].spawnedTotal, 1);
    EXPECT_FLOAT_EQ(Beetle::spawner.nests[0].respawnTimer, -1.0f) << "the timer is cleared";
    Beetle::UpdateNests();
    EXPECT_FLOAT_EQ(Beetle::spawner.nests[0].respawnTimer, 10.0f) << "armed again at the next look";
}

TEST_F(BeetleTest, ABeetleDyingLowersItsNestsCountOnceAndOneWithoutANestChangesNothing) {
    Dwarves(1);
    Beetle::AddNest(Nest(7, 20, 8, 2, 2));
    // The record says two living although one beetle is made for it. That leaves room to see a
    // second decrease: were the repeated Die() counted, the number would go from 1 to 0, and the
    // nest would break at its next look.
    Beetle* member = MakeBeetle(20, 8, 7);
    Beetle* stray = MakeBeetle(25, 8, 0);
    ASSERT_TRUE(member && stray);
    member->Die();
    EXPECT_EQ(Beetle::spawner.nests[0].living, 1);
    member->Die();
    EXPECT_EQ(Beetle::spawner.nests[0].living, 1) << "a second death does not count";
    stray->Die();
    EXPECT_EQ(Beetle::spawner.nests[0].living, 1);
    // A beetle without a nest gets cell (0, 0) as its nest cell.
    EXPECT_EQ(stray->GetNestCell(), vec2<int>(0, 0));
}

TEST_F(BeetleTest, NestLookupsAndTheRadiusTest) {
    EXPECT_FALSE(Beetle::IsInsideNestRadius(vec2<int>(5, 5))) << "no nests";
    Beetle::AddNest(Nest(7, 10, 5, 1, 1, 3.0f));
    Beetle::AddNest(Nest(8, 30, 5, 1, 1, 2.0f));
    // This nest repeats id 7 on purpose. Lookup by id runs from the front and returns the first
    // match, so the later one cannot be reached through its id.
    Beetle::AddNest(Nest(7, 20, 5, 1, 1, 2.0f));
    EXPECT_EQ(Beetle::FindNestIndex(7), 0) << "the first of the id";
    EXPECT_EQ(Beetle::FindNestIndex(8), 1);
    EXPECT_EQ(Beetle::FindNestIndex(9), -1);
    // The edge belongs to the radius. Around (10, 5) with radius 3, the cell (13, 5) has squared
    // distance 9 and is inside, (12, 7) has 4 + 4 = 8 and is inside, and (12, 8) has 4 + 9 = 13
    // and is out. Around (30, 5) with radius 2, (32, 6) has 5 against 4.
    const struct Case {
        vec2<int> cell;
        bool inside;
    } cases[] = {{{13, 5}, true},  {{14, 5}, false}, {{12, 7}, true},
                 {{12, 8}, false}, {{31, 6}, true},  {{32, 6}, false}};
    for (const Case& c : cases) EXPECT_EQ(Beetle::IsInsideNestRadius(c.cell), c.inside) << c.cell.x << "," << c.cell.y;
    Beetle* beetle = MakeBeetle(12, 9, 8);
    ASSERT_NE(beetle, nullptr);
    EXPECT_EQ(beetle->GetNestCell(), vec2<int>(30, 5));
    // A real nest at (0, 0) yields the same cell as having no nest at all, so the returned cell
    // alone cannot tell the two apart.
    Beetle::AddNest(Nest(11, 0, 0, 1, 1));
    beetle->nestId = 11;
    EXPECT_EQ(beetle->GetNestCell(), vec2<int>(0, 0));
}

// --- the spawner ---

class BeetleSpawnerTest : public BeetleTest {
protected:
    // Sets by hand the same values that the fixture's spawn element holds, so these tests start
    // from a full countdown without depending on the loading, which has a test of its own.
    BeetleSpawnerTest() {
        Beetle::spawner.spawnTime = 20.0f;
        Beetle::spawner.spawnRadius = 3;
        Beetle::spawner.countdown = 20.0f;
    }
    // One spawner tick after the dwarf has just stepped into its cell.
    void Walked(Worker& dwarf, float dt = 0.1f) {
        // The flag is normally changed by the dwarf's own frames, and none run here. It is put
        // back to 0 after the tick, or later ticks would still see the dwarf as walking.
        dwarf.cellChanged = 1;
        Beetle::UpdateSpawner(dt);
        dwarf.cellChanged = 0;
    }
};

TEST_F(BeetleSpawnerTest, TheSpawnElementSetsTimeAndRadiusAndEmptiesTheList) {
    Beetle::AddNest(Nest(7, 20, 8, 1, 1));
    Beetle::spawner.ready = true;
    Beetle::spawner.nestClock = 1.5f;
    // Zero differs from the value in the XML, so the 20 seen afterwards must have come from the
    // element and not from the constructor.
    Beetle::spawner.spawnTime = 0.0f;
    // Loading replaces time, radius, countdown and the nest list, while the readiness and the
    // clock for looking at nests carry over.
    Beetle::LoadSpawnerParams(XmlLoader::Instance()->creatures.root.FirstChildElement("spawn"));
    EXPECT_FLOAT_EQ(Beetle::spawner.spawnTime, 20.0f);
    EXPECT_EQ(Beetle::spawner.spawnRadius, 3);
    EXPECT_FLOAT_EQ(Beetle::spawner.countdown, 20.0f);
    EXPECT_TRUE(Beetle::spawner.nests.empty());
    EXPECT_TRUE(Beetle::spawner.ready) << "kept";
    EXPECT_FLOAT_EQ(Beetle::spawner.nestClock, 1.5f) << "kept";
}

TEST_F(BeetleSpawnerTest, OnlyADwarfThatChangedItsCellOpensANestWhenTheSpawnerIsReady) {
    Dwarves(1);
    Worker& dwarf = *AIManager::Instance()->workers[0];
    ZoneRecord& area = Area(8.2f, 6.4f, 4.0f, 3.0f);
    dwarf.cellChanged = 0;
    // The countdown goes from 20 to 0.5 here, then to 0.1 with the next tick, and the 0.2 after
    // that runs it out. Only then is the spawner ready, and the countdown starts over at 20.
    Beetle::UpdateSpawner(19.5f);
    EXPECT_FALSE(Beetle::spawner.ready);
    Walked(dwarf, 0.4f);
    EXPECT_TRUE(Beetle::spawner.nests.empty()) << "not ready yet";
    Beetle::UpdateSpawner(0.2f);
    EXPECT_TRUE(Beetle::spawner.ready);
    EXPECT_FLOAT_EQ(Beetle::spawner.countdown, 20.0f);
    // Readiness does not lapse: a whole second passes with the dwarf standing still, and the
    // spawner waits until one changes its cell. The dwarf at (2, 9) is near enough, 36 + 9 = 45
    // against a squared reach of 7 x 7 = 49.
    for (int i = 0; i < 10; ++i) {
        dwarf.cellChanged = 0;
        Beetle::UpdateSpawner(0.1f);
    }
    EXPECT_TRUE(Beetle::spawner.nests.empty()) << "a dwarf standing still opens nothing";
    Walked(dwarf);
    ASSERT_EQ(Beetle::spawner.nests.size(), 1u);
    EXPECT_FALSE(Beetle::spawner.ready);
    EXPECT_EQ(vec2<int>(Beetle::spawner.nests[0].x, Beetle::spawner.nests[0].y), vec2<int>(8, 6));
    // The diagonal of 4 by 3 is 5 and half of it 2.5; the nest's radius is the whole part, 2.
    EXPECT_FLOAT_EQ(Beetle::spawner.nests[0].radius, 2.0f) << "half the diagonal of 4 x 3";
    EXPECT_EQ(area.nameHash, Beetle::KIND_NAME.hash);
    EXPECT_EQ(Beetles().size(), 2u);
}

// Reach: spawn radius 3 plus the larger side of the area, squared against
// the dwarf's cell distance to the area's cell.
TEST_F(BeetleSpawnerTest, AnAreaIsTakenOnlyWhenPlainFreeAndWithinReach) {
    // The squared reach is 64 and the area's cell is (12, 6). A dwarf at (6, 9) gives 36 + 9 = 45,
    // one at (20, 6) exactly 64, which still counts, and one at (21, 6) gives 81. The last three
    // cases put it at (18, 6), squared distance 36, so distance cannot be what refuses them.
    const struct Case {
        const char* name;
        uint8_t flag;
        uint32_t kind;
        vec2<int> dwarf;
        bool nestNear;
        bool placed;
    } cases[] = {
        {"plain within reach", 0, 0, {6, 9}, false, true},
        {"exactly at reach", 0, 0, {20, 6}, false, true},
        {"one column past reach", 0, 0, {21, 6}, false, false},
        {"flagged area", 1, 0, {18, 6}, false, false},
        {"area of a kind", 0, HashStringBase<32>("iceCave").hash, {18, 6}, false, false},
        {"inside another nest's radius", 0, 0, {18, 6}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AIManager::ClearInstance();
        Beetle::ResetSpawner();
        Beetle::spawner.spawnRadius = 3;
        Beetle::spawner.spawnTime = 20.0f;
        MonstersManager::Instance()->creatures.clear();
        world->zones.clear();
        world->objects.clear();
        Map(BeetleCave());
        // Its cell (12, 6), reach 3 + 5 = 8 cells.
        Area(11.6f, 6.3f, 5.0f, 2.0f, c.flag, c.kind);
        // The other nest lies two cells from the area's cell with radius 3, so the area's centre
        // falls inside it.
        if (c.nestNear) Beetle::AddNest(Nest(3, 14, 6, 1, 1, 3.0f));
        testsupport::PlacedWorker* dwarf = Dwarf(c.dwarf.x, c.dwarf.y);
        // The spawner is made ready by hand and the countdown kept far from its end, so the 0.1
        // second tick tests the choice of the area and not the timer.
        Beetle::spawner.ready = true;
        Beetle::spawner.countdown = 10.0f;
        Walked(*dwarf);
        const size_t before = c.nestNear ? 1u : 0u;
        EXPECT_EQ(Beetle::spawner.nests.size(), before + (c.placed ? 1u : 0u));
        // Readiness is spent by a nest that was really opened. A refusal leaves it set, and the
        // spawner can try again with the next step of a dwarf.
        EXPECT_EQ(Beetle::spawner.ready, !c.placed);
    }
}

TEST_F(BeetleSpawnerTest, OneNestAReadinessAndTheNestsAreLookedAtEveryFiveSeconds) {
    Dwarves(1);
    Area(8.0f, 6.0f, 2.0f, 2.0f);
    Area(30.0f, 6.0f, 2.0f, 2.0f);
    testsupport::PlacedWorker* far = Dwarf(30, 8);
    Beetle::spawner.ready = true;
    Beetle::spawner.countdown = 10.0f;
    AIManager::Instance()->workers[0]->cellChanged = 1;
    Walked(*far);
    EXPECT_EQ(Beetle::spawner.nests.size(), 1u) << "one nest for one readiness";
    // The dwarf walks again, but the first nest has used up the readiness and the countdown has
    // not run out since, so the list must not grow.
    Walked(*far);
    EXPECT_EQ(Beetle::spawner.nests.size(), 1u);
    // The nest has lost its beetles; it breaks at the next look.
    for (Beetle* beetle : Beetles()) beetle->Die();
    EXPECT_EQ(Beetle::spawner.nests[0].living, 0);
    // The clock has 0.1 left after 4.9 seconds, so no look happens yet; the next 0.2 runs it out.
    // It then restarts at a full 5 and the 0.1 of overshoot is dropped. Dwarves are still alive,
    // yet the empty nest breaks instead of hatching new beetles.
    Beetle::spawner.nestClock = 5.0f;
    Beetle::UpdateSpawner(4.9f);
    EXPECT_EQ(Beetle::spawner.nests[0].destroyed, 0);
    Beetle::UpdateSpawner(0.2f);
    EXPECT_EQ(Beetle::spawner.nests[0].destroyed, 1);
    EXPECT_FLOAT_EQ(Beetle::spawner.nestClock, 5.0f);
}

TEST_F(BeetleSpawnerTest, NothingRunsWhileBeetlesAreSwitchedOff) {
    Dwarves(1);
    Area(8.0f, 6.0f, 2.0f, 2.0f);
    MonstersManager::Instance()->fauna.push_back(FaunaRecord{Beetle::KIND_NAME, false});
    MonstersManager::Instance()->enableAll = false;
    Beetle::spawner.ready = true;
    // Half of one tick would be enough to run this clock out. That it stays at 0.05, and the
    // countdown at 20, shows that the update leaves before touching either of them.
    Beetle::spawner.nestClock = 0.05f;
    Walked(*AIManager::Instance()->workers[0]);
    EXPECT_TRUE(Beetle::spawner.nests.empty());
    EXPECT_FLOAT_EQ(Beetle::spawner.nestClock, 0.05f);
    EXPECT_FLOAT_EQ(Beetle::spawner.countdown, 20.0f);
}

// --- records ---

class BeetleRecordTest : public BeetleTest {
protected:
    std::string SpawnerBytes() {
        engMemoryFile out;
        Beetle::SaveSpawner(out);
        return out.Bytes();
    }
    // LoadSpawner takes the layout from the global SaveVersion, so it is set before reading and
    // stays so until the next call or the fixture's end. The optional result tells how many bytes
    // were left unread; 0 means the reader and the layout agree exactly.
    bool LoadSpawnerAt(const std::string& bytes, int version, size_t* left = nullptr) {
        SaveVersion = version;
        engMemoryFile in(bytes);
        const bool ok = Beetle::LoadSpawner(in);
        if (left) *left = bytes.size() - static_cast<size_t>(in.Tell());
        return ok;
    }
};

TEST_F(BeetleRecordTest, TheSpawnerRecordIsWrittenFieldByField) {
    Beetle::spawner.ready = true;
    Beetle::spawner.countdown = 12.5f;
    BeetleNest nest = Nest(-5, 14, 9, 3, 5, 2.5f);
    nest.respawnTimer = 7.0f;
    nest.destroyed = 1;
    Beetle::AddNest(nest);
    savetest::Bytes expected;
    // Nine bytes come first: ready flag, countdown and nest count. Each nest then takes 29: id,
    // column, row, radius, living count, timer, a one-byte destroyed flag and the spawned total.
    // Changing order or width here breaks the saves already written.
    expected.U8(1).F32(12.5f).I32(1).I32(-5).I32(14).I32(9).F32(2.5f).I32(3).F32(7.0f).U8(1).I32(5);
    const std::string bytes = SpawnerBytes();
    EXPECT_EQ(bytes, expected.data);
    Beetle::ResetSpawner();
    // An unrelated nest is put in the list before loading. If the loader appended, saving again
    // would give two nests and the bytes would differ.
    Beetle::AddNest(Nest(1, 1, 1, 1, 1));
    size_t left = 99;
    ASSERT_TRUE(LoadSpawnerAt(bytes, SAVE_FORMAT_VERSION, &left));
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(SpawnerBytes(), bytes) << "the list is replaced, not added to";
}

// Version 93 has no destroyed flag, 146 no spawned total (it equals the
// living count), and before 85 there is no record at all.
TEST_F(BeetleRecordTest, OlderRecordsLackTheirLaterFields) {
    // The versions sit on both sides of each change: the destroyed flag appears between 93 and 94,
    // the spawned total between 146 and 147. With the flag or total missing, the following bytes
    // would be misread, which the check for 0 bytes left brings out.
    const struct Case {
        int version;
        bool destroyedField;
        bool spawnedField;
    } cases[] = {{93, false, false}, {94, true, false}, {146, true, false}, {147, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        savetest::Bytes b;
        b.U8(0).F32(3.0f).I32(1).I32(4).I32(10).I32(8).F32(3.0f).I32(2).F32(-1.0f);
        if (c.destroyedField) b.U8(1);
        if (c.spawnedField) b.I32(6);
        size_t left = 99;
        ASSERT_TRUE(LoadSpawnerAt(b.data, c.version, &left));
        EXPECT_EQ(left, 0u);
        ASSERT_EQ(Beetle::spawner.nests.size(), 1u);
        EXPECT_EQ(Beetle::spawner.nests[0].destroyed, c.destroyedField ? 1 : 0);
        // The stored total is 6 while two are living, so the fallback to the living count, 2,
        // cannot be mistaken for a value that was read.
        EXPECT_EQ(Beetle::spawner.nests[0].spawnedTotal, c.spawnedField ? 6 : 2);
    }
    Beetle::ResetSpawner();
    Beetle::AddNest(Nest(1, 1, 1, 1, 1));
    size_t left = 0;
    // Loading a version without the record succeeds, takes no bytes and leaves the present list
    // alone, so the caller can read on from the same position.
    ASSERT_TRUE(LoadSpawnerAt(std::string(9, '\0'), 84, &left));
    EXPECT_EQ(left, 9u) << "nothing read before version 85";
    EXPECT_EQ(Beetle::spawner.nests.size(), 1u);
}

// A nest count beyond the bytes left is refused before any list is made;
// a record cut short fails with the nests read so far kept.
TEST_F(BeetleRecordTest, AHostileCountOrACutRecordIsRefusedWithALogLine) {
    savetest::Bytes hostile;
    // The count claims 0x10000000 nests while four bytes follow it. It has to be compared with the
    // bytes left before any memory is reserved, which the capacity of 0 below confirms.
    hostile.U8(1).F32(3.0f).I32(0x10000000).I32(4);
    ASSERT_FALSE(LoadSpawnerAt(hostile.data, SAVE_FORMAT_VERSION));
    EXPECT_TRUE(Beetle::spawner.nests.empty());
    EXPECT_EQ(Beetle::spawner.nests.capacity(), 0u) << "nothing allocated for the count";
    EXPECT_FALSE(log->Problems().empty());

    savetest::Bytes negative;
    negative.U8(0).F32(3.0f).I32(-1);
    EXPECT_FALSE(LoadSpawnerAt(negative.data, SAVE_FORMAT_VERSION));

    Beetle::AddNest(Nest(1, 2, 3, 1, 1));
    Beetle::AddNest(Nest(2, 12, 3, 1, 1));
    std::string bytes = SpawnerBytes();
    // The cut takes the last two bytes of the second nest's spawned total. That nest is incomplete
    // and is not kept, while the first was read whole and stays in the list although the load
    // reports failure.
    bytes.resize(bytes.size() - 2);
    Beetle::ResetSpawner();
    EXPECT_FALSE(LoadSpawnerAt(bytes, SAVE_FORMAT_VERSION));
    ASSERT_EQ(Beetle::spawner.nests.size(), 1u);
    EXPECT_EQ(Beetle::spawner.nests[0].id, 1);
    EXPECT_FALSE(LoadSpawnerAt(std::string(3, '\0'), SAVE_FORMAT_VERSION));
}

TEST_F(BeetleRecordTest, TheBeetleRecordIsItsNestIdBeforeTheCreatureRecord) {
    Beetle* beetle = MakeBeetle(12, 9, 0x1234);
    ASSERT_NE(beetle, nullptr);
    engMemoryFile out;
    beetle->Save(out);
    const std::string bytes = out.Bytes();
    ASSERT_GE(bytes.size(), 4u);
    // The id is stored with its low byte first, so 0x1234 becomes 34 12 00 00. The explicit length
    // is needed because a string built from the literal alone would end at the first zero byte.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x34\x12\0\0", 4));
    // It starts at (1, 1), away from the saved beetle's (12, 9), so equal cells afterwards mean
    // that the cell came from the record.
    Ref<Beetle> back(new Beetle(Beetle::KIND_NAME, vec2<int>(1, 1)));
    engMemoryFile in(bytes);
    ASSERT_TRUE(back->Load(in));
    EXPECT_EQ(back->nestId, 0x1234);
    EXPECT_EQ(back->cell, beetle->cell);
    // Three bytes cannot fill the four-byte id, so the load must fail there.
    engMemoryFile cut(std::string(3, '\0'));
    EXPECT_FALSE(back->Load(cut));
}

// --- the beetle itself ---

// In sight (squared distance below radius 6 squared), with a clear line,
// not another beetle, and within the brood radius (8) of its nest.
TEST_F(BeetleTest, ItChoosesTheNearestTargetInSightAndInsideItsBroodRadius) {
    // The beetle at (10, 9) sees a dwarf at column 15, squared distance 25, but not at column 16,
    // where 36 is not below 36. For the dwarf at column 7 it stands at column 11: the distance of
    // 4 is in sight, but the dwarf is 11 cells from the nest at column 18, beyond the 8, so it is
    // taken only by a beetle without a nest.
    const struct Case {
        const char* name;
        int32_t nest;
        vec2<int> dwarf;
        bool wall;
        bool chosen;
    } cases[] = {
        {"near, nest around", 7, {14, 9}, false, true},       {"out of sight", 7, {16, 9}, false, false},
        {"just in sight", 7, {15, 9}, false, true},           {"behind a wall", 7, {14, 9}, true, false},
        {"beyond the brood radius", 7, {7, 9}, false, false}, {"beyond it, no nest", 0, {7, 9}, false, true},
    };
    Beetle::AddNest(Nest(7, 18, 9, 1, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AIManager::ClearInstance();
        MonstersManager::Instance()->creatures.clear();
        std::vector<std::string> rows = BeetleCave();
        // The wall fills column 12 through the whole height of the cave, so no line passes above
        // it between the beetle and the dwarf at column 14.
        if (c.wall)
            for (int y = 1; y <= 9; ++y) rows[static_cast<size_t>(y)][12] = '#';
        Map(rows);
        Beetle* beetle = MakeBeetle(c.nest ? 10 : 10, 9, c.nest);
        ASSERT_NE(beetle, nullptr);
        if (c.dwarf.x < 10) beetle->SetCell(11, 9);
        // A second beetle stands in sight in each case. If it were taken as a candidate, the
        // counter would read one higher than expected.
        MakeBeetle(11, 9);
        testsupport::PlacedWorker* dwarf = Dwarf(c.dwarf.x, c.dwarf.y);
        Ref<IEnemyBase> found = beetle->FindCandidate();
        EXPECT_EQ(found.Get() == static_cast<IEnemyBase*>(dwarf), c.chosen);
        EXPECT_EQ(beetle->candidateCounter, c.chosen ? 1 : 0) << "another beetle never counts";
    }
}

TEST_F(BeetleTest, ItFightsADwarfThatComesNearThroughItsOwnUpdate) {
    Beetle::AddNest(Nest(7, 18, 9, 1, 1));
    Beetle* beetle = MakeBeetle(18, 9, 7);
    ASSERT_NE(beetle, nullptr);
    // Twelve cells away is outside the sight radius of 6, so half a second of updates must not
    // start an attack. The second dwarf, three cells away, is in sight and within the brood
    // radius.
    testsupport::PlacedWorker* far = Dwarf(30, 9);
    Frames(*beetle, 30);
    EXPECT_NE(beetle->job, AIAction::Attack);
    testsupport::PlacedWorker* near = Dwarf(21, 9);
    Frames(*beetle, 5);
    EXPECT_EQ(beetle->job, AIAction::Attack);
    EXPECT_EQ(beetle->target.Get(), static_cast<IEnemyBase*>(near));
    EXPECT_NE(beetle->target.Get(), static_cast<IEnemyBase*>(far));
}

TEST_F(BeetleTest, ItWandersAFewCellsAtATimeTurningAboutEachWalk) {
    Config::Instance()->doagaintime = 1.5f;
    Beetle* beetle = MakeBeetle(20, 9);
    ASSERT_NE(beetle, nullptr);
    // The direction is read before Wander, because the call starts a tour that way and then flips
    // the field for the next one. Reading it afterwards would reverse the final check.
    const int direction = beetle->walkDirection;
    ASSERT_TRUE(beetle->Wander(3, 4));
    EXPECT_EQ(beetle->job, AIAction::Wander);
    EXPECT_EQ(beetle->state, AIAction::WaitForPath);
    EXPECT_FLOAT_EQ(beetle->walkDelay, 1.5f);
    EXPECT_EQ(beetle->walkOrigin, vec2<int>(20, 9));
    EXPECT_EQ(beetle->walkMin, 3);
    EXPECT_EQ(beetle->walkMax, 4);
    EXPECT_EQ(beetle->walkDirection, -direction);
    ASSERT_TRUE(beetle->pathMan);
    ASSERT_EQ(beetle->pathMan->requests.size(), 1u);
    // The first call set the walk delay to the configured 1.5 seconds, and a tour asked for within
    // that time is refused.
    EXPECT_FALSE(beetle->Wander(3, 4)) << "the cooldown runs";
    // Its own update walks the tour out: never past four columns, towards
    // the side it drew.
    int farthest = 0;
    // Two seconds at most are allowed for the tour. The bound of four columns is checked in each
    // frame, so an overshoot that is walked back would be caught too.
    for (int i = 0; i < 120 && beetle->state != AIAction::Stopped; ++i) {
        Frames(*beetle, 1);
        EXPECT_LE(std::abs(beetle->cell.x - 20), 4);
        farthest = std::max(farthest, std::abs(beetle->cell.x - 20));
    }
    EXPECT_GE(farthest, 3);
    EXPECT_EQ((beetle->cell.x - 20) * direction > 0, true) << "it went the drawn way";
}

TEST_F(BeetleTest, ThePathMakersKeepItNearItsNestAndWithinItsWalk) {
    Beetle::AddNest(Nest(7, 18, 9, 1, 1));
    Beetle* beetle = MakeBeetle(20, 9, 7);
    Beetle* stray = MakeBeetle(20, 9, 0);
    ASSERT_TRUE(beetle && stray);
    // The sign of the last argument picks the side and its size is the bound around the start
    // column 20. The positive one prefers large columns with 40 - x, 40 being the map's width, and
    // the negative one prefers small columns with x.
    Ref<PathBeetleWalk> right(new PathBeetleWalk(beetle, beetle->path.Get(), 4));
    Ref<PathBeetleWalk> left(new PathBeetleWalk(beetle, beetle->path.Get(), -4));
    Ref<PathBeetleWalk> free(new PathBeetleWalk(stray, stray->path.Get(), 4));
    EXPECT_EQ(right->nestCell, vec2<int>(18, 9));
    EXPECT_EQ(free->nestCell, vec2<int>(0, 0));
    // Distance is measured to the nest at (18, 9). Column 26 is 8 away, 64 against 64, and costs
    // nothing extra; column 27 is 9 away and adds 81 + 100, so the right-hand walk scores 13 + 181
    // = 194. The row counts as well: (18, 0) is also 9 away. The beetle without a nest pays no
    // such extra.
    const struct Case {
        vec2<int> node;
        int right;
        int left;
        int free;
    } cases[] = {
        // Inside the brood radius (8): only the pull towards the edge.
        {{22, 9}, 40 - 22, 22, 40 - 22},
        {{26, 9}, 40 - 26, 26, 40 - 26},
        // Beyond it: the squared distance plus 100 on top.
        {{27, 9}, 40 - 27 + 81 + 100, 27 + 81 + 100, 40 - 27},
        {{18, 0}, 40 - 18 + 81 + 100, 18 + 81 + 100, 40 - 18},
    };
    for (const Case& c : cases) {
        PathPoint node(c.node.x, c.node.y);
        EXPECT_EQ(right->Heuristic(&node, nullptr), c.right) << c.node.x << "," << c.node.y;
        EXPECT_EQ(left->Heuristic(&node, nullptr), c.left);
        EXPECT_EQ(free->Heuristic(&node, nullptr), c.free);
    }
    // Column 24 is exactly four from the start and allowed, 25 is not. The bound ignores the
    // preferred side: column 16 is open to the walk that leans right.
    EXPECT_TRUE(right->IsPassable(vec2<int>(24, 9), vec2<int>(23, 9)));
    EXPECT_FALSE(right->IsPassable(vec2<int>(25, 9), vec2<int>(24, 9)));
    EXPECT_TRUE(right->IsPassable(vec2<int>(16, 9), vec2<int>(17, 9))) << "the bound holds both ways";
    EXPECT_FALSE(left->IsPassable(vec2<int>(15, 9), vec2<int>(16, 9)));
}

// While it walks it draws 0..9 every half second; a 5 pauses it with the
// idle clock set for a special idle animation; the animation's end sends it
// walking again.
TEST_F(BeetleTest, WhileWalkingItPausesNowAndThenUntilItsIdleAnimationEnds) {
    Dwarf(38, 1);  // far out of its sight: monsters leave a colony without dwarves
    Beetle* beetle = MakeBeetle(2, 9);
    ASSERT_NE(beetle, nullptr);
    const int idle1 = AI::AnimationIndexOf(HashStringBase<32>("idle1"));
    testsupport::ScriptedAnimation* idle = agenttest::GiveAnimation(*beetle, idle1);
    idle->finished = false;
    // A long walk along the cave floor.
    std::vector<vec2<int>> cells;
    // The path has 36 cells, so the walk is long enough for the random draws to bring a pause
    // before it ends.
    for (int x = 2; x <= 37; ++x) cells.emplace_back(x, 9);
    GivePath(*beetle, cells);
    beetle->SetJob(AIAction::Wander);
    beetle->SetState(AIAction::Walk);
    // The long delay outlasts the 20 seconds of the loop and keeps a fresh tour from replacing the
    // given path.
    beetle->walkDelay = 100.0f;
    bool paused = false;
    float walked = 0.0f;
    for (int frame = 0; frame < 60 * 20 && !paused; ++frame) {
        // The state is taken before the frame, because the frame that begins the pause also ends
        // the walking. Read afterwards, the pause could never be seen to come out of a walk.
        const bool walking = beetle->state == AIAction::Walk;
        Frames(*beetle, 1);
        if (walking) walked += 1.0f / 60.0f;
        paused = walking && beetle->job == AIAction::TimedAction;
    }
    ASSERT_TRUE(paused) << "a five comes up while it walks";
    EXPECT_GE(walked, 2.0f) << "not before its first two seconds of walking";
    EXPECT_EQ(beetle->state, AIAction::None);
    // The clock begins at 2 seconds, which is why no pause comes earlier, and is set to half a
    // second from then on for the following draws.
    EXPECT_FLOAT_EQ(beetle->pauseClock, 0.5f);
    EXPECT_NEAR(beetle->idleTime, 14.0f, 0.1f);
    EXPECT_EQ(beetle->velocity, vec2<float>());
    Frames(*beetle, 30);
    EXPECT_EQ(beetle->job, AIAction::TimedAction) << "still looking around";
    // The beetle must be playing idle1 and that animation must have ended for the pause to be
    // over. Until now it was unfinished, which held the beetle for the 30 frames above.
    beetle->animationIndex = idle1;
    idle->finished = true;
    Frames(*beetle, 1);
    EXPECT_EQ(beetle->job, AIAction::Wander);
}

TEST_F(BeetleTest, ADwarfOnItsNextWaypointBecomesItsTargetOnlyWhileAttacking) {
    const struct Case {
        const char* name;
        int job;
        int state;
        bool taken;
    } cases[] = {
        {"attacking, walking", AIAction::Attack, AIAction::Walk, true},
        {"attacking, climbing", AIAction::Attack, AIAction::Climb, true},
        {"attacking, standing", AIAction::Attack, AIAction::None, false},
        {"touring", AIAction::Wander, AIAction::Walk, false},
        {"fleeing", AIAction::Escape, AIAction::Walk, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AIManager::ClearInstance();
        Beetle* beetle = MakeBeetle(20, 9);
        ASSERT_NE(beetle, nullptr);
        testsupport::PlacedWorker* dwarf = Dwarf(22, 9);
        agenttest::GivePath(*beetle, {{20, 9}, {21, 9}, {22, 9}});
        // The path stands at index 1, the cell (21, 9), and the dwarf occupies the one after it,
        // (22, 9). That cell ahead is the one AttackStep has to look at.
        beetle->path->index = 1;
        beetle->job = c.job;
        beetle->state = c.state;
        beetle->AttackStep();
        EXPECT_EQ(beetle->target.Get() == static_cast<IEnemyBase*>(dwarf), c.taken);
        if (c.taken) {
            EXPECT_EQ(beetle->job, AIAction::Attack);
            // The target's cell is recorded along with the target itself, so it must match where
            // the dwarf stands now.
            EXPECT_EQ(beetle->recordedTargetCell, vec2<int>(22, 9));
        }
    }
}

// --- the grid walk ---

TEST(BeetleGridTest, FreeNeighboursComeRowByRowAndStayInsideTheGrid) {
    VisitedCells visited;
    visited.width = 10;
    visited.height = 6;
    // A cell's index is column plus row times width: 24 is (4, 2) and 33 is (3, 3). Both are
    // missing from the neighbours of (4, 3) in the first case. With width 10, stepping right from
    // (9, 1) would give index 20, which is (0, 2), so the edges must be checked on the coordinates
    // and not on the index.
    visited.indexes = {4 + 2 * 10, 3 + 3 * 10};
    const struct Case {
        const char* name;
        vec2<int> cell;
        std::vector<vec2<int>> expected;
    } cases[] = {
        {"inside, two visited", {4, 3}, {{3, 2}, {5, 2}, {5, 3}, {3, 4}, {4, 4}, {5, 4}}},
        {"top left corner", {0, 0}, {{1, 0}, {0, 1}, {1, 1}}},
        {"bottom right corner", {9, 5}, {{8, 4}, {9, 4}, {8, 5}}},
        {"left edge", {0, 2}, {{0, 1}, {1, 1}, {1, 2}, {0, 3}, {1, 3}}},
        {"right edge", {9, 1}, {{8, 0}, {9, 0}, {8, 1}, {8, 2}, {9, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list already holds a cell that is no neighbour in any case. It must still be in
        // front afterwards: the function appends and does not clear what the caller collected
        // before.
        std::vector<vec2<int>> out = {{7, 7}};
        CollectFreeNeighbourCells(c.cell, visited, out);
        std::vector<vec2<int>> expected = {{7, 7}};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(out, expected);
    }
}

}  // namespace
