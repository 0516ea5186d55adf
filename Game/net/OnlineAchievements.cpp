/*
 * Tracks earned achievements in static arrays and passes them on to the online service through one
 * replaceable object. Making that object registers its listener and asks for the user's
 * statistics; the answer sets received, and until then Grant records an achievement locally
 * without sending it. Unlock, IncrementStat and LoadState all end in Grant, which sets unlocked
 * first and stored after the sending. The arrays belong to the class, not to the object, so they
 * work without a service.
 */
#include "net/OnlineAchievements.h"

#include <algorithm>

#include "framework/core/StreamHelpers.h"
#include "framework/core/engLog.h"
#include "net/ListenerManager.h"
#include "session/Game.h"

OnlineAchievements::UserStatsAndAchievementsRetrieveListener::UserStatsAndAchievementsRetrieveListener(
    OnlineAchievements* owner_)
    : owner(owner_), service_(online::CurrentService()) {
    if (service_) service_->Listeners().Register(this);
}

OnlineAchievements::UserStatsAndAchievementsRetrieveListener::~UserStatsAndAchievementsRetrieveListener() {
    // The pointers are compared before service_ is used, so a service that has been replaced or
    // stopped is not touched.
    if (service_ && online::CurrentService() == service_) service_->Listeners().Unregister(this);
}

void OnlineAchievements::UserStatsAndAchievementsRetrieveListener::OnStatsRetrieved(uint64_t) {
    if (owner) owner->OnStatsReceived();
}

OnlineAchievements::OnlineAchievements() : listener(this) {
    // The table is filled before the request because OnStatsReceived looks the achievements up by
    // these identifiers.
    for (int i = 0; i < ACHIEVEMENT_COUNT; ++i) table[i] = Achievement{i, IDENTIFIERS[i], false};
    RequestStats();
}

void OnlineAchievements::Create() {
    if (OnlineServiceAvailable && online::CurrentService()) {
        // Only the newest object matters; the one before would leak.
        delete current;
        current = nullptr;
        current = new OnlineAchievements();
    }
    ClearState();
}

void OnlineAchievements::Destroy() {
    delete current;
    current = nullptr;
}

bool OnlineAchievements::RequestStats() {
    online::Service* service = online::CurrentService();
    if (!service || !service->IsSignedIn()) return false;
    service->RequestUserStats(service->GetUserId());
    return true;
}

// Sets the flag that Grant waits for, then refreshes every record from the service.
void OnlineAchievements::OnStatsReceived() {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_PLAIN, "Received stats and achievements from the online service"));
    received = true;
    online::Service* service = online::CurrentService();
    if (!service) return;
    for (Achievement& record : table) record.serviceUnlocked = service->GetAchievement(record.identifier);
}

// True means the calls were made, not that the service has confirmed them.
bool OnlineAchievements::SetAchievement(const char* identifier) {
    online::Service* service = online::CurrentService();
    if (!identifier || !service || !service->IsSignedIn()) return false;
    service->SetAchievement(identifier);
    service->StoreStats();
    return true;
}

void OnlineAchievements::Grant(int index, const char* identifier) {
    // Recorded before any check, so an achievement earned offline has unlocked 1 and stored 0.
    // That pair is what LoadState looks for when it sends again.
    unlocked[index] = 1;
    if (!OnlineServiceAvailable || !current || !current->received) return;
    if (!SetAchievement(identifier)) return;
    stored[index] = 1;
    current->table[index].serviceUnlocked = true;
}

void OnlineAchievements::Unlock(int index, const char* identifier, bool force) {
    if (index < 0 || index >= ACHIEVEMENT_COUNT) return;
    // Any one of the three marks is enough to count as known, which keeps a repeated unlock from
    // calling the service each time.
    const bool known = unlocked[index] || stored[index] || (current && current->table[index].serviceUnlocked);
    if (known && !force) return;
    Grant(index, identifier);
}

void OnlineAchievements::IncrementStat(int kind, const char* name, int amount) {
    online::Service* service = online::CurrentService();
    if (!OnlineServiceAvailable || !service || !name) return;
    struct Threshold {
        int kind;
        int32_t value;
        int index;
    };
    // Kind, value to reach, achievement index. With kind 0, a statistic at 18 and an amount of 2
    // gives 20, which unlocks index 47. Later calls pass the same test, but Unlock stops at what
    // is known.
    static const Threshold thresholds[] = {{0, 20, 47}, {1, 10, 48}, {2, 10, 49}, {4, 50, 52}, {5, 1000, 55}};
    const int32_t value = service->GetStatInt(name) + amount;
    service->SetStatInt(name, value);
    for (const Threshold& threshold : thresholds)
        if (threshold.kind == kind && value >= threshold.value)
            Unlock(threshold.index, IDENTIFIERS[threshold.index], false);
    service->StoreStats();
}

void OnlineAchievements::ClearState() {
    std::fill(std::begin(unlocked), std::end(unlocked), 0);
    std::fill(std::begin(progress), std::end(progress), 0);
    std::fill(std::begin(stored), std::end(stored), 0);
}

void OnlineAchievements::ResetProgress() { std::fill(std::begin(progress), std::end(progress), 0); }

// An entry takes 1 + 4 + 1 = 6 bytes, the size LoadState gives to its count check; the two must
// change together.
void OnlineAchievements::SaveState(engFile& stream) {
    WriteInt32(stream, ACHIEVEMENT_COUNT);
    for (int i = 0; i < ACHIEVEMENT_COUNT; ++i) {
        WriteUInt8(stream, unlocked[i]);
        WriteInt32(stream, progress[i]);
        WriteUInt8(stream, stored[i]);
    }
}

bool OnlineAchievements::LoadState(engFile& stream) {
    // Cleared first, so a file with fewer entries leaves the rest at 0. After a failed read the
    // entries read so far remain.
    ClearState();
    if (SaveVersion < 183) {
        progress[27] = 1;
    } else {
        const bool hasStored = SaveVersion >= 259;
        int32_t entries = 0;
        if (!ReadRecordCount(stream, &entries, hasStored ? 6 : 5) || entries > ACHIEVEMENT_COUNT) {
            engLog::Instance()->Write(
                engLog::Message(engLog::LEVEL_ERROR, "OnlineAchievements::LoadState() count out of range"));
            return false;
        }
        for (int32_t i = 0; i < entries; ++i) {
            if (!ReadUInt8(stream, &unlocked[i]) || !ReadInt32(stream, &progress[i])) return false;
            if (!hasStored) {
                // Without a stored byte an earned achievement counts as already accepted, so the
                // loop at the end does not send it.
                stored[i] = unlocked[i];
            } else if (!ReadUInt8(stream, &stored[i])) {
                return false;
            }
        }
    }
    // What was earned while the service could not take it goes now.
    for (int i = 0; i < ACHIEVEMENT_COUNT; ++i)
        if (unlocked[i] && !stored[i] && !(current && current->table[i].serviceUnlocked))
            Grant(i, IDENTIFIERS[i]);
    return true;
}
