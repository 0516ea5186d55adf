#include "net/NetworkHelper.h"

#include <cmath>

uint8_t MatchStatsActive = 0;
std::map<int, int> MatchResourceCounter;
int32_t MatchType = 0;
uint64_t JoinedLobbyId = 0;
uint8_t MatchOver = 0;
float MatchStats[MATCH_STAT_COUNT] = {};

void ResetMatchStats() {
    MatchStatsActive = 0;
    MatchResourceCounter.clear();
    for (float& value : MatchStats) value = 0.0f;
}

bool NetworkHelper::IsInPeerView(const vec2<float>& point, float factor) const {
    for (const PeerView& view : peerViews)
        if (std::fabs(point.x - view.centre.x) <= factor * view.size.x &&
            std::fabs(point.y - view.centre.y) <= factor * view.size.y)
            return true;
    return false;
}
