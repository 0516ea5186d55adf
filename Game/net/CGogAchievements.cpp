#include "net/CGogAchievements.h"

CGogAchievements::UserStatsAndAchievementsRetrieveListener::UserStatsAndAchievementsRetrieveListener(
    CGogAchievements* owner_)
    : owner(owner_), service_(online::CurrentService()) {
    if (service_) service_->Listeners().Register(this);
}

CGogAchievements::UserStatsAndAchievementsRetrieveListener::~UserStatsAndAchievementsRetrieveListener() {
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
