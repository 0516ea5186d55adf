// The level generator's flora: wheat fields and trees of the vegetation
// template, crystals and mushrooms, snow cover, and the trees' height table
// as the host builds it and a client rebuilds it. Small maps, seeded
// generators.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Platform.h"
#include "WorldFixtures.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "data/XmlLoader.h"
#include "framework/core/Random.h"
#include "world/generation/LevelGenerator.h"
#include "world/nature/Trees.h"

namespace {

// The oak's own max_height of 1 differs from the heights the templates below give it, so the tests
// can tell that the template's number is the one used. Loam and peat have the same two children,
// which makes them families to match variants between; moss belongs to none.
const char* kFloraBlocks =
    "<block name='wheat' file='gfx/wheat' through='true'/>"
    "<block name='oak' file='gfx/oak' through='true' properties='tree,props=dirt,max_height=1,max_deep=0'/>"
    "<block name='birch' file='gfx/birch' through='true' properties='tree,props=dirt,max_height=3,max_deep=0'/>"
    "<block name='quartz' file='gfx/q' through='true'/>"
    "<block name='pink_crystal' file='gfx/q' through='true'/>"
    "<block name='grey_mushroom' file='gfx/q' through='true'/>"
    "<block name='pink_mushroom' file='gfx/q' through='true'/>"
    "<block name='needle_crystal' file='gfx/q' through='true'/>"
    "<block name='loam' file='gfx/loam' properties='dirt'>"
    "<childs><block name='dry' file='gfx/d'/><block name='roots' file='gfx/r'/></childs></block>"
    "<block name='peat' file='gfx/peat' properties='dirt'>"
    "<childs><block name='dry' file='gfx/d'/><block name='roots' file='gfx/r'/></childs></block>"
    "<block name='moss' file='gfx/moss'/>";

class LevelFloraTest : public worldtest::WorldTest {
protected:
    // The blocks are loaded first, because maps and TypeIndex look types up by name. Both random
    // sources get a fixed seed, so placement repeats from run to run.
    LevelFloraTest() {
        LoadFixtureBlocks(kFloraBlocks);
        config = new LevelConfig();
        // This name must match the element that Vegetation writes around its items.
        config->vegetationTemplate = "wood";
        legend['l'] = worldtest::MapSymbol{"loam_dry", "", 0, 0};
        legend['w'] = worldtest::MapSymbol{"", "", 0, 0x1f};
        Platform::rand_seed(5);
        SeedRandom(4711);
    }

    // The loader's instance is dropped after the file is written, so the next read takes the new
    // templates and not those already loaded. Call it before Prepare, which reads them.
    void Vegetation(const std::string& items) {
        PutFile("data/templates.xml", "<templates><vegetation><wood>" + items + "</wood></vegetation></templates>");
        XmlLoader::ClearInstance();
    }
    // A generator over the map as the earlier phases would leave it: no
    // start cells count while the World's horizon row is 0.
    void Prepare(LevelGenerator& generator, int horizon) {
        // Needs the finished map, since the bounds and the generator's size are taken from it. A
        // test that wants another horizonRow must set it after this call, which puts it at 0.
        world->ComputeUsedBounds();
        world->horizonRow = 0;
        // Column 1000 is far outside these maps, so no cell counts as close to the start or the
        // shop.
        world->trackedCell = vec2<int>(1000, 0);
        world->shopCell = vec2<int>(1000, 0);
        generator.world = world.Get();
        generator.width = world->width;
        generator.height = world->height;
        generator.horizon = horizon;
        generator.dirtType = TypeIndex("dirt");
        generator.wheatType = TypeIndex("wheat");
        generator.rootsType = TypeIndex("loam_roots");
        generator.vegetation.clear();
        generator.ReadVegetation(config->vegetationTemplate, generator.vegetation);
    }
    // Scans row by row from the top, so cells come sorted by y and then x. Expected lists must
    // keep that order: (3, 3) stands before (3, 4).
    std::vector<vec2<int>> CellsOf(const std::string& type) const {
        std::vector<vec2<int>> found;
        for (int y = 0; y < world->height; ++y)
            for (int x = 0; x < world->width; ++x)
                if (world->CellAt(x, y)->fg == TypeIndex(type)) found.emplace_back(x, y);
        return found;
    }

    LevelConfig* config = nullptr;
};

TEST_F(LevelFloraTest, VariantIndexFindsTheCounterpartInTheFamily) {
    LevelGenerator generator;
    generator.world = world.Get();
    const int loamRoots = TypeIndex("loam_roots");
    // The result stays in the family of a, and b only tells which variant is wanted. When a or b
    // is invalid there is no family to search, and b comes back as it is.
    const struct {
        const char* what;
        int a, b, expected;
    } cases[] = {
        {"an invalid type gives b", -1, loamRoots, loamRoots},
        {"an invalid b stays", TypeIndex("peat_dry"), -1, -1},
        {"a parent keeps itself", TypeIndex("loam"), loamRoots, TypeIndex("loam")},
        {"a child takes its own family's variant", TypeIndex("peat_dry"), loamRoots, TypeIndex("peat_roots")},
        {"b without a parent gives a's parent", TypeIndex("peat_dry"), TypeIndex("moss"), TypeIndex("peat")},
    };
    for (const auto& c : cases) EXPECT_EQ(generator.VariantIndex(c.a, c.b), c.expected) << c.what;
}

TEST_F(LevelFloraTest, FieldsSowRunsOfExactlyTheirWidthOnFlatDirt) {
    // Dirt stretches of 2 (too short), 3 (one field) and 4 (one field and a
    // leftover column); stone and a step break runs.
    Map({"................",
         "....ddd.........",
         "dd..###..dddd.dd",
         "################"});
    // Five fields are asked for but just two places are wide enough, so sowing has to stop when no
    // place is left. The stretch of four at columns 9 to 12 takes 9 to 11, and the single column
    // 12 is too narrow for another.
    Vegetation("<item name='wheat' points='5' width='3-3'/>");
    LevelGenerator generator;
    Prepare(generator, 2);
    generator.PlaceFieldsAndTrees();
    const std::vector<vec2<int>> wheat = CellsOf("wheat");
    EXPECT_EQ(wheat, (std::vector<vec2<int>>{{4, 0}, {5, 0}, {6, 0}, {9, 1}, {10, 1}, {11, 1}}));
    for (const vec2<int>& cell : wheat) {
        EXPECT_EQ(world->GetCellExtraBits(world->CellIndex(cell.x, cell.y)), 32) << cell.x;
        EXPECT_EQ(world->CellAt(cell.x, cell.y + 1)->fg, TypeIndex("dirt")) << cell.x;
    }
    // Fields are no trees.
    EXPECT_TRUE(world->trees->records.empty());
    EXPECT_TRUE(world->trees->maxHeights.empty());
}

TEST_F(LevelFloraTest, ATrunkStopsUnderTheFirstOccupiedCell) {
    // The only oak candidate is (3, 4): an overhang two cells above it.
    Map({"......",
         "......",
         "...#..",
         "......",
         "......",
         "###l##"});
    // The oak needs dirt, and the l in column 3 is the only such cell in the bottom row. The range
    // 5-5 leaves no chance in the height, so a shorter trunk is due to the overhang alone.
    Vegetation("<item name='oak' points='1' height='5-5'/>");
    LevelGenerator generator;
    Prepare(generator, 5);
    world->trees = new Trees(world.Get());
    // Stands for a table left by an earlier level; the moss entry must be gone after placement.
    world->trees->maxHeights = {{TypeIndex("moss"), 1}};
    generator.PlaceFieldsAndTrees();

    ASSERT_EQ(world->trees->records.size(), 1u);
    const TreeRecord& tree = world->trees->records[0];
    EXPECT_EQ(vec2<int>(tree.x, tree.y), vec2<int>(3, 4));
    // The stone is in row 2, so rows 3 and 4 are free and the trunk gets 2 cells. The record keeps
    // the full 5 as maxHeight, apart from the height reached, and its position is the lowest trunk
    // cell.
    EXPECT_EQ(tree.height, 2);
    EXPECT_EQ(tree.maxHeight, 5);
    EXPECT_EQ(tree.typeIndex, TypeIndex("oak"));
    EXPECT_EQ(CellsOf("oak"), (std::vector<vec2<int>>{{3, 3}, {3, 4}}));
    EXPECT_EQ(world->CellAt(3, 2)->fg, TypeIndex("stone"));
    // The table starts over with the placed kinds.
    EXPECT_EQ(world->trees->maxHeights, (std::vector<std::pair<int32_t, int32_t>>{{TypeIndex("oak"), 5}}));
    // The ground under it is loam_dry or became its roots.
    const int ground = world->CellAt(3, 5)->fg;
    EXPECT_TRUE(ground == TypeIndex("loam_dry") || ground == TypeIndex("loam_roots")) << ground;
}

TEST_F(LevelFloraTest, TheHostsHeightTableAndTheClientsAgree) {
    Map({"..........................",
         "..........................",
         "..........................",
         "..........................",
         "..........................",
         "ddddddddddddddddddddllllll",
         "##########################"});
    // Two oaks and three birches make the five records expected below. The upper end of each
    // range, 4 and 3, is what the height table has to hold.
    Vegetation("<item name='oak' points='2' height='2-4'/><item name='birch' points='3' height='1-3'/>");
    LevelGenerator generator;
    Prepare(generator, 5);
    generator.PlaceFieldsAndTrees();
    ASSERT_EQ(world->trees->records.size(), 5u);
    for (const TreeRecord& tree : world->trees->records) {
        EXPECT_EQ(tree.y, 4);
        EXPECT_GE(tree.maxHeight, tree.height);
        // Free sky above: every trunk stands at least one cell high.
        EXPECT_GE(tree.height, 1);
    }
    const auto host = world->trees->maxHeights;
    // Compared as a set, because the order of the host's table follows the placement. The client
    // builds its table from the template, so there the order is fixed, oak before birch.
    const std::set<std::pair<int32_t, int32_t>> expected{{TypeIndex("oak"), 4}, {TypeIndex("birch"), 3}};
    EXPECT_EQ((std::set<std::pair<int32_t, int32_t>>(host.begin(), host.end())), expected);

    // A made-up entry replaces the host's table, so the client's result cannot be the old one left
    // in place.
    world->trees->maxHeights = {{99, 99}};
    world->RestoreTreeMaxHeights();
    EXPECT_EQ(world->trees->maxHeights,
              (std::vector<std::pair<int32_t, int32_t>>{{TypeIndex("oak"), 4}, {TypeIndex("birch"), 3}}));
}

TEST_F(LevelFloraTest, AClientRestoresEachTemplateTypeOnce) {
    // The wheat has no height and is listed with 0. Of the two oak items the first counts, giving
    // 4 and not 9, and an unknown name keeps its place in the table as type -1.
    Vegetation("<item name='wheat' points='2' width='3-4'/><item name='oak' height='2-4'/>"
               "<item name='oak' height='6-9'/><item name='nothing' height='1-2'/>");
    world->RestoreTreeMaxHeights();
    ASSERT_TRUE(world->trees);
    const std::vector<std::pair<int32_t, int32_t>> expected{{TypeIndex("wheat"), 0}, {TypeIndex("oak"), 4}, {-1, 2}};
    EXPECT_EQ(world->trees->maxHeights, expected);
}

TEST_F(LevelFloraTest, CrystalsAndMushroomsKeepTheirDistance) {
    // Two floors below horizon + 5: 20 cells over dirt (two hold water,
    // stone ends it) and 30 over a child of a dirt type; the bottom row
    // has no ground under it.
    const std::vector<std::string> rows = {"..............................",
                                           "..............................",
                                           "..............................",
                                           "..............................",
                                           "..............................",
                                           "...........ww.................",
                                           "dddddddddddddddddddddd########",
                                           "..............................",
                                           "..............................",
                                           "llllllllllllllllllllllllllllll",
                                           ".............................."};
    Map(rows);
    new Water();
    const std::set<int> kinds{TypeIndex("quartz"), TypeIndex("pink_crystal"), TypeIndex("grey_mushroom"),
                              TypeIndex("pink_mushroom"), TypeIndex("needle_crystal")};
    // The map has 30 × 11 = 330 cells, so a ratio of 110 gives 330 / 110 = 3 plants. A ratio of 1
    // would want 330, but only 20 + 30 = 50 cells can take one. A ratio of 0 or below places
    // nothing and must not be used as a divisor.
    const struct {
        int ratio, distance;
        // -1: as many as the spacing leaves room for.
        int count;
    } cases[] = {{0, 5, 0}, {-4, 5, 0}, {110, 0, 3}, {1, 0, 50}, {1, 5, -1}};
    for (const auto& c : cases) {
        // The map is laid anew for each case, or the plants of the case before would still take up
        // places.
        Map(rows);
        config->crystalAndMushroomsRatio = c.ratio;
        config->crystalAndMushroomsDistance = c.distance;
        LevelGenerator generator;
        Prepare(generator, 0);
        generator.PlaceCrystalsAndMushrooms();
        std::vector<vec2<int>> placed;
        for (int y = 0; y < world->height; ++y)
            for (int x = 0; x < world->width; ++x)
                if (kinds.count(world->CellAt(x, y)->fg)) placed.emplace_back(x, y);
        if (c.count >= 0) {
            EXPECT_EQ(static_cast<int>(placed.size()), c.count) << c.ratio << " " << c.distance;
        } else {
            // How many fit at distance 5 depends on the random order in which cells are tried, so
            // only a lower bound is asked for.
            EXPECT_GE(placed.size(), 3u);
        }
        for (size_t i = 0; i < placed.size(); ++i) {
            const vec2<int>& p = placed[i];
            EXPECT_TRUE(p.y == 5 || p.y == 8) << p.x << "," << p.y;
            // In row 5 the dirt ends at column 21 and columns 11 and 12 hold water, so no plant
            // may stand there.
            EXPECT_FALSE(p.y == 5 && (p.x > 21 || p.x == 11 || p.x == 12)) << p.x;
            for (size_t j = i + 1; j < placed.size(); ++j) {
                const int dx = p.x - placed[j].x;
                const int dy = p.y - placed[j].y;
                // The distance must be strictly greater and is compared squared, without a root.
                // Rows 5 and 8 are 3 apart: 4 columns give 9 + 16 = 25, which is not more than 25,
                // while 5 columns give 34. With distance 0 it means that no two plants share a
                // cell.
                EXPECT_GT(dx * dx + dy * dy, c.distance * c.distance) << p.x << "," << p.y;
            }
        }
    }
}

TEST_F(LevelFloraTest, SnowCoverLandsOnTheFirstBlockedCellOfEachColumn) {
    // Every row lies above the cold line.
    Config::Instance()->tcoldline = -100;
    // Column 2 is blocked at row 1 with open sky above; column 3's glass
    // lets movers through; column 5 is full from row 0, and what lies above
    // the grid is no obstacle.
    Map({".....#",
         "..#..#",
         "...g##",
         ".....#",
         "#d#.##",
         "######"});
    LevelGenerator generator;
    Prepare(generator, 3);
    // Set after Prepare, which puts it at 0. At 10 the horizon lies below all six rows, so every
    // column can be searched to its bottom.
    world->horizonRow = 10;
    generator.CoverWithSnow();
    std::vector<vec2<int>> flagged;
    for (int y = 0; y < world->height; ++y)
        for (int x = 0; x < world->width; ++x)
            if (world->CellAt(x, y)->flags & CELL_SNOW_SURFACE) flagged.emplace_back(x, y);
    // One cell per column, listed by row. In column 3 the search passes the glass in row 2 and
    // ends on the stone in row 5; in column 4 it ends at row 2, and the stone further down stays
    // unmarked.
    EXPECT_EQ(flagged, (std::vector<vec2<int>>{{5, 0}, {2, 1}, {4, 2}, {0, 4}, {1, 4}, {3, 5}}));
}

}  // namespace
