#include <gtest/gtest.h>

#include "WorldFixtures.h"
#include "creatures/PassRights.h"

namespace {

class PassRightsTest : public worldtest::WorldTest {};

TEST_F(PassRightsTest, DoorRuleAndEmptyList) {
    LoadFixtureBlocks();
    Map({"#...#",
         "#.D.#",
         "#####"});
    PassRights empty;
    EXPECT_FALSE(empty.CanPass(nullptr, {2, 1}, {1, 1}));

    PassRights rights;
    rights.items.push_back(new PassRightsBlockDoor);
    struct Case {
        vec2<int> cell;
        vec2<int> from;
        bool expected;
    };
    const Case cases[] = {
        {{2, 1}, {1, 1}, true},   // the door's type, read from the cell
        {{3, 1}, {4, 1}, false},  // two open cells
        {{3, 1}, {2, 1}, true},   // the door's closed sides forbid the step between the cells
        {{1, 0}, {1, 1}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rights.CanPass(nullptr, c.cell, c.from), c.expected) << c.cell.x << "," << c.cell.y;
    // A type handed in is asked instead of the cell's.
    EXPECT_TRUE(rights.CanPass(world->GetBlockTypeAt(2, 1), {3, 1}, {4, 1}));
}

}  // namespace
