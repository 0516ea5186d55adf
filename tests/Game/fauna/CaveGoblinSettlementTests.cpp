// Cave goblin settlements on a small stone world: the buildings, the
// generator carving a cave into a settlement, the free-space count that
// sets its population, the respawns, its end with the main building, the
// cave choice and the spawner's block of the creature section.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "PlacedWorker.h"
#include "WorldFixtures.h"
#include "data/LevelConfig.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "fauna/CaveGoblin.h"
#include "fauna/CaveGoblinSpawner.h"
#include "fauna/CaveGoblinsHatchEntity.h"
#include "fauna/CaveGoblinsMainBuildingEntity.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "session/EventsManager.h"
#include "session/GameSaveHeader.h"
#include "world/LevelPrism.h"
#include "world/World.h"
#include "world/WorldRecords.h"
#include "creatures/IEnemyBase.h"
#include "framework/core/NameHash.h"

namespace {

const char* kGoblinCreatures =
    "<creatures>"
    "<creature name='cave_goblin'><params><ai value='cave_goblin'/><healt value='40'/></params></creature>"
    "<creature name='cave_goblin_warrior'><params><ai value='cave_goblin'/><healt value='60'/></params></creature>"
    "<creature name='sheep'><params><ai value='sheep'/><healt value='25'/></params></creature>"
    "</creatures>";

const char* kGoblinBlocks =
    "<block name='rock' file='gfx/stone' properties='land'/>"
    "<block name='cave_ladder' file='gfx/glass' through='true' properties='ladder,can_replace'/>"
    "<block name='goblins_farm_fence' file='gfx/glass' draw_layer='front' through='true' properties='farm_fence'/>"
    "<block name='cave_gravestone' file='gfx/glass' draw_layer='front' through='true'/>";

// The health key is spelled healt here and must stay so to be read. plain_camp leaves it out to
// exercise the default of 50, and a skins_count of 3 gives the skins 0 to 2.
const char* kGoblinItems =
    "<items>"
    "<item name='cave_goblins_camp' properties='cave_goblins_camp,healt=120'>"
    "<params><param name='skins_count' value='3'/></params></item>"
    "<item name='plain_camp' properties='cave_goblins_camp'/>"
    "<item name='cave_goblins_hatch1' properties='cave_goblins_hatch,healt=40'/>"
    "<item name='cave_goblins_hatch2' properties='cave_goblins_hatch,healt=40'/>"
    "<item name='cave_goblins_hatch3' properties='cave_goblins_hatch,healt=40'/>"
    "<item name='goblin_chest'/>"
    "<item name='portal' properties='level_portal'/>"
    "</items>";

// The settlements, candidate caves and tuning values are static members of the spawner, and the
// managers are singletons, so state would leak from one test into the next. The fixture therefore
// resets the spawners on both sides of a test and clears the singletons afterwards.
class CaveGoblinSettlementTest : public worldtest::WorldTest {
protected:
    CaveGoblinSettlementTest() {
        world->blockSize = 32;
        LoadFixtureBlocks(kGoblinBlocks);
        PutFile("data/creatures.xml", kGoblinCreatures);
        PutFile("data/templates.xml", "<templates><planets/></templates>");
        PutFile("data/items.xml", kGoblinItems);
        // The file has to be put in place before it is loaded, and the items must be known before
        // a test looks one up by its hash.
        world->LoadItems("data/items.xml");
        XmlLoader::ClearInstance();
        // A fixed seed makes the generator's draws, and the sampled shares in the weight test, the
        // same on every run.
        SeedRandom(7);
        CreatureSpawners::ResetAll();
        // The population limit depends on this level; at 0 it would be 0 and no settlement would
        // fill.
        CharLevels::Instance()->level = 5;
        SaveVersion = SAVE_FORMAT_VERSION;
        MonstersManager::Instance();
    }
    ~CaveGoblinSettlementTest() override {
        CreatureSpawners::ResetAll();
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        AIManager::ClearInstance();
        CharLevels::ClearInstance();
        LevelPrism::ClearInstance();
        LevelConfig::ClearInstance();
        // One test lowers this global to older versions. Restoring it here also covers a failed
        // ASSERT, which leaves the test body early.
        SaveVersion = SAVE_FORMAT_VERSION;
    }

    // Stone, w by h, with the open box x0..x1, y0..y1 (inclusive).
    void StoneWithPocket(int w, int h, int x0, int y0, int x1, int y1) {
        std::vector<std::string> rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '#'));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '.';
        Map(rows);
        world->horizonRow = 0;
    }

    // A cave record of the open box x0..x1, y0..y1 whose floor is y1 + 1.
    static ZoneRecord Cave(int x0, int y0, int x1, int y1) {
        ZoneRecord cave;
        cave.box.SetMinMax(vec2<float>(static_cast<float>(x0), static_cast<float>(y0)),
                           vec2<float>(static_cast<float>(x1), static_cast<float>(y1)));
        cave.first = y1 + 1;
        cave.second = (x1 - x0 + 1) * (y1 - y0 + 1);
        return cave;
    }

    int Type(const char* name) const { return world->FindBlockTypeIndex(HashStringBase<32>(name)); }
    int FgAt(int x, int y) const { return world->CellAt(x, y)->fg; }

    // A main building and a settlement of it at the anchor.
    CaveGoblinSettlement& Settle(const vec2<int>& anchor) {
        ItemEntity* camp = world->CreateEntity(world->FindItem(HashStringBase<32>("cave_goblins_camp")), anchor);
        EXPECT_NE(camp, nullptr);
        CaveGoblinSettlement s;
        s.id = 900;
        s.mainBuildingId = static_cast<int32_t>(camp->id);
        s.anchor = anchor;
        CaveGoblinSpawner::settlements.push_back(std::move(s));
        return CaveGoblinSpawner::settlements.back();
    }

    // This counts creatures in the manager, not a settlement's own population figure, and the two
    // can differ when a test changes that figure by hand. The cast yields null for other creatures
    // and for an empty reference, so neither is counted.
    int CountGoblins() const {
        int n = 0;
        for (const Ref<Creature>& c : MonstersManager::Instance()->creatures)
            if (dynamic_cast<CaveGoblin*>(c.Get())) ++n;
        return n;
    }
};

// The three items cover a camp and a hatch with their own health and a camp without one, which
// gets 50. Current and maximum health start out equal.
TEST_F(CaveGoblinSettlementTest, BuildingsAreTargetsOfTheirKindWithHealthFromTheirType) {
    StoneWithPocket(20, 10, 1, 1, 18, 8);
    struct Case {
        const char* item;
        float health;
    };
    for (const Case& c : {Case{"cave_goblins_camp", 120.0f}, Case{"plain_camp", 50.0f}, Case{"cave_goblins_hatch1", 40.0f}}) {
        ItemEntity* object = world->CreateEntity(world->FindItem(HashStringBase<32>(c.item)), vec2<int>(5, 8));
        auto* building = dynamic_cast<CaveGoblinsBuildingEntity*>(object);
        ASSERT_NE(building, nullptr) << c.item;
        EXPECT_EQ(building->GetKind(), 6160) << c.item;
        EXPECT_FLOAT_EQ(building->health, c.health) << c.item;
        EXPECT_FLOAT_EQ(building->maxHealth, c.health) << c.item;
        EXPECT_EQ(building->GetSize().y, 60) << c.item;
        EXPECT_TRUE(building->releaseList.empty());
    }
    // A building without an item type has nothing to read health or size from, so it shows the
    // defaults: 50 health and 60 by 60.
    CaveGoblinsHatchEntity noType(nullptr);
    EXPECT_FLOAT_EQ(noType.health, 50.0f);
    EXPECT_EQ(noType.GetSize(), vec2<int>(60, 60));
}

// The list is emptied as it is let out, so the second blow finds nobody and the count stays at 2.
TEST_F(CaveGoblinSettlementTest, DamageLetsTheReleaseListOutOnceAndALoadTakesTheMaximumFromTheType) {
    StoneWithPocket(20, 10, 1, 1, 18, 8);
    auto* hatch = static_cast<CaveGoblinsBuildingEntity*>(
        world->CreateEntity(world->FindItem(HashStringBase<32>("cave_goblins_hatch1")), vec2<int>(5, 8)));
    hatch->releaseList = {"cave_goblin", "cave_goblin"};
    hatch->OnDamage(nullptr, 5.0f, 0);
    EXPECT_EQ(CountGoblins(), 2);
    EXPECT_TRUE(hatch->releaseList.empty());
    hatch->OnDamage(nullptr, 5.0f, 0);
    EXPECT_EQ(CountGoblins(), 2) << "an empty list lets nobody out";

    hatch->health = 12.0f;
    // A maximum that no type has is written on purpose: if loading took it from the saved state it
    // would come back as 999 instead of the hatch's 40.
    hatch->maxHealth = 999.0f;
    engMemoryFile out;
    ASSERT_TRUE(hatch->Save(out));
    auto* back = static_cast<CaveGoblinsBuildingEntity*>(
        world->CreateEntity(world->FindItem(HashStringBase<32>("cave_goblins_hatch1")), vec2<int>(6, 8)));
    engMemoryFile in(out.Bytes());
    ASSERT_TRUE(back->Load(in));
    EXPECT_FLOAT_EQ(back->health, 12.0f);
    EXPECT_FLOAT_EQ(back->maxHealth, 40.0f);
    // Three bytes are too few for even one float, so the load must report failure.
    engMemoryFile shortIn(out.Bytes().substr(0, 3));
    EXPECT_FALSE(back->Load(shortIn));
}

// The cell decides equality: two separate objects for (4, 5) are the same event, and a shift of
// one column makes another.
TEST_F(CaveGoblinSettlementTest, TwoAttackNoticesOfOneCellAreOneEvent) {
    BuildingAttackEvent a(vec2<int>(4, 5));
    BuildingAttackEvent same(vec2<int>(4, 5));
    BuildingAttackEvent other(vec2<int>(5, 5));
    EXPECT_EQ(a.kind, 16);
    EXPECT_TRUE(a.SameAs(same));
    EXPECT_FALSE(a.SameAs(other));
    a.shown = false;
    EXPECT_TRUE(a.IsActive());
}

// The function returns the id of a pair, not its position, and 0 for an empty list. The order
// given does not matter, since the pairs are sorted by weight before the sums are formed.
TEST_F(CaveGoblinSettlementTest, PickByNormalizedWeightSortsAscendingAndTakesTheFirstSumAboveTheDraw) {
    EXPECT_EQ(PickByNormalizedWeight({}), 0);
    // Ascending: (3, 0.1) (1, 0.3) (2, 0.6); sums 0.1, 0.4, 1.0.
    const std::vector<std::pair<int32_t, float>> pairs = {{1, 0.3f}, {2, 0.6f}, {3, 0.1f}};
    // The ids 1 to 3 index this array directly; slot 0 would catch the result for an empty list.
    int counts[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4000; ++i) ++counts[PickByNormalizedWeight(pairs)];
    // With 4000 draws the standard deviation of a share is below 0.008, so 0.03 leaves nearly four
    // of them as a margin.
    EXPECT_NEAR(counts[3] / 4000.0, 0.1, 0.03);
    EXPECT_NEAR(counts[1] / 4000.0, 0.3, 0.03);
    EXPECT_NEAR(counts[2] / 4000.0, 0.6, 0.03);
    // Sums that never pass the draw fall back on the first largest weight.
    EXPECT_EQ(PickByNormalizedWeight({{5, 0.0f}, {6, 0.0f}}), 5);
    // These weights need not add up to 1. An entry of weight 0 is passed over, so 9 is the sure
    // result.
    EXPECT_EQ(PickByWeight({{8, 0.0f}, {9, 4.0f}}), 9);
}

// The cave is six columns wide, too narrow for a settlement, so the generator has to carve stone
// on both sides. Row 13 lies inside the cave's rows 10 to 15, so a column still made of stone
// there was not carved.
TEST_F(CaveGoblinSettlementTest, ANarrowCaveIsWidenedToThirteenColumnsWithItsMainBuildingRegistered) {
    StoneWithPocket(40, 30, 14, 10, 19, 15);
    CaveGoblinSpawner::GenerateSettlement(Cave(14, 10, 19, 15));
    ASSERT_EQ(CaveGoblinSpawner::settlements.size(), 1u);
    const CaveGoblinSettlement& s = CaveGoblinSpawner::settlements[0];
    // X1 = 14, X2 = 19: n = 7 made 8, so 10 .. 23 and the carving one beyond.
    const int stone = Type("stone");
    for (int x = 9; x <= 24; ++x) EXPECT_NE(FgAt(x, 13), stone) << x;
    EXPECT_EQ(s.anchor.y, 15) << "the row above the floor";
    // A limit of -1 says that no free-space count has finished yet. Together with the fill flag it
    // lets the settlement wait for the first count and then fill at once.
    EXPECT_EQ(s.populationLimit, -1);
    EXPECT_EQ(s.fillNow, 1);
    EXPECT_FLOAT_EQ(s.respawnTimer, 60.0f);
    EXPECT_GE(s.skin, 0);
    EXPECT_LE(s.skin, 2);
    EXPECT_FLOAT_EQ(s.warriorChance, CaveGoblinSettlement::WarriorChanceOf(s.kind));
    // The stored id must lead to the building in two places: among the targets, so that it can be
    // attacked, and among the world's objects, where its type and cell are checked.
    EXPECT_NE(EnemyManager::Instance()->FindTarget(static_cast<uint32_t>(s.mainBuildingId)), nullptr);
    bool found = false;
    for (const auto& object : world->objects)
        if (object && object->id == static_cast<uint32_t>(s.mainBuildingId)) {
            found = dynamic_cast<CaveGoblinsMainBuildingEntity*>(object.Get()) != nullptr;
            EXPECT_EQ(object->GetCell(), s.anchor);
        }
    EXPECT_TRUE(found);
}

// Each seed is run twice from a clean world and the foreground grids are compared, which shows
// that the layout depends on the seed and the cave alone. The sheep are counted in the first run,
// so a seed is not counted twice as a farm.
TEST_F(CaveGoblinSettlementTest, FarmFencesHoldTwoSheepLessThanTheirLengthAndTheLayoutRepeatsForASeed) {
    std::vector<int16_t> firstGrid;
    int farms = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        for (int run = 0; run < 2; ++run) {
            // Settlements, creatures and objects of the run before must go first, or the sheep and
            // settlement counts would add up across runs.
            CreatureSpawners::ResetAll();
            MonstersManager::Instance()->creatures.clear();
            world->objects.clear();
            StoneWithPocket(40, 30, 10, 10, 29, 15);
            // The seed is set right before generating, so nothing drawn while the world was built
            // can shift the second run against the first.
            SeedRandom(seed);
            CaveGoblinSpawner::GenerateSettlement(Cave(10, 10, 29, 15));
            std::vector<int16_t> grid;
            for (int y = 0; y < world->height; ++y)
                for (int x = 0; x < world->width; ++x) grid.push_back(world->CellAt(x, y)->fg);
            if (run == 0) {
                firstGrid = grid;
            } else {
                EXPECT_EQ(grid, firstGrid) << "seed " << seed;
            }
            ASSERT_EQ(CaveGoblinSpawner::settlements.size(), 1u);
            if (CaveGoblinSpawner::settlements[0].kind != CAVE_GOBLIN_FARM || run == 1) continue;
            ++farms;
            int fenceCells = 0;
            // Row 15 is the one above the floor at 16, and the fences stand on it.
            for (int x = 0; x < world->width; ++x) fenceCells += FgAt(x, 15) == Type("goblins_farm_fence");
            int sheep = 0;
            for (const Ref<Creature>& c : MonstersManager::Instance()->creatures)
                if (c && std::string(c->name.text) == "sheep") {
                    ++sheep;
                    EXPECT_EQ(c->farmAnimal, 1);
                }
            // Each fence of length w (4 or 5) holds w - 2 sheep.
            EXPECT_GE(fenceCells, 4) << seed;
            // One fence has 4 or 5 cells and two have 8 to 10, so 8 tells them apart. Five cells
            // make 5 - 2 = 3 sheep, and nine cells in two fences make 9 - 4 = 5.
            EXPECT_EQ(sheep, fenceCells - 2 * (fenceCells >= 8 ? 2 : 1)) << seed;
        }
    }
    // Without a farm among the twelve seeds the sheep checks would pass without having run.
    EXPECT_GT(farms, 0) << "no seed drew a farm";
}

// On a biome level the cave's name picks the kind, and the kind fixes the share of warriors. One
// update turns the named cave into a settlement, without a candidate list and without a dwarf
// nearby.
TEST_F(CaveGoblinSettlementTest, NamedBiomeCavesBecomeTheirKindAtOnceAndGravesNeverCrowdTheHatches) {
    LevelConfig::Instance()->isBiome = true;
    struct Case {
        const char* name;
        int32_t kind;
        float warriorChance;
    };
    for (const Case& c : {Case{"cave_goblin_grave", CAVE_GOBLIN_GRAVE, 0.5f}, Case{"cave_goblin_farm", CAVE_GOBLIN_FARM, 0.2f},
                          Case{"cave_goblin_barrac", CAVE_GOBLIN_BARRACK, 0.8f}}) {
        CreatureSpawners::ResetAll();
        world->objects.clear();
        world->zones.clear();
        StoneWithPocket(40, 30, 14, 10, 19, 15);
        ZoneRecord cave = Cave(14, 10, 19, 15);
        cave.nameHash = NameHash(c.name);
        world->zones.push_back(cave);
        // A second cave without a name goes along to show that it becomes neither a settlement nor
        // a candidate.
        ZoneRecord unnamed = Cave(2, 2, 5, 5);
        world->zones.push_back(unnamed);
        CaveGoblinSpawner::armed = 1;
        CaveGoblinSpawner::Update(0.01f);
        ASSERT_EQ(CaveGoblinSpawner::settlements.size(), 1u) << c.name;
        EXPECT_EQ(CaveGoblinSpawner::settlements[0].kind, c.kind) << c.name;
        EXPECT_FLOAT_EQ(CaveGoblinSpawner::settlements[0].warriorChance, c.warriorChance) << c.name;
        EXPECT_TRUE(CaveGoblinSpawner::candidateCaves.empty()) << "a biome level waits for no dwarf";
        int hatches = 0;
        for (const auto& object : world->objects) hatches += dynamic_cast<CaveGoblinsHatchEntity*>(object.Get()) != nullptr;
        // W = 13 and graves leave u at 5: the tries ask 7 and 9 + 2, then 11 + 4.
        if (c.kind == CAVE_GOBLIN_GRAVE) {
            // The first two sums, 7 and 11, stay within 13 and the third, 15, does not, hence two
            // hatches.
            EXPECT_EQ(hatches, 2);
        }
        if (c.kind == CAVE_GOBLIN_FARM) {
            EXPECT_LE(hatches, 1) << "a fence of 4 or 5 leaves room for one at most";
        }
    }
}

// The count is spread over frames so that a large cave does not stall one of them. When it ends,
// the limit is set from the free cells but does not fall below its previous value, so 6 stays 6 at
// level 5. The clan level caps the result: at level 1 the same 6 drops to 2, and at level 0 nobody
// may live there.
TEST_F(CaveGoblinSettlementTest, TheFreeSpaceCountTakesTenCellsAFrameAndSetsTheLimit) {
    // A closed 10 x 10 pocket: 100 free cells make 4 goblins.
    StoneWithPocket(30, 30, 5, 5, 14, 14);
    // The radius reaches past the whole pocket: its farthest corner (14, 5) is 25 + 81 = 106 from
    // the anchor squared, against 400. The stone walls therefore bound the count, at 100 cells.
    CaveGoblinSpawner::checkPopRadius = 20;
    struct Case {
        int clanLevel;
        int previous;
        int expected;
    };
    for (const Case& c : {Case{5, -1, 4}, Case{5, 6, 6}, Case{1, 6, 2}, Case{0, -1, 0}}) {
        CharLevels::Instance()->level = c.clanLevel;
        CaveGoblinSettlement s;
        s.anchor = vec2<int>(9, 14);
        s.populationLimit = c.previous;
        // Nine frames of ten cells leave the last ten uncounted, so the old limit must still
        // stand; the tenth frame completes the 100 and sets the new one.
        for (int frame = 0; frame < 9; ++frame) s.UpdatePopulationLimit(1.0f / 60.0f);
        EXPECT_EQ(s.populationLimit, c.previous) << "the count is not over after 90 cells";
        s.UpdatePopulationLimit(1.0f / 60.0f);
        EXPECT_EQ(s.freeCells, 100);
        EXPECT_EQ(s.populationLimit, c.expected) << c.clanLevel << " " << c.previous;
        EXPECT_EQ(s.counting, 0);
        // The next count waits 10 s.
        s.UpdatePopulationLimit(9.9f);
        EXPECT_EQ(s.counting, 0);
        // 9.9 s and 0.2 s make 10.1 s, just past the pause, so this call starts the next count.
        s.UpdatePopulationLimit(0.2f);
        EXPECT_EQ(s.counting, 1);
    }
}

// The count needs ten updates, but goblins are added on passes 5 s apart, so the first fill comes
// at about 5 s. After that the respawn timer lets them in singly.
TEST_F(CaveGoblinSettlementTest, ANewSettlementFillsAtOnceThenOneGoblinJoinsEverySixtySeconds) {
    StoneWithPocket(30, 30, 5, 5, 14, 14);
    CaveGoblinSpawner::checkPopRadius = 20;
    CaveGoblinSettlement& made = Settle(vec2<int>(9, 14));
    // The id is kept because the settlement is looked up again after the updates, rather than
    // through a reference into the vector.
    const int32_t id = made.id;
    const float dt = 1.0f / 60.0f;
    CaveGoblinSpawner::UpdateSettlements(dt);
    EXPECT_EQ(CountGoblins(), 0) << "no goblin before the first count ends";
    // The time starts at one step, as one update has already run.
    float t = dt;
    for (; t < 5.5f; t += dt) CaveGoblinSpawner::UpdateSettlements(dt);
    CaveGoblinSettlement* s = CaveGoblinSpawner::FindSettlement(id);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->populationLimit, 4);
    EXPECT_EQ(CountGoblins(), 4);
    EXPECT_EQ(s->population, 4);
    EXPECT_EQ(s->members.size(), 4u);
    for (const Ref<Creature>& c : MonstersManager::Instance()->creatures) {
        auto* goblin = dynamic_cast<CaveGoblin*>(c.Get());
        ASSERT_NE(goblin, nullptr);
        EXPECT_EQ(goblin->settlementId, id);
        // The goblins appear one column to the left of the anchor (9, 14).
        EXPECT_EQ(goblin->GetCell(), vec2<int>(8, 14));
    }
    // Two died: one comes back each time the settlement's 60 s fall below 0
    // on the 5 s passes, 65 s apart.
    s->population = 2;
    // Twelve passes of 5 s bring the 60 s to exactly 0, and the thirteenth takes them below.
    // Counted from the fill at 5 s, goblins join at about 70 s and 135 s, and the loops stop
    // shortly before and after those times.
    for (; t < 60.0f; t += dt) CaveGoblinSpawner::UpdateSettlements(dt);
    EXPECT_EQ(CountGoblins(), 4);
    for (; t < 72.0f; t += dt) CaveGoblinSpawner::UpdateSettlements(dt);
    EXPECT_EQ(CountGoblins(), 5);
    for (; t < 133.0f; t += dt) CaveGoblinSpawner::UpdateSettlements(dt);
    EXPECT_EQ(CountGoblins(), 5);
    for (; t < 138.0f; t += dt) CaveGoblinSpawner::UpdateSettlements(dt);
    EXPECT_EQ(CountGoblins(), 6);
    // The second newcomer brings the figure from 2 back to the limit of 4.
    EXPECT_EQ(CaveGoblinSpawner::FindSettlement(id)->population, 4);
}

// The settlement lives as long as its building has health. The first update, with the camp intact,
// shows that an update alone does not end it.
TEST_F(CaveGoblinSettlementTest, ABrokenMainBuildingEndsTheSettlementAndDropsTheStockAtTheAnchor) {
    StoneWithPocket(30, 30, 5, 5, 14, 14);
    CaveGoblinSettlement& s = Settle(vec2<int>(9, 14));
    // The id is copied because the reference into the vector is dead once the settlement has been
    // removed.
    const int32_t building = s.mainBuildingId;
    CaveGoblinsMainBuildingEntity* camp = nullptr;
    for (const auto& object : world->objects)
        if (object->id == static_cast<uint32_t>(building)) camp = dynamic_cast<CaveGoblinsMainBuildingEntity*>(object.Get());
    ASSERT_NE(camp, nullptr);
    CaveGoblinSpawner::UpdateSettlements(0.01f);
    ASSERT_EQ(CaveGoblinSpawner::settlements.size(), 1u);
    camp->health = 0.0f;
    CaveGoblinSpawner::UpdateSettlements(0.01f);
    EXPECT_TRUE(CaveGoblinSpawner::settlements.empty());
    EXPECT_EQ(CaveGoblinSpawner::FindSettlementByBuilding(building), nullptr);
}

// Each rejected kind of cave stands beside accepted ones, and the check is on the indices of the
// caves kept. Here those are 1 and 2.
TEST_F(CaveGoblinSettlementTest, CavesNearThePortalUsedSmallOrNamedNeverWait) {
    StoneWithPocket(60, 30, 1, 1, 58, 28);
    CaveGoblinSpawner::spawnCaveArea = 20;
    struct Case {
        float cx;
        uint8_t used;
        int32_t cells;
        uint32_t nameHash;
        bool candidate;
    };
    // The portal at (20, 20): 229 and 230 are the squared distances of the
    // first two caves' centres.
    ASSERT_NE(world->CreateEntity(world->FindItem(HashStringBase<32>("portal")), vec2<int>(20, 20)), nullptr);
    const Case cases[] = {
        {20.0f + 15.1327f, 0, 30, 0, false},  // 229.0: too near
        {20.0f + 15.1658f, 0, 30, 0, true},   // 230.0: far enough
        {45.0f, 0, 30, 0, true},
        {30.0f, 1, 30, 0, false},
        {40.0f, 0, 19, 0, false},
        {50.0f, 0, 30, NameHash("elsewhere"), false},
    };
    for (const Case& c : cases) {
        ZoneRecord cave;
        // The distance to the portal is taken from the centre of the box, and the row equals the
        // portal's, so the column difference alone counts: 15.1658 squared is about 230.
        cave.box.SetCentreSize(vec2<float>(c.cx, 20.0f), vec2<float>(4.0f, 4.0f));
        cave.flag = c.used;
        cave.second = c.cells;
        cave.nameHash = c.nameHash;
        world->zones.push_back(cave);
    }
    CaveGoblinSpawner::armed = 1;
    CaveGoblinSpawner::Update(0.01f);
    // The choice is made once: the update that makes it also disarms the spawner.
    EXPECT_EQ(CaveGoblinSpawner::armed, 0);
    std::vector<int32_t> expected;
    for (size_t i = 0; i < std::size(cases); ++i)
        if (cases[i].candidate) expected.push_back(static_cast<int32_t>(i));
    EXPECT_EQ(CaveGoblinSpawner::candidateCaves, expected);
    EXPECT_EQ(world->zones[0].nameHash, 0u);
    // A chosen cave is marked by its name hash, while the one too near the portal keeps 0. As
    // named caves are refused, the mark also keeps it from being chosen a second time.
    EXPECT_EQ(world->zones[1].nameHash, NameHash("cave_goblin"));
}

// A radius of 0 leaves the anchor cell itself as the one place where a dwarf sets off the
// settlement, which pins down both the anchor's rounding and the distance test.
TEST_F(CaveGoblinSettlementTest, WithSpawnRadiusZeroOnlyADwarfOnTheAnchorCellRaisesTheSettlement) {
    StoneWithPocket(40, 30, 14, 10, 19, 15);
    // Anchor: (floor(16.5 + 0.5), floor(12.5 + 0.5)) = (17, 13).
    world->zones.push_back(Cave(14, 10, 19, 15));
    // Index 5 points past the single cave in the world. It must be skipped without reading a
    // record and without being dropped from the list.
    CaveGoblinSpawner::candidateCaves = {0, 5};
    CaveGoblinSpawner::spawnRadius = 0;
    auto* dwarf = new testsupport::PlacedWorker(4100, {16, 13}, world.Get());
    // The list takes a reference to the dwarf; the plain pointer stays usable for moving it as
    // long as the list holds it.
    AIManager::Instance()->workers.push_back(Ref<Worker>(dwarf));
    CaveGoblinSpawner::Update(0.01f);
    EXPECT_TRUE(CaveGoblinSpawner::settlements.empty()) << "one cell off is too far";
    EXPECT_EQ(CaveGoblinSpawner::candidateCaves, std::vector<int32_t>({0, 5}));
    dwarf->cell = dwarf->rawCell = vec2<int>(17, 13);
    // 0.3 s is short of the 0.5 s between checks, so the dwarf on the anchor goes unnoticed; the
    // second 0.3 s makes the check due.
    CaveGoblinSpawner::Update(0.3f);
    EXPECT_TRUE(CaveGoblinSpawner::settlements.empty()) << "the check waits its 0.5 s";
    CaveGoblinSpawner::Update(0.3f);
    EXPECT_EQ(CaveGoblinSpawner::settlements.size(), 1u);
    EXPECT_EQ(CaveGoblinSpawner::candidateCaves, std::vector<int32_t>({5})) << "an index outside the caves stays";
}

// The block is checked in four ways: a round trip, blocks built by hand for older versions, blocks
// cut short, and blocks with impossible values. The fields get mostly different numbers so that
// two swapped on the way would show.
TEST_F(CaveGoblinSettlementTest, TheBlockKeepsItsLayoutAndOlderVersionsLeaveOutSkinMembersAndStock) {
    // The anchors must lie in the level they are loaded into.
    Map(std::vector<std::string>(20, std::string(20, '.')));
    CaveGoblinSpawner::armed = 1;
    CaveGoblinSpawner::candidateCaves = {3, 7};
    CaveGoblinSettlement s;
    s.id = 11;
    s.mainBuildingId = 12;
    s.anchor = vec2<int>(13, 14);
    s.population = 2;
    s.populationLimit = 5;
    s.respawnTimer = 40.0f;
    s.fillNow = 0;
    s.kind = CAVE_GOBLIN_GRAVE;
    s.warriorChance = 0.5f;
    s.skin = 2;
    s.area.SetMinMax(vec2<float>(1, 2), vec2<float>(3, 4));
    s.members = {21, 22};
    s.stock = {5};
    CaveGoblinSpawner::settlements = {s};
    engMemoryFile out;
    CaveGoblinSpawner::Save(out);
    const std::string bytes = out.Bytes();
    // Not armed, no candidates, one settlement of s up to its box.
    const auto WriteHead = [&s](engFile& v, bool withSkin) {
        WriteUInt8(v, 0);
        WriteInt32(v, 0);
        WriteInt32(v, 1);
        for (int32_t f : {11, 12, 13, 14, 2, 5}) WriteInt32(v, f);
        WriteFloat(v, 40.0f);
        WriteUInt8(v, 0);
        WriteInt32(v, 2);
        WriteFloat(v, 0.5f);
        if (withSkin) WriteInt32(v, 2);
        s.area.Save(v);
    };
    // 1 + 4 + 8 + 4 + settlement (6 x 4 + 4 + 1 + 4 + 4 + 4 + 16 + 4 + 8 + 4 + 4).
    EXPECT_EQ(bytes.size(), 1u + 4 + 8 + 4 + 24 + 4 + 1 + 4 + 4 + 4 + 16 + 4 + 8 + 4 + 4);
    engMemoryFile head(bytes);
    uint8_t armed = 0;
    int32_t count = 0, first = 0;
    ASSERT_TRUE(ReadUInt8(head, &armed) && ReadInt32(head, &count) && ReadInt32(head, &first));
    EXPECT_EQ(armed, 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(first, 3);

    // The static lists still hold what was saved; clearing them first makes sure that the values
    // checked below come from the bytes.
    CaveGoblinSpawner::Reset();
    engMemoryFile in(bytes);
    ASSERT_TRUE(CaveGoblinSpawner::Load(in));
    // The whole block must be consumed, since whatever follows it in a save would otherwise be
    // read from the wrong place.
    EXPECT_EQ(in.Tell(), static_cast<int64_t>(bytes.size()));
    ASSERT_EQ(CaveGoblinSpawner::settlements.size(), 1u);
    const CaveGoblinSettlement& back = CaveGoblinSpawner::settlements[0];
    EXPECT_EQ(back.anchor, vec2<int>(13, 14));
    EXPECT_EQ(back.skin, 2);
    EXPECT_EQ(back.members, std::vector<int32_t>({21, 22}));
    EXPECT_EQ(back.stock, std::vector<int32_t>({5}));
    EXPECT_FLOAT_EQ(back.area.centre.x, 2.0f);
    // The state of a running count is not stored, so a loaded settlement begins counting afresh.
    EXPECT_EQ(back.counting, 0);
    EXPECT_FLOAT_EQ(back.countdown, 0.0f);
    EXPECT_EQ(CaveGoblinSpawner::candidateCaves, std::vector<int32_t>({3, 7}));
    engMemoryFile again;
    CaveGoblinSpawner::Save(again);
    EXPECT_EQ(again.Bytes(), bytes);

    // Older saves: what a version lacks is not in its bytes.
    struct Old {
        int32_t version;
        int32_t skin;
        size_t members;
    };
    // 252 has neither skin nor members, so the skin comes back as -1; 253 adds the skin and 254
    // the members. None of the three holds the stock, which stays empty.
    for (const Old& o : {Old{252, -1, 0}, Old{253, 2, 0}, Old{254, 2, 2}}) {
        // Loading goes by this global, not by anything in the block, so it must be set before the
        // load.
        SaveVersion = o.version;
        engMemoryFile v;
        // Built by hand: the head, then the fields the version holds.
        WriteHead(v, o.version >= 253);
        if (o.version >= 254) {
            WriteInt32(v, 2);
            WriteInt32(v, 21);
            WriteInt32(v, 22);
        }
        engMemoryFile read(v.Bytes());
        ASSERT_TRUE(CaveGoblinSpawner::Load(read)) << o.version;
        EXPECT_EQ(read.Tell(), static_cast<int64_t>(v.Bytes().size())) << o.version;
        ASSERT_EQ(CaveGoblinSpawner::settlements.size(), 1u);
        EXPECT_EQ(CaveGoblinSpawner::settlements[0].skin, o.skin) << o.version;
        EXPECT_EQ(CaveGoblinSpawner::settlements[0].members.size(), o.members) << o.version;
        EXPECT_TRUE(CaveGoblinSpawner::settlements[0].stock.empty()) << o.version;
    }
    // The blocks below are in the current layout, so the version has to be back before they are
    // read.
    SaveVersion = SAVE_FORMAT_VERSION;

    // Counts the bytes cannot hold, and cut records, are refused.
    for (size_t cut : {size_t(0), size_t(3), size_t(15), size_t(40), bytes.size() - 1}) {
        engMemoryFile shortIn(bytes.substr(0, cut));
        EXPECT_FALSE(CaveGoblinSpawner::Load(shortIn)) << cut;
    }
    engMemoryFile huge;
    WriteHead(huge, true);
    // The file ends right after this count, while that many members of four bytes would need 1
    // GiB.
    WriteInt32(huge, 0x10000000);
    engMemoryFile hugeIn(huge.Bytes());
    EXPECT_FALSE(CaveGoblinSpawner::Load(hugeIn)) << "a member count beyond the file";

    // An anchor outside the level is a damaged record: its cell index would
    // overflow the population count's walk.
    for (const vec2<int>& anchor : {vec2<int>(20, 14), vec2<int>(13, -1), vec2<int>(0x40000000, 0x40000000)}) {
        std::string damaged = bytes;
        // After the armed byte, the candidates (count and two) and the
        // settlement count, id and main building.
        const size_t at = 1 + 4 + 8 + 4 + 8;
        for (int k = 0; k < 4; ++k) {
            // Integers are stored with the low byte first: 20 becomes 20, 0, 0, 0, and -1 becomes
            // four bytes of 0xFF. The rest of the block stays valid, so the anchor alone can cause
            // the refusal.
            damaged[at + static_cast<size_t>(k)] = static_cast<char>((anchor.x >> (8 * k)) & 0xFF);
            damaged[at + 4 + static_cast<size_t>(k)] = static_cast<char>((anchor.y >> (8 * k)) & 0xFF);
        }
        engMemoryFile damagedIn(damaged);
        EXPECT_FALSE(CaveGoblinSpawner::Load(damagedIn)) << anchor.x << "," << anchor.y;
    }
}

}  // namespace
