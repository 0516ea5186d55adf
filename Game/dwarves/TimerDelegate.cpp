#include "dwarves/TimerDelegate.h"

#include <cstddef>

TimerDelegate::~TimerDelegate() {
    // The completion callback goes first.
    done.Reset();
    tick.Reset();
}

void TimerDelegateContainer::UpdateTimers(float dt) {
    for (size_t i = 0; i < timers.size();) {
        Ref<TimerDelegate> timer = timers[i];
        timer->elapsed += dt;
        if (timer->tick.IsValid()) {
            Arguments2<float, float> args(timer->elapsed, timer->duration);
            timer->tick->Invoke(&args);
        }
        if (timer->elapsed >= timer->duration) {
            timer->done.Fire();
            // The next timer takes its place and is updated in this pass.
            if (i < timers.size() && timers[i] == timer) timers.erase(timers.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
}
