// What a test of a match leaves behind, cleared: the program's lobby, the
// banner, the queued messages, the timers, the achievements and the match's
// globals, with the online service taken as available again.
#pragma once

#include "framework/core/TimerManager.h"
#include "net/CGogAchievements.h"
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
    CGogAchievements::ClearState();
    ResetMatchStats();
    MatchType = MATCH_NONE;
    MatchOver = 0;
    MatchLevelFile.clear();
    ClosedLobby = false;
    GalaxyAvailable = true;
}

}  // namespace nettest
