// The one interface behind which creatures and objects hold an animation,
// skeletal or frame-based. The slot order is part of the contract: both kinds
// implement the same table.
#pragma once

#include <string>

#include "framework/core/vec2.h"

class IAnimation {
public:
    virtual ~IAnimation() = default;
    virtual void Draw(const vec2<float>& pos, float scale, bool mirror, int angle) = 0;
    virtual void Update(float dt) = 0;
    virtual bool IsSkeletal() = 0;
    // The event the last update delivered; empty when none.
    virtual const std::string& GetEvent() = 0;
    virtual void ClearEvent() = 0;
    virtual void Play(bool loop) = 0;
    virtual void Stop() = 0;
    virtual bool IsFinished() = 0;
    virtual bool IsActive() = 0;
    virtual bool IsStopped() = 0;
    virtual bool IsLooping() = 0;
    virtual void SetStopped(bool stopped) = 0;
    virtual void SetFrozen(bool frozen) = 0;
    virtual bool IsFrozen() = 0;
    virtual void SetSuspended(bool suspended) = 0;
    // Kept free for the table's layout; does nothing.
    virtual void Reserved(int) {}
};
