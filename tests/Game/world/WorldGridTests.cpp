// The World's grid: allocation, addressing, resizing, the editor's crop and
// centre, the used area, flag changes and the reveal of cells.
#include <gtest/gtest.h>

#include <cstring>

#include "WorldFixtures.h"

namespace {

using worldtest::WorldTest;

// Counts the cells whose CELL_UNREVEALED flag is clear. Newly made grids have it set everywhere,
// so right after InitGrid the count is 0 and later shows just what was revealed since.
int CountRevealed(const World& world) {
    int count = 0;
    for (const WorldCell& cell : world.cells) count += (cell.flags & CELL_UNREVEALED) ? 0 : 1;
    return count;
}

// The number of coarse records is the cell count divided by 4, rounded down: 9 / 4 = 2. The
// horizon starts at half the height, also rounded down: 3 / 2 = 1.
TEST_F(WorldTest, NewGridIsUnrevealedAndEmptyWithAQuarterOfCoarseRecords) {
    world->InitGrid(3, 3);
    ASSERT_EQ(world->cells.size(), 9u);
    for (const WorldCell& cell : world->cells) {
        EXPECT_EQ(cell.fg, -1);
        EXPECT_EQ(cell.bg, -1);
        EXPECT_EQ(cell.flags, CELL_UNREVEALED);
    }
    ASSERT_EQ(world->coarseCells.size(), 2u);
    EXPECT_EQ(world->coarseCells[0].background, -1);
    EXPECT_EQ(world->coarseCells[0].open, 1);
    EXPECT_EQ(world->horizonRow, 1);
}

TEST_F(WorldTest, AddressingWrapsIntoNeighbouringRowsButNotPastTheGrid) {
    world->InitGrid(3, 3);
    world->cells[2].flags = CELL_OPEN;
    // (-1, 1) is index 2, cell (2, 0): kept as the game addresses cells.
    EXPECT_TRUE(world->TestCellFlag(-1, 1, CELL_OPEN));
    // Row 3 of a 3-row grid is index 9, past the end. The answer is false even though every cell
    // inside still has this flag, apart from the one overwritten above.
    EXPECT_FALSE(world->TestCellFlag(0, 3, CELL_UNREVEALED));
    // A negative linear index is outside, as an index past the end is.
    const struct {
        int index;
        bool inside;
    } cases[] = {{-1, false}, {-9, false}, {0, true}, {8, true}, {9, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // Fresh cells carry CELL_UNREVEALED, so a flag word other than 0 shows that a real cell
        // was read; outside the grid the word reads as 0.
        EXPECT_EQ(world->GetCellFlags(c.index) != 0, c.inside);
        // A write outside the grid is dropped without an effect, and the read that follows gives
        // 0. The value comes first here and the index second.
        world->SetCellVariants(0x5a, c.index);
        EXPECT_EQ(world->GetCellVariants(c.index), c.inside ? 0x5a : 0);
        EXPECT_EQ(world->IsCellUnrevealed(c.index), c.inside);
    }
    EXPECT_EQ(world->IndexToCell(7), vec2<int>(1, 2));
    World empty;
    // A world without a grid has width 0, so the index cannot be divided by it; the answer is cell
    // (0, 0).
    EXPECT_EQ(empty.IndexToCell(7), vec2<int>(0, 0));
}

TEST_F(WorldTest, ResizeKeepsTheOverlapAndRenewsTheCoarseRecords) {
    world->InitGrid(4, 4);
    world->CellAt(1, 1)->fg = 3;
    world->CellAt(1, 1)->variants = 0x21;
    world->coarseCells[0].open = 0;
    const std::vector<WorldCell> before = world->cells;
    // Asking for the size the grid already has changes nothing, so the coarse record set to 0
    // above survives. The cells are compared byte by byte with a copy taken before the call.
    world->Resize(4, 4);
    EXPECT_EQ(world->coarseCells[0].open, 0);
    EXPECT_EQ(std::memcmp(before.data(), world->cells.data(), before.size() * sizeof(WorldCell)), 0);

    // A real change of size keeps cells by coordinate, not by index: (1, 1) moves from index 5 to
    // index 7. The coarse records are made anew, 30 / 4 = 7 of them with default values, and the
    // horizon goes back to half the height.
    world->Resize(6, 5);
    EXPECT_EQ(world->width, 6);
    EXPECT_EQ(world->horizonRow, 2);
    EXPECT_EQ(world->CellAt(1, 1)->fg, 3);
    EXPECT_EQ(world->CellAt(1, 1)->variants, 0x21);
    EXPECT_EQ(world->CellAt(0, 0)->flags, CELL_UNREVEALED);  // copied
    EXPECT_EQ(world->CellAt(5, 4)->flags, 0);               // new: revealed
    EXPECT_EQ(world->CellAt(5, 4)->fg, -1);
    ASSERT_EQ(world->coarseCells.size(), 7u);
    EXPECT_EQ(world->coarseCells[0].open, 1);
}

TEST_F(WorldTest, UsedAreaCropAndCentre) {
    world->InitGrid(10, 8);
    world->ComputeUsedBounds();
    // With no used cell the bounds keep their inverted starting values, the minimum at the grid's
    // size and the maximum at 0. Callers have to expect a minimum above the maximum.
    EXPECT_EQ(world->GetUsedAreaMin(), vec2<int>(10, 8));
    EXPECT_EQ(world->GetUsedAreaMax(), vec2<int>(0, 0));
    // An empty grid has nothing to crop (its size would come out negative).
    world->CropToUsedArea();
    EXPECT_EQ(world->width, 10);
    EXPECT_EQ(world->height, 8);

    world->CellAt(4, 2)->fg = 1;
    // A background alone is enough to make a cell count as used.
    world->CellAt(6, 5)->bg = 2;
    world->ComputeUsedBounds();
    EXPECT_EQ(world->GetUsedAreaMin(), vec2<int>(4, 2));
    EXPECT_EQ(world->GetUsedAreaMax(), vec2<int>(6, 5));
    Ref<ItemEntity> chest(new ItemEntity());
    chest->cell = vec2<int>(5, 3);
    world->objects.push_back(chest);
    // Cropping leaves a border of 3 cells on each side. The used area from (4, 2) to (6, 5) is 3
    // by 4, so the grid becomes 9 by 10, and everything shifts by (-1, +1) to bring the area's
    // corner to (3, 3). Objects have to shift along: the chest goes from (5, 3) to (4, 4).
    world->CropToUsedArea();
    EXPECT_EQ(world->width, 9);
    EXPECT_EQ(world->height, 10);
    EXPECT_EQ(world->CellAt(3, 3)->fg, 1);
    EXPECT_EQ(world->CellAt(5, 6)->bg, 2);
    EXPECT_EQ(chest->cell, vec2<int>(4, 4));
    EXPECT_EQ(world->GetUsedAreaMax(), vec2<int>(5, 6));

    // Centring a 2 × 2 area of a 10 × 10 grid moves it to (4, 4).
    world->InitGrid(10, 10);
    world->CellAt(0, 0)->fg = 1;
    world->CellAt(1, 1)->fg = 1;
    // No ComputeUsedBounds call comes first, so the area has to be measured anew here; the bounds
    // left by the crop would give another shift. The target corner is (10 - 2) / 2 = 4 on both
    // axes, and the cells left behind become like new ones.
    world->CenterUsedArea();
    EXPECT_EQ(world->CellAt(4, 4)->fg, 1);
    EXPECT_EQ(world->CellAt(5, 5)->fg, 1);
    EXPECT_EQ(world->CellAt(0, 0)->fg, -1);
    EXPECT_EQ(world->CellAt(0, 0)->flags, CELL_UNREVEALED);
}

// A network game queues a change for the peer only when a cell's flag word really becomes
// different. The three calls after the queue is emptied write what is already there, so none of
// them may add an entry.
TEST_F(WorldTest, FlagChangesReachThePeerOnlyWhenTheWordChanges) {
    StartNetworkGame();
    world->InitGrid(3, 3);
    world->ClearCellFlags(1, 1, CELL_UNREVEALED);
    ASSERT_EQ(world->cellFlagChanges.size(), 1u);
    world->cellFlagChanges.clear();
    world->ClearCellFlags(1, 1, CELL_UNREVEALED);  // already revealed
    world->SetCellFlags(1, 1, 0);
    world->SetCellFlagsWord(1, 1, world->CellAt(1, 1)->flags);
    EXPECT_TRUE(world->cellFlagChanges.empty());

    // Revealing changes the flag word, yet it is not queued. Sending has to be enabled again
    // afterwards, or later changes would be lost to the peer.
    world->RevealCell(vec2<int>(0, 0), 1);
    EXPECT_FALSE(world->IsCellUnrevealed(0));
    EXPECT_TRUE(world->cellFlagChanges.empty());
    EXPECT_TRUE(NetSendEnabled);

    // Taking CELL_SELECTED away also clears the task mark bits in extra and leaves its other bits
    // as they were.
    world->CellAt(2, 2)->extra = 0xff;
    world->SetCellFlags(2, 2, CELL_SELECTED);
    world->ClearCellFlags(2, 2, CELL_SELECTED);
    EXPECT_EQ(world->CellAt(2, 2)->extra, 0xff & ~CELL_EXTRA_TASK_MARKS);
}

// The counts pin the exact shape, which is not a perfect circle: radius 1 reveals just the centre,
// and radius 2 a 5 by 5 square without its four corners, 25 - 4 = 21. The 21 by 21 grid leaves 10
// cells on each side of the centre, so no radius here is cut off.
TEST_F(WorldTest, RevealAroundWalksAMidpointDisc) {
    const struct {
        int radius;
        int revealed;
    } cases[] = {{1, 1}, {2, 21}, {3, 41}, {4, 65}, {5, 91}, {6, 141}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radius);
        world->InitGrid(21, 21);
        world->RevealAround(vec2<int>(10, 10), c.radius);
        EXPECT_EQ(CountRevealed(*world), c.revealed);
    }
    world->InitGrid(21, 21);
    world->RevealAround(vec2<int>(10, 10), 5);
    for (int y = 5; y <= 15; ++y)
        for (int x = 5; x <= 15; ++x) {
            const int dy = std::abs(y - 10);
            const int dx = std::abs(x - 10);
            // The disc reaches 5 rows up and down but only 4 columns to each side: 9 rows of 9
            // cells and 2 rows of 5 give the 91 of the table.
            const bool expected = dy == 5 ? dx <= 2 : dx <= 4;
            EXPECT_EQ(!world->TestCellFlag(x, y, CELL_UNREVEALED), expected) << x << "," << y;
        }
    // At the corner the cells outside are passed over: 3 of the column, then
    // (1, 2), (1, 1), (2, 1), (1, 0), (2, 0).
    world->InitGrid(3, 3);
    world->RevealAround(vec2<int>(0, 0), 2);
    EXPECT_EQ(CountRevealed(*world), 8);
}

// Clear removes the level itself, meaning the grid, the coarse records, the moving blocks and the
// segments, and puts counters back to their defaults, which is -1 for coinThreshold. Block types
// and the scroll outlive it, so a new level can be built without loading the types again.
TEST_F(WorldTest, ClearEmptiesTheLevelButKeepsTypesAndScroll) {
    LoadFixtureBlocks();
    world->Create(4, 4);
    world->scroll = vec2<float>(-40, -40);
    world->fallingBlocks.push_back(FallingBlockRecord());
    world->segments.push_back(SegmentRecord());
    world->dayPhase = 3;
    world->coinThreshold = 9;
    world->Clear(true);
    EXPECT_EQ(world->width, 0);
    EXPECT_TRUE(world->cells.empty());
    EXPECT_TRUE(world->coarseCells.empty());
    EXPECT_TRUE(world->fallingBlocks.empty());
    EXPECT_TRUE(world->segments.empty());
    EXPECT_EQ(world->dayPhase, 0);
    EXPECT_EQ(world->coinThreshold, -1);
    EXPECT_EQ(world->scroll, vec2<float>(-40, -40));
    EXPECT_FALSE(world->blockTypes.empty());
}

}  // namespace
