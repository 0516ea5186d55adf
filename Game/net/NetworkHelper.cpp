#include "net/NetworkHelper.h"

uint8_t MatchStatsActive = 0;
std::map<int, int> MatchResourceCounter;

void ResetMatchStats() {
    MatchStatsActive = 0;
    MatchResourceCounter.clear();
}
