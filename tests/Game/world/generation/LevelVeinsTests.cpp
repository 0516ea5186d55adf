// The level generator's veins and rock patches: the vein frontier, the drop
// beside a cell, veins with their springs and the cells they never enter,
// and the rocks on the ground. Phases run alone on hand-built grids, and once
// inside a generated level; the generators are seeded.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SmallLevelConfig.h"
#include "WorldFixtures.h"
#include "data/LevelConfig.h"
#include "data/XmlLoader.h"
#include "framework/core/Random.h"
#include "world/generation/LevelGenerator.h"

namespace {

// Types of the tests before the filler that puts "deep" at index 255.
const char* kVeinBlocks =
    "<block name='ore' file='gfx/ore'/>"
    "<block name='gravestone' file='gfx/grave'/>"
    "<block name='vault' file='gfx/vault' properties='gen_priority'/>"
    "<block name='bedrock' file='gfx/bedrock' properties='no_break'/>"
    "<block name='sand' file='gfx/sand' properties='sand,can_fall'/>"
    "<block name='slate' file='gfx/slate' properties='stone'/>"
    "<block name='clay' file='gfx/clay' properties='land'/>"
    "<block name='fount' file='gfx/fount' properties='spawn_water=3'/>"
    "<block name='fount_back' file='gfx/fount_back' draw_layer='back'/>"
    "<block name='rock_gray' file='gfx/rocks' through='true'/>"
    "<block name='rock_sand' file='gfx/rocks' through='true'/>";
// Child types come after every top-level type.
const char* kVeinParents =
    "<block name='loam' file='gfx/loam' properties='dirt'><childs><block name='dry' file='gfx/dry'/></childs></block>"
    "<block name='peat' file='gfx/peat' properties='dirt'><childs><block name='dry' file='gfx/dry'/></childs></block>";

std::string VeinBlocks() {
    std::string blocks = kVeinBlocks;
    const auto count = [](const std::string& text) {
        size_t n = 0;
        for (size_t at = text.find("<block "); at != std::string::npos; at = text.find("<block ", at + 1)) ++n;
        return static_cast<int>(n);
    };
    const int before = count(worldtest::kFixtureBlocks) + count(blocks);
    for (int i = before; i < 255; ++i) blocks += "<block name='filler" + std::to_string(i) + "' file='gfx/f'/>";
    return blocks + "<block name='deep' file='gfx/deep'/>" + kVeinParents;
}

class LevelVeinsTest : public worldtest::WorldTest {
protected:
    LevelVeinsTest() {
        LoadFixtureBlocks(VeinBlocks());
        legend['G'] = worldtest::MapSymbol{"gravestone", "", 0, 0};
        legend['v'] = worldtest::MapSymbol{"vault", "", 0, 0};
        legend['n'] = worldtest::MapSymbol{"bedrock", "", 0, 0};
        legend['s'] = worldtest::MapSymbol{"sand", "", 0, 0};
        legend['r'] = worldtest::MapSymbol{"slate", "", 0, 0};
        legend['c'] = worldtest::MapSymbol{"clay", "", 0, 0};
        legend['l'] = worldtest::MapSymbol{"loam", "", 0, 0};
        legend['p'] = worldtest::MapSymbol{"peat", "", 0, 0};
        legend['y'] = worldtest::MapSymbol{"loam_dry", "", 0, 0};
        SeedRandom(2026);
        Platform::rand_seed(12);
    }
    ~LevelVeinsTest() override { LevelGenerator::ClearFixedSeeds(); }

    // A grid of the rows, every row of it inside the island, the horizon at
    // the given row; the generator set on it as the earlier phases leave it.
    void Grid(LevelGenerator& g, const std::vector<std::string>& rows, int horizon = 2) {
        Map(rows);
        world->horizonRow = horizon;
        auto* prism = new LevelPrism();
        prism->width = world->width;
        prism->height = world->height;
        prism->firstColumn.assign(static_cast<size_t>(world->height), 0);
        prism->lastColumn.assign(static_cast<size_t>(world->height), world->width - 1);
        new Water();
        g.world = world.Get();
        g.width = world->width;
        g.height = world->height;
        g.horizon = horizon;
        g.stoneType = TypeIndex("stone");
        g.gravestoneType = TypeIndex("gravestone");
    }
    static std::vector<std::string> Field(int w, int h, char fill) {
        return std::vector<std::string>(static_cast<size_t>(h), std::string(static_cast<size_t>(w), fill));
    }
    // One vein of count cells per point, started in the rows top..bottom.
    BlockRule Rule(const char* name, int points, int count, int top, int bottom) {
        BlockRule rule;
        rule.name = name;
        rule.typeIndex = TypeIndex(name);
        rule.points = points;
        rule.countMin = rule.countMax = count;
        rule.rangeTop = top;
        rule.rangeBottom = bottom;
        rule.dheight = 0;
        return rule;
    }
    std::vector<vec2<int>> CellsOf(const char* name) const {
        const int type = TypeIndex(name);
        std::vector<vec2<int>> found;
        for (int y = 0; y < world->height; ++y)
            for (int x = 0; x < world->width; ++x)
                if (world->CellAt(x, y)->fg == type) found.emplace_back(x, y);
        return found;
    }
    int Fg(int x, int y) const { return world->CellAt(x, y)->fg; }
};

// ---- Frontier ------------------------------------------------------------------

TEST_F(LevelVeinsTest, TheFrontierCursorWalksRoundAndKeepsItsPlaceOnRemoval) {
    const vec2<int> A(1, 1), B(2, 1), C(3, 1), none(0, 0);
    // op: 'P' push, 'N' next (expecting `returned`), 'R' remove, 'C' clear.
    const struct {
        char op;
        vec2<int> cell;
        vec2<int> returned;
        int cursor;
        size_t size;
    } steps[] = {
        {'N', none, none, 0, 0},  // nothing to give; the cursor stays
        {'P', A, none, 0, 1},  {'P', B, none, 0, 2}, {'P', C, none, 0, 3},
        {'N', none, A, 1, 3},  {'N', none, B, 2, 3},
        {'N', none, C, 0, 3},  // after the last, back to the first
        {'N', none, A, 1, 3},
        {'R', C, none, 1, 2},  // removed after the cursor: it stays
        {'N', none, B, 0, 2},
        {'R', B, none, 0, 1},
        {'P', C, none, 0, 2},
        {'N', none, A, 1, 2},
        {'R', A, none, 0, 1},  // the cell just given: the one after it follows
        {'N', none, C, 0, 1},
        {'R', vec2<int>(9, 9), none, 0, 1},  // absent: nothing changes
        {'R', C, none, 0, 0},  // a cursor at 0 stays at 0
        {'N', none, none, 0, 0},
        {'C', none, none, 0, 0},
        {'P', A, none, 0, 1},  {'P', B, none, 0, 2}, {'P', C, none, 0, 3},
        {'N', none, A, 1, 3},  {'N', none, B, 2, 3},
        {'R', A, none, 1, 2},  // removed before the cursor: it steps back, still at C
        {'N', none, C, 0, 2},
        {'P', A, none, 0, 3},
        {'N', none, B, 1, 3},
        {'R', C, none, 0, 2},  // removed at the cursor: it steps back too
        {'N', none, B, 1, 2},
    };
    LevelGenerator g;
    int i = 0;
    for (const auto& s : steps) {
        if (s.op == 'P') g.PushFrontier(s.cell);
        if (s.op == 'R') g.RemoveFrontier(s.cell);
        if (s.op == 'C') g.ClearFrontier();
        if (s.op == 'N') {
            EXPECT_EQ(g.NextFrontier(), s.returned) << "step " << i;
        }
        EXPECT_EQ(g.frontierCursor, s.cursor) << "step " << i;
        EXPECT_EQ(g.frontier.size(), s.size) << "step " << i;
        ++i;
    }
    // A cursor off the list gives (0, 0) and stays.
    g.frontierCursor = 5;
    EXPECT_EQ(g.NextFrontier(), none);
    EXPECT_EQ(g.frontierCursor, 5);
}

TEST_F(LevelVeinsTest, GapBesideIsTheLargerDropToABlockBelowTheNeighbours) {
    LevelGenerator g;
    Grid(g, {".#.....",
             "...#...",
             ".......",
             "b......",
             "##.##.."});
    const struct {
        vec2<int> cell;
        int gap;
    } cases[] = {
        {{1, 1}, 2},  // a background counts; column 2 is open to the bottom
        {{1, 0}, 3},
        {{2, 0}, 1},  // the larger of 0 and 1
        {{4, 1}, 0},  // the cell beside is filled
        {{4, 2}, 2},
        {{0, 0}, 0},  // left of the grid does not count
        {{6, 0}, 0},  // open to the bottom and right of the grid
        {{5, 0}, 4},
    };
    for (const auto& c : cases) EXPECT_EQ(g.GapBeside(c.cell), c.gap) << c.cell.x << "," << c.cell.y;
}

// ---- Veins ---------------------------------------------------------------------

TEST_F(LevelVeinsTest, AVeinOfOneCellAndASpringWithItsBasin) {
    for (const char* ore : {"ore", "fount"}) {
        LevelGenerator g;
        Grid(g, Field(30, 20, 'c'));
        g.blockRules = {Rule(ore, 1, 1, 8, 8)};
        g.LayVeins();
        const std::vector<vec2<int>> cells = CellsOf(ore);
        ASSERT_EQ(cells.size(), 1u) << ore;
        const vec2<int> p = cells[0];
        EXPECT_EQ(p.y, 8) << ore;
        const bool spring = std::string(ore) == "fount";
        const vec2<int> basin[] = {{p.x - 1, p.y + 1}, {p.x + 1, p.y + 1}, {p.x, p.y + 1}, {p.x, p.y + 2}};
        const vec2<int> rim[] = {{p.x - 1, p.y + 2}, {p.x, p.y + 3}, {p.x + 1, p.y + 2}};
        for (const vec2<int>& b : basin) {
            EXPECT_EQ(Fg(b.x, b.y), spring ? -1 : TypeIndex("clay")) << ore;
            EXPECT_EQ(Water::Instance()->StateAt(b), spring ? 5 : 0) << ore;
        }
        for (const vec2<int>& r : rim) EXPECT_EQ(Fg(r.x, r.y), TypeIndex(spring ? "stone" : "clay")) << ore;
        if (spring) {
            EXPECT_EQ(world->CellAt(p.x, p.y)->bg, TypeIndex("fount_back"));
        }
        int wet = 0;
        for (const WorldCell& cell : world->cells) wet += cell.water != 0;
        EXPECT_EQ(wet, spring ? 4 : 0) << ore;
    }
}

TEST_F(LevelVeinsTest, AVeinTakesExactlyItsCountEvenOfATypeWhoseLowByteIsAllOnes) {
    ASSERT_EQ(TypeIndex("deep"), 255);
    for (const char* ore : {"ore", "deep"}) {
        LevelGenerator g;
        Grid(g, Field(60, 40, '#'));
        g.blockRules = {Rule(ore, 1, 40, 20, 20)};
        g.LayVeins();
        EXPECT_EQ(CellsOf(ore).size(), 40u) << ore;
    }
}

TEST_F(LevelVeinsTest, VeinsNeverEnterProtectedCellsWaterOrTheCaveGodColumns) {
    // Every fifth column is of the refused kind.
    for (const char refused : {'G', 'v', 'n', '~'}) {
        LevelGenerator g;
        std::vector<std::string> rows = Field(60, 30, '#');
        for (std::string& row : rows)
            for (size_t x = 0; x < row.size(); x += 5) row[x] = refused;
        Grid(g, rows);
        g.blockRules = {Rule("ore", 20, 40, 5, 25)};
        g.LayVeins();
        const std::vector<vec2<int>> ore = CellsOf("ore");
        EXPECT_GT(ore.size(), 100u) << refused;
        for (const vec2<int>& c : ore) EXPECT_NE(c.x % 5, 0) << refused << " " << c.x << "," << c.y;
        if (refused == '~') {
            for (int y = 0; y < 30; ++y) EXPECT_EQ(world->CellAt(0, y)->water, 0x1f) << y;
        }
    }

    // Seeds fall in columns 4 to 19; the band of columns 10 to 14 around the
    // cave god's column splits them.
    LevelGenerator g;
    Grid(g, Field(24, 30, '#'));
    g.caveGodColumn = 12;
    g.blockRules = {Rule("ore", 20, 40, 5, 25)};
    g.LayVeins();
    const std::vector<vec2<int>> ore = CellsOf("ore");
    for (const vec2<int>& c : ore) EXPECT_GE(std::abs(c.x - 12), 3) << c.x;
    EXPECT_TRUE(std::any_of(ore.begin(), ore.end(), [](const vec2<int>& c) { return c.x == 9; }));
    EXPECT_TRUE(std::any_of(ore.begin(), ore.end(), [](const vec2<int>& c) { return c.x == 15; }));
}

TEST_F(LevelVeinsTest, ASeedThatKeepsLandingOnProtectedBlocksIsGivenUp) {
    // Without "onblock" the seed is drawn again, up to the cap; with it the
    // vein starts where it is and is refused there, without a word.
    for (const bool onblock : {false, true}) {
        log->lines.clear();
        LevelGenerator g;
        Grid(g, Field(40, 20, 'v'));
        BlockRule rule = Rule("ore", 2, 5, 5, 15);
        if (onblock) rule.onblock = TypeIndex("vault");
        g.blockRules = {rule};
        g.LayVeins();
        EXPECT_TRUE(CellsOf("ore").empty());
        EXPECT_EQ(log->CountContaining(L"given up after 100 seeds"), onblock ? 0u : 2u);
    }
}

TEST_F(LevelVeinsTest, VariantsFollowTheParentOfEachCell) {
    // Bands of loam, peat, stone and loam's own variant, by row.
    std::vector<std::string> rows;
    const char bands[] = {'l', 'p', '#', 'y'};
    for (int y = 0; y < 30; ++y) rows.emplace_back(40, bands[y % 4]);
    LevelGenerator g;
    Grid(g, rows);
    BlockRule rule = Rule("loam_dry", 4, 30, 8, 20);
    rule.variants = {{TypeIndex("loam"), TypeIndex("loam_dry")}, {TypeIndex("peat"), TypeIndex("peat_dry")}};
    g.blockRules = {rule};
    g.LayVeins();
    const std::vector<vec2<int>> peat = CellsOf("peat_dry");
    EXPECT_FALSE(peat.empty());
    for (const vec2<int>& c : peat) EXPECT_EQ(c.y % 4, 1) << c.x << "," << c.y;
    for (const vec2<int>& c : CellsOf("loam_dry")) EXPECT_TRUE(c.y % 4 == 0 || c.y % 4 == 3) << c.x << "," << c.y;
    for (int y = 2; y < 30; y += 4)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(Fg(x, y), TypeIndex("stone")) << x << "," << y;
    // The variant's own bands (7 rows of 40) and what the veins added on loam.
    EXPECT_GT(CellsOf("loam_dry").size(), 280u);
}

TEST_F(LevelVeinsTest, ARuleWithoutAnyTypeLaysNothingAndDrawsOnlyTheBackChance) {
    LevelGenerator g;
    Grid(g, Field(30, 20, '#'));
    BlockRule rule = Rule("ore", 3, 5, 5, 15);
    rule.typeIndex = -1;
    g.blockRules = {rule};
    const std::vector<WorldCell> before = world->cells;
    MT19937 expected = GlobalRandom;
    g.LayVeins();
    std::swap(GlobalRandom, expected);
    RandomRange(25, 35);
    std::swap(GlobalRandom, expected);
    EXPECT_TRUE(GlobalRandom == expected);
    for (size_t i = 0; i < before.size(); ++i) ASSERT_EQ(world->cells[i].fg, before[i].fg) << i;
}

TEST_F(LevelVeinsTest, SeedsKeepClearOfTheStartColumnsFallingOresFurtherNearTheSurface) {
    const struct {
        const char* ore;
        int clear;
    } cases[] = {{"sand", 10}, {"ore", 2}};
    for (const auto& c : cases) {
        LevelGenerator g;
        Grid(g, Field(80, 30, '#'), 10);
        world->spawnCells = {vec2<int>(40, 5)};
        BlockRule rule = Rule(c.ore, 30, 1, 0, 0);
        rule.surface = true;
        g.blockRules = {rule};
        g.LayVeins();
        const std::vector<vec2<int>> cells = CellsOf(c.ore);
        EXPECT_FALSE(cells.empty());
        for (const vec2<int>& p : cells) {
            EXPECT_EQ(p.y, 0) << c.ore;
            EXPECT_FALSE(p.x > 40 - c.clear && p.x <= 40 + c.clear) << c.ore << " " << p.x;
        }
    }
}

// ---- Rock patches --------------------------------------------------------------

TEST_F(LevelVeinsTest, RocksLieOnDirtStoneAndSandTopsOnly) {
    legend['B'] = worldtest::MapSymbol{"", "back", 0, 0};
    const struct {
        char top;
        const char* rock;
    } cases[] = {{'d', "rock_gray"}, {'r', "rock_gray"}, {'s', "rock_sand"}, {'c', nullptr}, {'B', nullptr}};
    for (const auto& c : cases) {
        std::vector<std::string> rows = Field(64, 10, '.');
        rows[4] = std::string(64, c.top);
        for (int y = 5; y < 10; ++y) rows[static_cast<size_t>(y)] = std::string(64, 'd');
        LevelGenerator g;
        Grid(g, rows);
        g.PlaceRockPatches();
        const std::vector<vec2<int>> grey = CellsOf("rock_gray");
        const std::vector<vec2<int>> sandy = CellsOf("rock_sand");
        const std::vector<vec2<int>>& placed = c.rock && std::string(c.rock) == "rock_sand" ? sandy : grey;
        const std::vector<vec2<int>>& other = c.rock && std::string(c.rock) == "rock_sand" ? grey : sandy;
        // Columns 4 to 58 make one pick (55 / 30..50).
        EXPECT_EQ(placed.size(), c.rock ? 1u : 0u) << c.top;
        EXPECT_TRUE(other.empty()) << c.top;
        for (const vec2<int>& p : placed) {
            EXPECT_EQ(p.y, 3) << c.top;
            EXPECT_GE(p.x, 4);
            EXPECT_LE(p.x, 58);
        }
    }
}

// ---- In a generated level ------------------------------------------------------

TEST_F(LevelVeinsTest, AGeneratedLevelGetsItsVeinsAndRocksAfterTheSurface) {
    LevelConfig* config = worldtest::NewSmallLevelConfig();
    config->lanscapeTemplate = "plains";
    PutFile("data/templates.xml", "<templates><sizes><test value='200,80'/></sizes></templates>");
    XmlLoader::ClearInstance();
    PutFile("levels/t.xml",
            "<levels><level horizont='20' startpoint='0'><blocks>"
            "<block name='ore' points='6' count='4-9' range='-10,-40' dheight='1'/>"
            "<block name='fount' points='3' count='1' range='-20,-50' dheight='1'/>"
            "<block name='nothing' points='3' count='4' range='-5,-10'/>"
            "</blocks></level></levels>");
    LevelGenerator::SetFixedSeeds(5, 777);
    new Water();
    LevelGenerator g;
    std::vector<WorldCell> surface;
    g.phaseDone = [&](int phase) {
        if (phase == 4) surface = world->cells;
        if (phase != 5) return;
        // The veins change cells to their ore, and around a spring clear its
        // basin and lay its stone rim; nothing else.
        const std::vector<int> laid = {-1, TypeIndex("ore"), TypeIndex("fount"), TypeIndex("stone")};
        ASSERT_EQ(surface.size(), world->cells.size());
        for (size_t i = 0; i < surface.size(); ++i)
            if (world->cells[i].fg != surface[i].fg) {
                EXPECT_NE(std::find(laid.begin(), laid.end(), world->cells[i].fg), laid.end()) << i;
            }
        // Ore within its rows and its count, springs with their basins.
        const std::vector<vec2<int>> ore = CellsOf("ore");
        EXPECT_FALSE(ore.empty());
        EXPECT_LE(ore.size(), 6u * 9u);
        for (const vec2<int>& c : ore) {
            EXPECT_GE(c.y, 30 - 8);
            EXPECT_LE(c.y, 60 + 8);
        }
        const std::vector<vec2<int>> springs = CellsOf("fount");
        EXPECT_EQ(springs.size(), 3u);
        for (const vec2<int>& s : springs) {
            EXPECT_EQ(world->CellAt(s.x, s.y)->bg, TypeIndex("fount_back"));
            EXPECT_EQ(Water::Instance()->StateAt(vec2<int>(s.x, s.y + 2)), 5);
        }
    };
    int status = 0;
    ASSERT_TRUE(g.Generate(world.Get(), &status, "levels/t.xml"));
}

}  // namespace
