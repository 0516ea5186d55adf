// Counted timers with a duration, a tick callback given (elapsed, duration)
// and a completion callback; the container advances them every frame and
// drops the finished ones.
#pragma once

#include <vector>

#include "framework/core/Delegates.h"
#include "framework/core/ReferenceCount.h"

class TimerDelegate : public ReferenceCount {
public:
    TimerDelegate(float duration_, IContainer* tick_, IContainer* done_)
        : duration(duration_), tick(tick_), done(done_) {}
    ~TimerDelegate() override;

    float duration = 0.0f;
    float elapsed = 0.0f;
    OwnedPtr<IContainer> tick;
    OwnedPtr<IContainer> done;
};

class TimerDelegateContainer {
public:
    TimerDelegateContainer() = default;
    virtual ~TimerDelegateContainer() = default;
    TimerDelegateContainer(const TimerDelegateContainer&) = delete;
    TimerDelegateContainer& operator=(const TimerDelegateContainer&) = delete;

    void UpdateTimers(float dt);

    std::vector<Ref<TimerDelegate>> timers;
};
