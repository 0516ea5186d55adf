// The achievements' hold on the online service. For now only the listener
// for a user's statistics, which the application destroys at exit; the
// achievements themselves join with the multiplayer code.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "online/OnlineService.h"

class engFile;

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
    // Adds to a player statistic and unlocks the achievement whose
    // threshold the new value reaches. The service keeps no statistics of
    // its own yet, so they are counted here for the run.
    static void IncrementStat(int kind, const char* name, int amount);
    static inline std::map<std::string, int32_t> playerStats;
    // The statistics the achievements count during a game, saved with it.
    struct Statistic {
        uint8_t flag = 0;
        int32_t value = 0;
        uint8_t second = 0;
    };
    static constexpr int STATISTIC_COUNT = 56;
    static Statistic statistics[STATISTIC_COUNT];
    // Every entry 0; entry 27 counts from 1.
    static void ResetStatistics();
    // The game file's statistics section: a count and one record a statistic.
    // Files from before the statistics hold none and reset them; the second
    // flag came later and copies the first in older files. A count above
    // the table or beyond the bytes left is refused.
    static void SaveStatistics(engFile& stream);
    static bool LoadStatistics(engFile& stream);

    // The statistics listener while the achievements run; null otherwise.
    static inline UserStatsAndAchievementsRetrieveListener* statsListener = nullptr;
};
