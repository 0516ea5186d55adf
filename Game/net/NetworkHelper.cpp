#include "net/NetworkHelper.h"

uint8_t MatchStatsActive = 0;
std::map<int, int> MatchResourceCounter;
int32_t MatchType = 0;
uint8_t MatchOver = 0;
float MatchStats[MATCH_STAT_COUNT] = {};

void ResetMatchStats() {
    MatchStatsActive = 0;
    MatchResourceCounter.clear();
    for (float& value : MatchStats) value = 0.0f;
}
