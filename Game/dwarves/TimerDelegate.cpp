#include "dwarves/TimerDelegate.h"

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
            if (i < timers.size() && timers[i] == timer) {
                if (i + 1 != timers.size()) timers[i] = timers.back();
                timers.pop_back();
            }
            continue;
        }
        ++i;
    }
}
