// Fly islands, tunnels, caves, obsidian veins and mine rails of a generated
// level, on small seeded levels and hand-made grids.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <map>
#include <set>

#include "LevelCaveFixture.h"
#include "framework/core/Random.h"
#include "session/BBox.h"
#include "world/LevelPrism.h"
#include "world/water/Water.h"

namespace {

using cavetest::CaveLevelTest;

// Takes the centre and the full size, not a corner: Box(10, 10, 4, 4) spans 8 to 12 on both axes.
BBox Box(float x, float y, float w, float h) { return BBox(vec2<float>(x, y), vec2<float>(w, h)); }

TEST(LevelShapes, BoxesOverlapWhenTheyTouchAndTheSeaLineRunsBetweenItsEnds) {
    // The placed box ends at 12. A box 4 wide centred at 14 begins at 12 and shares that edge,
    // which counts as overlap; centred at 14.5 it begins at 12.5 and is clear. The box at (20, 10)
    // covers the same rows but begins at column 18, so both axes must meet.
    const std::vector<BBox> placed = {Box(10, 10, 4, 4)};
    const struct {
        BBox box;
        bool overlaps;
    } boxes[] = {{Box(14, 10, 4, 4), true},    // edges touch
                 {Box(14.5f, 10, 4, 4), false},
                 {Box(10, 14, 4, 4), true},
                 {Box(20, 10, 4, 40), false},  // one axis only
                 {Box(11, 11, 1, 1), true}};
    for (const auto& c : boxes) EXPECT_EQ(LevelGenerator::BoxOverlapsAny(c.box, placed), c.overlaps) << c.box.centre.x;
    EXPECT_FALSE(LevelGenerator::BoxOverlapsAny(Box(0, 0, 1, 1), {}));

    // A = (3, 99) at the bottom, B = (15, 30) at the surface.
    const vec2<int> a(3, 99), b(15, 30);
    // Rows outside the line take the x of the nearer end: 10 gives 15 and 120 gives 3. Row 64.5
    // lies halfway between 30 and 99, so x is halfway between 15 and 3, which is 9.
    const struct {
        float row;
        int x;
    } rows[] = {{10.0f, 15}, {29.9f, 15}, {30.0f, 15}, {64.5f, 9}, {99.0f, 3}, {120.0f, 3}};
    for (const auto& c : rows) EXPECT_EQ(LineXAtRow(a, b, c.row), c.x) << c.row;
    // A flat line has no slope to divide by.
    EXPECT_EQ(LineXAtRow(vec2<int>(3, 30), vec2<int>(15, 30), 30.0f), 15);
}

// ---- Fly islands -----------------------------------------------------------------

TEST_F(CaveLevelTest, IslandCountsFollowTheirAreaAndDivisor) {
    // Each case gets a new generator, and the planned list must agree with the grid: the roots
    // block shows up exactly when islands were planned.
    const struct {
        float area;
        IntRange heights, widths;
        bool some;
    } cases[] = {{0.0f, {2, 6}, {5, 15}, false},
                 // (0 + 0) × (1 + 1) / 4 is 0: nothing to divide by.
                 {5.0f, {0, 0}, {1, 1}, false},
                 {1.5f, {2, 6}, {5, 15}, true}};
    for (const auto& c : cases) {
        config->flyIslandsArea = c.area;
        config->flyIslandsHeight = c.heights;
        config->flyIslandsWidth = c.widths;
        LevelGenerator generator;
        ASSERT_TRUE(Run(generator));
        EXPECT_EQ(!generator.islands.empty(), c.some) << c.area;
        EXPECT_EQ(Count("dirt_roots_down") > 0, c.some) << c.area;
    }
}

TEST_F(CaveLevelTest, IslandsHangApartAndAwayFromTheStart) {
    // The area is large enough for at least two islands, without which the overlap check below
    // would compare nothing.
    config->flyIslandsArea = 3.0f;
    LevelGenerator generator;
    ASSERT_TRUE(Run(generator));
    ASSERT_GE(generator.islands.size(), 2u);
    std::vector<BBox> boxes;
    const int dirt = TypeIndex("dirt");
    for (const FlyIsland& island : generator.islands) {
        // Integer halving rounds an odd size down, so a 7 wide island is checked as a box 6 wide,
        // reaching 3 columns to either side of its centre.
        const vec2<int> half(island.size.x / 2, island.size.y / 2);
        const BBox box(vec2<float>(static_cast<float>(island.centre.x), static_cast<float>(island.centre.y)),
                       vec2<float>(static_cast<float>(2 * half.x), static_cast<float>(2 * half.y)));
        // The box is compared before it joins the list, since it would otherwise overlap itself.
        // Touching counts as overlap, so these boxes must have a gap between them.
        EXPECT_FALSE(LevelGenerator::BoxOverlapsAny(box, boxes));
        boxes.push_back(box);
        // The distance runs from the island's edge, not its centre: an island 10 wide has half 5,
        // so its centre stays at least 10 columns from the tracked cell.
        EXPECT_GE(std::abs(island.centre.x - world->trackedCell.x), half.x + 5);
        // Its middle column is dirt down to its roots.
        int y = 0;
        while (y < 30 && world->CellAt(island.centre.x, y)->fg != dirt) ++y;
        // Without dirt in the first 30 rows the next loop would not begin inside the island, and
        // the roots check would look at an unrelated cell.
        ASSERT_LT(y, 30) << island.centre.x;
        while (world->CellAt(island.centre.x, y)->fg == dirt) ++y;
        // The second loop stops at the first cell that is not dirt, so the roots must follow the
        // dirt directly, without a gap.
        EXPECT_EQ(world->CellAt(island.centre.x, y)->fg, TypeIndex("dirt_roots_down"));
    }
}

TEST_F(CaveLevelTest, AOneColumnIslandHasNoCurve) {
    config->flyIslandsArea = 2.0f;
    // With a width of 1 the island has no neighbouring columns, so a shape that divides by the
    // half width would divide by 0 here.
    config->flyIslandsWidth = IntRange{1, 1};
    LevelGenerator generator;
    ASSERT_TRUE(Run(generator));
    ASSERT_FALSE(generator.islands.empty());
    // Each island is its centre column alone.
    std::set<int> columns;
    // The centres are gathered first, then the scan above the horizon accepts roots in those
    // columns only; a root anywhere else means an island grew sideways.
    for (const FlyIsland& island : generator.islands) columns.insert(island.centre.x);
    const int roots = TypeIndex("dirt_roots_down");
    for (int y = 0; y < world->horizonRow; ++y)
        for (int x = 0; x < world->width; ++x)
            if (world->CellAt(x, y)->fg == roots) {
                EXPECT_EQ(columns.count(x), 1u) << x << ", " << y;
            }
}

// ---- Tunnels ---------------------------------------------------------------------

class TunnelTest : public CaveLevelTest {
protected:
    // 30 × 60 of dirt below an empty top row, unrevealed as a new level
    // is; the horizon at row 1.
    void Ground() {
        // The tests of this class call DigTunnel directly, so the map, the flags and the
        // generator's fields are set here by hand. Call it again before each dig, because the
        // earlier tunnel stays in the grid.
        std::vector<std::string> rows(60, std::string(30, 'd'));
        rows[0] = std::string(30, '.');
        Map(rows);
        // The flag is added to the others with OR, so whatever Map set on the cell remains.
        for (WorldCell& cell : world->cells) cell.flags |= CELL_UNREVEALED;
        world->horizonRow = 1;
        // Start cells make a tunnel skip rows, so the list is emptied and a test adds just the
        // ones it wants.
        world->spawnCells.clear();
        world->shopCell = vec2<int>();
        // These values must match the 30 × 60 map and the horizon row above. Other fields of the
        // generator, such as landLayers, are not reset and carry over from one Ground call to the
        // next.
        generator.world = world.Get();
        generator.width = 30;
        generator.height = 60;
        generator.horizon = 1;
    }
    // Dug rows of each column.
    std::map<int, std::set<int>> Dug() const {
        // Reads the cleared flag, not emptiness, so the empty top row does not count as dug.
        // Columns without a dug cell have no entry, which lets the tests use the map's size as the
        // tunnel's length.
        std::map<int, std::set<int>> dug;
        for (int y = 0; y < world->height; ++y)
            for (int x = 0; x < world->width; ++x)
                if (world->TestCellFlag(x, y, CELL_GEN_CLEARED)) dug[x].insert(y);
        return dug;
    }
    LevelGenerator generator;
};

TEST_F(TunnelTest, NeighbouringColumnsShareADugRow) {
    // Both values of dir run with the same twelve seeds, as the rows dug depend on the random
    // numbers. The start row changes with dir, 10 or 50, while the column stays 5.
    for (int dir : {1, -1})
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            Ground();
            SeedRandom(seed);
            // The total is handed in by reference and DigTunnel adds the cells it digs, so it
            // starts at 0 for each tunnel. The limit of 1000 is far above what twelve columns use
            // here.
            float total = 0.0f;
            generator.DigTunnel(vec2<int>(5, dir > 0 ? 10 : 50), dir, 12, total, 1000.0f);
            const auto dug = Dug();
            ASSERT_EQ(dug.size(), 12u) << seed;
            int rows = 0;
            for (const auto& [x, column] : dug) {
                rows += static_cast<int>(column.size());
                for (int y : column) EXPECT_EQ(world->CellAt(x, y)->fg, -1);
                // The last column has no right neighbour, so there is nothing to compare it with.
                const auto next = dug.find(x + 1);
                if (next == dug.end()) continue;
                std::vector<int> shared;
                // The intersection needs both ranges sorted, which the sets guarantee. An empty
                // result would mean two columns that meet at a corner at best, and a mover could
                // not walk from one to the other.
                std::set_intersection(column.begin(), column.end(), next->second.begin(), next->second.end(),
                                      std::back_inserter(shared));
                EXPECT_FALSE(shared.empty()) << "dir " << dir << " seed " << seed << " column " << x;
            }
            // The counts are small whole numbers, which a float holds exactly, so comparing for
            // equality is sound.
            EXPECT_EQ(static_cast<float>(rows), total);
        }
}

TEST_F(TunnelTest, StartCellsSkipRowsAndASkippedLastRowEndsTheTunnel) {
    // Start cells two columns right of the tunnel, in these rows.
    const struct {
        // One start cell costs the first column a single row and the tunnel goes on to column 6.
        // Four of them in a stack leave column 5 without a dug cell, and the tunnel ends before
        // column 6.
        std::vector<int> startRows;
        bool firstColumnDug;
        bool secondColumnDug;
    } cases[] = {{{9}, true, true}, {{9, 8, 7, 6}, false, false}};
    for (const auto& c : cases) {
        Ground();
        for (int row : c.startRows) world->spawnCells.emplace_back(7, row);
        // Both cases use the same seed, so the difference between them comes from the start cells
        // and not from another random sequence.
        SeedRandom(5);
        float total = 0.0f;
        generator.DigTunnel(vec2<int>(5, 10), 1, 6, total, 1000.0f);
        const auto dug = Dug();
        EXPECT_FALSE(world->TestCellFlag(5, 10, CELL_GEN_CLEARED)) << "the first row is skipped";
        EXPECT_EQ(dug.count(5) == 1, c.firstColumnDug) << c.startRows.size();
        EXPECT_EQ(dug.count(6) == 1, c.secondColumnDug) << c.startRows.size();
    }
}

TEST_F(TunnelTest, TunnelsStopAtWhatTheyMayNotDig) {
    // What stands in the tunnel's first cell (5, 14) or above it.
    const struct {
        // The last case is the control: with the same position and seed, a plain dirt cell does
        // let the tunnel dig, so the other results are due to the block.
        const char* block;
        int row;
        bool digs;
    } cases[] = {{"granite", 14, false}, {"pine", 14, false}, {"pine", 13, false}, {"", 14, false}, {"dirt", 14, true}};
    for (const auto& c : cases) {
        Ground();
        world->SetBlock(5, c.row, c.block[0] ? TypeIndex(c.block) : -1, false);
        SeedRandom(9);
        float total = 0.0f;
        generator.DigTunnel(vec2<int>(5, 14), 1, 12, total, 1000.0f);
        EXPECT_EQ(!Dug().empty(), c.digs) << c.block << " at " << c.row;
    }
}

TEST_F(TunnelTest, FallingBlocksAboveBecomeLayersAndAnEmptyTunnelLosesItsWall) {
    Ground();
    // With a single layer type the replacement is certain, whatever the random choice.
    generator.landLayers = {TypeIndex("clay")};
    for (int x = 0; x < 30; ++x)
        for (int y = 1; y < 20; ++y) {
            // Sand reaches down to row 19, around and above the start at row 12, so the cell over
            // the tunnel is sand before the dig. The dirt back wall is laid so that its removal
            // can be seen.
            world->SetBlock(x, y, TypeIndex("sand"), false);
            world->SetBackBlock(x, y, TypeIndex("dirt"));
        }
    config->movesEmpty = true;
    config->movesNoStalactites = true;
    SeedRandom(3);
    float total = 0.0f;
    // A length of 1 keeps the tunnel in column 5, the only column the checks below read.
    generator.DigTunnel(vec2<int>(5, 12), 1, 1, total, 1000.0f);
    const auto dug = Dug();
    ASSERT_EQ(dug.size(), 1u);
    const std::set<int>& rows = dug.begin()->second;
    // The set is ordered, so its first element is the topmost dug row, and the cell above it is
    // the tunnel's ceiling. Left as sand, that ceiling could fall into the tunnel.
    const int top = *rows.begin();
    EXPECT_EQ(world->CellAt(5, top - 1)->fg, TypeIndex("clay"));
    for (int y : rows) EXPECT_EQ(world->CellAt(5, y)->bg, -1);
}

TEST_F(CaveLevelTest, TunnelsThatCannotDigEndThePhaseWithALogLine) {
    config->movesArea = 5;
    // A tunnel of length 0 digs nothing, so the wanted area of 5 is never reached. The phase has
    // to give up after a run of such tunnels, and must log this once.
    config->movesLength = IntRange{0, 0};
    LevelGenerator generator;
    ASSERT_TRUE(Run(generator));
    EXPECT_EQ(CountFlag(CELL_GEN_CLEARED), 0);
    EXPECT_EQ(log->CountContaining(L"tunnels in a row dug nothing"), 1u);
}

// ---- Caves -----------------------------------------------------------------------

TEST_F(CaveLevelTest, CaveAreaZeroLeavesOnlyTheSpecialCaves) {
    config->caveArea = 0;
    // A level above ground gets no cave at all with area 0, while an underground one still gets
    // its special caves.
    const struct {
        bool underground;
        bool expectCaves;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases) {
        config->underground = c.underground;
        LevelGenerator generator;
        ASSERT_TRUE(Run(generator));
        EXPECT_EQ(!generator.caves.empty(), c.expectCaves);
        int flat = 0;
        // Adding the bool counts the flat caves, which the checks below tell apart from the
        // others.
        for (const CaveSpec& cave : generator.caves) flat += cave.flat;
        // The three unnamed caves of an underground level and its dragon caves.
        EXPECT_LE(static_cast<int>(generator.caves.size()) - flat, 3);
        EXPECT_EQ(flat > 0, c.underground);
        // Each cave is recorded in one place: a flat cave as a compass target, another cave as a
        // zone. With 5 caves of which 2 are flat, there are 3 zones and 2 targets.
        EXPECT_EQ(static_cast<int>(world->zones.size()), static_cast<int>(generator.caves.size()) - flat);
        EXPECT_EQ(static_cast<int>(world->compassTargets.size()), flat);
    }
    // The area is above 0 again, so the empty list can only come from the height range of 0.
    config->caveArea = 10;
    config->caveHeight = IntRange{0, 0};
    config->underground = false;
    LevelGenerator none;
    ASSERT_TRUE(Run(none));
    EXPECT_TRUE(none.caves.empty()) << "a divisor of 0 plans no cave";
}

TEST_F(CaveLevelTest, CarvedCellsCarryTheirFlags) {
    config->caveArea = 12;
    config->movesArea = 2;
    config->underground = true;
    // A ratio of 1 floods the caves and -1 floods none, and the two kinds carry different flags.
    // The flooded case forbids no other flag, because the dragon caves set CELL_GEN_EMPTIED in
    // both cases.
    const struct {
        float flooded;
        uint16_t carved, other;
    } cases[] = {{1.0f, CELL_GEN_EMPTIED_ALT, 0}, {-1.0f, CELL_GEN_EMPTIED, CELL_GEN_EMPTIED_ALT}};
    for (const auto& c : cases) {
        config->caveWithStoneRatio = c.flooded;
        // The manager is shared by both runs, so its creatures are cleared first; the guard count
        // below must come from this run alone.
        MonstersManager::Instance()->creatures.clear();
        LevelGenerator generator;
        ASSERT_TRUE(Run(generator));
        EXPECT_GT(CountFlag(c.carved), 0);
        if (c.other) {
            EXPECT_EQ(CountFlag(c.other), 0);
        }
        EXPECT_GT(CountFlag(CELL_GEN_CLEARED), 0) << "tunnels";
        // The dragon caves mark their cells as carved too.
        int marked = 0;
        for (const WorldCell& cell : world->cells)
            if (cell.flags & CELL_GEN_MARK) {
                ++marked;
                EXPECT_TRUE(cell.flags & CELL_GEN_EMPTIED);
            }
        EXPECT_GT(marked, 0);
        // The compass targets stand for the dragon caves, so this asks for one guard in each.
        EXPECT_EQ(Creatures("dragon_guard"), static_cast<int>(world->compassTargets.size()));
        EXPECT_GT(Count("dragon_cave_nest"), 0);
    }
}

TEST_F(CaveLevelTest, AFloodedCaveHoldsWaterToFourFifthsOfItsCentreRow) {
    config->caveArea = 12;
    // At 6 or more rows, a cave reaches past its centre row, so the row below the centre can be
    // checked as well.
    config->caveHeight = IntRange{6, 8};
    config->caveWithStoneRatio = 1.0f;
    LevelGenerator generator;
    ASSERT_TRUE(Run(generator));
    ASSERT_FALSE(generator.caves.empty());
    int checked = 0;
    for (const CaveSpec& cave : generator.caves) {
        ASSERT_TRUE(cave.flooded);
        const vec2<int> centre = cave.centre;
        // The centre may hold a block, and then there is no water to read. The counter makes sure
        // that not all caves were skipped this way.
        if (world->CellAt(centre.x, centre.y)->fg >= 0) continue;
        // A full cell has state 5. The centre row stops at 4, which is four fifths, and the row
        // below it is full.
        EXPECT_EQ(Water::Instance()->StateAt(centre), 4) << centre.x;
        EXPECT_EQ(Water::Instance()->StateAt(vec2<int>(centre.x, centre.y + 1)), 5) << centre.x;
        ++checked;
    }
    EXPECT_GT(checked, 0);
    // The zones record the flooding too, so every one of them must have the flag set.
    for (const ZoneRecord& zone : world->zones) EXPECT_EQ(zone.flag, 1);
}

TEST_F(CaveLevelTest, FloorsStalactitesAndStalagmites) {
    config->caveArea = 15;
    config->caveStalactite = 100;
    config->caveWithStoneRatio = -1.0f;
    // A floor range of 0 leaves bare stone and no stalagmites; a range of 10 to 50 lays a floor on
    // which they grow. Stalactites hang from the ceiling and appear in both cases.
    const struct {
        IntRange floor;
        bool stalagmites;
    } cases[] = {{{0, 0}, false}, {{10, 50}, true}};
    for (const auto& c : cases) {
        config->caveDirtFloor = c.floor;
        LevelGenerator generator;
        ASSERT_TRUE(Run(generator));
        EXPECT_GT(Count("dirt_stalactite"), 0);
        EXPECT_EQ(Count("dirt_stalagmite") > 0, c.stalagmites);
        // Below every carved cell lies a floor, stone where there is no layer floor.
        for (int y = 0; y + 1 < world->height; ++y)
            for (int x = 0; x < world->width; ++x) {
                // Keeps just the lowest carved cell of each vertical run, whose lower neighbour is
                // the floor. The loop ends one row early so that y + 1 stays inside the grid.
                if (!world->TestCellFlag(x, y, CELL_GEN_EMPTIED) || world->TestCellFlag(x, y + 1, CELL_GEN_EMPTIED))
                    continue;
                const int below = world->CellAt(x, y + 1)->fg;
                // With a layer floor the block below can be of several types, so the exact type is
                // checked only without one.
                if (!c.stalagmites) {
                    EXPECT_EQ(below, TypeIndex("stone")) << x << ", " << y;
                }
            }
    }
}

TEST_F(CaveLevelTest, BiomeCavesGrowLianasNeverStalactites) {
    Biome(false);
    config->caveArea = 15;
    // The setting asks for as many stalactites as in the test above, so their absence is due to
    // the biome.
    config->caveStalactite = 100;
    config->movesArea = 0;
    config->caveWithStoneRatio = -1.0f;
    LevelGenerator generator;
    ASSERT_TRUE(Run(generator));
    EXPECT_EQ(Count("dirt_stalactite"), 0);
    EXPECT_EQ(Count("dirt_stalagmite"), 0);
    // Either liana type will do, so the two counts are added.
    EXPECT_GT(Count("biome1_liana") + Count("biome1_liana_frozen"), 0);
}

TEST_F(CaveLevelTest, TheStartCaveOfALevelWithoutSurfaceIsSweetHome) {
    Level("horizont='0' startpoint='0'");
    LevelGenerator generator;
    ASSERT_TRUE(Run(generator));
    const ZoneRecord* home = Zone("Sweet Home");
    ASSERT_NE(home, nullptr);
    // The start cell must lie in the row recorded as the zone's first value, and the tracked cell
    // must be the same cell.
    const vec2<int> start = world->spawnCells[0];
    EXPECT_EQ(start.y, home->first);
    EXPECT_EQ(world->trackedCell, start);
    // Five columns around the start need a free cell over stone, so the player begins on level
    // ground with room to both sides.
    for (int x = start.x - 2; x <= start.x + 2; ++x) {
        EXPECT_EQ(world->CellAt(x, start.y)->fg, -1) << x;
        EXPECT_EQ(world->CellAt(x, start.y + 1)->fg, TypeIndex("stone")) << x;
    }
    EXPECT_GT(home->second, 0);
}

TEST_F(CaveLevelTest, ASecondGenerationDoesNotRepeatTheCaveBoxes) {
    config->caveArea = 12;
    LevelGenerator first;
    ASSERT_TRUE(Run(first));
    const size_t zones = world->zones.size();
    // With no zones the comparison at the end would hold even if nothing had been generated.
    ASSERT_GT(zones, 0u);
    LevelGenerator second;
    ASSERT_TRUE(Run(second));
    // Both runs use the same world, so boxes kept from the first run would be counted on top of
    // the second run's.
    EXPECT_EQ(world->zones.size(), zones);
}

// ---- The biome planet ------------------------------------------------------------

TEST_F(CaveLevelTest, BiomeLevelsGetTheirIceCaves) {
    Level("horizont='0' startpoint='30%'");
    Templates("120,90");
    // Alone: the fortress in the central ice cave.
    Biome(false);
    LevelGenerator single;
    ASSERT_TRUE(Run(single));
    ASSERT_NE(Zone("iceCave"), nullptr);
    EXPECT_EQ(Objects("crystal"), 1);
    EXPECT_EQ(Creatures("elf_witch"), 2);

    // Competitive: a wide ice cave with both starts on its floor, and elf caves.
    Biome(true);
    // The network game must be running before the generator does, since it gives the level two
    // starts. The creatures of the single game are cleared so that they do not count for this one.
    StartNetworkGame(true);
    MonstersManager::Instance()->creatures.clear();
    LevelGenerator match;
    ASSERT_TRUE(Run(match));
    const ZoneRecord* ice = Zone("iceCave");
    ASSERT_NE(ice, nullptr);
    ASSERT_EQ(world->spawnCells.size(), 2u);
    for (const vec2<int>& start : world->spawnCells) {
        // Both starts stand in the row that the ice cave's zone records, on a free cell with stone
        // under it.
        EXPECT_EQ(start.y, ice->first);
        EXPECT_EQ(world->CellAt(start.x, start.y)->fg, -1);
        EXPECT_EQ(world->CellAt(start.x, start.y + 1)->fg, TypeIndex("stone"));
    }
    int elfCaves = 0;
    // Zones keep the hash of their name and not the text, so the wanted name is hashed the same
    // way for the comparison.
    for (const ZoneRecord& zone : world->zones) elfCaves += zone.nameHash == HashStringBase<32>("elfCave").hash;
    EXPECT_GT(elfCaves, 0);
    // Each elf cave adds one area point, so a cave without its point, or a point without a cave,
    // breaks the equality.
    EXPECT_EQ(static_cast<int>(world->areaPoints.size()), elfCaves);
    EXPECT_GT(Creatures("yeti_biome", true), 0);
}

TEST_F(CaveLevelTest, ObsidianAndRailsKeepOutOfCaves) {
    Biome(false);
    config->caveArea = 10;
    Templates("160,120");
    LevelGenerator generator;
    ASSERT_TRUE(Run(generator));
    const int obsidian = TypeIndex("obsidian_ground");
    std::set<int> railTypes;
    for (const char* name : {"biome1_ice_stolb", "biome1_ice_stolb_rail", "biome1_ice_stolb_rail_left",
                             "biome1_ice_stolb_rail_right", "biome1_ice_stolb_vagonetka", "biome1_lesa_trunk",
                             "biome1_lesa_left", "biome1_lesa_right", "biome1_lesa_trunk_rail",
                             "biome1_lesa_trunk_rail_left", "biome1_lesa_trunk_rail_right",
                             "biome1_lesa_trunk_vagonetka"})
        railTypes.insert(TypeIndex(name));
    // The flag checks run only on cells that are found, so these counters prove that both veins
    // and rails were there to check.
    int veins = 0;
    int rails = 0;
    for (const WorldCell& cell : world->cells) {
        if (cell.fg == obsidian) {
            ++veins;
            // A vein fills the back wall as well as the foreground.
            EXPECT_EQ(cell.bg, obsidian);
            EXPECT_FALSE(cell.flags & CELL_GEN_EMPTIED);
        }
        if (railTypes.count(cell.fg)) {
            ++rails;
            EXPECT_FALSE(cell.flags & CELL_GEN_EMPTIED);
        }
    }
    EXPECT_GT(veins, 0);
    EXPECT_GT(rails, 0);
}

}  // namespace
