// An animation a test drives by hand: it records how it was played, and
// finishes or raises an event when the test says so.
#pragma once

#include <string>

#include "framework/core/ReferenceCount.h"
#include "framework/media/IAnimation.h"

namespace testsupport {

// Keeps an animation's state in public fields and lets nothing move on by itself, since Update and
// SetSuspended do nothing. Play and Stop set the flags that the queries answer from, while
// finished and event change from outside when the test assigns them. Draw paints nothing: it keeps
// the last call's arguments, which say something only once draws is above zero.
class ScriptedAnimation : public IAnimation, public ReferenceCount {
public:
    void Draw(const vec2<float>& pos, float scale, bool mirror, int angle) override {
        drawnAt = pos;
        drawnScale = scale;
        drawnMirrored = mirror;
        drawnAngle = angle;
        ++draws;
    }
    void Update(float) override {}
    bool IsSkeletal() override { return skeletal; }
    const std::string& GetEvent() override { return event; }
    void ClearEvent() override { event.clear(); }
    // A replay clears finished, so a test must set it again for each round. stopped and frozen
    // keep their values.
    void Play(bool loop) override {
        playing = true;
        looping = loop;
        finished = false;
        ++plays;
    }
    void Stop() override { playing = false; }
    bool IsFinished() override { return finished; }
    bool IsActive() override { return playing; }
    bool IsStopped() override { return stopped; }
    bool IsLooping() override { return looping; }
    void SetStopped(bool value) override { stopped = value; }
    void SetFrozen(bool value) override { frozen = value; }
    bool IsFrozen() override { return frozen; }
    void SetSuspended(bool) override {}

    bool skeletal = true;
    bool playing = false;
    bool looping = false;
    bool finished = false;
    bool stopped = false;
    bool frozen = false;
    int plays = 0;
    int draws = 0;
    std::string event;
    vec2<float> drawnAt;
    float drawnScale = 0.0f;
    bool drawnMirrored = false;
    int drawnAngle = 0;
};

}  // namespace testsupport
