// The crash visit history: cells remembered with the game time of the last
// visit, and its save section.
#include <gtest/gtest.h>

#include "DataFixtures.h"
#include "data/CrashVisitHistory.h"
#include "session/Game.h"

namespace {

using savetest::Bytes;

class CrashVisitHistoryTest : public datatest::DataTest {
protected:
    CrashVisitHistoryTest() {
        CrashVisitHistory::ClearInstance();
        // A cell's index is y * width + x, so {3, 4} becomes 4 * 100 + 3 = 403, and the valid
        // indices are 0 to 4999.
        world->width = 100;
        world->height = 50;
        GameClock = 0.0f;
    }
    ~CrashVisitHistoryTest() override {
        CrashVisitHistory::ClearInstance();
        GameClock = 0.0f;
    }

    // Flattens the entries in stored order, so that one comparison checks times, cells and their
    // order together.
    static std::vector<std::pair<float, int>> Entries(const CrashVisitHistory& history) {
        std::vector<std::pair<float, int>> out;
        for (const auto& entry : history.entries) out.emplace_back(entry.time, entry.cellIndex);
        return out;
    }
};

TEST_F(CrashVisitHistoryTest, RecordKeepsOneEntryPerCellAndTouchRefreshesOnlyKnownCells) {
    CrashVisitHistory& history = *CrashVisitHistory::Instance();
    GameClock = 10.0f;
    history.Record({3, 4});
    GameClock = 20.0f;
    history.Record({5, 4});
    // The index is computed from the row first: 4 * 100 + 5 = 405 for the second cell.
    EXPECT_EQ(Entries(history), (std::vector<std::pair<float, int>>{{10.0f, 403}, {20.0f, 405}}));
    EXPECT_EQ(history.lastCell, vec2<int>(5, 4));

    GameClock = 30.0f;
    history.Record({3, 4});
    history.Touch({7, 7});  // never recorded
    GameClock = 40.0f;
    history.Touch({5, 4});
    // The repeated visit changed the time of the first entry in place, and touching the unknown
    // cell {7, 7} added nothing.
    EXPECT_EQ(Entries(history), (std::vector<std::pair<float, int>>{{30.0f, 403}, {40.0f, 405}}));
    // Touch refreshed {5, 4} later but leaves lastCell alone; it still names the cell recorded
    // last.
    EXPECT_EQ(history.lastCell, vec2<int>(3, 4));
}

TEST_F(CrashVisitHistoryTest, SavesCountEntriesAndMarkerAndLoadsThemAtTheClockOfTheLoad) {
    CrashVisitHistory& history = *CrashVisitHistory::Instance();
    GameClock = 100.0f;
    for (const vec2<int>& cell : {vec2<int>(1, 0), vec2<int>(2, 1), vec2<int>(3, 2)}) history.Record(cell);
    const std::string written = Written([&](engFile& file) { history.Save(file); });
    // Four bytes of count, three entries of 8 bytes and four bytes of marker: 4 + 24 + 4.
    EXPECT_EQ(written.size(), 32u);
    EXPECT_EQ(written, Bytes()
                           .I32(3)
                           .F32(100.0f).I32(1)
                           .F32(100.0f).I32(102)
                           .F32(100.0f).I32(203)
                           .I32(CrashVisitHistory::END_MARKER)
                           .data);

    // The clock moves on so that times set by the load, 250, can be told from the saved 100.
    GameClock = 250.0f;
    // Constructing a history makes it the current instance, so the test does not delete it.
    CrashVisitHistory& loaded = *new CrashVisitHistory();
    EXPECT_EQ(CrashVisitHistory::PeekInstance(), &loaded);
    auto stream = Reading(written);
    ASSERT_TRUE(loaded.Load(*stream));
    EXPECT_EQ(Entries(loaded), (std::vector<std::pair<float, int>>{{250.0f, 1}, {250.0f, 102}, {250.0f, 203}}));
    // The index works after a load: the same cell is not added twice.
    loaded.Record({2, 1});
    EXPECT_EQ(loaded.entries.size(), 3u);
}

TEST_F(CrashVisitHistoryTest, DamagedSectionsAreRefusedWithALogLine) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each case spoils one thing: the count, the length of an entry or the marker. An open stream
    // without any bytes is refused too.
    const Case cases[] = {
        {"empty", ""},
        {"count beyond the bytes", Bytes().I32(5).F32(1).I32(1).I32(CrashVisitHistory::END_MARKER).data},
        {"negative count", Bytes().I32(-1).I32(CrashVisitHistory::END_MARKER).data},
        {"entry cut short", Bytes().I32(1).F32(1).data},
        {"no end marker", Bytes().I32(1).F32(1).I32(1).data},
        {"wrong end marker", Bytes().I32(1).F32(1).I32(1).I32(0).data},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh collector for each case, so that exactly one line can be expected.
        savetest::LogErrors errors;
        CrashVisitHistory& history = *new CrashVisitHistory();
        // An entry is present beforehand, so the empty list below shows that a refused load also
        // clears what was there.
        history.Record({1, 1});
        auto stream = Reading(c.bytes);
        EXPECT_FALSE(history.Load(*stream));
        EXPECT_TRUE(history.entries.empty());
        ASSERT_EQ(errors.lines.size(), 1u);
        EXPECT_NE(errors.lines[0].find("CrashVisitHistory::Load()"), std::string::npos);
    }
}

TEST_F(CrashVisitHistoryTest, CellsOutsideTheGridAreDropped) {
    // The indices lie on both sides of the valid range 0 to 4999. A bad cell is skipped without
    // failing the load, and the entries after it are still read up to the marker.
    const std::string bytes = Bytes()
                                  .I32(4)
                                  .F32(1).I32(-1)
                                  .F32(1).I32(4999)  // the last cell of 100 × 50
                                  .F32(1).I32(5000)
                                  .F32(1).I32(0x7ffffff0)
                                  .I32(CrashVisitHistory::END_MARKER)
                                  .data;
    CrashVisitHistory& history = *new CrashVisitHistory();
    auto stream = Reading(bytes);
    ASSERT_TRUE(history.Load(*stream));
    // The time is 0, the clock set by the fixture, and not the 1 stored in the bytes.
    EXPECT_EQ(Entries(history), (std::vector<std::pair<float, int>>{{0.0f, 4999}}));
}

TEST_F(CrashVisitHistoryTest, AClosedStreamWritesNothingAndLoadsEmpty) {
    CrashVisitHistory& history = *CrashVisitHistory::Instance();
    history.Record({1, 1});
    engFile closed;
    history.Save(closed);
    // Unlike an open stream with no bytes, a closed one counts as a successful load, yet the
    // recorded visit is still cleared.
    EXPECT_TRUE(history.Load(closed));
    EXPECT_TRUE(history.entries.empty());
}

}  // namespace
