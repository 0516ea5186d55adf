// The achievements' hold on the online service. For now only the listener
// for a user's statistics, which the application destroys at exit; the
// achievements themselves join with the multiplayer code.
#pragma once

#include <cstdint>
#include <set>

#include "online/OnlineService.h"

class CGogAchievements {
public:
    // Registered with the current service for its whole life.
    class UserStatsAndAchievementsRetrieveListener : public online::StatsRetrievedListener {
    public:
        explicit UserStatsAndAchievementsRetrieveListener(CGogAchievements* owner);
        UserStatsAndAchievementsRetrieveListener(const UserStatsAndAchievementsRetrieveListener&) =
            delete;
        UserStatsAndAchievementsRetrieveListener& operator=(
            const UserStatsAndAchievementsRetrieveListener&) = delete;
        // Unregisters from the service it registered with, if that still runs.
        ~UserStatsAndAchievementsRetrieveListener() override;

        void OnStatsRetrieved(uint64_t userId) override;
        void OnStatsRetrieveFailed(uint64_t, const online::Error&) override {}

        CGogAchievements* owner;

    private:
        online::Service* service_;
    };

    // True once the achievement is set; false while the service or its
    // achievements are not ready.
    static bool SetAchievement(const char* name);

    // Unlocks the achievement once a run (force asks again); the indices
    // asked for are kept.
    static void Unlock(int index, const char* name, bool force);
    static inline std::set<int> unlocked;
    // The statistics listener while the achievements run; null otherwise.
    static inline UserStatsAndAchievementsRetrieveListener* statsListener = nullptr;
};
