/*
 * Keeps a listener registered with the online service, tallies player statistics for the run and
 * unlocks achievements at fixed thresholds, and writes and reads a table of per-game statistics.
 * IncrementStat feeds Unlock, which remembers the indices asked for. The tally and the table are
 * separate: loading a game resets the table and leaves the tally alone.
 */
#include "net/CGogAchievements.h"

#include "framework/core/StreamHelpers.h"
#include "framework/core/engLog.h"
#include "session/Game.h"

CGogAchievements::UserStatsAndAchievementsRetrieveListener::UserStatsAndAchievementsRetrieveListener(
    CGogAchievements* owner_)
    : owner(owner_), service_(online::CurrentService()) {
    if (service_) service_->Listeners().Register(this);
}

CGogAchievements::UserStatsAndAchievementsRetrieveListener::~UserStatsAndAchievementsRetrieveListener() {
    // The stored pointer is only compared until it proves to be the running service, so one that
    // has ended is not called.
    if (service_ && online::CurrentService() == service_) service_->Listeners().Unregister(this);
}

void CGogAchievements::UserStatsAndAchievementsRetrieveListener::OnStatsRetrieved(uint64_t) {}

// The achievements themselves join with the multiplayer code; until then the
// service never reports them ready.
bool CGogAchievements::SetAchievement(const char* name) {
    (void)name;
    return false;
}

void CGogAchievements::Unlock(int index, const char* name, bool force) {
    if (!force && unlocked.count(index)) return;
    unlocked.insert(index);
    SetAchievement(name);
}

void CGogAchievements::IncrementStat(int kind, const char* name, int amount) {
    if (!name) return;
    struct Threshold {
        int kind;
        int32_t value;
        int index;
        const char* achievement;
    };
    // With kind 5 at 990, adding 25 gives 1015, which passes 1000 and unlocks index 55. Later
    // additions pass as well, but Unlock drops the repeat.
    static const Threshold thresholds[] = {{0, 20, 47, "ACH_LIBERATOR"},
                                           {1, 10, 48, "ACH_MULTIDWARF"},
                                           {2, 10, 49, "ACH_GREAT_CONQUEROR"},
                                           {4, 50, 52, "ACH_GREAT_EXPLORER"},
                                           {5, 1000, 55, "ACH_BURST_OF_GREED"}};
    // A name not seen before starts at 0.
    const int32_t value = (playerStats[name] += amount);
    for (const Threshold& threshold : thresholds)
        if (threshold.kind == kind && value >= threshold.value) Unlock(threshold.index, threshold.achievement, false);
}

CGogAchievements::Statistic CGogAchievements::statistics[STATISTIC_COUNT];

void CGogAchievements::ResetStatistics() {
    for (Statistic& statistic : statistics) statistic = Statistic();
    statistics[27].value = 1;
}

void CGogAchievements::SaveStatistics(engFile& stream) {
    WriteInt32(stream, STATISTIC_COUNT);
    for (const Statistic& statistic : statistics) {
        WriteUInt8(stream, statistic.flag);
        WriteInt32(stream, statistic.value);
        WriteUInt8(stream, statistic.second);
    }
}

bool CGogAchievements::LoadStatistics(engFile& stream) {
    // Comes before any reading, so a file without the section, or with fewer than 56 records,
    // leaves the defaults in the other entries.
    ResetStatistics();
    if (SaveVersion < 183) return true;
    const bool hasSecond = SaveVersion >= 259;
    int32_t count = 0;
    // A record takes 5 bytes, 1 for the flag and 4 for the value, or 6 with the second flag.
    if (!ReadRecordCount(stream, &count, hasSecond ? 6 : 5) || count > STATISTIC_COUNT) {
        engLog::Instance()->Write(
            engLog::Message(engLog::LEVEL_ERROR, "CGogAchievements::LoadStatistics() count out of range"));
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        Statistic& statistic = statistics[i];
        if (!ReadUInt8(stream, &statistic.flag) || !ReadInt32(stream, &statistic.value)) return false;
        if (!hasSecond) {
            statistic.second = statistic.flag;
        } else if (!ReadUInt8(stream, &statistic.second)) {
            return false;
        }
    }
    return true;
}
