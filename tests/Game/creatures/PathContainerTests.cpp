/*
 * Checks how a creature's path is copied, searched, tested for arrival at its goal, and written to
 * and read from a save. The save tests put a record into a memory file, either through Save or
 * byte by byte by hand, and pass it to Load, which picks the point layout from the global
 * SaveVersion. Hand-built records keep the expected format independent of Save, so an error made
 * alike in Save and Load still shows. For refused records the tests also check what the container
 * holds afterwards and what was logged.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CoreFixtures.h"
#include "LogLines.h"
#include "creatures/PathContainer.h"
#include "framework/core/engMemoryFile.h"
#include "session/GameSaveHeader.h"

namespace {

class PathContainerTest : public ::testing::Test {
protected:
    // SaveVersion is global and the test of older layouts leaves it at 170. Without this reset,
    // later tests would read records in the current layout by the wrong version.
    ~PathContainerTest() override { SaveVersion = SAVE_FORMAT_VERSION; }

    static Ref<PathPoint> Point(int x, int y, uint8_t visits = 0, int moveData = 0, int moveFlags = 0) {
        Ref<PathPoint> p(new PathPoint(x, y));
        p->visits = visits;
        p->moveData = moveData;
        p->moveFlags = moveFlags;
        return p;
    }
    // Fills only the points. Goal, index, pointCount and flags keep their constructed values, so a
    // test that depends on them must set them.
    static PathContainer Path(std::initializer_list<vec2<int>> cells) {
        PathContainer c;
        for (const vec2<int>& cell : cells) c.points.push_back(Point(cell.x, cell.y));
        return c;
    }

    // The log needs an application to write to.
    coretest::FakeEngineWorld engineWorld;
};

// Little-endian bytes of the record, built by hand rather than by Save.
struct RecordBytes {
    std::string data;
    RecordBytes& U8(uint8_t v) { data.push_back(static_cast<char>(v)); return *this; }
    // Writes the low byte first: -3 becomes FD FF FF FF. The cast to unsigned makes the shifts
    // work on the bit pattern, whatever the sign.
    RecordBytes& I32(int32_t v) {
        for (int i = 0; i < 4; ++i) data.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
        return *this;
    }
};

TEST_F(PathContainerTest, CopySharesPointsAndCopiesTheRest) {
    PathContainer a = Path({{1, 1}, {2, 1}});
    a.goals = {{5, 5}};
    a.goal = {2, 1};
    a.start = {1, 1};
    a.flags = 2;
    a.found = 1;
    a.index = 1;
    a.pointCount = 2;
    a.length = 1;
    a.stopped = 1;
    a.goalMoveFlag = 1;
    const PathContainer b(a);
    EXPECT_EQ(b.points[0].Get(), a.points[0].Get());
    // One reference is held by each container. A change to a point through one path therefore
    // shows in the other.
    EXPECT_EQ(a.points[0]->GetReferenceCount(), 2);
    EXPECT_EQ(b.goals.size(), 1u);
    EXPECT_EQ(b.goal, a.goal);
    EXPECT_EQ(b.start, a.start);
    EXPECT_EQ(b.flags, 2);
    EXPECT_EQ(b.found, 1);
    EXPECT_EQ(b.index, 1);
    EXPECT_EQ(b.pointCount, 2);
    EXPECT_EQ(b.length, 1);
    EXPECT_EQ(b.stopped, 1);
    EXPECT_EQ(b.goalMoveFlag, 1);
    // The copy counts its own references from zero and takes over none from its source.
    EXPECT_EQ(b.GetReferenceCount(), 0);
}

TEST_F(PathContainerTest, PointLookups) {
    PathContainer c = Path({{1, 1}, {2, 1}, {3, 1}, {2, 1}});
    // PointAt counts from this index: PointAt(2) is point 1 + 2 = 3, while 3 and -2 lead to points
    // 4 and -1, which do not exist, and give null.
    c.index = 1;
    EXPECT_EQ(c.PointAt(0), c.points[1].Get());
    EXPECT_EQ(c.PointAt(2), c.points[3].Get());
    EXPECT_EQ(c.PointAt(3), nullptr);
    EXPECT_EQ(c.PointAt(-2), nullptr);
    EXPECT_EQ(c.GetPoint(-1), nullptr);
    // The cell (2, 1) occurs twice, as points 1 and 3, so the place where the search starts
    // decides which is found.
    EXPECT_EQ(c.FindPointFrom({2, 1}, 0), c.points[1].Get());
    EXPECT_EQ(c.FindPointFrom({2, 1}, 2), c.points[3].Get());
    EXPECT_EQ(c.FindPointFrom({2, 1}, 9), c.points[1].Get());  // outside: from the start
    EXPECT_EQ(c.FindPointFrom({9, 9}, 0), nullptr);
    // Near includes diagonals: (3, 1) touches (4, 2), but is two cells from (5, 1).
    EXPECT_EQ(c.FindNearPointFrom({4, 2}, 0), c.points[2].Get());
    EXPECT_EQ(c.FindNearPointFrom({5, 1}, 0), nullptr);
}

TEST_F(PathContainerTest, IsAtGoal) {
    struct Case {
        uint8_t flags;
        vec2<int> cell;
        int points;
        int index;
        bool expected;
    };
    const Case cases[] = {
        {1, {5, 5}, 4, 1, true},    // bit 1: the goal cell itself
        {1, {4, 5}, 4, 1, false},
        {2, {4, 5}, 4, 2, true},    // bit 2: beside the goal, on the second-last point
        {2, {4, 5}, 4, 1, false},   // ... but not earlier on the path
        {2, {4, 5}, 1, 0, true},    // a single point
        {2, {4, 4}, 0, -1, true},   // diagonal neighbour, no points
        {2, {3, 5}, 0, -1, false},  // two cells away
        {0, {5, 5}, 0, -1, false},
    };
    for (const Case& c : cases) {
        PathContainer path;
        // The points run from (1, 5) towards the goal at (5, 5). With four of them the second-last
        // has index 2, and it is the path's index that decides, not the cell's place among the
        // points: the cell (4, 5) passes at index 2 although it is point 3.
        for (int i = 0; i < c.points; ++i) path.points.push_back(Point(i + 1, 5));
        path.goal = {5, 5};
        path.flags = c.flags;
        path.index = c.index;
        EXPECT_EQ(path.IsAtGoal(c.cell), c.expected) << int(c.flags) << " " << c.cell.x << "," << c.cell.y;
    }
}

TEST_F(PathContainerTest, SaveRecordIsByteExact) {
    PathContainer c;
    c.found = 1;
    c.index = 2;
    c.pointCount = 2;
    c.goal = {7, -3};
    c.flags = 2;
    c.points = {Point(1, 2, 3, 4, 5), Point(6, 7, 8, 9, 10)};
    engMemoryFile out;
    ASSERT_TRUE(c.Save(out));
    RecordBytes expected;
    // The header takes 22 bytes: found, index, pointCount, goal x and y, flags, then the number of
    // points that follow. pointCount is a stored field of its own, apart from that last number.
    expected.U8(1).I32(2).I32(2).I32(7).I32(-3).U8(2).I32(2);
    // Each point takes 17 bytes: x, y, visits, moveData and moveFlags. The whole record is 22 + 2
    // * 17 + 4 = 60 bytes.
    expected.I32(1).I32(2).U8(3).I32(4).I32(5);
    expected.I32(6).I32(7).U8(8).I32(9).I32(10);
    expected.I32(0x7FFFFFFF);
    EXPECT_EQ(out.Bytes(), expected.data);

    // Save writes the current layout, so Load must be told to read that one.
    SaveVersion = SAVE_FORMAT_VERSION;
    engMemoryFile in(out.Bytes());
    PathContainer back;
    ASSERT_TRUE(back.Load(in));
    ASSERT_EQ(back.points.size(), 2u);
    EXPECT_EQ(back.goal, c.goal);
    EXPECT_EQ(back.points[1]->moveFlags, 10);
    // The link to the parent is not part of the record, so a loaded point has none.
    EXPECT_EQ(back.points[1]->parent, nullptr);
}

TEST_F(PathContainerTest, LoadsEveryOlderLayout) {
    struct Case {
        int version;
        bool visits;
        int moveDataBytes;  // 0, 1 (read and dropped) or 4
        bool moveFlags;
    };
    // Each version is paired with the fields its points carry. A point grows from 8 bytes at 72 to
    // 9 at 73, 10 at 74 and 100, 13 at 113 and 17 at 170.
    const Case cases[] = {
        {72, false, 0, false}, {73, true, 0, false},  {74, true, 1, false},
        {100, true, 1, false}, {113, true, 4, false}, {170, true, 4, true},
    };
    for (const Case& c : cases) {
        RecordBytes b;
        b.U8(1).I32(1).I32(3).I32(9).I32(4).U8(1).I32(3);
        for (int i = 0; i < 3; ++i) {
            b.I32(10 + i).I32(4);
            if (c.visits) b.U8(2);
            // A value other than zero, so that the check of moveData below would notice if this
            // byte were kept instead of dropped.
            if (c.moveDataBytes == 1) b.U8(0xAB);
            if (c.moveDataBytes == 4) b.I32(6);
            if (c.moveFlags) b.I32(16);
        }
        b.I32(0x7FFFFFFF);
        SaveVersion = c.version;
        engMemoryFile in(b.data);
        PathContainer path;
        ASSERT_TRUE(path.Load(in)) << c.version;
        // Reaching the end exactly shows that Load took the right number of bytes for each point.
        // One byte too few per point would leave three unread.
        EXPECT_TRUE(in.IsEof()) << c.version;
        ASSERT_EQ(path.points.size(), 3u);
        EXPECT_EQ(path.goal, vec2<int>(9, 4));
        EXPECT_EQ(path.pointCount, 3);
        for (int i = 0; i < 3; ++i) {
            const PathPoint& p = *path.points[i];
            EXPECT_EQ(p.Cell(), vec2<int>(10 + i, 4));
            // A field that the version lacks must come out as zero.
            EXPECT_EQ(p.visits, c.visits ? 2 : 0) << c.version;
            EXPECT_EQ(p.moveData, c.moveDataBytes == 4 ? 6 : 0) << c.version;
            EXPECT_EQ(p.moveFlags, c.moveFlags ? 16 : 0) << c.version;
        }
    }
}

// Load does not clear the container first, so a caller who wants only the saved points must load
// into an empty one.
TEST_F(PathContainerTest, LoadAppendsToHeldPoints) {
    PathContainer saved = Path({{3, 3}});
    engMemoryFile out;
    saved.Save(out);
    PathContainer path = Path({{1, 1}});
    engMemoryFile in(out.Bytes());
    ASSERT_TRUE(path.Load(in));
    ASSERT_EQ(path.points.size(), 2u);
    EXPECT_EQ(path.points[1]->Cell(), vec2<int>(3, 3));
}

TEST_F(PathContainerTest, TruncatedRecordKeepsWhatWasRead) {
    PathContainer saved = Path({{1, 1}, {2, 1}});
    saved.goal = {2, 1};
    engMemoryFile out;
    saved.Save(out);
    // Cut inside the second point: the count no longer fits and nothing is read.
    engMemoryFile cut(out.Bytes().substr(0, out.Bytes().size() - 10));
    // The cut leaves 50 of 60 bytes. After the 22 of the header 28 remain, while two points need
    // 34, so the count is refused before any point is read.
    PathContainer path;
    testsupport::LogLines log;
    EXPECT_FALSE(path.Load(cut));
    EXPECT_TRUE(path.points.empty());
    // The header fields before the count are already stored when the load fails, so a failed Load
    // does not leave the container as it was.
    EXPECT_EQ(path.goal, vec2<int>(2, 1));
    EXPECT_EQ(log.CountContaining(L"point count out of range"), 1u);
    // Only the end marker missing: every point is kept, the load fails.
    engMemoryFile noMarker(out.Bytes().substr(0, out.Bytes().size() - 4));
    // All 34 bytes of points are present here, so the count passes and the failure comes only at
    // the marker, after the points were added.
    PathContainer partial;
    EXPECT_FALSE(partial.Load(noMarker));
    EXPECT_EQ(partial.points.size(), 2u);
}

// The index is held to a fixed range and not to the record's own count: with two points 1002 still
// loads and 1003 does not. Code that uses a loaded index must expect it to lie past the last
// point.
TEST_F(PathContainerTest, RefusesAnIndexOutsideAnyPath) {
    struct Case {
        int32_t index;
        bool loads;
    } cases[] = {
        {-1, true},
        {0, true},
        {2, true},
        {3, true},  // a finished walk's index past its two points
        {PathContainer::MAX_POINTS + 1, true},
        {PathContainer::MAX_POINTS + 2, false},
        {-PathContainer::MAX_POINTS - 1, false},
        {0x7FFFFFFF, false},
    };
    for (const Case& c : cases) {
        RecordBytes b;
        // Everything but the index is valid, so the index alone decides whether the record loads.
        b.U8(1).I32(c.index).I32(2).I32(2).I32(1).U8(1).I32(2);
        for (int i = 0; i < 2; ++i) b.I32(1 + i).I32(1).U8(0).I32(0).I32(0);
        b.I32(0x7FFFFFFF);
        engMemoryFile in(b.data);
        PathContainer path;
        testsupport::LogLines log;
        EXPECT_EQ(path.Load(in), c.loads) << c.index;
        EXPECT_EQ(log.CountContaining(L"point index"), c.loads ? 0u : 1u) << c.index;
    }
}

TEST_F(PathContainerTest, RefusesImpossibleCountsBeforeAllocating) {
    const int32_t pointBytes = 8 + 1 + 4 + 4;
    // The last count times 17 does not fit in 32 bits, so a size check must not wrap round and let
    // it through.
    for (int32_t count : {-1, 1002, 0x7FFFFFFE}) {
        RecordBytes b;
        b.U8(0).I32(0).I32(0).I32(0).I32(0).U8(1).I32(count);
        // Room for far more than 1,001 points, so only the cap refuses 1,002.
        b.data.append(size_t(pointBytes) * 1100, '\0');
        engMemoryFile in(b.data);
        PathContainer path;
        testsupport::LogLines log;
        EXPECT_FALSE(path.Load(in)) << count;
        // These records have no end marker and would fail in any case. The empty list is what
        // shows that the count was refused before points were read.
        EXPECT_TRUE(path.points.empty());
        EXPECT_EQ(log.Count(engLog::LEVEL_ERROR), 1u) << count;
    }
    // The cap itself is allowed: 1001 points, 17017 zero bytes in all, load as points at (0, 0)
    // once the marker follows them.
    RecordBytes full;
    full.U8(0).I32(0).I32(0).I32(0).I32(0).U8(1).I32(PathContainer::MAX_POINTS);
    full.data.append(size_t(pointBytes) * PathContainer::MAX_POINTS, '\0');
    full.I32(0x7FFFFFFF);
    engMemoryFile in(full.data);
    PathContainer path;
    EXPECT_TRUE(path.Load(in));
    EXPECT_EQ(path.points.size(), 1001u);
}

}  // namespace
