// The crystal and mushroom spawner on a one-column world, where the spot it
// finds does not depend on the random origin, and the rings it searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "WorldFixtures.h"
#include "data/LevelConfig.h"
#include "quests/PrizeManager.h"
#include "world/houses/Houses.h"
#include "world/nature/CreepPlantsManager.h"

namespace {

using worldtest::MapSymbol;

// Drives the static spawner by hand on a world one column wide and checks where, when and whether
// it puts a crystal, mushroom or pumpkin. The fixture registers the block types and sets the
// spawner's limits in LevelConfig; each case then draws a column, calls Spawn once and reads back
// the waiting records in movingBlocks, the spawner's timer and the pumpkin count in PrizeManager.
// The timer is static and the managers are singletons, so cases set or clear them before spawning.
// The last test calls CollectRingCells directly on a square map.
constexpr int kHorizon = 5;

class CrystalSpawnerTest : public worldtest::WorldTest {
protected:
    CrystalSpawnerTest() {
        LoadTables("");
        std::string crystals;
        // All five share one light and colour, so the radius of 3 and the green of 200 read back
        // later hold whichever type the draw picks.
        for (const char* name : {"quartz", "pink_crystal", "grey_mushroom", "pink_mushroom", "needle_crystal"})
            crystals += std::string("<block name='") + name + "' file='gfx/" + name +
                        "' through='true' properties='cryst_mush_obj,light=3,color=10|200|90'/>";
        // The children clay and loam carry no property themselves, so a crystal accepted on
        // soil2_loam can only owe it to the parent's dirt. The pumpkin's count=5 is the limit that
        // a PrizeManager state of 5 reaches.
        LoadFixtureBlocks(crystals +
                          "<block name='soil' file='gfx/soil' properties='sand'>"
                          "<childs><block name='clay' file='gfx/clay'/></childs></block>"
                          "<block name='soil2' file='gfx/soil2' properties='dirt'>"
                          "<childs><block name='loam' file='gfx/loam'/></childs></block>"
                          "<block name='pumpkin' file='gfx/pumpkin' ontop='true' properties='count=5'/>");
        legend['c'] = MapSymbol{"soil2_loam", "", 0, 0};
        legend['s'] = MapSymbol{"soil_clay", "", 0, 0};
        legend['q'] = MapSymbol{"quartz", "", 0, 0};
        LevelConfig& level = *LevelConfig::Instance();
        level.crystalAndMushroomsTimer = 30;
        // With a distance of 5, quartz 3 or 4 rows from the spot counts as near, and quartz 9 rows
        // away does not.
        level.crystalAndMushroomsDistance = 5;
        level.crystalAndMushroomsIterMax = 40;
        new BlocksManager();
        // Every pumpkin counted: a pumpkin draw makes an ordinary search.
        PrizeManager::Instance()->state = 5;
    }
    ~CrystalSpawnerTest() override {
        CreepPlantsManager::ClearInstance();
        PrizeManager::ClearInstance();
        // The timer is static and would otherwise carry its last value into the next test.
        CreepPlantsManager::crystalTimer = 0.0f;
    }

    // One column 45 rows deep, empty but for the given rows; the origin then
    // falls on rows 20 to 44.
    void Column(const std::map<int, char>& rows) {
        std::vector<std::string> map(45, ".");
        for (const auto& row : rows) map[static_cast<size_t>(row.first)] = std::string(1, row.second);
        Map(map);
        // The horizon sets the lower bound of the origin: 5 + 15 gives row 20, and the last of the
        // 45 rows is 44.
        world->horizonRow = kHorizon;
    }
    // The rows holding a crystal or mushroom, its block delayed or placed.
    std::vector<int> CrystalRows() {
        // A pumpkin is written straight into its cell and leaves no record, so it does not show up
        // here.
        std::vector<int> out;
        for (const MovingBlockRecord& record : world->movingBlocks) out.push_back(record.toY);
        return out;
    }
    // The step of 1 takes the timer from 0.5 to -0.5, so one call is enough to start a search.
    void Spawn() {
        CreepPlantsManager::crystalTimer = 0.5f;
        CreepPlantsManager::SpawnCrystalsAndMushrooms(1.0f);
    }
};

TEST_F(CrystalSpawnerTest, TheBlockAppearsTwoSecondsAfterItsInstanceAndLight) {
    Column({{30, 'd'}});
    Spawn();
    ASSERT_EQ(CrystalRows(), std::vector<int>{29});
    const MovingBlockRecord& record = world->movingBlocks[0];
    EXPECT_EQ(record.duration, 2.0f);
    // Start and end row are equal: the record moves nothing and serves only as the delay before
    // the block appears.
    EXPECT_EQ(record.fromY, 29);
    EXPECT_EQ(CreepPlantsManager::crystalTimer, 30.0f);

    const vec2<int> q(0, 29);
    EXPECT_EQ(world->CellAt(0, 29)->fg, -1);
    BlockInstance* instance = BlocksManager::Instance()->GetAt(q);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->typeIndex, record.typeIndex);
    ASSERT_EQ(world->staticLightRecords.size(), 1u);
    const StaticLight& light = world->staticLightRecords[0];
    EXPECT_EQ(vec2<int>(light.x, light.y), q);
    EXPECT_EQ(light.radius, 3);
    EXPECT_EQ(light.color.g, 200);

    // Two steps of one second use up the duration of 2, yet the cell stays empty. The step after
    // them places the block, even with no time passing.
    world->UpdateFalling(1.0f);
    world->UpdateFalling(1.0f);
    EXPECT_EQ(world->CellAt(0, 29)->fg, -1);
    world->UpdateFalling(0.0f);
    EXPECT_EQ(world->CellAt(0, 29)->fg, record.typeIndex);
}

TEST_F(CrystalSpawnerTest, OnlyDirtOrADirtChildCloseEnoughBelowTheHorizonTakesACrystal) {
    // Depth is measured to the crystal's cell, not to the dirt: dirt at row 35 gives cell 34,
    // which is 34 - 5 = 29 below the horizon and accepted, while dirt at 36 gives 30 and is
    // refused. One near crystal is tolerated; a second within the distance refuses the spot.
    const struct {
        const char* what;
        std::map<int, char> rows;
        std::vector<int> placed;
    } cases[] = {
        {"on dirt", {{30, 'd'}}, {29}},
        {"on a child of a dirt type", {{30, 'c'}}, {29}},
        {"on a child of sand", {{30, 's'}}, {}},
        {"on stone", {{30, '#'}}, {}},
        {"29 rows below the horizon", {{35, 'd'}}, {34}},
        {"30 rows below the horizon", {{36, 'd'}}, {}},
        {"under water", {{30, 'd'}, {29, '~'}}, {}},
        {"one earlier crystal nearby", {{30, 'd'}, {26, 'q'}}, {29}},
        {"two earlier crystals nearby", {{30, 'd'}, {26, 'q'}, {25, 'q'}}, {}},
        {"two earlier crystals, one far", {{30, 'd'}, {26, 'q'}, {20, 'q'}}, {29}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Column(c.rows);
        new Water();
        // A new manager for each case, so that quartz instances of the case before do not count as
        // neighbours. Those of this case are registered by hand below.
        new BlocksManager();
        for (const auto& row : c.rows)
            if (row.second == 'q') BlocksManager::Instance()->GetOrCreate({0, row.first}, TypeIndex("quartz"), true);
        world->movingBlocks.clear();
        Spawn();
        EXPECT_EQ(CrystalRows(), c.placed);
        // A search that finds no spot still restarts the full countdown.
        EXPECT_EQ(CreepPlantsManager::crystalTimer, 30.0f);
    }
}

// The value left in the timer tells the cases apart: 0.5 untouched on a client, -0.5 when the
// origin is refused, 30 after a search that ran.
TEST_F(CrystalSpawnerTest, WhenTheSpawnerDoesNotSearch) {
    Column({{30, 'd'}});
    // A network client never spawns, and its timer does not run.
    StartNetworkGame(false);
    Spawn();
    EXPECT_TRUE(world->movingBlocks.empty());
    EXPECT_EQ(CreepPlantsManager::crystalTimer, 0.5f);
    Game::ClearInstance();

    // An origin in a house tries again next frame.
    Ref<House> house(new House());
    // The house covers the whole column, so whatever origin is drawn lies inside it.
    for (int y = 0; y < 45; ++y) house->cells.push_back(vec2<int>(0, y));
    world->houses = new Houses(world.Get());
    world->houses->houses.push_back(house);
    Spawn();
    EXPECT_TRUE(world->movingBlocks.empty());
    EXPECT_EQ(CreepPlantsManager::crystalTimer, -0.5f);
    world->houses->houses.clear();
    // The timer still stands at -0.5, so a step of zero length is enough to search again.
    CreepPlantsManager::SpawnCrystalsAndMushrooms(0.0f);
    EXPECT_EQ(CrystalRows(), std::vector<int>{29});

    // No rings: the timer starts again and nothing is placed.
    world->movingBlocks.clear();
    LevelConfig::Instance()->crystalAndMushroomsIterMax = 0;
    Spawn();
    EXPECT_TRUE(world->movingBlocks.empty());
    EXPECT_EQ(CreepPlantsManager::crystalTimer, 30.0f);
    // Nor before the timer ran out.
    LevelConfig::Instance()->crystalAndMushroomsIterMax = 40;
    // 30 - 29 leaves one second on the timer.
    CreepPlantsManager::SpawnCrystalsAndMushrooms(29.0f);
    EXPECT_TRUE(world->movingBlocks.empty());
}

TEST_F(CrystalSpawnerTest, APumpkinAttemptSearchesNearTheHorizonAndFallsBackToACrystal) {
    // A seed whose draws make a pumpkin attempt from an origin above row 4.
    uint32_t seed = 1;
    // Repeats the spawner's own draws in their order, so a change to that order must be made here
    // too: the ordinary origin row, a one in twenty chance of a pumpkin, then the pumpkin's origin
    // from 5 - 10 = -5 to 14. The first result is dropped, but its draw must still be taken.
    for (;; ++seed) {
        SeedRandom(seed);
        RandomRange(kHorizon + 15, 44);
        const bool pumpkin = RandomRange(0, 19) == 10;
        if (pumpkin && kHorizon - 10 + RandomRange(0, 19) <= 3) break;
    }
    // Row 3 is the cell above the spot at row 4. Out of season the attempt ends with nothing
    // placed, while a blocked cell above makes it fall back to a crystal.
    const struct {
        const char* what;
        std::map<int, char> rows;
        int month, day;
        int pumpkins;
        std::vector<int> crystals;
    } cases[] = {
        {"open above, in season", {{3, '.'}, {5, 'd'}}, 10, 20, 1, {}},
        {"open above, out of season", {{3, '.'}, {5, 'd'}}, 1, 1, 0, {}},
        {"blocked above: a crystal instead", {{3, '#'}, {5, 'd'}}, 10, 20, 0, {4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Column(c.rows);
        // The view looks elsewhere: a pumpkin never appears on screen.
        world->scroll = vec2<float>(-4000.0f, -4000.0f);
        world->movingBlocks.clear();
        PrizeManager::Instance()->state = 0;
        engine.engine.date = EngineDate{static_cast<uint8_t>(c.month), static_cast<uint16_t>(c.day), 2026, 1};
        // Seeded right before the spawn, so that no draw made while setting up shifts the sequence
        // found above.
        SeedRandom(seed);
        Spawn();
        EXPECT_EQ(PrizeManager::Instance()->state, c.pumpkins);
        EXPECT_EQ(world->CellAt(0, 4)->fg == TypeIndex("pumpkin"), c.pumpkins == 1);
        EXPECT_EQ(CrystalRows(), c.crystals);
    }
    // With the pumpkins counted full the attempt is an ordinary search.
    Column({{3, '.'}, {30, 'd'}});
    world->movingBlocks.clear();
    PrizeManager::Instance()->state = 5;
    SeedRandom(seed);
    Spawn();
    EXPECT_EQ(CrystalRows(), std::vector<int>{29});
}

TEST_F(CrystalSpawnerTest, RingsGrowByOneCellAndStayBelowTheHorizonAboveTheOrigin) {
    Map(std::vector<std::string>(40, std::string(40, '.')));
    world->horizonRow = 0;
    const vec2<int> origin(20, 20);
    std::vector<vec2<int>> extents, all;
    const size_t sizes[] = {1, 21, 24};
    for (int r = 1; r <= 3; ++r) {
        std::vector<vec2<int>> ring;
        // The extents carry the row widths from one ring to the next, so rings must be collected
        // from 1 upwards with the same vector. The sizes add up to 1 + 21 + 24 = 46 cells, 45 of
        // them distinct.
        CollectRingCells(origin, r, ring, extents);
        EXPECT_EQ(ring.size(), sizes[r - 1]) << r;
        for (const vec2<int>& cell : ring) {
            const int dx = cell.x - origin.x, dy = cell.y - origin.y;
            EXPECT_LT(dx * dx + dy * dy, (r + 1) * (r + 1)) << cell.x << "," << cell.y;
        }
        all.insert(all.end(), ring.begin(), ring.end());
    }
    // Only the origin comes twice: the first ring leaves no row widths.
    std::set<std::pair<int, int>> distinct;
    for (const vec2<int>& cell : all) distinct.insert({cell.x, cell.y});
    EXPECT_EQ(distinct.size(), all.size() - 1);

    world->horizonRow = 18;
    // Starting again from ring 1 needs empty widths, or the cells of the first run would count as
    // taken.
    extents.clear();
    std::vector<vec2<int>> ring;
    for (int r = 1; r <= 4; ++r) CollectRingCells(origin, r, ring, extents);
    for (const vec2<int>& cell : ring) EXPECT_GT(cell.y, 18) << cell.x << "," << cell.y;
    // Only the side towards the horizon is cut off: ring 4 still reaches row 20 + 4 = 24 below the
    // origin.
    EXPECT_TRUE(std::any_of(ring.begin(), ring.end(), [](const vec2<int>& cell) { return cell.y == 24; }));
}

}  // namespace
