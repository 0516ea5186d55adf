/*
 * Hooks two listeners to the online service running at construction and unhooks them only while
 * that same service is still current; a state with the signed-in bit creates the achievements.
 */
#include "net/ListenerManager.h"

#include "net/OnlineAchievements.h"

void GlobalOperationalStateChangeListener::OnConnectionStateChanged(uint32_t flags) {
    if (flags & kSignedIn) OnlineAchievements::Create();
}

ListenerManager::ListenerManager() : service_(online::CurrentService()) {
    if (!service_) return;
    service_->Listeners().Register(&operationalStateListener);
    service_->Listeners().Register(&authListener);
}

ListenerManager::~ListenerManager() {
    if (!service_ || online::CurrentService() != service_) return;
    service_->Listeners().Unregister(&operationalStateListener);
    service_->Listeners().Unregister(&authListener);
}
