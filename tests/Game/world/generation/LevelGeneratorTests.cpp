// The level generator's driver, its readers of the level description and
// the terrain it lays: frame, areas and surface. Generators are seeded.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "WorldFixtures.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "data/XmlLoader.h"
#include "framework/core/engXml.h"
#include "session/Messager.h"
#include "world/generation/LevelGenerator.h"

namespace {

// Runs the level generator against small in-memory templates and level files and checks the
// readers, the driver and the terrain. Tests set the shared LevelConfig and, where needed, Config,
// write the files with Templates and Level, then call Run, which regenerates the same fixture
// world. Settings and files must therefore be in place before Run, and results of an earlier run
// must be copied before the next one. Checks read the world's cells, spawn cells and shop cell, or
// the generator's own areas, rules and start columns; the phaseDone hook lets a test look at or
// change the state between phases.
const char* kGeneratorBlocks =
    "<block name='granite' file='gfx/granite'/>"
    "<block name='sand' file='gfx/sand' properties='sand'/>"
    "<block name='ice' file='gfx/ice' properties='ice'/>"
    "<block name='clay' file='gfx/clay' properties='land'/>"
    "<block name='sea_up' file='gfx/sea' properties='sea_water'/>"
    "<block name='sea' file='gfx/sea' properties='sea_water'/>"
    "<block name='sea_down' file='gfx/sea' properties='sea_water'/>"
    "<block name='gravestone' file='gfx/grave'/>"
    "<block name='loam' file='gfx/loam' properties='dirt'><childs><block name='dry' file='gfx/dry'/></childs></block>"
    "<block name='rock' file='gfx/rock'><childs><block name='dry' file='gfx/dry'/></childs></block>"
    "<block name='peat' file='gfx/peat' properties='dirt'><childs><block name='dry' file='gfx/dry'/></childs></block>"
    "<block name='water' file='gfx/water'/>";

// Default level for all tests: 350 by 100 cells, horizon at row 30, start at the centre, plains
// and a temperature class that lays no snow. Each test changes only what it is about, so a new
// default here shifts the numbers worked out in many of them.
class LevelGeneratorTest : public worldtest::WorldTest {
protected:
    LevelGeneratorTest() {
        // The tests also look up stone, dirt and lava, which are not in the list above and so have
        // to come from LoadFixtureBlocks.
        LoadFixtureBlocks(kGeneratorBlocks);
        config = new LevelConfig();
        config->sizeTemplate = "test";
        config->coastline = IntRange{3, 15};
        config->coastlineLimit = 1000;
        config->dirtWaveFreq = 4;
        config->dirtWaveSlope = 5;
        config->dirtWaveAmp = 10;
        config->dirtWaveNoise = 4;
        config->lanscapeTemplate = "plains";
        config->temperatureClass = 1;
        config->mountainsSpace = FloatRange{-20.0f, -20.0f};
        config->waterPondsHeight = IntRange{2, 4};
        Templates("350,100");
        Level("horizont='30' startpoint='0'");
        // The seeds are static state of LevelGenerator, shared by every generator a test creates;
        // the destructor clears them so that they do not leak into the next test.
        LevelGenerator::SetFixedSeeds(3, 4242);
    }
    ~LevelGeneratorTest() override { LevelGenerator::ClearFixedSeeds(); }

    // Replaces the whole templates file, so a second call drops the sizes and rules of the first.
    // The loader instance is cleared after the write so that the next read takes the new text
    // instead of one loaded earlier.
    void Templates(const std::string& size, const std::string& more = "") {
        PutFile("data/templates.xml", "<templates><sizes><test value='" + size + "'/></sizes>" + more + "</templates>");
        XmlLoader::ClearInstance();
    }
    // The attributes string also replaces the defaults: a call that gives only horizont leaves
    // startpoint out altogether.
    void Level(const std::string& attributes, const std::string& blocks = "<block name='stone'/>") {
        PutFile("levels/t.xml",
                "<levels><level " + attributes + "><blocks>" + blocks + "</blocks></level></levels>");
    }
    // Callers that do not care about the status still hand the generator a valid pointer, to a
    // local that is thrown away.
    bool Run(LevelGenerator& generator, int* status = nullptr) {
        int own = 0;
        return generator.Generate(world.Get(), status ? status : &own, "levels/t.xml");
    }
    // The first row of the column holding a foreground block; height if none.
    int TopRow(int x) const {
        // Row 0 is the top of the world, so a smaller result means higher ground. The result for
        // an empty column, height, is not a valid row and must not be used to index a cell.
        for (int y = 0; y < world->height; ++y)
            if (world->CellAt(x, y)->fg >= 0) return y;
        return world->height;
    }
    int CountAreas(const LevelGenerator& g, int kind) const {
        return static_cast<int>(std::count_if(g.areas.begin(), g.areas.end(),
                                              [&](const GenArea& a) { return a.kind == kind; }));
    }
    // Enough of the tuning for hills and mountains.
    void ChainTuning() {
        Config* tuning = Config::Instance();
        tuning->mountainbase = IntRange{16, 20};
        tuning->mountainmaxheight = IntRange{8, 10};
        tuning->mountainelevation = IntRange{2, 3};
        tuning->mountaindirtheight = IntRange{2, 3};
        tuning->mountainrockbase = IntRange{30, 50};
        tuning->hillbase = IntRange{10, 14};
        tuning->hillmaxheight = IntRange{3, 5};
        tuning->hillelevation = IntRange{1, 2};
    }
    void Ponds(int area) {
        // Water above the cold line would freeze in the level set-up.
        config->temperatureLine = 1000;
        config->waterPondsArea = area;
        config->waterPondsWidth = IntRange{6, 10};
    }

    // The settings are not passed to Generate, which gets only the world, the status and the path.
    // Changing this object between runs is how a test reaches the next generator.
    LevelConfig* config = nullptr;
};

// ---- Readers ---------------------------------------------------------------------

TEST_F(LevelGeneratorTest, PercentsAndValuePairs) {
    engXml doc;
    // The attributes cover the ways a value can be odd: no percent sign, text after the sign, a
    // leading dash. The elements hold two values, one, three and none.
    ASSERT_TRUE(doc.Parse("<r a='40%' b='12' c='2.5%x' d='-5'><p value='600,100'/><q value='80'/>"
                          "<s value='1,2,3'/><t/></r>"));
    const engXmlNode r = doc.root;
    EXPECT_FLOAT_EQ(LevelGenerator::ReadPercent(r, "a", -1.0f), 40.0f);
    // A number without a percent sign is not a percentage, so the fallback comes back, as for an
    // absent attribute; text after the sign is ignored.
    EXPECT_FLOAT_EQ(LevelGenerator::ReadPercent(r, "b", -1.0f), -1.0f);
    EXPECT_FLOAT_EQ(LevelGenerator::ReadPercent(r, "c", -1.0f), 2.5f);
    EXPECT_FLOAT_EQ(LevelGenerator::ReadPercent(r, "none", 7.0f), 7.0f);
    // The dash does not make the value negative: "-5" gives 5 for both ends.
    EXPECT_EQ(LevelGenerator::ReadRange(r, "d", FloatRange{}), (FloatRange{5.0f, 5.0f}));

    const vec2<float> fallback(1.0f, 2.0f);
    EXPECT_EQ(LevelGenerator::ReadValuePair(r, "p", fallback), vec2<float>(600.0f, 100.0f));
    // One value fills both halves of the pair. Three values, a missing value attribute and a
    // missing element all give the whole fallback, never a partly read pair.
    EXPECT_EQ(LevelGenerator::ReadValuePair(r, "q", fallback), vec2<float>(80.0f, 80.0f));
    EXPECT_EQ(LevelGenerator::ReadValuePair(r, "s", fallback), fallback);
    EXPECT_EQ(LevelGenerator::ReadValuePair(r, "t", fallback), fallback);
    EXPECT_EQ(LevelGenerator::ReadValuePair(r, "none", fallback), fallback);
    EXPECT_EQ(LevelGenerator::ReadSizeTemplate("unknown"), vec2<float>(350.0f, 100.0f));
}

TEST_F(LevelGeneratorTest, SizesOutsideTheRangeBecomeOneHundred) {
    const struct {
        const char* size;
        int width, height;
    } cases[] = {{"600,100", 100, 100}, {"80", 80, 80}, {"0,50", 100, 50}, {"-30,40", 100, 40}};
    for (const auto& c : cases) {
        Templates(c.size);
        LevelGenerator generator;
        ASSERT_TRUE(Run(generator)) << c.size;
        EXPECT_EQ(world->width, c.width) << c.size;
        EXPECT_EQ(world->height, c.height) << c.size;
    }
}

TEST_F(LevelGeneratorTest, PlacementRulesAndVegetation) {
    Templates("350,100",
              "<generateSand block='sand' range='2-4' oasis='5%' oasisRange='6-10' planets='desert,x'/>"
              "<generateSnow block='ice' humidity='wet'/>"
              "<vegetation><meadow><item name='clay' points='4%' width='2-3'/><tree name='nothing'/>"
              "<item points='7' height='5-9'/></meadow></vegetation>");
    LevelGenerator generator;
    // The run comes before the readers are called because a share such as 4% is resolved against
    // the width of the level, 350 columns here.
    ASSERT_TRUE(Run(generator));
    PlacementRule sand;
    ASSERT_TRUE(generator.ReadPlacementRule(sand, "generateSand"));
    EXPECT_EQ(sand.blockIndex, TypeIndex("sand"));
    EXPECT_EQ(sand.depthMin, 2);
    EXPECT_EQ(sand.depthMax, 4);
    EXPECT_FLOAT_EQ(sand.oasis, 5.0f);
    EXPECT_EQ(sand.oasisMax, 10);
    ASSERT_EQ(sand.planets.size(), 2u);
    // A rule without a humidity attribute gets the single entry "any" instead of an empty list, so
    // matching needs no special case for it.
    ASSERT_EQ(sand.humidity.size(), 1u);
    EXPECT_EQ(sand.humidity[0], HashStringBase<32>("any"));
    PlacementRule snow;
    ASSERT_TRUE(generator.ReadPlacementRule(snow, "generateSnow"));
    // This rule has no range attribute; 1 to 3 is the default depth.
    EXPECT_EQ(snow.depthMin, 1);
    EXPECT_EQ(snow.depthMax, 3);
    // A missing rule returns false and leaves the caller's object as it was, which the value 9 set
    // beforehand shows.
    PlacementRule untouched;
    untouched.oasis = 9.0f;
    EXPECT_FALSE(generator.ReadPlacementRule(untouched, "generateMud"));
    EXPECT_FLOAT_EQ(untouched.oasis, 9.0f);

    // Every element after the first item counts, whatever its name.
    std::vector<VegetationItem> items;
    generator.ReadVegetation("meadow", items);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].typeIndex, TypeIndex("clay"));
    EXPECT_EQ(items[0].points, 4 * 350 / 100);
    EXPECT_EQ(items[0].widthMax, 3);
    // An unknown or missing name does not drop the item: it stays in the list with type -1, so
    // positions still match the file. Points default to 2, and a plain number such as 7 is taken
    // as it is, not as a percentage.
    EXPECT_EQ(items[1].typeIndex, -1);
    EXPECT_EQ(items[1].points, 2);
    EXPECT_EQ(items[2].points, 7);
    EXPECT_EQ(items[2].heightMin, 5);

    // The level chooses the first rule its planet and humidity match.
    config->planetType = HashStringBase<32>("desert");
    LevelGenerator again;
    ASSERT_TRUE(Run(again));
    EXPECT_EQ(again.placement.blockIndex, TypeIndex("sand"));
    // Neither rule fits now: the sand rule wants the planet desert or x, the ice rule wants
    // humidity wet. Block index -1 marks that no rule was chosen.
    config->planetType = HashStringBase<32>("green");
    config->humidityTemplate = "dry";
    LevelGenerator none;
    ASSERT_TRUE(Run(none));
    EXPECT_EQ(none.placement.blockIndex, -1);
}

TEST_F(LevelGeneratorTest, BlockRules) {
    // With the horizon at row 30 of 100 there are 30 rows above it and 70 below. In a range a
    // positive number counts rows upwards from the horizon and a negative one downwards.
    Level("horizont='30'",
          "<block name='stone' points='2%' count='3-7' range='SURFACE,5,5' dheight='2' onblock='DIRT'/>"
          "<block name='stone' points='4.8' count='9' range='10,-40'/>"
          "<block name='stone' range='10%,-50%'/>"
          "<rule name='stone' count='1-2-3' range='5'/>"
          "<block name='dry'/>"
          "<block name='nothing'/>");
    LevelGenerator generator;
    ASSERT_TRUE(Run(generator));
    const std::vector<BlockRule>& rules = generator.blockRules;
    // One rule per child element, in file order, whether it is called block or rule and whether
    // its name is known; the indices below rely on that.
    ASSERT_EQ(rules.size(), 6u);
    EXPECT_TRUE(rules[0].surface);
    EXPECT_EQ(rules[0].points, 7);  // 2 % of 350
    EXPECT_EQ(rules[0].countMin, 3);
    EXPECT_EQ(rules[0].countMax, 7);
    EXPECT_EQ(rules[0].dheight, 2);
    EXPECT_EQ(rules[0].onblock, TypeIndex("dirt"));

    EXPECT_FALSE(rules[1].surface);
    // A fraction is cut off, not rounded: 4.8 gives 4.
    EXPECT_EQ(rules[1].points, 4);
    // A single count sets both ends.
    EXPECT_EQ(rules[1].countMin, 9);
    EXPECT_EQ(rules[1].countMax, 9);
    EXPECT_EQ(rules[1].rangeTop, 20);     // 10 rows above the horizon
    EXPECT_EQ(rules[1].rangeBottom, 70);  // 40 rows below
    EXPECT_EQ(rules[1].onblock, -1);
    EXPECT_EQ(rules[1].dheight, 0);
    // 10 % of the 30 rows above, 50 % of the 70 below.
    EXPECT_EQ(rules[2].rangeTop, 27);
    // 30 - 3 = 27 for the top and 30 + 35 = 65 for the bottom.
    EXPECT_EQ(rules[2].rangeBottom, 65);
    EXPECT_EQ(rules[2].points, 2);
    // Without a usable range or count: the underground, (0, 10).
    EXPECT_EQ(rules[3].rangeTop, 30);
    // The last row of the grid, 100 - 1; the bottom of a range is a row inside the level, not one
    // past it.
    EXPECT_EQ(rules[3].rangeBottom, 99);
    EXPECT_EQ(rules[3].countMin, 0);
    EXPECT_EQ(rules[3].countMax, 10);

    // "dry" is no type: the children of the two dirt parents are its
    // variants, and the first child in the type table its type.
    const int loamDry = TypeIndex("loam_dry");
    const int peatDry = TypeIndex("peat_dry");
    EXPECT_EQ(rules[4].typeIndex, std::min({loamDry, peatDry, TypeIndex("rock_dry")}));
    // rock also has a dry child, but without the dirt property it is no variant. Its child can
    // still supply the rule's type, which is why the minimum above includes rock_dry. Each variant
    // pairs the parent's type with the child's.
    ASSERT_EQ(rules[4].variants.size(), 2u);
    EXPECT_EQ(rules[4].variants[0], std::make_pair(TypeIndex("loam"), loamDry));
    EXPECT_EQ(rules[4].variants[1], std::make_pair(TypeIndex("peat"), peatDry));
    EXPECT_EQ(rules[5].typeIndex, -1);
    EXPECT_TRUE(rules[5].variants.empty());
}

// ---- Driver ----------------------------------------------------------------------

TEST_F(LevelGeneratorTest, FilesThatCannotBeGenerated) {
    LevelGenerator generator;
    int status = 0;
    // Without a world the call fails before it touches the status, which stays 0.
    EXPECT_FALSE(generator.Generate(nullptr, &status, "levels/t.xml"));
    EXPECT_EQ(status, 0);

    EXPECT_FALSE(generator.Generate(world.Get(), &status, "levels/missing.xml"));
    // A file that cannot be read gives status 2 and one message; a file that reads but lacks the
    // level or its blocks gives status 1 and no message, so the count is still 1 at the end.
    EXPECT_EQ(status, 2);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "ERROR: While generating level in file: levels/missing.xml.");
    EXPECT_EQ(Messager::Instance()->lines[0].category, 2);

    for (const char* text : {"<levels><level horizont='5'/></levels>", "<levels><other><blocks/></other></levels>"}) {
        PutFile("levels/t.xml", text);
        // Reset for each text, or the 1 from the first would hide a status that the second never
        // set.
        status = 0;
        EXPECT_FALSE(Run(generator, &status)) << text;
        EXPECT_EQ(status, 1) << text;
    }
    EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(LevelGeneratorTest, StartColumns) {
    const struct {
        const char* startpoint;
        // The start is an offset from the centre, 175: 20% of that half is 35 columns, so 175 + 35
        // = 210, the same as a plain 35. The mirror is 350 - 210 = 140. For -400 the values would
        // be -225 and 575, which are clamped to 0 and 349.
        int startX, mirrorX;
    } cases[] = {{"0", 175, 175}, {"20%", 210, 140}, {"35", 210, 140}, {"", 175, 175},
                 // A negative start would fall off the left, its mirror off the right.
                 {"-400", 0, 349}, {"400", 349, 0}};
    for (const auto& c : cases) {
        Level(std::string("horizont='30' startpoint='") + c.startpoint + "'");
        LevelGenerator generator;
        ASSERT_TRUE(Run(generator)) << c.startpoint;
        EXPECT_EQ(generator.startX, c.startX) << c.startpoint;
        EXPECT_EQ(generator.mirrorX, c.mirrorX) << c.startpoint;
        ASSERT_EQ(world->spawnCells.size(), 1u);
        const int x = world->spawnCells[0].x;
        // With one player the start lies somewhere between the two columns, not exactly on either,
        // so only the bounds can be checked.
        EXPECT_GE(x, std::min(c.startX, c.mirrorX)) << c.startpoint;
        EXPECT_LE(x, std::max(c.startX, c.mirrorX)) << c.startpoint;
        EXPECT_EQ(world->trackedCell, world->spawnCells[0]);
    }
}

TEST_F(LevelGeneratorTest, HorizonAndLandscape) {
    const struct {
        const char* attributes;
        const char* landscape;
        // A missing horizon gives 10, while one outside 0 to 100 gives 33. 100 itself is accepted,
        // although it is one past the last row. Landscape names are case-sensitive: "Hills" and
        // "MOUNTAINS" fall back to kind 0, as plains does.
        int horizon, kind;
    } cases[] = {{"horizont='40'", "hills", 40, 1},      {"", "mountains", 10, 2},
                 {"horizont='-1'", "Hills", 33, 0},      {"horizont='101'", "MOUNTAINS", 33, 0},
                 {"horizont='100'", "plains", 100, 0}};
    for (const auto& c : cases) {
        Level(c.attributes);
        config->lanscapeTemplate = c.landscape;
        LevelGenerator generator;
        ASSERT_TRUE(Run(generator)) << c.attributes;
        EXPECT_EQ(world->horizonRow, c.horizon) << c.attributes;
        EXPECT_EQ(generator.landscape, c.kind) << c.landscape;
    }
}

TEST_F(LevelGeneratorTest, AShopWhoseSidesBothLeaveTheGridStaysOnTheSurface) {
    // At 40 pixels a cell this view is 1000 cells wide, far more than the 350 columns, so a place
    // for the shop just out of view does not exist on either side.
    world->viewportSize = vec2<int>(40 * 1000, 600);
    LevelGenerator generator;
    ASSERT_TRUE(Run(generator));
    EXPECT_GE(world->shopCell.x, 15);
    // 334 is 350 - 1 - 15: the shop keeps out of the widest coast, 15 columns, on both sides.
    EXPECT_LE(world->shopCell.x, 334);
    // The surface pass gave it its row.
    EXPECT_GT(world->shopCell.y, 0);
}

TEST_F(LevelGeneratorTest, PhasesRunInOrderAndOneSeedMakesOneLevel) {
    // Ponds and graveyards are switched on so that their random placement is part of the
    // comparison too.
    Ponds(6);
    config->graveyards = 3;
    config->minGraves = IntRange{2, 3};
    LevelGenerator first;
    std::vector<int> phases;
    first.phaseDone = [&](int phase) { phases.push_back(phase); };
    ASSERT_TRUE(Run(first));
    EXPECT_EQ(phases, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}));
    // Copies, because the second run writes into the same world.
    const std::vector<WorldCell> cells = world->cells;
    const std::vector<vec2<int>> starts = world->spawnCells;

    LevelGenerator second;
    ASSERT_TRUE(Run(second));
    EXPECT_EQ(world->spawnCells, starts);
    ASSERT_EQ(world->cells.size(), cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        ASSERT_EQ(world->cells[i].fg, cells[i].fg) << i;
        ASSERT_EQ(world->cells[i].bg, cells[i].bg) << i;
        ASSERT_EQ(world->cells[i].water, cells[i].water) << i;
    }
}

TEST_F(LevelGeneratorTest, OnlyAColdLevelGetsSnowCover) {
    // The whole surface lies above the cold line.
    Config::Instance()->tcoldline = -100;
    const struct {
        int climate;
        bool snow;
    } cases[] = {{1, false}, {2, false}, {0, true}};
    for (const auto& c : cases) {
        config->temperatureClass = c.climate;
        LevelGenerator generator;
        // Where the cover lies as the phase leaves it, before the objects
        // of the last phase stand on it: one cell a column at most, on the
        // column's first blocked row.
        int flagged = 0;
        generator.phaseDone = [&](int phase) {
            // Phase 16 is the last but one of the 17. Returning early for the others keeps the
            // count to a single look at the grid.
            if (phase != 16) return;
            for (int x = 0; x < world->width; ++x) {
                // Worked out from IsBlocked, not from the foreground as in TopRow. A column with
                // nothing blocked leaves this at height, so a snow flag anywhere in it fails the
                // check.
                int first = 0;
                while (first < world->height && !world->IsBlocked(x, first, false, false, vec2<int>())) ++first;
                for (int y = 0; y < world->height; ++y) {
                    if (!(world->CellAt(x, y)->flags & CELL_SNOW_SURFACE)) continue;
                    ++flagged;
                    EXPECT_EQ(y, first) << x;
                }
            }
        };
        ASSERT_TRUE(Run(generator)) << c.climate;
        // Both directions matter: the warmer climates must leave no flag at all, and the cold one
        // at least one, or the row check above would pass without ever running.
        EXPECT_EQ(flagged > 0, c.snow) << c.climate;
    }
}

TEST_F(LevelGeneratorTest, MultiplayerStartsMirrorAroundTheCentre) {
    Level("horizont='30' startpoint='20%'");
    StartNetworkGame(true);
    LevelGenerator generator;
    ASSERT_TRUE(Run(generator));
    ASSERT_EQ(world->spawnCells.size(), 2u);
    // The two players stand exactly on the start column and its mirror, 210 and 140, which add up
    // to 350 and lie 70 apart. The shop goes midway, so neither player is closer to it.
    EXPECT_EQ(world->spawnCells[0].x + world->spawnCells[1].x, 350);
    EXPECT_EQ(std::abs(world->spawnCells[0].x - world->spawnCells[1].x), 70);
    EXPECT_EQ(world->shopCell.x, 175);
}

// ---- Terrain ---------------------------------------------------------------------

TEST_F(LevelGeneratorTest, LayerBlocksFollowTheWave) {
    Level("horizont='30'");
    LevelGenerator generator;
    ASSERT_TRUE(Run(generator));
    const std::vector<int> layers = {101, 102, 103};
    // Three layers of (100 - 30 - 1) / 3 = 23 rows, shifted by the wave
    // sin(7.2 x) * 10 - x / 20 and a jitter of 0..3 that none of these
    // cells is near enough a band edge to feel.
    const struct {
        // At (12, 47) the depth below the horizon is 17 and the wave adds sin(86.4°) * 10 - 0.6,
        // about 9.4, giving 26.4: past 23, so the second layer. At (37, 58) the wave is about
        // -11.8 and 28 becomes 16.2, back in the first. Row 20 lies above the horizon and row 99
        // at 69 = 3 * 23, so both are held to the first and last layer.
        int x, y, layer;
    } cases[] = {{0, 20, 101}, {0, 47, 101}, {12, 47, 102}, {0, 58, 102}, {37, 58, 101}, {0, 80, 103}, {0, 99, 103}};
    // The jitter is drawn anew on each call, so every cell is asked several times.
    for (const auto& c : cases)
        for (int draw = 0; draw < 8; ++draw)
            EXPECT_EQ(generator.LayerBlockAt(vec2<int>(c.x, c.y), layers), c.layer) << c.x << ", " << c.y;
    EXPECT_EQ(generator.LayerBlockAt(vec2<int>(0, 50), {}), -1);
    EXPECT_FALSE(generator.InFrozenRing(vec2<int>(175, 50)));
}

TEST_F(LevelGeneratorTest, AtHorizonZeroNoSurfaceAreas) {
    Level("horizont='0'");
    config->lanscapeTemplate = "hills";
    ChainTuning();
    Ponds(6);
    config->graveyards = 3;
    LevelGenerator generator;
    ASSERT_TRUE(Run(generator));
    EXPECT_TRUE(generator.areas.empty());
    // A distance of 1000 spans all 350 columns, so any start or shop the query knew of would be
    // near every column; false throughout means it finds none.
    for (int x = 0; x < 350; x += 7) EXPECT_FALSE(generator.NearStartPoint(x, 1000)) << x;
}

TEST_F(LevelGeneratorTest, StartQueries) {
    LevelGenerator generator;
    ASSERT_TRUE(Run(generator));
    // Set by hand after the run, so that the distances below do not depend on the seed.
    world->spawnCells = {vec2<int>(100, 20), vec2<int>(200, 25)};
    world->shopCell = vec2<int>(150, 22);
    // The distance has to be smaller than the limit: column 103 is 3 from the start at 100 and
    // counts, 104 is exactly 4 away and does not.
    EXPECT_TRUE(generator.NearStartPoint(103, 4));
    EXPECT_FALSE(generator.NearStartPoint(104, 4));
    EXPECT_TRUE(generator.NearStartPoint(147, 4));  // the shop counts
    EXPECT_EQ(generator.StartPointIndexNear(198, 3), 1);
    // Unlike NearStartPoint, the index query leaves out the shop, which has no place in the list
    // of starts; -1 means none is near.
    EXPECT_EQ(generator.StartPointIndexNear(150, 3), -1);
    // This query also wants the same row: one row lower and the start one column away no longer
    // counts. The shop does count here.
    EXPECT_TRUE(generator.NearStartPointInRow(99, 20, 2));
    EXPECT_FALSE(generator.NearStartPointInRow(99, 21, 2));
    EXPECT_TRUE(generator.NearStartPointInRow(151, 22, 2));
    EXPECT_FALSE(generator.NearStartPointInRow(151, 20, 2));
}

TEST_F(LevelGeneratorTest, TheSurfacePassCoversTheColumnsInsideTheCoast) {
    // Without dirt there is no frame: only the surface pass lays blocks,
    // sand from its placement rule under every column it covers.
    LoadBlocks("<block name='stone' file='gfx/stone'/><block name='sand' file='gfx/sand'/>");
    Templates("350,100", "<generateSand block='sand' range='1-2'/>");
    LevelGenerator generator;
    ASSERT_TRUE(Run(generator));
    // The coast may take up to 15 columns on each side, which leaves 15 to 334 (350 - 1 - 15). An
    // empty column gives TopRow 100, so the comparison tells covered columns from bare ones.
    for (int x = 0; x < 350; ++x) EXPECT_EQ(TopRow(x) < 100, x >= 15 && x <= 334) << x;
}

TEST_F(LevelGeneratorTest, TheWalkStaysNearTheHorizonAndTheStartKeepsItsGround) {
    Level("horizont='30' startpoint='20%'");
    LevelGenerator generator;
    ASSERT_TRUE(Run(generator));
    // A hill or pond would move the surface and make the bounds below meaningless.
    ASSERT_TRUE(generator.areas.empty());
    for (int x = 16; x < 334; ++x) {
        EXPECT_GE(TopRow(x), 25) << x;
        // The ground may rise up to 5 rows above the horizon but not sink below it.
        EXPECT_LE(TopRow(x), 30) << x;
    }
    const vec2<int> start = world->spawnCells[0];
    // The column two to the left sets the height, and the three columns around the start have to
    // be level with it. The start cell itself is the empty one on top of the ground.
    for (int x = start.x - 1; x <= start.x + 1; ++x) EXPECT_EQ(TopRow(x), TopRow(start.x - 2)) << x;
    EXPECT_EQ(start.y, TopRow(start.x) - 1);
}

TEST_F(LevelGeneratorTest, FrameOfSeaGraniteLayersAndLava) {
    LevelGenerator generator;
    ASSERT_TRUE(Run(generator));
    const int lava = TypeIndex("lava");
    EXPECT_EQ(world->CellAt(0, 30)->fg, TypeIndex("sea_up"));
    EXPECT_EQ(world->CellAt(0, 60)->fg, TypeIndex("sea"));
    // The sea column has its own type for the surface, at the horizon row, and for the bottom row;
    // everything between is plain sea.
    EXPECT_EQ(world->CellAt(0, 99)->fg, TypeIndex("sea_down"));
    EXPECT_EQ(world->CellAt(0, 60)->bg, -1);
    const int middle = 175;
    for (int y = 97; y < 100; ++y) EXPECT_EQ(world->CellAt(middle, y)->fg, lava) << y;
    // An open gallery over the lava: background only.
    for (int y = 93; y <= 96; ++y) {
        EXPECT_EQ(world->CellAt(middle, y)->fg, -1) << y;
        EXPECT_GE(world->CellAt(middle, y)->bg, 0) << y;
    }
    EXPECT_GE(world->CellAt(middle, 80)->fg, 0);
    // Granite borders the island below the horizon.
    const LevelPrism* prism = LevelPrism::PeekInstance();
    ASSERT_NE(prism, nullptr);
    // The island's edge differs from row to row, so its first and last column are taken from the
    // prism for the row being checked.
    EXPECT_EQ(world->CellAt(prism->firstColumn[60], 60)->fg, TypeIndex("granite"));
    EXPECT_EQ(world->CellAt(prism->lastColumn[60], 60)->fg, TypeIndex("granite"));
    config->noSea = true;
    LevelGenerator dry;
    ASSERT_TRUE(Run(dry));
    // Without a sea the same cell at the grid's edge is granite, not left empty.
    EXPECT_EQ(world->CellAt(0, 60)->fg, TypeIndex("granite"));
}

TEST_F(LevelGeneratorTest, PondsHoldWaterOrIce) {
    Ponds(8);
    LevelGenerator warm;
    ASSERT_TRUE(Run(warm));
    // Checked before the loops over the areas, which would pass without testing anything if no
    // pond had been placed.
    ASSERT_GT(CountAreas(warm, GenArea::POND), 0);
    int water = 0;
    for (const WorldCell& cell : world->cells) water += cell.water != 0;
    EXPECT_GT(water, 0);
    for (const GenArea& pond : warm.areas)
        if (pond.kind == GenArea::POND) {
            EXPECT_EQ(Water::Instance()->StateAt(vec2<int>(pond.centreX, pond.y)), 5);
        }

    config->temperatureClass = 0;
    LevelGenerator cold;
    ASSERT_TRUE(Run(cold));
    ASSERT_GT(CountAreas(cold, GenArea::POND), 0);
    // In the cold class the ponds are laid as ice blocks, so not one cell of the world may hold
    // water.
    for (const WorldCell& cell : world->cells) ASSERT_EQ(cell.water, 0);
    for (const GenArea& pond : cold.areas)
        if (pond.kind == GenArea::POND) {
            EXPECT_EQ(world->CellAt(pond.centreX, pond.y)->fg, TypeIndex("ice"));
        }
}

TEST_F(LevelGeneratorTest, AHillsLevelWithOneChainHasMountainsOnly) {
    config->lanscapeTemplate = "hills";
    ChainTuning();
    // (350 - 30) / (200 + 40) = one chain.
    config->mountainsSpace = FloatRange{200.0f, 200.0f};
    Level("horizont='30' startpoint='80%'");
    LevelGenerator generator;
    ASSERT_TRUE(Run(generator));
    EXPECT_GT(CountAreas(generator, GenArea::MOUNTAIN), 0);
    EXPECT_EQ(CountAreas(generator, GenArea::HILL), 0);
    // The default settings make no areas, as the walk test asserts, so with hills ruled out the
    // first area must be a mountain.
    const GenArea& mountain = generator.areas[0];
    EXPECT_LT(TopRow(mountain.centreX), mountain.y - 3) << "the mountain rises";
    EXPECT_EQ(world->CellAt(mountain.centreX, TopRow(mountain.centreX))->fg, TypeIndex("stone"));
}

TEST_F(LevelGeneratorTest, TwoChainsSharingTheirLeftColumnAreEachBuiltAndThePassEnds) {
    ChainTuning();
    LevelGenerator generator;
    // Each names the other as the chain that follows it.
    generator.phaseDone = [&](int phase) {
        if (phase != 2) return;
        // Put in after phase 2, so the later phases build these areas in place of their own. Both
        // begin at column 100. Their row is left at 0 and filled in during the run: the check
        // below needs a top more than 2 rows above it, which row 0 could not have.
        generator.areas = {GenArea{GenArea::MOUNTAIN, 110, 0, 20, 8, 0, 100, 120},
                           GenArea{GenArea::HILL, 104, 0, 8, 4, 0, 100, 108}};
    };
    ASSERT_TRUE(Run(generator));
    EXPECT_LT(TopRow(110), generator.areas[0].y - 2);
    EXPECT_EQ(world->CellAt(110, TopRow(110))->fg, TypeIndex("stone"));
}

TEST_F(LevelGeneratorTest, AreaKindsWithoutRoomPlaceNothing) {
    // Divisors of 0 or less: chains whose gap cancels their span, oases
    // without a width, ponds without a width, hills under 2 columns.
    config->lanscapeTemplate = "mountains";
    ChainTuning();
    // -40 cancels the 40 columns of a chain's span, twice the largest base of 20, so the divisor
    // is exactly 0.
    config->mountainsSpace = FloatRange{-40.0f, -40.0f};
    Templates("350,100", "<generateSand block='sand' oasis='10%' oasisRange='0'/>");
    config->waterPondsArea = 10;
    config->waterPondsWidth = IntRange{0, 1};
    LevelGenerator generator;
    ASSERT_TRUE(Run(generator));
    EXPECT_TRUE(generator.areas.empty());

    config->mountainsSpace = FloatRange{-20.0f, -20.0f};
    Config::Instance()->mountainbase = IntRange{1, 1};
    Config::Instance()->hillbase = IntRange{1, 1};
    LevelGenerator narrow;
    ASSERT_TRUE(Run(narrow));
    EXPECT_EQ(CountAreas(narrow, GenArea::MOUNTAIN) + CountAreas(narrow, GenArea::HILL), 0);
}

TEST_F(LevelGeneratorTest, ACaveGodSiteNearTheLeftEdgeStaysInTheGrid) {
    config->underground = true;
    Level("horizont='30' startpoint='-400'");
    LevelGenerator generator;
    ASSERT_TRUE(Run(generator));
    ASSERT_EQ(CountAreas(generator, GenArea::CAVE_GOD), 1);
    const GenArea& site = generator.areas[0];
    EXPECT_GE(site.centreX, 10);
    // 350 - 15 - 7 = 328 is the first column too far right for the site's centre. The start offset
    // of -400 puts the start column at 0, the hardest case for the left bound.
    EXPECT_LT(site.centreX, 350 - 15 - 7);
}

TEST_F(LevelGeneratorTest, GraveyardsStandAwayFromTheStart) {
    config->graveyards = 3;
    config->minGraves = IntRange{2, 3};
    LevelGenerator generator;
    ASSERT_TRUE(Run(generator));
    ASSERT_EQ(CountAreas(generator, GenArea::GRAVEYARD), 3);
    const int gravestone = TypeIndex("gravestone");
    for (const GenArea& yard : generator.areas) {
        EXPECT_GE(std::abs(yard.centreX - world->spawnCells[0].x), 34);
        // The yard's row is the ground itself, so the stone stands one row above it, and the first
        // one is in the yard's left column.
        EXPECT_EQ(world->CellAt(yard.left, yard.y - 1)->fg, gravestone);
    }
}

}  // namespace
