// The game's 56 achievements: which ones this machine has earned, which ones
// the online service accepted, and a counter per achievement for the code
// that grants it. The three arrays travel in every save game, so an
// achievement earned offline, or before the service answered, is sent again
// after a later load. Without the service everything is kept locally only.
#pragma once

#include <cstdint>

#include "online/OnlineService.h"

class engFile;

class OnlineAchievements {
public:
    static constexpr int ACHIEVEMENT_COUNT = 56;
    // The identifiers the service knows, by achievement index.
    static constexpr const char* IDENTIFIERS[ACHIEVEMENT_COUNT] = {
        "ACH_KILL_GOBLINS", "ACH_COLLECT_999_RESOURCES", "ACH_COLLECT_100_BONES", "ACH_MONSTERS_WAVE",
        "ACH_FIRST_RODAD", "ACH_COLLECT_100_BRAINS", "ACH_CAST_IMPS", "ACH_CHIKEN_CHASER",
        "ACH_FINISH_FIRST_LEVEL", "ACH_OPEN_ALL_BEASTIARY", "ACH_OCTOBERFEST", "ACH_CASTLE",
        "ACH_DWARF_KILLS", "ACH_ALL_SKILLS", "ACH_MEGA_CRAFTER", "ACH_ARCHERS_KILLS",
        "ACH_PEDESTRIAN", "ACH_DWARF_GOLD", "ACH_MORE_SLUGS", "ACH_SKELETON_BOSS_KILL",
        "ACH_I_FARAON", "ACH_FINISH_SECOND_LEVEL", "ACH_MEGAKILL_GOBLINS", "ACH_HARDCORE_GAME",
        "ACH_RAILWAYMAN", "ACH_TOMB_RAIDER", "ACH_HEAD_OF_CLAN", "ACH_IMMORTAL",
        "ACH_MULTIKILLER", "ACH_TOTAL_RODAD", "ACH_LONG_PLAYING", "ACH_DWARF_KILLED_BY_MITE",
        "ACH_PERSISTENCE", "ACH_FINISH_THIRD_LEVEL", "ACH_GIANT_WORM_KILER", "ACH_DEMOLITION_MAN",
        "ACH_GOURMET", "ACH_MANUFACTURER", "ACH_BIBLIOPHILE", "ACH_GODS_PENALTY",
        "ACH_DISINSECTOR", "ACH_MINER_MASTER", "ACH_ARMAGEDDON", "ACH_SHOPING",
        "ACH_DUNGEON_KEEPER", "ACH_SLIDERS", "ACH_REVIVER", "ACH_LIBERATOR",
        "ACH_MULTIDWARF", "ACH_GREAT_CONQUEROR", "ACH_ALPHA_DWARF", "ACH_OVERBOOST",
        "ACH_GREAT_EXPLORER", "ACH_THIEF", "ACH_MERCENATIES_EXPLOITER", "ACH_BURST_OF_GREED"};
    // The counter of mercenaries hired, toward hiring fifty.
    static constexpr int MERCENARIES_HIRED = 54;

    struct Achievement {
        int32_t index = 0;
        const char* identifier = "";
        // The service reports it unlocked for the signed-in user.
        bool serviceUnlocked = false;
    };

    // Registered with the service current at its making, for its whole life.
    class UserStatsAndAchievementsRetrieveListener : public online::StatsRetrievedListener {
    public:
        explicit UserStatsAndAchievementsRetrieveListener(OnlineAchievements* owner);
        UserStatsAndAchievementsRetrieveListener(const UserStatsAndAchievementsRetrieveListener&) =
            delete;
        UserStatsAndAchievementsRetrieveListener& operator=(
            const UserStatsAndAchievementsRetrieveListener&) = delete;
        // Unregisters from the service it registered with, if that still runs.
        ~UserStatsAndAchievementsRetrieveListener() override;

        void OnStatsRetrieved(uint64_t userId) override;
        // A refusal leaves the statistics unreceived; a later object asks again.
        void OnStatsRetrieveFailed(uint64_t, const online::Error&) override {}

        OnlineAchievements* owner;

    private:
        online::Service* service_;
    };

    OnlineAchievements();
    OnlineAchievements(const OnlineAchievements&) = delete;
    OnlineAchievements& operator=(const OnlineAchievements&) = delete;

    // At every sign-in: a fresh object replaces (and frees) the current one
    // while the service is available; the three arrays are cleared always.
    static void Create();
    // Frees the current object; the application's exit, before the service goes.
    static void Destroy();

    // Asks the service for the signed-in user's statistics; false, asking
    // nothing, when nobody is signed in.
    bool RequestStats();
    void OnStatsReceived();

    // Grants one achievement (force asks the service again).
    static void Unlock(int index, const char* identifier, bool force);
    // Sets the achievement on the service and stores; false, sending nothing,
    // while nobody is signed in.
    static bool SetAchievement(const char* identifier);
    // Adds to a service statistic; the kinds with a threshold grant their
    // achievement when the new value reaches it. Nothing without the service.
    static void IncrementStat(int kind, const char* name, int amount);

    // The game file's achievements section: the count, then per achievement
    // unlocked, progress and stored. Files older than the section reset the
    // arrays; files before the stored byte take it from unlocked. A count
    // above the table, or beyond the bytes left, is refused.
    static void SaveState(engFile& stream);
    static bool LoadState(engFile& stream);
    // All three arrays to 0.
    static void ClearState();
    // A new level counts afresh toward the thresholds; what was earned stays.
    static void ResetProgress();

    Achievement table[ACHIEVEMENT_COUNT];
    int count = ACHIEVEMENT_COUNT;
    bool received = false;
    UserStatsAndAchievementsRetrieveListener listener;

    // The current object; null while the service is unavailable.
    static inline OnlineAchievements* current = nullptr;

    static inline uint8_t unlocked[ACHIEVEMENT_COUNT] = {};
    static inline int32_t progress[ACHIEVEMENT_COUNT] = {};
    static inline uint8_t stored[ACHIEVEMENT_COUNT] = {};

private:
    // Marks it unlocked and, once the service delivered the statistics,
    // sends it.
    static void Grant(int index, const char* identifier);
};
