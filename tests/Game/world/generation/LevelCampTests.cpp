// The elf camps of the biome planet on hand-made ice caves, the ring lining
// of the elf caves and the spreading of features along a row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "LevelCaveFixture.h"
#include "framework/core/Random.h"
#include "session/BBox.h"

namespace {

class CampTest : public cavetest::CaveLevelTest {
protected:
    // An empty cave of (left, top) to (right, bottom) in stone, in a world of
    // the given size.
    void Cave(int w, int h, int left, int top, int right, int bottom) {
        std::vector<std::string> rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '#'));
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '.';
        Map(rows);
        MonstersManager::Instance()->creatures.clear();
        generator.world = world.Get();
    }
    void Camp(int left, int top, int right, int bottom, uint32_t seed) {
        SeedRandom(seed);
        generator.PlaceBiomeCamp(world.Get(), vec2<int>(left, top), vec2<int>(right, bottom));
    }
    // Rows holding a block of the type.
    std::set<int> RowsOf(const char* block) const {
        std::set<int> rows;
        const int type = TypeIndex(block);
        for (int y = 0; y < world->height; ++y)
            for (int x = 0; x < world->width; ++x)
                if (world->CellAt(x, y)->fg == type) rows.insert(y);
        return rows;
    }
    int Platforms() const {
        return Count("ice_platform") + Count("ice_platform_left") + Count("ice_platform_right");
    }
    LevelGenerator generator;
};

TEST_F(CampTest, ALowCaveGetsTheCrystalAndItsGuardsOnly) {
    Cave(60, 30, 10, 10, 50, 18);
    Camp(10, 10, 50, 18, 1);
    EXPECT_EQ(Objects("crystal"), 1);
    EXPECT_EQ(Objects("tower"), 2);
    EXPECT_EQ(Creatures("elf_witch"), 2);
    EXPECT_EQ(Creatures("elf_archer"), 2);
    for (int x = 23; x <= 37; ++x) {
        EXPECT_EQ(world->CellAt(x, 14)->fg, TypeIndex("ice_biome3")) << x;
        EXPECT_EQ(world->CellAt(x, 15)->fg, TypeIndex("ice_biome3")) << x;
    }
    EXPECT_EQ(world->CellAt(24, 11)->fg, TypeIndex("torch_ice"));
    EXPECT_EQ(Platforms() + Count("ice"), 0);
    EXPECT_EQ(Creatures("elf_spearman") + Creatures("yeti_biome"), 0);
}

TEST_F(CampTest, ATallCaveGetsShelvesOfIceNearItsMiddle) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        Cave(60, 60, 15, 5, 45, 50);
        Camp(15, 5, 45, 50, seed);
        const int mid = (50 - 5) / 2 + 5;
        const std::set<int> solid = RowsOf("ice");
        const std::set<int> plain = RowsOf("ice_platform");
        ASSERT_FALSE(plain.empty()) << seed;
        for (int y : solid) EXPECT_LE(std::abs(y - mid), 2) << seed;
        for (int y : plain) EXPECT_GT(std::abs(y - mid), 2) << seed;
        EXPECT_FALSE(RowsOf("ice_staging_cont").empty()) << seed;
        EXPECT_GE(Creatures("elf_spearman"), 3) << seed;
        EXPECT_LE(Creatures("elf_spearman"), 5) << seed;
        // Guards placed later may stand where a pen's fence was.
        EXPECT_EQ(Creatures("yeti_biome", true) % 4, 0) << seed;
        EXPECT_GE(Creatures("yeti_biome", true), Count("elf_fence")) << seed;
    }
}

TEST_F(CampTest, NarrowSegmentsGetNoFeaturesButTheirCellsStillHoldGuards) {
    // Scans run over right - left - 1 = 3 columns; the crystal stands far off.
    Cave(80, 60, 60, 5, 64, 50);
    Camp(60, 5, 64, 50, 4);
    EXPECT_GT(Platforms() + Count("ice"), 0);
    EXPECT_EQ(Count("ice_staging") + Count("ice_staging_cont") + Count("elf_fence"), 0);
    EXPECT_EQ(Objects("hut"), 0);
    EXPECT_GE(Creatures("elf_spearman"), 3);
    // Two guards by the crystal and the extra ones on the shelves.
    EXPECT_GE(Creatures("elf_archer"), 2 + 3);
}

TEST_F(CampTest, OneSegmentGetsNoScaffoldAndLowShelvesNoPens) {
    // bottom - top = 9 leaves room for one shelf only, and only at a gap
    // of 3; the crystal and its towers stand left of the cave.
    int shelves = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        Cave(80, 30, 45, 5, 75, 14);
        Camp(45, 5, 75, 14, seed);
        // The one shelf lies on the middle row: solid ice.
        if (Count("ice") == 0) continue;
        ++shelves;
        EXPECT_EQ(RowsOf("ice"), std::set<int>{9}) << seed;
        EXPECT_EQ(Platforms(), 0) << seed;
        EXPECT_EQ(Count("ice_staging") + Count("ice_staging_cont"), 0) << seed;
        EXPECT_EQ(Count("elf_fence"), 0) << seed;
        EXPECT_GT(Objects("hut"), 0) << seed;
    }
    EXPECT_GT(shelves, 0);
}

TEST_F(CampTest, TheRingLiningSkipsTheLowestRows) {
    Cave(40, 30, 1, 1, 38, 28);
    generator.world = world.Get();
    FrozenBlockTypes = {TypeIndex("frost_core"), TypeIndex("frost_rim")};
    const BBox box(vec2<float>(20, 20), vec2<float>(8, 8));
    const vec2<int> centre(20, 20);
    // 30 rows: rows 23 and below never, row 20 always, 21 and 22 sometimes.
    std::set<int> seenAt21, seenAt22;
    for (int draw = 0; draw < 60; ++draw) {
        for (int y = 23; y < 30; ++y) EXPECT_EQ(generator.PickBiomeIceType(centre, vec2<int>(20, y), box, 12), -1) << y;
        EXPECT_EQ(generator.PickBiomeIceType(centre, vec2<int>(20, 20), box, 12), TypeIndex("frost_core"));
        seenAt21.insert(generator.PickBiomeIceType(centre, vec2<int>(20, 21), box, 12));
        seenAt22.insert(generator.PickBiomeIceType(centre, vec2<int>(20, 22), box, 12));
    }
    EXPECT_EQ(seenAt21.size(), 2u);
    EXPECT_EQ(seenAt22.size(), 2u);
    // Outward the rings take later entries; the radius bounds them.
    EXPECT_EQ(generator.PickBiomeIceType(centre, vec2<int>(12, 12), box, 12), TypeIndex("frost_rim"));
    EXPECT_EQ(generator.PickBiomeIceType(centre, vec2<int>(8, 20), box, 12), -1);
    EXPECT_EQ(generator.PickBiomeIceType(centre, centre, box, 0), -1);
    FrozenBlockTypes.clear();
    EXPECT_EQ(generator.PickBiomeIceType(centre, centre, box, 12), -1);
}

TEST_F(CampTest, ElfCavesGetACorridorWithCaptivesWhenWideEnough) {
    FrozenBlockTypes = {TypeIndex("frost_core"), TypeIndex("frost_rim")};
    const struct {
        float width;
        int fences;
    } cases[] = {{3.0f, 0}, {2.0f, 0}, {8.0f, 5}};
    for (const auto& c : cases) {
        Cave(40, 40, 17, 13, 23, 17);
        world->areaPoints.clear();
        const BBox box(vec2<float>(20, 15), vec2<float>(c.width, 6));
        generator.FillElfCave(world.Get(), box, 18);
        EXPECT_EQ(Count("elf_fence"), c.fences) << c.width;
        EXPECT_EQ(Creatures("yeti_biome", true), c.fences) << c.width;
        ASSERT_EQ(world->areaPoints.size(), 1u);
        EXPECT_EQ(world->areaPoints[0].x, 20);
        EXPECT_EQ(world->areaPoints[0].y, 15);
        EXPECT_EQ(world->areaPoints[0].active, 1);
        // The stone wall near the centre took the ring's ice; empty cells stayed empty.
        EXPECT_EQ(world->CellAt(20, 12)->fg, TypeIndex("frost_rim")) << c.width;
        EXPECT_EQ(world->CellAt(20, 14)->fg, -1) << c.width;
        EXPECT_EQ(world->CellAt(20, 14)->bg, -1) << c.width;
    }
    // The corridor of an 8-wide box: five columns from 19, stone below.
    for (int x = 19; x <= 23; ++x) {
        EXPECT_EQ(world->CellAt(x, 18)->fg, TypeIndex("elf_fence")) << x;
        EXPECT_EQ(world->CellAt(x, 17)->fg, -1) << x;
        EXPECT_EQ(world->CellAt(x, 19)->fg, TypeIndex("stone")) << x;
    }
    FrozenBlockTypes.clear();
}

TEST(CampFeatures, FeaturesKeepTheirOrderAndNeverOverlap) {
    SeedRandom(11);
    const struct {
        int cells;
        std::vector<int> lengths;
    } cases[] = {{9, {5, 3}}, {9, {5}}, {30, {2, 8, 5, 2}}, {16, {8, 8}}};
    for (const auto& c : cases)
        for (int draw = 0; draw < 20; ++draw) {
            std::vector<CampFeature> features;
            for (int length : c.lengths) features.push_back(CampFeature{CampFeature::PEN, length, -9, -9});
            SpreadSegments(c.cells, features);
            int end = 0;
            for (const CampFeature& feature : features) {
                EXPECT_GE(feature.start, end) << c.cells;
                EXPECT_LE(feature.start, feature.latestStart) << c.cells;
                end = feature.start + feature.length;
            }
            EXPECT_LE(end, c.cells) << c.cells;
        }

    // A dragon cave with right - left = 10: slots over 0..8. Both slots leave
    // no free cell beyond one and stay packed, the last ending at 8; the
    // nest alone starts at 0..4.
    std::vector<CampFeature> both = {CampFeature{0, 5, 0, 0}, CampFeature{1, 3, 0, 0}};
    SpreadSegments(9, both);
    EXPECT_EQ(both[0].start, 1);
    EXPECT_EQ(both[1].start, 6);
    std::set<int> starts;
    for (int draw = 0; draw < 200; ++draw) {
        std::vector<CampFeature> nest = {CampFeature{0, 5, 0, 0}};
        SpreadSegments(9, nest);
        starts.insert(nest[0].start);
    }
    EXPECT_EQ(starts, (std::set<int>{0, 1, 2, 3, 4}));
}

}  // namespace
