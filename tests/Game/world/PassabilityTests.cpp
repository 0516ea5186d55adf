// Passability and the cell tests: doors, one-way blocks and mirrored cells,
// neighbour shapes and the actions a worker's tool offers.
#include <gtest/gtest.h>

#include "WorldFixtures.h"
#include "dwarves/CharTask.h"
#include "objects/ItemEntity.h"

namespace {

using worldtest::WorldTest;

class PassabilityTest : public WorldTest {
protected:
    PassabilityTest() {
        LoadFixtureBlocks(
            "<block name='oneway' file='gfx/oneway' through='true' properties='collide=up'/>"
            "<block name='leftdoor' file='gfx/ldoor' draw_layer='front' properties='door=left'/>"
            "<block name='leftwall' file='gfx/lwall' through='true' properties='collide=left'/>"
            "<block name='plant' file='gfx/plant' through='true' properties='plant'/>"
            "<block name='hard' file='gfx/hard' properties='no_break'/>"
            "<block name='pillar' file='gfx/pillar' nodigunder='true'/>");
        legend['^'] = worldtest::MapSymbol{"oneway", "", 0, 0};
        legend['<'] = worldtest::MapSymbol{"leftdoor", "", 0, 0};
        legend['M'] = worldtest::MapSymbol{"leftdoor", "", CELL_MIRRORED, 0};
        legend['|'] = worldtest::MapSymbol{"leftwall", "", CELL_MIRRORED, 0};
        legend['p'] = worldtest::MapSymbol{"plant", "", 0, 0};
        legend['H'] = worldtest::MapSymbol{"hard", "", 0, 0};
        legend['P'] = worldtest::MapSymbol{"pillar", "", 0, 0};
    }
};

TEST_F(PassabilityTest, DoorsBlockUnlessOpenOrPassed) {
    Map({".....",
         ".D.O.",
         "....."});
    const vec2<int> none;
    const struct {
        int x;
        bool passDoors, strict;
        bool blocked;
    } cases[] = {
        {1, false, false, true},  // closed, no origin
        {3, false, false, false}, // open
        {1, true, false, false},  // passed
        {3, false, true, true},   // strict without an origin, even open
        {1, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " pass " << c.passDoors << " strict " << c.strict);
        EXPECT_EQ(world->IsBlocked(c.x, 1, c.passDoors, c.strict, none), c.blocked);
    }
    // A door with sides "left|right": the sides close moves across them.
    EXPECT_TRUE(world->IsBlocked(1, 1, false, false, vec2<int>(2, 1)));
    EXPECT_FALSE(world->IsBlocked(3, 1, false, false, vec2<int>(3, 2)));
    // A plain block blocks; glass and empty cells do not.
    EXPECT_TRUE(world->IsBlocked(0, 0, false, false, none) == false);
}

TEST_F(PassabilityTest, OneWayBlockClosesItsTopSide) {
    Map({"...",
         ".^.",
         "..."});
    // Up from below into the one-way cell: allowed; down from above: refused.
    EXPECT_TRUE(world->CanMoveBetween({1, 2}, {1, 1}, false, false));
    EXPECT_FALSE(world->CanMoveBetween({1, 0}, {1, 1}, false, false));
    EXPECT_TRUE(world->IsBlocked(1, 1, false, false, vec2<int>(1, 0)));
    EXPECT_FALSE(world->IsBlocked(1, 1, false, false, vec2<int>(1, 2)));
    // Out of it upwards crosses its own closed top.
    EXPECT_FALSE(world->CanMoveBetween({1, 1}, {1, 0}, false, false));
    // passIfTargetFree ignores the origin when the target is open.
    EXPECT_TRUE(world->CanMoveBetween({1, 1}, {1, 0}, true, false));
}

TEST_F(PassabilityTest, MirroredCellsSwapLeftAndRight) {
    Map({".<.M.|."});
    // A plain door closed on its left: entering from the left is refused.
    EXPECT_FALSE(world->CanMoveBetween({0, 0}, {1, 0}, false, false));
    EXPECT_TRUE(world->CanMoveBetween({2, 0}, {1, 0}, false, false));
    // Mirrored, it closes its right side, in both tests.
    EXPECT_TRUE(world->CanMoveBetween({2, 0}, {3, 0}, false, false));
    EXPECT_FALSE(world->CanMoveBetween({4, 0}, {3, 0}, false, false));
    EXPECT_FALSE(world->IsBlocked(3, 0, true, false, vec2<int>(2, 0)));
    // A "collide" of left on a mirrored cell: CanMoveBetween mirrors it,
    // IsBlocked does not.
    EXPECT_TRUE(world->CanMoveBetween({4, 0}, {5, 0}, false, false));
    EXPECT_FALSE(world->CanMoveBetween({6, 0}, {5, 0}, false, false));
    EXPECT_TRUE(world->IsBlocked(5, 0, false, false, vec2<int>(4, 0)));
    EXPECT_FALSE(world->IsBlocked(5, 0, false, false, vec2<int>(6, 0)));
}

TEST_F(PassabilityTest, ShapesFromTopLayerNeighbours) {
    Map({"......",
         ".TTT..",
         ".TTT..",
         ".TTT..",
         "...T#.",
         "......"});
    const struct {
        int x, y;
        uint8_t shape;
    } cases[] = {
        {2, 2, 33},   // all eight neighbours: mask 255
        {0, 0, 1},    // only the lower right: 128
        {5, 0, 255},  // none
        {2, 4, 21},   // the upper three and the right one: 0x17
        {4, 3, 15},   // upper left, left, lower left (0x29); the stone below is no top block
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(world->ComputeShapeAt(c.x, c.y), c.shape);
    }
    // A type index past the table counts as no block, inside the grid as
    // on its edge.
    world->CellAt(3, 1)->fg = 999;
    world->CellAt(5, 1)->fg = 999;
    EXPECT_EQ(world->ComputeShapeAt(2, 2), ShapeForMask(0xfb));
    EXPECT_EQ(world->ComputeShapeAt(5, 0), 255);
    world->CellAt(3, 1)->fg = world->CellAt(2, 1)->fg;
    world->CellAt(5, 1)->fg = -1;
    // The first entry that fits wins.
    EXPECT_EQ(ShapeForMask(0x10), 17);
    EXPECT_EQ(ShapeForMask(0xff), 33);
    EXPECT_EQ(ShapeForMask(0), 255);
    EXPECT_EQ(ShapeForMask(0x04), 0);
    // The stored shapes follow a change of the 3 × 3 neighbourhood.
    world->CellAt(2, 2)->fg = -1;
    world->UpdateCellShapes(2, 2);
    EXPECT_EQ(world->CellAt(2, 2)->shape, 33);
    EXPECT_EQ(world->CellAt(1, 1)->shape, world->ComputeShapeAt(1, 1));
    EXPECT_NE(world->CellAt(1, 1)->shape, 33);
}

TEST_F(PassabilityTest, ActionCodes) {
    Map({"..P.",
         "p#Hb",
         "?.#~"});
    world->CellAt(0, 1)->extra = 0;
    const struct {
        const char* what;
        int x, y, mode;
        uint8_t stage;
        int code;
    } cases[] = {
        {"water asked", 3, 2, 2, 0, 5},
        {"water, blocks not asked", 1, 1, 2, 0, 0},
        {"unrevealed", 0, 2, 1, 0, 5},
        {"empty", 1, 2, 1, 0, 0},
        {"no_break", 2, 1, 1, 0, 0},
        {"under nodigunder", 2, 1, 1, 0, 0},
        {"stone", 1, 1, 1, 0, 5},
        {"back only", 3, 1, 1, 0, 5},
        {"plant stage 0", 0, 1, 1, 0, 5},
        {"plant stage 1", 0, 1, 1, 1, 6},
        {"plant stage 2", 0, 1, 1, 2, 6},
        {"plant stage 3", 0, 1, 1, 3, 5},
        {"plant stage 4", 0, 1, 1, 4, 6},
        {"plant stage 7", 0, 1, 1, 7, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        world->CellAt(c.x, c.y)->extra = static_cast<uint8_t>(c.stage << 5);
        EXPECT_EQ(world->GetCellActionCodeAt(c.x, c.y, c.mode), c.code);
    }
    // The block under a "nodigunder" one is held.
    world->CellAt(2, 1)->fg = static_cast<int16_t>(TypeIndex("stone"));
    EXPECT_EQ(world->GetCellActionCode({2, 1}, 1), 1);
    // A dig order names its cell, target and layer.
    CharTask task(1, 1, CharTask::KIND_DIG);
    task.layer = 1;
    task.param2 = TypeIndex("stone");
    EXPECT_EQ(world->GetOrderActionCode(&task), 5);
    task.param2 = TypeIndex("dirt");
    EXPECT_EQ(world->GetOrderActionCode(&task), 0);
    // An order with an object is its forced task.
    Ref<ItemEntity> object(new ItemEntity(nullptr));
    task.object = object.Get();
    EXPECT_EQ(world->GetOrderActionCode(&task), 5);
    EXPECT_EQ(world->GetOrderActionCode(nullptr), 0);
}

TEST_F(PassabilityTest, CoverBackgroundAndReplacement) {
    LoadTables("<resource name='rock' application='block'/><resource name='chair' application='furniture'/>");
    LoadFixtureBlocks("<block name='chair' file='gfx/chair' resource='chair'/>"
                      "<block name='rock' file='gfx/rock' resource='rock'/>"
                      "<block name='soft' file='gfx/soft' properties='can_replace,dirt'/>"
                      "<block name='soft2' file='gfx/soft2' properties='can_replace'/>");
    legend['c'] = worldtest::MapSymbol{"chair", "", 0, 0};
    legend['r'] = worldtest::MapSymbol{"rock", "", 0, 0};
    legend['s'] = worldtest::MapSymbol{"soft", "", 0, 0};
    legend['S'] = worldtest::MapSymbol{"soft2", "", 0, 0};
    legend['G'] = worldtest::MapSymbol{"glass", "back", CELL_OPEN, 0};
    Map({"bcrgGsS"});
    EXPECT_TRUE(world->IsCellCovered(0));    // a background
    EXPECT_TRUE(world->IsCellCovered(1));    // furniture
    EXPECT_FALSE(world->IsCellCovered(2));   // a block resource
    EXPECT_FALSE(world->IsCellCovered(3));   // see-through
    EXPECT_FALSE(world->IsCellCovered(-1));
    EXPECT_FALSE(world->IsCellCovered(7));
    EXPECT_TRUE(world->IsBackgroundVisible(0, 0, false));
    EXPECT_TRUE(world->IsBackgroundVisible(4, 0, true));  // glass
    EXPECT_FALSE(world->IsBackgroundVisible(1, 0, false));
    EXPECT_TRUE(world->CanReplaceBlock(5, 0, TypeIndex("soft2"), true));
    EXPECT_FALSE(world->CanReplaceBlock(5, 0, TypeIndex("soft"), true));   // the same type
    EXPECT_FALSE(world->CanReplaceBlock(2, 0, TypeIndex("soft2"), true));  // rock is not replaceable
    EXPECT_FALSE(world->CanReplaceBlock(5, 0, 999, true));
}

}  // namespace
