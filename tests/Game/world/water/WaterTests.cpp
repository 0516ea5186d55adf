// The water of the cells: levels, the sea around the island, the queries
// of cells and sub-rows, the changes, transitions over time and the marks a
// network host sends.
#include <gtest/gtest.h>

#include "WorldFixtures.h"
#include "dwarves/AIManager.h"
#include "quests/TaskManager.h"
#include "world/water/Water.h"

namespace {

using worldtest::MapSymbol;

// The raw water byte of a cell carries its five fifths in the low five bits, bit 0 the lowest, and
// the wet mark in 0x80. Sub-rows are counted from the bottom of the map, five to a cell, so fifth
// k of row y is sub-row 5 * (height - 1 - y) + k; in a map of two rows, sub-row 7 is bit 2 of row
// 0.
class WaterTest : public worldtest::WorldTest {
protected:
    WaterTest() {
        LoadFixtureBlocks(
            "<block name='sea' file='gfx/sea' properties='sea_water'/>"
            "<block name='grate' file='gfx/grate' properties='water_permeable'/>"
            "<block name='lamp' file='gfx/lamp' through='true' properties='light=3,switch'/>");
        legend['S'] = MapSymbol{"sea", "", 0, 0};
        legend['G'] = MapSymbol{"grate", "", 0, 0};
        legend['l'] = MapSymbol{"lamp", "", 0, 0};
    }
    // Flooding a lamp leaves a task in the TaskManager singleton, which would otherwise be counted
    // by the next test that looks at the list.
    ~WaterTest() override {
        TaskManager::ClearInstance();
        AIManager::ClearInstance();
    }

    // A fresh Water over the map.
    Water& Use(const std::vector<std::string>& rows) {
        Map(rows);
        // The new object becomes what Instance() returns, which is why the pointer is not kept.
        // Tests that call Use again go on with the new reference and drop the earlier one.
        new Water();
        return *Water::Instance();
    }
    // Gives the stored byte by reference: a write through it goes around Water, so it leaves no
    // transition and no mark, and a test can set up a state without side effects.
    uint8_t& Byte(int x, int y) { return world->CellAt(x, y)->water; }
    // Every row's columns first..last are the island; the rest from the
    // horizon row down is sea.
    void Island(int first, int last) {
        // The columns are sized by world->height, so Use must have laid out the map first. Like
        // Water, the prism is reached through its Instance() afterwards.
        LevelPrism* prism = new LevelPrism();
        prism->firstColumn.assign(static_cast<size_t>(world->height), first);
        prism->lastColumn.assign(static_cast<size_t>(world->height), last);
    }
};

TEST_F(WaterTest, LevelsCountBitsAndPouringFillsFromTheLowestGap) {
    const struct {
        uint8_t before;
        int n;
        uint8_t after;
    } cases[] = {
        {0x05, 1, 0x87},  // bits 0 and 2 (level 2) gain bit 1: level 3
        {0x05, 2, 0x87},  // bits 1 and 2: bit 2 was set already, still 3
        {0x00, 3, 0x87},
        {0x00, 9, 0x9f},  // at most the five of the cell
        {0x1e, 1, 0x9f},
        {0x61, 2, 0xe7},  // bits 5 and 6 are kept
    };
    for (const auto& c : cases) {
        Water& water = Use({"...", "###"});
        Byte(1, 0) = c.before;
        // Pouring starts at the lowest clear bit and sets n bits in a row from there, whether or
        // not they were set before. From 0x05 the gap is bit 1, so n = 2 sets bits 1 and 2 and
        // gives 0x07, a gain of one level; the wet mark makes it 0x87.
        water.AddWater({1, 0}, c.n);
        EXPECT_EQ(Byte(1, 0), c.after) << int{c.before} << " + " << c.n;
        EXPECT_EQ(water.StateAt({1, 0}), water.levelTable[c.after & 31]);
        EXPECT_EQ(water.transitions.size(), c.n == 1 ? 1u : 0u) << "only a single unit is animated";
        EXPECT_TRUE(water.active.empty()) << "pouring does not wake the cell";
    }
    Water& water = Use({"."});
    // The table counts the set bits and ignores their height: 0x04 is a single unit although it
    // lies in the third fifth.
    EXPECT_EQ(water.levelTable[0x05], 2);
    EXPECT_EQ(water.levelTable[0x04], 1);
    EXPECT_EQ(water.levelTable[0x1f], 5);
}

TEST_F(WaterTest, PouringIntoAFullCellOrOutsideChangesAndSendsNothing) {
    // Changes are marked on a host alone, so without this the checks for empty marks would pass
    // whatever AddWater did.
    StartNetworkGame(true);
    Water& water = Use({"~..", "..."});
    Island(0, 2);
    LevelPrism::Instance()->firstColumn[1] = 1;  // (0, 1) lies outside the island
    // The first cell is full, the second is cut off by the island's edge, and the last three lie
    // beyond the left, right and bottom edges of the 3 by 2 map.
    for (const vec2<int>& cell : {vec2<int>(0, 0), vec2<int>(0, 1), vec2<int>(-1, 0), vec2<int>(3, 0), vec2<int>(0, 2)})
        water.AddWater(cell, 1);
    EXPECT_EQ(Byte(0, 0), 0x1f);
    EXPECT_EQ(Byte(0, 1), 0);
    EXPECT_TRUE(water.transitions.empty());
    EXPECT_TRUE(water.marks.empty());
    water.Update(0.01f);
    EXPECT_TRUE(Sent().empty());
    // The counterpart of the refusals above: the same call on a free island cell does leave a
    // mark.
    water.AddWater({2, 0}, 1);
    EXPECT_EQ(water.marks.size(), 1u) << "a change inside is marked";
}

TEST_F(WaterTest, TheSeaHasFixedAnswersEachQueryItsOwn) {
    std::vector<std::string> rows(12, ".....");
    Water& water = Use(rows);
    world->horizonRow = 2;
    // Columns 0 and 4 are left to the sea from row 2 down. Their water bytes stay empty, so the
    // sea's answers come from the position and not from stored water.
    Island(1, 3);
    const struct {
        vec2<int> cell;
        int state, sea, prism;
    } cases[] = {
        {{0, 1}, 0, 0, 0},   // above the horizon nothing is sea
        {{0, 2}, 2, 6, 0},   // the sea's surface row
        {{4, 3}, 5, 7, 0},   // deep sea
        {{0, 11}, 5, 7, 0},
        {{2, 5}, 0, 0, 0},   // the island
        {{-1, 5}, 0, 0, 0},  // outside the map
    };
    for (const auto& c : cases) {
        EXPECT_EQ(water.StateAt(c.cell), c.state) << c.cell.x << "," << c.cell.y;
        EXPECT_EQ(water.SeaStateAt(c.cell), c.sea) << c.cell.x << "," << c.cell.y;
        EXPECT_EQ(water.PrismLevelAt(c.cell), c.prism) << c.cell.x << "," << c.cell.y;
    }
    // HasLevel: the horizon row and the six below whatever n, then the
    // sea cell's own (empty) byte.
    for (int y = 0; y < 12; ++y)
        for (int n : {0, 1, 5}) EXPECT_EQ(water.HasLevel({0, y}, n), (y >= 2 && y <= 8) || n == 0) << y << " n " << n;
}

// Level n asks whether the five-bit mask is at least (1 << n) - 1. For n = 2 the bound is 3, so
// 0x04 passes with one unit while 0x02 fails.
TEST_F(WaterTest, HasLevelComparesTheMaskAsANumber) {
    Water& water = Use({"."});
    const struct {
        uint8_t mask;
        int n;
        bool has;
    } cases[] = {
        {0x1f, 5, true}, {0x1e, 5, false}, {0x0f, 5, false}, {0x0f, 4, true}, {0x00, 0, true},
        {0x04, 2, true},  // a gap still passes: 4 >= 3
        {0x02, 2, false}, {0x03, 2, true}, {0x01, 1, true},  {0x00, 1, false},
    };
    for (const auto& c : cases) {
        // The wet mark is set to show that it is left out of the comparison: counted in, 0x80
        // would be 128 and the empty mask would pass for n = 1.
        Byte(0, 0) = static_cast<uint8_t>(0x80 | c.mask);
        EXPECT_EQ(water.HasLevel({0, 0}, c.n), c.has) << int{c.mask} << " n " << c.n;
    }
    EXPECT_FALSE(water.HasLevel({1, 0}, 0)) << "outside the map";
}

TEST_F(WaterTest, SeaWaterBlocksCountAsFilledWithTheSeaOption) {
    Water& water = Use({"...", "SSS", "SSS"});
    world->horizonRow = 1;
    // Row 1 holds sub-rows 5..9, row 2 sub-rows 0..4.
    for (int s = 0; s < 10; ++s) {
        const bool horizon = s >= 5;
        // Below the horizon row the whole sea block is water; on the horizon row just its two
        // lowest fifths are, here sub-rows 5 and 6.
        EXPECT_EQ(water.TestSubLevel(1, s, true), !horizon || s < 7) << s;
        EXPECT_EQ(water.IsSeaSubRow(1, s), !horizon || s < 7) << s;
        // The block's own byte holds no water, so without the sea option the same sub-rows are
        // dry.
        EXPECT_FALSE(water.TestSubLevel(1, s, false)) << s;
    }
    EXPECT_TRUE(water.IsSeaWaterAt({0, 2}));
    EXPECT_FALSE(water.IsSeaWaterAt({0, 0}));
}

TEST_F(WaterTest, WaterReachingTheMiddleOfALampPutsItOut) {
    for (int k = 0; k < 5; ++k) {
        Water& water = Use({"l", "#"});
        water.SetSubLevel(0, 5 + k);
        // Of the five fifths just the third and fourth put the lamp out; a unit in the lowest two
        // or in the top one leaves it alone.
        const bool out = k == 2 || k == 3;
        EXPECT_EQ(world->TestCellFlag(0, 0, CELL_OPEN), out) << k;
        EXPECT_EQ(TaskManager::Instance()->tasks.size(), out ? 1u : 0u) << k;
        // A second flooding leaves one watching task.
        water.SetSubLevel(0, 5 + k);
        EXPECT_EQ(TaskManager::Instance()->tasks.size(), out ? 1u : 0u) << k;
        EXPECT_EQ(Byte(0, 0), 0x80 | (1 << k));
        // Each round must start without tasks: the one left by k = 3 would otherwise be found at k
        // = 4, where none is expected.
        TaskManager::ClearInstance();
    }
}

TEST_F(WaterTest, TransitionsKeepTheFirstOldMaskAndADrainedCellStaysWet) {
    Water& water = Use({".", "#"});
    Byte(0, 0) = 0x81;
    water.SetSubLevel(0, 6);
    water.Update(0.1f);
    water.SetSubLevel(0, 7);
    ASSERT_EQ(water.transitions.size(), 1u);
    EXPECT_EQ(water.transitions[0].oldMask, 0x01);
    EXPECT_EQ(water.transitions[0].newMask, 0x07);
    EXPECT_FLOAT_EQ(water.transitions[0].remaining, 0.18f) << "the latest change restarts the time";
    // 0.17 s leaves 0.01 s of the restarted 0.18 s. Had the time run on from the first change,
    // 0.08 s would have been left and the transition would be gone here.
    water.Update(0.17f);
    EXPECT_EQ(water.transitions.size(), 1u);
    water.Update(0.02f);
    EXPECT_TRUE(water.transitions.empty());
    EXPECT_EQ(Byte(0, 0), 0x87);

    // Emptied: the byte keeps only its wet mark.
    Byte(0, 0) = 0xe1;
    water.ClearSubLevel(0, 5);
    // Clearing the last fifth leaves bits 5 and 6 in place; they go when the transition ends, and
    // 0xe0 becomes 0x80.
    EXPECT_EQ(Byte(0, 0), 0xe0);
    water.Update(0.2f);
    EXPECT_EQ(Byte(0, 0), 0x80);

    // A change back to the old mask ends at the next update.
    water.SetSubLevel(0, 5);
    water.ClearSubLevel(0, 5);
    // Old and new mask are both 0 now, so the entry is dropped although no time passes.
    water.Update(0.0f);
    EXPECT_TRUE(water.transitions.empty());
}

TEST_F(WaterTest, AHostSendsOneMarkPerCellAFrameWithItsLastByte) {
    StartNetworkGame(true);
    Water& water = Use({"...", "###"});
    // The last round, i = 9, clears the sub-row, so the one mark sent must carry 0x80 and not the
    // 0x81 of the rounds before.
    for (int i = 0; i < 10; ++i) {
        if (i % 2)
            water.ClearSubLevel(1, 5);
        else
            water.SetSubLevel(1, 5);
    }
    water.SetLevel({2, 0}, 3);
    ASSERT_EQ(water.marks.size(), 2u);
    water.Update(0.01f);
    ASSERT_EQ(Sent().size(), 2u);
    // Bytes 4 to 7 hold the cell's index, y * width + x, lowest byte first, and bytes 8 to 11 its
    // water byte: cell (1, 0) has index 1.
    const std::vector<uint8_t> first = {18, 0, 0, 0, 1, 0, 0, 0, 0x80, 0, 0, 0};
    EXPECT_EQ(Sent()[0].data, first);
    const std::vector<uint8_t> second = {18, 0, 0, 0, 2, 0, 0, 0, 0x87, 0, 0, 0};
    EXPECT_EQ(Sent()[1].data, second);
    EXPECT_TRUE(water.marks.empty());
    water.Update(0.01f);
    EXPECT_EQ(Sent().size(), 2u) << "nothing new to send";
}

TEST_F(WaterTest, OnlyAHostMarksChanges) {
    Water& water = Use({"."});
    water.SetLevel({0, 0}, 2);
    EXPECT_TRUE(water.marks.empty());
    // Now a client, after the game without a network above: neither has anyone to send changes to.
    StartNetworkGame(false);
    water.SetLevel({0, 0}, 3);
    EXPECT_TRUE(water.marks.empty());
}

TEST_F(WaterTest, AReceivedCellChangeIsAnimatedAndStoredInsideTheGridOnly) {
    Water& water = Use({"..", ".."});
    Byte(1, 1) = 0x81;
    // In a grid two cells wide, index 3 is column 1 of row 1.
    water.ApplyCellChange(3, 0x87);
    EXPECT_EQ(Byte(1, 1), 0x87);
    ASSERT_NE(water.FindTransition(1, 1), nullptr);
    EXPECT_EQ(water.FindTransition(1, 1)->oldMask, 0x01);
    // Index 4 is the first past the 2 by 2 grid. None of the three may write a byte or add a
    // transition.
    for (int index : {-1, 4, 1 << 30}) water.ApplyCellChange(index, 0x9f);
    EXPECT_EQ(water.transitions.size(), 1u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_NE(Byte(x, y), 0x9f);
}

TEST_F(WaterTest, NothingIsLavaWithoutALavaType) {
    Water& water = Use({".L"});
    world->lavaType = -1;
    EXPECT_FALSE(water.IsLava(0, 0)) << "-1 is also every empty cell's index";
    EXPECT_FALSE(water.IsLava(1, 0));
    EXPECT_EQ(water.LavaLevelAt({0, 0}), 0);
    world->lavaType = TypeIndex("lava");
    EXPECT_FALSE(water.IsLava(0, 0));
    EXPECT_TRUE(water.IsLava(1, 0));
    EXPECT_EQ(water.LavaLevelAt({1, 0}), 5);
    EXPECT_FALSE(water.IsLava(2, 0));
    EXPECT_FALSE(water.IsLava(-1, 0));
}

TEST_F(WaterTest, WaterCannotLeaveTheMapAndPassesPermeableBlocks) {
    Water& water = Use({".G#", "..."});
    // Row 0 holds sub-rows 5..9.
    EXPECT_FALSE(water.IsBlockedForWater(0, 5, {0, 0}));
    EXPECT_FALSE(water.IsBlockedForWater(1, 5, {0, 0}));
    EXPECT_TRUE(water.IsBlockedForWater(2, 5, {0, 0}));
    EXPECT_TRUE(water.IsCellBlockedForWater(1, 0, {0, 0})) << "the cell test has no exemption";
    // Two rows give sub-rows 0 to 9 and three columns 0 to 2, so these points lie just past the
    // top, left, right and bottom edges.
    for (const vec2<int>& p : {vec2<int>(0, 10), vec2<int>(-1, 0), vec2<int>(3, 0), vec2<int>(0, -1)})
        EXPECT_TRUE(water.IsBlockedForWater(p.x, p.y, {0, 0})) << p.x << "," << p.y;
    EXPECT_FALSE(water.IsOpenSubRow(0, 10, {0, 0}));
    EXPECT_TRUE(water.IsOpenSubRow(0, 5, {0, 0}));
}

TEST_F(WaterTest, RunsDepthAndOpenSurfaces) {
    //  row 0  #..#     sub-rows 15..19
    //  row 1  #~~#     10..14
    //  row 2  #~##      5..9
    //  row 3  ####      0..4
    Water& water = Use({"#..#", "#~~#", "#~##", "####"});
    EXPECT_EQ(water.RunBottom(1, 12), 5);
    EXPECT_EQ(water.RunTop(1, 5), 14);
    EXPECT_EQ(water.RunTop(1, 15), 15) << "empty stays";
    EXPECT_EQ(water.CountDown(1, 14, 3), 3);
    EXPECT_EQ(water.CountDown(2, 14, 20), 5);
    EXPECT_EQ(water.DepthAt({1, 2}, 3), 3);
    // The depth takes in the whole run through the cell, here sub-rows 5 to 14 across two cells,
    // and is cut off at the limit given, as the 3 above shows.
    EXPECT_EQ(water.DepthAt({1, 2}, 20), 10);
    EXPECT_EQ(water.DepthAt({1, 0}, 3), 0);
    EXPECT_TRUE(water.IsOpenAbove({1, 1}));
    EXPECT_FALSE(water.IsOpenAbove({1, 2})) << "capped by water";
    EXPECT_FALSE(water.IsOpenAbove({0, 1})) << "capped by stone";
    EXPECT_EQ(water.FindOpenSurface(1, 5, 1), vec2<int>(2, 14));
    // (0, 0) is the answer for no surface found, so callers cannot tell it from a real surface at
    // that point.
    EXPECT_EQ(water.FindOpenSurface(1, 5, -1), vec2<int>(0, 0)) << "the wall holds no water";
    EXPECT_EQ(water.FindOpenSurface(2, 10, 1), vec2<int>(0, 0));
    EXPECT_EQ(water.ClimbToOpening(1, 5), vec2<int>(1, 14));
    EXPECT_EQ(water.CellBottomSubRow(1, 2), vec2<int>(1, 5));
    world->blockSize = 40;
    // With blocks of 40 pixels the map is 160 high and a sub-row 8. Heights are measured up from
    // the bottom: (160 - 159) / 8 rounds down to 0, and (160 - 120) / 8 is 5, already the lowest
    // sub-row of row 2.
    EXPECT_EQ(water.PixelToSubRow({45.0f, 159.0f}), vec2<int>(1, 0));
    EXPECT_EQ(water.PixelToSubRow({45.0f, 120.0f}), vec2<int>(1, 5));
}

TEST_F(WaterTest, ActivatingACellListsItsFilledSubRowsOnce) {
    Water& water = Use({"-.", "##"});
    water.ActivateCell({0, 0});
    water.ActivateCell({0, 0});
    water.ActivateCell({1, 0});
    water.ActivateCell({5, 5});
    // The symbol '-' fills the four lowest fifths. The repeated call, the dry cell and the cell
    // off the map add nothing.
    EXPECT_EQ(water.active, (std::vector<vec2<int>>{{0, 5}, {0, 6}, {0, 7}, {0, 8}}));
}

TEST_F(WaterTest, DrainingTakesAUnitOnceEverySurfaceCellWasMarked) {
    Water& well = Use({"#.#", "#~#", "###"});
    well.DrainBodyAt({1, 1});
    EXPECT_EQ(Byte(1, 1), 0x0f) << "a one-cell surface sinks at once";

    Water& pool = Use({"#..#", "#~~#", "####"});
    pool.DrainBodyAt({1, 1});
    EXPECT_EQ(Byte(1, 1), 0x1f);
    EXPECT_EQ(Byte(2, 1), 0x1f);
    // The marks are summed because either surface cell may be the one chosen; a lowering counts as
    // -1.
    EXPECT_EQ(pool.PendingMarkAt(1, 9) + pool.PendingMarkAt(2, 9), -1) << "one cell is marked to sink";
    // Asked through the other cell, the same body completes its marks: both cells lose their top
    // unit together and the marks are cleared.
    pool.DrainBodyAt({2, 1});
    EXPECT_EQ(Byte(1, 1), 0x0f);
    EXPECT_EQ(Byte(2, 1), 0x0f);
    EXPECT_EQ(world->CellAt(1, 1)->extra & 3, 0);
    EXPECT_EQ(world->CellAt(2, 1)->extra & 3, 0);

    Water& dry = Use({"#.#", "###"});
    dry.DrainBodyAt({1, 0});
    dry.DrainBodyAt({-4, 0});
    EXPECT_EQ(Byte(1, 0), 0);
}

}  // namespace
