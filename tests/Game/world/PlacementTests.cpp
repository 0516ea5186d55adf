// Setting and placing blocks: replacements, tile variants, the column
// cache, composite columns, rows and frames, and the network messages of
// block changes, falls and cell flags.
#include <gtest/gtest.h>

#include <cstring>

#include "WorldFixtures.h"

namespace {

using worldtest::WorldTest;

// Fixture whose block types cover the placement rules under test: four pictures, one picture, no
// picture list, a variant copied from neighbours, and the column, row and frame composites. The
// parts are looked up under joined names, so "top" in "col" is "topcol". A part name given twice
// also gets a number, as in "trunkcol_0" and "trunkcol_1".
class PlacementTest : public WorldTest {
protected:
    PlacementTest() {
        // Writes four.png, four1.png, four2.png and four3.png, which give "four" its four
        // variants. The single one.png leaves "one" with variant 0 only.
        for (int i = 0; i < 4; ++i) PutFile(i ? "gfx/four" + std::to_string(i) + ".png" : "gfx/four.png", "x");
        PutFile("gfx/one.png", "x");
        LoadFixtureBlocks(
            "<block name='four' file='gfx/four'/>"
            "<block name='one' file='gfx/one'/>"
            "<block name='none'/>"
            "<block name='same' properties='same_as_neighbors' draw_layer='back'/>"
            "<block name='col'><collumn>"
            "<block name='top'/><block name='bottom'/><block name='trunk'/><block name='trunk'/>"
            "</collumn></block>"
            "<block name='bar'><row><block name='top'/><block name='bottom'/></row></block>"
            "<block name='frame'><border><block name='top'/><block name='bottom'/>"
            "<block name='middle_left'/><block name='middle_right'/></border></block>");
    }
    int Fg(int x, int y) const { return world->GetBlockIndexAt(x, y); }
    // The variants byte holds two values: the front block's variant in the high four bits and the
    // background's in the low four. 0x73 means front 7, background 3.
    int FgVariant(int x, int y) const { return world->CellAt(x, y)->variants >> 4; }
};

TEST_F(PlacementTest, VariantCountsAndNeighbours) {
    world->InitGrid(8, 8);
    const int one = TypeIndex("one");
    const int none = TypeIndex("none");
    for (int x = 0; x < 8; ++x) {
        world->SetBlock(x, 0, one, true);
        EXPECT_EQ(FgVariant(x, 0), 0);
    }
    bool seenHigh = false;
    for (int x = 0; x < 8; ++x) {
        world->SetBlock(x, 1, none, true);
        // A variant above 3 shows that the range is wider than the four pictures of "four". An
        // even draw over 0..15 would miss it in all eight cells about once in 65,000 runs.
        seenHigh = seenHigh || FgVariant(x, 1) > 3;
    }
    EXPECT_TRUE(seenHigh);  // no list: 0..15
    // With four pictures the upper neighbour's is never repeated.
    const int four = TypeIndex("four");
    // Row 2 lies under the "none" blocks, whose variants reach 15, so both sides are reduced
    // modulo 4: an upper variant of 13 counts as picture 1. The left neighbour is not checked,
    // because the later move away from the upper one can land on the left one's picture again.
    for (int y = 2; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            world->SetBlock(x, y, four, true);
            EXPECT_NE(FgVariant(x, y) % 4, FgVariant(x, y - 1) % 4) << x << "," << y;
        }
    // Without randomVariant the variant byte stays.
    world->CellAt(0, 0)->variants = 0x73;
    // Both halves of the byte must survive, even the front 7, which lies outside the 0..3 of
    // "four".
    world->SetBlock(0, 0, four, false);
    EXPECT_EQ(world->CellAt(0, 0)->variants, 0x73);
}

TEST_F(PlacementTest, SeededChoiceMovesAwayFromTheLeftThenTheUpperNeighbour) {
    world->InitGrid(3, 3);
    const int four = TypeIndex("four");
    // Replay the draws: d, then a move when the left neighbour matches,
    // then one when the upper neighbour matches.
    world->CellAt(0, 1)->variants = 0x00;
    // The left neighbour now has front variant 0 and the upper one 1. Neither is given a block, so
    // the replay relies on variants being compared whatever the cells hold.
    world->CellAt(1, 0)->variants = 0x10;
    SeedRandom(77u);
    int d = RandomBelow(4);
    // A step of 1 or 2 among four pictures cannot come back to the same one. A first draw of 0
    // becomes 1 or 2, and a 1 then becomes 2 or 3. The extra number is drawn only on a match, so
    // the order and the conditions must mirror SetBlock for the sequences to agree.
    if (d == 0) d = (d + RandomRange(1, 2)) % 4;
    if (d == 1) d = (d + RandomRange(1, 2)) % 4;
    SeedRandom(77u);
    world->SetBlock(1, 1, four, true);
    EXPECT_EQ(FgVariant(1, 1), d);
}

TEST_F(PlacementTest, ReplacementIsPlacedButTheMessageCarriesTheRequest) {
    StartNetworkGame();
    world->InitGrid(4, 4);
    BlockReplacement entry;
    entry.from = HashStringBase<32>("stone");
    entry.to = HashStringBase<32>("dirt");
    // The table is keyed by the hash of the name that gets replaced.
    LevelConfig::Instance()->blockReplacements.Set(entry.from.hash, entry);
    world->IndexBlockTypes();
    world->SetBlock(1, 2, TypeIndex("stone"), false);
    EXPECT_EQ(Fg(1, 2), TypeIndex("dirt"));
    ASSERT_EQ(Sent().size(), 1u);
    const std::vector<uint8_t>& data = Sent()[0].data;
    // Stops the test on a short message, so the copy from offset 12 stays inside the buffer. The
    // type follows the message number, x and y, four bytes each.
    ASSERT_EQ(data.size(), 24u);
    int32_t type = 0;
    std::memcpy(&type, &data[12], 4);
    EXPECT_EQ(type, TypeIndex("stone"));
}

TEST_F(PlacementTest, ColumnCacheResetsOnlyTheChangedColumn) {
    world->InitGrid(6, 4);
    // Every column starts with a known value, so a reset to -1 can be told from a column left
    // alone.
    for (int x = 0; x < 6; ++x) world->SetColumnCache(x, 2);
    world->SetBlock(3, 1, TypeIndex("stone"), false);
    for (int x = 0; x < 6; ++x) EXPECT_EQ(world->GetColumnCache(x), x == 3 ? -1 : 2) << x;
    world->SetBackBlock(5, 0, TypeIndex("back"));
    EXPECT_EQ(world->GetColumnCache(5), -1);
    // Columns outside the grid, on either side, answer -1 just like a column with nothing cached.
    EXPECT_EQ(world->GetColumnCache(-1), -1);
    EXPECT_EQ(world->GetColumnCache(6), -1);
}

TEST_F(PlacementTest, ColumnsAreRebuiltTopMiddlesBottom) {
    world->InitGrid(3, 8);
    const int col = TypeIndex("col");
    const int top = TypeIndex("topcol");
    const int bottom = TypeIndex("bottomcol");
    const int trunk0 = TypeIndex("trunkcol_0");
    const int trunk1 = TypeIndex("trunkcol_1");
    world->PlaceBlock(1, 2, col, false);
    EXPECT_EQ(Fg(1, 2), col);  // a column of one is the type itself
    // Each placement refits the whole column. With rows 2 to 6 filled, row 2 is the top, row 6 the
    // bottom, and rows 3, 4 and 5 take middles 0, 1 and 0.
    for (int y = 3; y <= 6; ++y) world->PlaceBlock(1, y, col, false);
    EXPECT_EQ(Fg(1, 2), top);
    EXPECT_EQ(Fg(1, 3), trunk0);
    EXPECT_EQ(Fg(1, 4), trunk1);
    EXPECT_EQ(Fg(1, 5), trunk0);  // the middles wrap
    EXPECT_EQ(Fg(1, 6), bottom);
    EXPECT_EQ(world->ColumnHeight(1, 4), 5);
    EXPECT_EQ(world->ColumnHeight(0, 0), 1);
    int from = 0, to = 0;
    // The extent can be asked from any cell of the column and includes both ends: 2 to 6 is the
    // height of 5 found above. A plain block has no extent, and the call returns false.
    EXPECT_TRUE(world->GetColumnExtent(1, 3, from, to));
    EXPECT_EQ(from, 2);
    EXPECT_EQ(to, 6);
    world->SetBlock(0, 0, TypeIndex("stone"), false);
    EXPECT_FALSE(world->GetColumnExtent(0, 0, from, to));
}

TEST_F(PlacementTest, RowEndsBecomeTopAndBottomParts) {
    world->InitGrid(6, 3);
    const int bar = TypeIndex("bar");
    world->PlaceBlock(2, 1, bar, false);
    EXPECT_EQ(Fg(2, 1), bar);  // free on both sides: the parent itself
    // Placing the right cell also rewrites the left one: the left end takes the "top" part and the
    // right end "bottom".
    world->PlaceBlock(3, 1, bar, false);
    EXPECT_EQ(Fg(2, 1), TypeIndex("topbar"));
    EXPECT_EQ(Fg(3, 1), TypeIndex("bottombar"));
}

TEST_F(PlacementTest, FrameRefitStopsAtAFixedCell) {
    world->InitGrid(5, 3);
    const int frame = TypeIndex("frame");
    world->PlaceBlock(1, 1, frame, false);
    world->PlaceBlock(2, 1, frame, false);
    EXPECT_EQ(Fg(1, 1), TypeIndex("topframe"));
    EXPECT_EQ(Fg(2, 1), TypeIndex("bottomframe"));
    // A fixed cell in the first row of the 3 × 3 area stops the refit: only
    // the placed block changes.
    world->InitGrid(5, 3);
    // Written straight into the cell, so no refit runs before the flag is set. Otherwise this cell
    // would become "topframe", as in the first half.
    world->CellAt(1, 1)->fg = static_cast<int16_t>(frame);
    world->SetCellFlags(1, 0, CELL_FIXED_ORIENTATION);
    world->RefitFrameBlocks(2, 1, frame);
    EXPECT_EQ(Fg(1, 1), frame);
    EXPECT_EQ(Fg(2, 1), frame);
}

TEST_F(PlacementTest, SameAsNeighboursCopiesTheBackgroundVariant) {
    world->InitGrid(4, 4);
    const int same = TypeIndex("same");
    world->CellAt(2, 1)->bg = static_cast<int16_t>(same);
    world->CellAt(2, 1)->variants = 0x0b;
    world->CellAt(1, 1)->variants = 0xf0;
    world->PlaceBackBlock(1, 1, same);
    // Only the low half is copied, from the right neighbour's 0x0b; the front variant 0xf stays.
    EXPECT_EQ(world->CellAt(1, 1)->variants, 0xfb);
    // It works on a World that is not the current one.
    CurrentWorld = nullptr;
    Ref<World> other(new World());
    // The new world borrows the loaded block types, and the swap at the end hands them back to the
    // fixture's world.
    other->blockTypes.swap(world->blockTypes);
    other->InitGrid(4, 4);
    other->CellAt(0, 0)->bg = static_cast<int16_t>(same);
    // This neighbour touches (1, 1) only at a corner, so diagonal cells count as well.
    other->CellAt(0, 0)->variants = 0x04;
    other->PlaceBackBlock(1, 1, same);
    EXPECT_EQ(other->CellAt(1, 1)->variants & 15, 4);
    other->blockTypes.swap(world->blockTypes);
}

TEST_F(PlacementTest, BlockChangeMessageByteForByte) {
    StartNetworkGame();
    world->InitGrid(4, 4);
    world->SetBlock(2, 3, TypeIndex("stone"), false);
    world->SetBackBlock(1, 0, -1);
    // Marks the next change as a landing. The flag is global, so it must return to 0 before any
    // ordinary change.
    BlockFallFlag = 1;
    world->CellAt(3, 3)->owner = 5;
    world->SetBlock(3, 3, -1, false);
    BlockFallFlag = 0;
    ASSERT_EQ(Sent().size(), 3u);
    const int stone = TypeIndex("stone");
    // Little-endian: message 22, x, y and type as four-byte numbers, then byte 16 for the layer (1
    // front, 0 back), byte 18 for a fall, and the player in the last four. A removed block is type
    // -1, four 0xff bytes.
    const std::vector<uint8_t> first = {22, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, static_cast<uint8_t>(stone), 0, 0, 0,
                                        1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Sent()[0].data, first);
    EXPECT_TRUE(Sent()[0].reliable);
    EXPECT_EQ(world->CellAt(2, 3)->owner, 0);
    const std::vector<uint8_t> back = {22, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff,
                                       0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Sent()[1].data, back);
    // A landing: fall 1, player -1, the owner byte left alone.
    const std::vector<uint8_t> landing = {22, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 0xff, 0xff, 0xff, 0xff,
                                          1, 0, 1, 0, 0xff, 0xff, 0xff, 0xff};
    EXPECT_EQ(Sent()[2].data, landing);
    EXPECT_EQ(world->CellAt(3, 3)->owner, 5);
    // Outside a network game nothing is sent.
    Game::ClearInstance();
    world->SetBlock(0, 0, TypeIndex("stone"), false);
    EXPECT_EQ(Sent().size(), 3u);
}

TEST_F(PlacementTest, FallStartMessageOnlyFromTheHost) {
    FallingBlockRecord record;
    record.fromX = 1;
    record.fromY = 2;
    record.toX = 1;
    record.toY = 5;
    record.timer = -1.0f;
    record.typeIndex = 7;
    // Started as a client first: the same record must produce no message until the game is
    // restarted as host.
    StartNetworkGame(false);
    world->SendFallStart(record);
    EXPECT_TRUE(Sent().empty());
    Game::ClearInstance();
    StartNetworkGame(true);
    world->SendFallStart(record);
    ASSERT_EQ(Sent().size(), 1u);
    // Seven four-byte fields: message 47, the start cell, the target cell, the timer and the type.
    // The timer travels as raw float bits, so -1.0f is 0xbf800000, low byte first.
    const std::vector<uint8_t> expected = {47, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0,
                                           5, 0, 0, 0, 0x00, 0x00, 0x80, 0xbf, 7, 0, 0, 0};
    EXPECT_EQ(Sent()[0].data, expected);
}

TEST_F(PlacementTest, OnePendingFlagEntryPerCell) {
    StartNetworkGame();
    world->InitGrid(4, 4);
    // Two changes to one cell share an entry that holds the resulting flags, so with cell (2, 1)
    // there are two entries, not three.
    world->ClearCellFlags(1, 1, CELL_UNREVEALED);
    world->SetCellFlags(1, 1, CELL_OPEN);
    world->SetCellFlags(2, 1, CELL_OPEN);
    ASSERT_EQ(world->cellFlagChanges.size(), 2u);
    EXPECT_EQ(world->cellFlagChanges[0].flags, CELL_OPEN);
    // A sent entry set back to its own value stays as it is.
    world->cellFlagChanges[0].sent = 1;
    world->QueueCellFlagsChange(vec2<int>(1, 1), CELL_OPEN);
    EXPECT_EQ(world->cellFlagChanges[0].sent, 1);
    // A value that differs from the stored one clears the sent mark, so the entry counts as
    // pending again.
    world->QueueCellFlagsChange(vec2<int>(1, 1), 0);
    EXPECT_EQ(world->cellFlagChanges[0].sent, 0);
    // Changes received from the peer are not sent back.
    NetSendEnabled = false;
    world->SetCellFlags(3, 3, CELL_OPEN);
    EXPECT_EQ(world->cellFlagChanges.size(), 2u);
}

}  // namespace
