/*
 * Runs a countdown that fires a callback at most once per update, however large the step.
 */
#include "framework/core/engTimer.h"

void engTimer::Start(float interval, int repeatCount, bool autoRemove) {
    SetPaused(false);
    repeatCount_ = repeatCount;
    interval_ = interval;
    autoRemove_ = autoRemove;
    running_ = true;
    timeLeft_ = interval;
}

void engTimer::Stop(bool autoRemove) {
    running_ = false;
    autoRemove_ = autoRemove;
}

void engTimer::SetPaused(bool paused) { paused_ = paused; }

void engTimer::Update(float dt) {
    if (paused_ || !running_) return;
    timeLeft_ -= dt;
    // Exactly zero waits for the next update.
    if (!(timeLeft_ < 0.0f)) return;
    OnTimer();
    if (repeatCount_ > 0) {
        if (repeatCount_-- == 1) running_ = false;
    }
    // Added, not assigned: with an interval of 1.0 and -0.25 left, the next firing is due in 0.75.
    timeLeft_ += interval_;
}
