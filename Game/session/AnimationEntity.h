// A frame animation playing in the world: where it is in the animation's
// order, its frame timer and its event.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "session/Animator.h"

class AnimationEntity : public ReferenceCount {
public:
    explicit AnimationEntity(Animation* animation = nullptr);
    AnimationEntity(const AnimationEntity&) = delete;
    AnimationEntity& operator=(const AnimationEntity&) = delete;
    ~AnimationEntity() override;

    // At most one frame step per update.
    virtual void Update(float dt);
    // Restarts at the first position; loop is written into the shared
    // animation.
    void Play(bool loop);
    void Stop() { playing = false; }
    // Playing and on the last position of the order.
    bool IsFinished() const;
    bool IsActive() const { return playing; }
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
