// Named timers that call back after an interval: once, a number of times or
// until stopped. TimerManager owns them once they are added.
#pragma once

#include <functional>

#include "framework/core/HashStringBase.h"
#include "framework/core/engObject.h"

class TimerManager;

class engTimer : public engObject {
public:
    explicit engTimer(const char* name) : name_(name) {}

    // repeatCount > 0 counts the firings still allowed; 0 or less repeats
    // without end. Clears a pause.
    virtual void Start(float interval, int repeatCount, bool autoRemove);
    // With autoRemove the manager deletes the timer at its next update.
    virtual void Stop(bool autoRemove);
    virtual void SetPaused(bool paused);
    virtual bool IsPaused() const { return paused_; }
    // Fires once the time left drops below zero; the overshoot carries over.
    virtual void Update(float dt);
    virtual void OnTimer() = 0;
    virtual bool IsFinished() const { return !running_ && autoRemove_; }

    bool IsRunning() const { return running_; }
    float GetTimeLeft() const { return timeLeft_; }
    float GetInterval() const { return interval_; }
    int GetRepeatCount() const { return repeatCount_; }
    const HashStringBase<32>& GetName() const { return name_; }

private:
    friend class TimerManager;

    bool running_ = false;
    bool paused_ = false;
    bool autoRemove_ = false;
    float timeLeft_ = 0.0f;
    float interval_ = 0.0f;
    int repeatCount_ = 0;
    HashStringBase<32> name_;
};

// Calls a member function of T without arguments; its result is ignored.
// The target is not owned: it stops the timer before it goes away.
template <class T>
class engCallMethodTimer : public engTimer {
public:
    template <class R>
    engCallMethodTimer(const char* name, T* target, R (T::*method)())
        : engTimer(name), target_(target), call_([method](T* t) { (t->*method)(); }) {}

    void OnTimer() override {
        if (target_) call_(target_);
    }

private:
    T* target_;
    std::function<void(T*)> call_;
};
