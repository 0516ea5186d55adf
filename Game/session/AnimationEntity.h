// A frame animation playing in the world: where it is in the animation's
// order, its frame timer and its event. Creatures and objects hold it through
// the same interface as a skeletal animation.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "framework/media/IAnimation.h"
#include "session/Animator.h"

class AnimationEntity : public IAnimation, public ReferenceCount {
public:
    explicit AnimationEntity(Animation* animation = nullptr);
    AnimationEntity(const AnimationEntity&) = delete;
    AnimationEntity& operator=(const AnimationEntity&) = delete;
    ~AnimationEntity() override;

    // Every shown layer's current frame centred on pos, scaled by the
    // animation's scale times scale; mirror flips it sideways.
    void Draw(const vec2<float>& pos, float scale, bool mirror, int angle) override;
    // At most one frame step per update.
    void Update(float dt) override;
    bool IsSkeletal() override { return false; }
    const std::string& GetEvent() override { return currentEvent; }
    void ClearEvent() override { currentEvent.clear(); }
    // Restarts at the first position; loop is written into the shared
    // animation.
    void Play(bool loop) override;
    void Stop() override { playing = false; }
    // Playing and on the last position of the order.
    bool IsFinished() override;
    bool IsActive() override { return playing; }
    bool IsStopped() override { return stopped; }
    bool IsLooping() override { return false; }
    void SetStopped(bool value) override { stopped = value; }
    void SetFrozen(bool) override {}
    bool IsFrozen() override { return false; }
    void SetSuspended(bool) override {}
    // Every shown layer's frame (current + frameOffset) centred on position,
    // scaled to size; an offset of 0 or less draws the current frame.
    void Draw(const vec2<float>& position, const vec2<float>& size, float angle, int frameOffset);
    // The 0-based frame of the current position; -1 when there is none.
    int CurrentFrame() const;

    bool playing = false;
    Ref<Animation> animation;
    int8_t orderPosition = 0;
    bool removeWhenFinished = false;
    float frameTimer = 0.0f;
    std::string currentEvent;
    vec2<float> origin;
    bool replay = false;
    bool stopped = false;
};
