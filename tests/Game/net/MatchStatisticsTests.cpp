// The match totals: what counts on which level, what goes to the peer and
// in which bytes, what the peer's reports may set, and the reset with its
// stand-in rival of a single biome game.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "LogLines.h"
#include "WorldFixtures.h"
#include "framework/core/Random.h"
#include "net/OnlineAchievements.h"
#include "net/MatchStatistics.h"
#include "net/NetMessage.h"
#include "net/NetworkHelper.h"
#include "session/Game.h"

namespace matchtest {

// The totals, the mode, the result and the resource counter are globals that outlive a test, so
// the fixture resets them on both sides of each test. The helpers build the game a case needs and
// the bytes its message should have.
class MatchStatisticsTest : public worldtest::WorldTest {
protected:
    MatchStatisticsTest() {
        // The mode goes first because the reset looks at it: under MATCH_SINGLE it would draw a
        // rival, and the opponent's totals would not start at zero.
        MatchType = MATCH_NONE;
        ResetMatchStats();
    }
    ~MatchStatisticsTest() override {
        MatchType = MATCH_NONE;
        ResetMatchStats();
    }

    // A game on a level with or without the multiplayer flag, in a playing
    // network session or none.
    Game* StartGame(bool multiplayerLevel, bool network) {
        Game* game = nullptr;
        // The session helper makes its own game, so this branch fetches it instead of making a
        // second one. The test that calls this clears the singletons again.
        if (network) {
            StartNetworkGame(true);
            game = Game::Instance();
        } else {
            game = new Game();
        }
        game->multiplayer = multiplayerLevel ? 1 : 0;
        return game;
    }

    // Takes its argument by value, so the caller's bytes stay whole. The packet must not be empty;
    // an 8-byte report comes back with 7 bytes and its float cut.
    static std::vector<uint8_t> Short(std::vector<uint8_t> bytes) {
        bytes.pop_back();
        return bytes;
    }
    // The report is 8 bytes: kind 56, the index, two zero bytes, then the total as a float from
    // offset 4. The total is the sum so far and not the amount just added.
    static std::vector<uint8_t> Expected(uint8_t index, float total) {
        std::vector<uint8_t> bytes = {56, index, 0, 0, 0, 0, 0, 0};
        PutNetFloat(bytes, 4, total);
        return bytes;
    }
};

TEST_F(MatchStatisticsTest, OnlyAMultiplayerLevelCountsAndOnlyANetworkGameSends) {
    // Counting depends on the level and sending on the session as well, so the two flags are
    // crossed. An index outside the table must do neither, even where both flags are set.
    const struct {
        const char* name;
        bool multiplayerLevel;
        bool network;
        int index;
        float own;
        bool sent;
    } cases[] = {
        {"a plain level", false, false, 2, 0.0f, false},
        {"a plain level in a session", false, true, 2, 0.0f, false},
        {"a multiplayer level without a partner", true, false, 2, 7.5f, false},
        {"a multiplayer level in a session", true, true, 2, 7.5f, true},
        {"below the table", true, true, -1, 0.0f, false},
        {"past the table", true, true, MATCH_TOTAL_COUNT, 0.0f, false},
        {"the last index", true, true, 5, 7.5f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetMatchStats();
        StartGame(c.multiplayerLevel, c.network);
        AddMatchStat(c.index, 7.5f);
        for (int i = 0; i < MATCH_TOTAL_COUNT; ++i) {
            // For -1 and MATCH_TOTAL_COUNT no i equals the index, so those rows demand that the
            // whole table stays zero.
            EXPECT_FLOAT_EQ(MatchTotals.own[i], i == c.index ? c.own : 0.0f) << i;
            EXPECT_FLOAT_EQ(MatchTotals.opponent[i], 0.0f) << i;
        }
        // This refers to the helper's own queue, so it may not be used after the helper is cleared
        // at the end of the row.
        const std::vector<OutgoingMessage>& sent = NetworkHelper::Instance()->outgoing;
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_TRUE(sent[0].reliable);
            EXPECT_EQ(sent[0].data, Expected(static_cast<uint8_t>(c.index), 7.5f));
        }
        // The next row needs a fresh queue and no leftover session; otherwise a message sent here
        // would be counted there.
        Game::ClearInstance();
        NetworkHelper::ClearInstance();
        LobbyInstance::ClearInstance();
    }
}

// Adding 20 and then 1 to index 4 sends 20 and 21. Since the receiver overwrites its value with
// the report, sending the bare 1 would lose the first 20.
TEST_F(MatchStatisticsTest, EachAdditionInAFrameSendsItsOwnNewTotal) {
    StartGame(true, true);
    AddMatchStat(4, 20.0f);
    AddMatchStat(4, 1.0f);
    AddMatchStat(0, 1.0f);
    const std::vector<OutgoingMessage>& sent = NetworkHelper::Instance()->outgoing;
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].data, Expected(4, 20.0f));
    EXPECT_EQ(sent[1].data, Expected(4, 21.0f));
    EXPECT_EQ(sent[2].data, Expected(0, 1.0f));
    EXPECT_FLOAT_EQ(MatchTotals.own[4], 21.0f);
}

TEST_F(MatchStatisticsTest, AResetEmptiesTheMatchAndDrawsASingleGamesRival) {
    const struct {
        int32_t mode;
        bool rival;
    } cases[] = {{MATCH_SINGLE, true}, {MATCH_COMPETITIVE, false}, {MATCH_COOPERATIVE, false}, {MATCH_NONE, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Nines in both rows make a slot the reset skipped stand out, which zeros would hide.
        for (int i = 0; i < MATCH_TOTAL_COUNT; ++i) MatchTotals.own[i] = MatchTotals.opponent[i] = 9.0f;
        MatchStatsActive = 1;
        MatchOver = 1;
        MatchResult = MATCH_RESULT_DEFEAT;
        MatchResourceCounter[17] = 4;
        OnlineAchievements::progress[OnlineAchievements::MERCENARIES_HIRED] = 12;
        MatchType = c.mode;
        ResetMatchStats();
        EXPECT_EQ(MatchStatsActive, 0);
        EXPECT_EQ(MatchOver, 0);
        EXPECT_EQ(MatchResult, MATCH_RESULT_UNDECIDED);
        EXPECT_TRUE(MatchResourceCounter.empty());
        EXPECT_EQ(MatchType, c.mode) << "the mode is the lobby's";
        EXPECT_EQ(OnlineAchievements::progress[OnlineAchievements::MERCENARIES_HIRED], 12)
            << "the hire count is no match total";
        for (int i = 0; i < MATCH_TOTAL_COUNT; ++i) {
            EXPECT_FLOAT_EQ(MatchTotals.own[i], 0.0f) << i;
            // Indexes 2, 3 and 4 are the ones drawn for a rival. Their values are checked against
            // ranges below; 0, 1 and 5 stay zero even in a single game.
            if (!c.rival || (i != 2 && i != 3 && i != 4)) {
                EXPECT_FLOAT_EQ(MatchTotals.opponent[i], 0.0f) << i;
            }
        }
    }

    // The rival's totals are whole numbers within their bounds, both ends
    // included.
    MatchType = MATCH_SINGLE;
    // A fixed seed makes the draws repeatable. The widest range, 95 to 205, has 111 values, so
    // 2000 draws leave ample room to meet both ends.
    SeedRandom(11);
    const struct {
        int index;
        float low;
        float high;
    } ranges[] = {{2, 30, 100}, {3, 15, 40}, {4, 95, 205}};
    // The starting values lie outside all three ranges, so the first draw replaces them.
    float seenLow[3] = {1e9f, 1e9f, 1e9f};
    float seenHigh[3] = {-1, -1, -1};
    for (int draw = 0; draw < 2000; ++draw) {
        ResetMatchStats();
        for (int r = 0; r < 3; ++r) {
            const float value = MatchTotals.opponent[ranges[r].index];
            ASSERT_GE(value, ranges[r].low) << ranges[r].index;
            ASSERT_LE(value, ranges[r].high) << ranges[r].index;
            ASSERT_EQ(value, std::floor(value));
            seenLow[r] = std::fmin(seenLow[r], value);
            seenHigh[r] = std::fmax(seenHigh[r], value);
        }
    }
    for (int r = 0; r < 3; ++r) {
        EXPECT_FLOAT_EQ(seenLow[r], ranges[r].low) << ranges[r].index;
        EXPECT_FLOAT_EQ(seenHigh[r], ranges[r].high) << ranges[r].index;
    }
}

TEST_F(MatchStatisticsTest, ThePeersReportSetsItsTotalOnlyWhenItIsAPlainAmount) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool applied;
    } cases[] = {
        {"a total", MatchStatBytes(3, 42.0f), true},
        {"zero at the last index", MatchStatBytes(5, 0.0f), true},
        {"the limit", MatchStatBytes(1, MATCH_TOTAL_LIMIT), true},
        {"one byte short", Short(MatchStatBytes(3, 42.0f)), false},
        {"index 6", MatchStatBytes(6, 42.0f), false},
        {"index 255", MatchStatBytes(255, 42.0f), false},
        {"not a number", MatchStatBytes(3, nan), false},
        {"infinite", MatchStatBytes(3, inf), false},
        {"negative", MatchStatBytes(3, -1.0f), false},
        {"past the limit", MatchStatBytes(3, MATCH_TOTAL_LIMIT * 2.0f), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Seven is a value no row sends, so a slot still holding it was left alone.
        for (float& total : MatchTotals.opponent) total = 7.0f;
        testsupport::LogLines log;
        NetMessage message;
        message.data = c.bytes.data();
        message.size = c.bytes.size();
        EXPECT_EQ(ApplyMatchStatMessage(message), c.applied);
        // The slot is taken from the packet itself. Index 6 or 255 matches no i below, so all
        // slots must keep their 7.
        const int index = c.bytes.size() > 1 ? c.bytes[1] : -1;
        for (int i = 0; i < MATCH_TOTAL_COUNT; ++i) {
            const float expected = c.applied && i == index ? GetNetFloat(c.bytes.data(), 4) : 7.0f;
            EXPECT_FLOAT_EQ(MatchTotals.opponent[i], expected) << i;
        }
        EXPECT_FLOAT_EQ(MatchTotals.own[3], 0.0f) << "a report never touches our own";
        // A refused report has to leave a problem in the log and an accepted one must leave none.
        EXPECT_EQ(log.Problems().empty(), c.applied);
    }
}

}  // namespace matchtest
