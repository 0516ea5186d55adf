#include "framework/core/TimerManager.h"

#include <algorithm>
#include <string>

#include "framework/core/HashStringBase.h"

TimerManager::~TimerManager() {
    for (auto& entry : timers_) delete entry.second;
    for (engTimer* timer : replaced_) delete timer;
}

void TimerManager::AddTimer(engTimer* timer) {
    if (!timer) return;
    if (timer->name_.text[0] == 0) {
        timer->name_.AssignString("noname" + std::to_string(unnamedCounter_));
        ++unnamedCounter_;
    }
    const uint32_t key = timer->name_.hash;
    auto it = timers_.find(key);
    if (it != timers_.end() && it->second == timer) return;
    // A timer that was replaced and comes back must not be deleted with the
    // replaced ones while it is registered again.
    replaced_.erase(std::remove(replaced_.begin(), replaced_.end(), timer), replaced_.end());
    if (it == timers_.end()) {
        timers_.emplace(key, timer);
    } else {
        replaced_.push_back(it->second);
        it->second = timer;
    }
}

void TimerManager::Update(float dt) {
    // The next entry is looked up after each call: callbacks may add timers.
    for (auto it = timers_.begin(); it != timers_.end();) {
        const uint32_t key = it->first;
        engTimer* timer = it->second;
        if (!timer->IsFinished() && timer->IsRunning()) timer->Update(dt);
        it = timers_.upper_bound(key);
    }
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->second->IsFinished()) {
            engTimer* finished = it->second;
            it = timers_.erase(it);
            delete finished;
        } else {
            ++it;
        }
    }
    // Swapped out first: a destructor may add or replace timers.
    std::vector<engTimer*> doomed;
    doomed.swap(replaced_);
    for (engTimer* timer : doomed) delete timer;
}

engTimer* TimerManager::FindTimer(const char* name) const {
    return FindTimer(HashStringBase<32>(name).hash);
}

engTimer* TimerManager::FindTimer(uint32_t nameHash) const {
    auto it = timers_.find(nameHash);
    return it == timers_.end() ? nullptr : it->second;
}
