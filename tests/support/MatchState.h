// What a test of a match leaves behind, cleared: the program's lobby, the
// banner, the queued messages, the timers, the achievements and the match's
// globals, with the online service taken as available again.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "framework/core/TimerManager.h"
#include "net/OnlineAchievements.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "net/MatchStatistics.h"
#include "net/NetworkHelper.h"
#include "net/OnlineAvailability.h"
#include "ui/SpineScreenMessage.h"

namespace nettest {

inline void ClearMatchState() {
    LobbyInstance::ClearInstance();
    SpineScreenMessage::ClearInstance();
    NetworkHelper::ClearInstance();
    TimerManager::ClearInstance();
    OnlineAchievements::ClearState();
    ResetMatchStats();
    MatchType = MATCH_NONE;
    MatchOver = 0;
    MatchLevelFile.clear();
    ClosedLobby = false;
    OnlineServiceAvailable = true;
}

// The banners shown or waiting, "skin/animation/text".
inline std::vector<std::string> Banners() {
    std::vector<std::string> out;
    SpineScreenMessage* banner = SpineScreenMessage::PeekInstance();
    if (!banner) return out;
    if (banner->showing) out.push_back(banner->skin + "/" + banner->animation + "/" + banner->text);
    for (const auto& next : banner->queue) out.push_back(next.skin + "/" + next.animation + "/" + next.text);
    return out;
}

inline bool HasBanner(const std::string& entry) {
    const std::vector<std::string> shown = Banners();
    return std::find(shown.begin(), shown.end(), entry) != shown.end();
}

}  // namespace nettest
