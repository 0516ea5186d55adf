// The running totals of a multiplayer match, six for each side: our own,
// counted here and reported to the peer as they change, and the opponent's
// as its peer reports them. Beside them the match's resource counter, its
// flags and its result, all reset when a match starts or ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

struct NetMessage;

constexpr int MATCH_TOTAL_COUNT = 6;
// The total of the mana that casting spells cost.
constexpr int MATCH_STAT_SPELL_ENERGY = 5;

struct MatchStatistics {
    float own[MATCH_TOTAL_COUNT] = {};
    float opponent[MATCH_TOTAL_COUNT] = {};
};
extern MatchStatistics MatchTotals;

// The match mode: 0 a single biome game, 1 competitive, 2 co-operative,
// 3 no match (at start, and once a match's result has been shown).
constexpr int32_t MATCH_SINGLE = 0;
constexpr int32_t MATCH_COMPETITIVE = 1;
constexpr int32_t MATCH_COOPERATIVE = 2;
constexpr int32_t MATCH_NONE = 3;
extern int32_t MatchType;

// 0 victory (the opponent was defeated), 1 this side was defeated,
// 2 undecided (also: back home).
constexpr int32_t MATCH_RESULT_VICTORY = 0;
constexpr int32_t MATCH_RESULT_DEFEAT = 1;
constexpr int32_t MATCH_RESULT_UNDECIDED = 2;
extern int32_t MatchResult;

// The match has started playing.
extern uint8_t MatchStatsActive;
// The peer disconnected during a competitive match.
extern uint8_t MatchOver;
// The stock gained per resource (name hash) while the match is on.
extern std::map<int, int> MatchResourceCounter;

// On a multiplayer level adds to our own total of the index (0..5; others
// are ignored) and, in a network game, queues the new total for the peer
// (kind 56). Elsewhere nothing happens.
void AddMatchStat(int index, float amount);
// Empties all twelve totals and the resource counter, clears the match
// flags and leaves the result undecided. In a single biome game (mode 0)
// the opponent totals 2, 3 and 4 are drawn as a stand-in rival's.
void ResetMatchStats();

// Kind 56: +1 uint8 index, +4 float our new total; bytes 2 and 3 zero.
constexpr uint8_t NET_MSG_MATCH_STAT = 56;
constexpr size_t NET_MSG_MATCH_STAT_SIZE = 8;
// A peer's total above this is no match's.
constexpr float MATCH_TOTAL_LIMIT = 1.0e7f;
std::vector<uint8_t> MatchStatBytes(int index, float total);
// The peer's new total becomes its opponent total. An index outside 0..5
// or a value that is not finite or outside 0..MATCH_TOTAL_LIMIT is logged
// and refused (false), as is a short message.
bool ApplyMatchStatMessage(const NetMessage& message);
