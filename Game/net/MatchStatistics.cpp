/*
 * Keeps the two sides' match totals in step by exchanging whole sums rather than increments.
 * AddMatchStat raises our own total and queues it, and ApplyMatchStatMessage writes the peer's sum
 * over the opponent's entry, so a repeated message changes nothing. ResetMatchStats clears both
 * sides between matches.
 */
#include "net/MatchStatistics.h"

#include <cmath>
#include <string>

#include "framework/core/Random.h"
#include "net/NetMessage.h"
#include "net/NetworkHelper.h"
#include "session/Game.h"

MatchStatistics MatchTotals;
int32_t MatchType = MATCH_NONE;
int32_t MatchResult = MATCH_RESULT_UNDECIDED;
uint8_t MatchStatsActive = 0;
uint8_t MatchOver = 0;
std::map<int, int> MatchResourceCounter;
float MercenariesHired = 0.0f;

void AddMatchStat(int index, float amount) {
    Game* game = Game::PeekInstance();
    if (!game || game->multiplayer != 1) return;
    if (index < 0 || index >= MATCH_TOTAL_COUNT) return;
    float& total = MatchTotals.own[index];
    total += amount;
    // total refers to the stored entry, so the new sum is sent: 10 raised by 5 goes out as 15.
    if (game->IsNetworkGame()) NetworkHelper::Instance()->Queue(true, MatchStatBytes(index, total));
}

void ResetMatchStats() {
    MatchTotals = MatchStatistics();
    MatchStatsActive = 0;
    MatchOver = 0;
    MatchResourceCounter.clear();
    MatchResult = MATCH_RESULT_UNDECIDED;
    // MatchType is read here and not reset, so it must hold the coming match's mode before this
    // call.
    if (MatchType == MATCH_SINGLE) {
        MatchTotals.opponent[2] = static_cast<float>(RandomRange(30, 100));
        MatchTotals.opponent[3] = static_cast<float>(RandomRange(15, 40));
        MatchTotals.opponent[4] = static_cast<float>(RandomRange(95, 205));
    }
}

std::vector<uint8_t> MatchStatBytes(int index, float total) {
    std::vector<uint8_t> data(NET_MSG_MATCH_STAT_SIZE, 0);
    data[0] = NET_MSG_MATCH_STAT;
    data[1] = static_cast<uint8_t>(index);
    PutNetFloat(data, 4, total);
    return data;
}

bool ApplyMatchStatMessage(const NetMessage& message) {
    const char* kind = "match statistic";
    // Must come first, as the reads at bytes 1 and 4 to 7 need the full message.
    if (!NetMessageHasSize(message, NET_MSG_MATCH_STAT_SIZE, kind)) return false;
    const int index = message.data[1];
    if (index >= MATCH_TOTAL_COUNT) return RefuseNetMessage(kind, "index " + std::to_string(index) + " out of range");
    const float total = GetNetFloat(message.data, 4);
    // The result dialog compares and divides these: only a plain amount.
    if (!std::isfinite(total) || total < 0.0f || total > MATCH_TOTAL_LIMIT)
        return RefuseNetMessage(kind, "total is no amount");
    MatchTotals.opponent[index] = total;
    return true;
}
