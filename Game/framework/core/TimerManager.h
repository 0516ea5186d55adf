// The registry of all timers: owns them, keys them by name hash, advances
// them once per frame and deletes those finished or replaced.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/engTimer.h"

class TimerManager : public ReferenceCount, public IInstance<TimerManager> {
public:
    TimerManager() = default;
    TimerManager(const TimerManager&) = delete;
    TimerManager& operator=(const TimerManager&) = delete;
    ~TimerManager() override;

    // Takes ownership. An empty name becomes "noname<n>". A timer of the same
    // name hash is replaced and deleted at the end of the next update; adding
    // the very timer that is registered already changes nothing.
    void AddTimer(engTimer* timer);
    void Update(float dt);

    // The timer registered under the name, or null.
    engTimer* FindTimer(const char* name) const;
    engTimer* FindTimer(uint32_t nameHash) const;
    const std::map<uint32_t, engTimer*>& GetTimers() const { return timers_; }

private:
    int32_t unnamedCounter_ = 0;
    std::map<uint32_t, engTimer*> timers_;
    std::vector<engTimer*> replaced_;
};
