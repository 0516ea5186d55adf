// The used area of the grid against the form it was computed in before, a
// look at every cell: empty grids, grids of one row or column, single cells
// at the corners and the edges, and random grids of every density.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "WorldFixtures.h"
#include "framework/core/Random.h"

namespace {

using worldtest::WorldTest;

// The earlier form: every cell looked at, row by row.
void EveryCellUsedBounds(const World& w, vec2<int>& outMin, vec2<int>& outMax) {
    vec2<int> min(w.width, w.height);
    vec2<int> max(0, 0);
    for (int y = 0; y < w.height; ++y)
        for (int x = 0; x < w.width; ++x) {
            const WorldCell& cell = w.cells[static_cast<size_t>(x + y * w.width)];
            if (cell.fg < 0 && cell.bg < 0) continue;
            min.x = std::min(min.x, x);
            min.y = std::min(min.y, y);
            max.x = std::max(max.x, x);
            max.y = std::max(max.y, y);
        }
    outMin = min;
    outMax = max;
}

void ExpectSameBounds(World& w) {
    vec2<int> min, max;
    EveryCellUsedBounds(w, min, max);
    w.usedArea[0] = w.usedArea[1] = vec2<int>(-7, -7);
    w.ComputeUsedBounds();
    EXPECT_EQ(w.GetUsedAreaMin(), min);
    EXPECT_EQ(w.GetUsedAreaMax(), max);
}

// Index values a cell holds: none, other negative ones, the first type, a
// large one. Only the sign decides whether the cell is used.
const int16_t kIndices[] = {-1, -2, -32768, 0, 5, 32767};

TEST_F(WorldTest, UsedBoundsOfSingleCellsAsEveryCellWasLookedAt) {
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{0, 0}, Size{0, 4}, Size{4, 0}, Size{1, 1}, Size{1, 6}, Size{6, 1}, Size{7, 5}}) {
        world->InitGrid(size.w, size.h);
        SCOPED_TRACE(testing::Message() << size.w << 'x' << size.h);
        ExpectSameBounds(*world);
        for (int y = 0; y < size.h; ++y)
            for (int x = 0; x < size.w; ++x)
                for (int16_t fg : kIndices)
                    for (const bool front : {true, false}) {
                        world->InitGrid(size.w, size.h);
                        WorldCell& cell = *world->CellAt(x, y);
                        (front ? cell.fg : cell.bg) = fg;
                        SCOPED_TRACE(testing::Message() << x << ',' << y << ' ' << fg << (front ? " front" : " back"));
                        ExpectSameBounds(*world);
                    }
    }
}

TEST_F(WorldTest, UsedBoundsOfRandomGridsAsEveryCellWasLookedAt) {
    SeedRandom(11);
    for (const int side : {3, 17, 64})
        for (const int perMille : {1, 10, 100, 500, 1000})
            for (int round = 0; round < 6; ++round) {
                const int w = side + RandomBelow(side), h = side + RandomBelow(side);
                world->InitGrid(w, h);
                for (WorldCell& cell : world->cells) {
                    if (RandomBelow(1000) < perMille) cell.fg = kIndices[RandomBelow(6)];
                    if (RandomBelow(1000) < perMille) cell.bg = kIndices[RandomBelow(6)];
                }
                SCOPED_TRACE(testing::Message() << w << 'x' << h << " at " << perMille << "/1000");
                ExpectSameBounds(*world);
            }
}

}  // namespace
