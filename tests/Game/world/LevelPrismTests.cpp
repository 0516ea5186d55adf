// The level prism: its curved top and jittered walls, the cell test and the
// save form with its refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "DataFixtures.h"
#include "SaveTestKit.h"
#include "framework/core/Random.h"
#include "world/LevelPrism.h"

namespace {

using savetest::Bytes;

// Building a prism makes it the shared instance, so a test can leave one behind. The destructor
// clears it, and the next test starts without a prism.
class LevelPrismTest : public datatest::DataTest {
protected:
    ~LevelPrismTest() override { LevelPrism::ClearInstance(); }

    // The constructor publishes the new prism as the instance, which is why the static Contains
    // can be asked without passing it. The returned Ref is what lets a test keep reading its
    // columns.
    static Ref<LevelPrism> Make(vec2<int> size, vec2<int> start, vec2<int> end) {
        return Ref<LevelPrism>(new LevelPrism(size, start, end));
    }
};

TEST_F(LevelPrismTest, TheTopCurvesInwardsAndTheWallsRunDown) {
    SeedRandom(7);
    Ref<LevelPrism> prism = Make({200, 120}, {10, 41}, {30, 119});
    EXPECT_EQ(LevelPrism::PeekInstance(), prism.Get());
    // Left and right mirror about the width of 200: left column c pairs with 199 - c, so 10 gives
    // 189, 22 gives 177 and 30 gives 169.
    EXPECT_EQ(prism->firstColumn[42], 10);
    EXPECT_EQ(prism->lastColumn[42], 189);
    EXPECT_EQ(prism->firstColumn[1], 22);
    EXPECT_EQ(prism->lastColumn[1], 177);
    EXPECT_EQ(prism->firstColumn[0], 22);
    EXPECT_EQ(prism->firstColumn[119], 30);
    EXPECT_EQ(prism->lastColumn[119], 169);
    // Between, the wall stays within a column of the line and mirrors.
    for (int row = 43; row < 119; ++row) {
        // The walls run over 119 - 41 = 78 rows. Row 80 lies halfway and expects 10 + 20 * 39 / 78
        // = column 20.
        const float line = 10.0f + 20.0f * static_cast<float>(row - 41) / 78.0f;
        // The tolerance leaves room for rounding to a whole column plus one column of jitter.
        EXPECT_NEAR(prism->firstColumn[row], line, 2.01f) << row;
        EXPECT_EQ(prism->lastColumn[row], 199 - prism->firstColumn[row]) << row;
    }

    // The border column is inside, the next outside; rows outside the
    // prism contain everything.
    const int right = prism->lastColumn[60];
    EXPECT_TRUE(LevelPrism::Contains({right, 60}));
    EXPECT_FALSE(LevelPrism::Contains({right + 1, 60}));
    EXPECT_TRUE(LevelPrism::Contains({prism->firstColumn[60], 60}));
    EXPECT_FALSE(LevelPrism::Contains({prism->firstColumn[60] - 1, 60}));
    EXPECT_TRUE(LevelPrism::Contains({0, -1}));
    EXPECT_TRUE(LevelPrism::Contains({0, 120}));
    EXPECT_EQ(prism->RowBounds(60), vec2<int>(prism->firstColumn[60], right));
    // RowBounds and Contains differ outside the prism: Contains accepts the cell, while RowBounds
    // has no columns to report and returns zeros. A caller must not read (0, 0) as a wall at
    // column 0.
    for (int row : {-1, 120}) EXPECT_EQ(prism->RowBounds(row), vec2<int>(0, 0)) << row;
    Ref<LevelPrism> empty(new LevelPrism());
    EXPECT_EQ(empty->RowBounds(0), vec2<int>(0, 0)) << "a prism without rows";

    // The same seed gives the same wall.
    SeedRandom(7);
    // Building the first prism drew from the shared generator. The seed has to be set again right
    // before this build, or the jitter would continue from a later state and the columns would
    // differ.
    Ref<LevelPrism> again = Make({200, 120}, {10, 41}, {30, 119});
    EXPECT_EQ(again->firstColumn, prism->firstColumn);
    EXPECT_EQ(again->lastColumn, prism->lastColumn);
}

TEST_F(LevelPrismTest, StartsThatLeaveNoRoomForTheCurveBuildWithoutIt) {
    // Row 0 would divide by zero; the last rows have no row below to curve.
    const struct {
        // The last case puts both ends outside the 100 by 30 grid, in columns as well as rows, so
        // building has to cope with ends it cannot index.
        vec2<int> start;
        vec2<int> end;
    } cases[] = {{{10, 0}, {20, 29}}, {{10, 29}, {20, 29}}, {{10, 28}, {12, 29}}, {{-50, -5}, {400, 90}}};
    for (const auto& c : cases) {
        Ref<LevelPrism> prism = Make({100, 30}, c.start, c.end);
        // The column arrays follow the height, not the rows between start and end. Their contents
        // are left open here because no exact shape is promised for such starts.
        EXPECT_EQ(prism->firstColumn.size(), 30u);
        EXPECT_EQ(prism->lastColumn.size(), 30u);
    }
}

TEST_F(LevelPrismTest, SavesAndLoadsItsRows) {
    Ref<LevelPrism> empty(new LevelPrism());
    EXPECT_TRUE(empty->ContainsCell({-1000, 5}));
    // A prism without rows still writes two 32-bit numbers, its width and its row count, which
    // makes 8 bytes.
    EXPECT_EQ(Written([&](engFile& f) { EXPECT_TRUE(empty->Save(f)); }).size(), 8u);

    SeedRandom(3);
    Ref<LevelPrism> prism = Make({60, 40}, {5, 12}, {9, 39});
    const std::string bytes = Written([&](engFile& f) { EXPECT_TRUE(prism->Save(f)); });
    // Each row adds two 32-bit columns, so 40 rows take 320 bytes and the whole save 328.
    EXPECT_EQ(bytes.size(), 8u + 2u * 40u * 4u);
    Ref<LevelPrism> loaded(new LevelPrism());
    ASSERT_TRUE(loaded->Load(*Reading(bytes)));
    EXPECT_EQ(loaded->width, 60);
    EXPECT_EQ(loaded->firstColumn, prism->firstColumn);
    EXPECT_EQ(loaded->lastColumn, prism->lastColumn);
    // Saving the loaded prism again and comparing bytes also covers the header, which the column
    // checks above do not see in full.
    EXPECT_EQ(Written([&](engFile& f) { loaded->Save(f); }), bytes);
}

TEST_F(LevelPrismTest, RefusesRowCountsTheSaveCannotHold) {
    const struct {
        // The data starts with width and row count. A count of zero or below loads as an empty
        // prism, while a count above MAX_ROWS or one the data cannot fill is refused. The case
        // just past MAX_ROWS carries 8 * 501 = 4008 bytes, enough for 501 rows, so it does not
        // simply run short.
        Bytes bytes;
        bool ok;
        size_t rows;
    } cases[] = {
        {Bytes().I32(0).I32(0), true, 0},
        {Bytes().I32(10).I32(-3), true, 0},
        {Bytes().I32(10).I32(2).I32(1).I32(2).I32(8).I32(9), true, 2},
        // Fewer rows than announced.
        {Bytes().I32(10).I32(3).I32(1).I32(2), false, 0},
        {Bytes().I32(10).I32(LevelPrism::MAX_ROWS + 1).Raw(std::string(8 * 501, '\0')), false, 0},
        {Bytes().I32(10).I32(0x7fffffff), false, 0},
        {Bytes().I32(10), false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        Ref<LevelPrism> prism(new LevelPrism());
        // One old row is planted so that the size check proves Load drops previous content, on a
        // refusal as well as on an empty save.
        prism->firstColumn = {1};
        EXPECT_EQ(prism->Load(*Reading(c.bytes.data)), c.ok);
        EXPECT_EQ(prism->firstColumn.size(), c.rows);
    }
}

// Plain Bresenham from a to b, a included, b left out.
std::vector<vec2<int>> ExactLine(vec2<int> a, vec2<int> b) {
    std::vector<vec2<int>> cells;
    // dx is kept positive and dy negative, so one error value serves both axes. From (0, 0) to (3,
    // 1) it starts at 3 - 1 = 2 and the cells are (0, 0), (1, 0) and (2, 1). Equal ends skip the
    // loop and give an empty list.
    const int dx = std::abs(b.x - a.x);
    const int dy = -std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1;
    const int sy = a.y < b.y ? 1 : -1;
    int error = dx + dy;
    while (a != b) {
        cells.push_back(a);
        // The doubled error is taken once, before either step changes it. Both tests then judge
        // the same position, and a diagonal move happens when both pass.
        const int twice = 2 * error;
        if (twice > dy) {
            error += dy;
            a.x += sx;
        }
        if (twice < dx) {
            error += dx;
            a.y += sy;
        }
    }
    return cells;
}

TEST_F(LevelPrismTest, TheJitteredLineKeepsWithinAColumnOfTheExactLine) {
    // The planted point shows that JitteredLine appends to the list instead of replacing it.
    std::vector<vec2<int>> points = {{99, 99}};
    JitteredLine({4, 7}, {4, 7}, points);
    EXPECT_EQ(points.size(), 1u) << "a cell to itself adds nothing and keeps what was there";

    // Steep and shallow, in every direction, and straight along each axis.
    const struct {
        vec2<int> from;
        vec2<int> to;
    } cases[] = {{{30, 119}, {10, 41}}, {{10, 41}, {30, 119}}, {{0, 0}, {40, 9}}, {{40, 9}, {0, 0}},
                 {{5, 60}, {25, 3}},    {{-8, 3}, {-8, 40}},   {{3, 5}, {20, 5}}, {{1, 1}, {2, 2}}};
    for (uint32_t seed : {1u, 2u, 3u}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << " to " << c.to.x << "," << c.to.y);
            SeedRandom(seed);
            std::vector<vec2<int>> line;
            JitteredLine(c.from, c.to, line);
            // The ends are swapped on purpose: JitteredLine lists its cells from the target back,
            // with the target included and the start left out.
            const std::vector<vec2<int>> exact = ExactLine(c.to, c.from);
            // The loop below indexes both lists with one counter, so a difference in length has to
            // stop the test here.
            ASSERT_EQ(line.size(), exact.size());
            bool drifted = false;
            for (size_t i = 0; i < line.size(); ++i) {
                // Jitter may move a cell sideways but not to another row, even on a level line.
                EXPECT_EQ(line[i].y, exact[i].y) << i;
                EXPECT_LE(std::abs(line[i].x - exact[i].x), 1) << i;
                drifted = drifted || line[i].x != exact[i].x;
            }
            // A short line may happen to show no jitter. Of these cases that exempts just (1, 1)
            // to (2, 2), which has a single cell.
            if (line.size() > 8) {
                EXPECT_TRUE(drifted) << "the walk jitters";
            }
        }
    }
}

TEST_F(LevelPrismTest, ResetLeavesAnEmptyPrismForTheNextReader) {
    Ref<LevelPrism> built = Make({100, 30}, {10, 5}, {20, 29});
    ASSERT_EQ(LevelPrism::Instance(), built.Get());
    // Reset drops the instance without making a new one, so PeekInstance finds null. Instance then
    // builds an empty prism on demand.
    LevelPrism::Reset();
    EXPECT_EQ(LevelPrism::PeekInstance(), nullptr);
    LevelPrism* fresh = LevelPrism::Instance();
    ASSERT_NE(fresh, nullptr);
    // The address comparison is sound because built still holds the old prism, so its memory
    // cannot be reused for the new one.
    EXPECT_NE(fresh, built.Get());
    EXPECT_EQ(fresh->height, 0);
    EXPECT_EQ(fresh->width, 0);
    EXPECT_TRUE(fresh->firstColumn.empty());
    EXPECT_TRUE(LevelPrism::Contains({-5, 3})) << "no prism holds every cell";
    EXPECT_EQ(built->height, 30) << "a holder keeps the dropped prism alive";
}

}  // namespace
