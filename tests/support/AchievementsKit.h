// The achievements' state as a set, and a signed-in hub service made the
// current one, which keeps the statistics the game increments.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "net/OnlineAchievements.h"
#include "online/Credentials.h"
#include "online/OnlineService.h"
#include "online/TestHub.h"

namespace testsupport {

inline std::set<int> UnlockedAchievements() {
    std::set<int> out;
    for (int i = 0; i < OnlineAchievements::ACHIEVEMENT_COUNT; ++i)
        if (OnlineAchievements::unlocked[i]) out.insert(i);
    return out;
}

class StatsService {
public:
    StatsService() {
        online::SelectBackend(hub.Factory());
        service = online::CreateService();
        service->Start(online::Credentials{});
        service->RequestSignIn();
        service->ProcessFrame();
    }
    ~StatsService() {
        OnlineAchievements::Destroy();
        online::DestroyService();
        online::SelectBackend({});
    }
    StatsService(const StatsService&) = delete;
    StatsService& operator=(const StatsService&) = delete;

    int Stat(const std::string& name) const { return service->GetStatInt(name); }
    // Every statistic back to 0.
    void Clear() {
        for (const char* name : {"stat_ach_liberator", "stat_ach_multidwarf", "stat_ach_great_conqueror",
                                 "stat_ach_great_explorer", "stat_ach_burst_of_greed"})
            service->SetStatInt(name, 0);
    }

    online::TestHub hub;
    online::Service* service = nullptr;
};

}  // namespace testsupport
