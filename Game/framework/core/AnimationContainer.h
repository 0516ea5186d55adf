// Value animations drive one value of their owner (position, alpha, angle,
// scale) from a start to an end over a time. An animatable object derives
// from AnimationContainer, which runs its animations once per frame and
// drops the finished ones; owners override the value operations to apply
// the values to their own state.
#pragma once

#include "framework/core/Colors.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/iqArray.h"
#include "framework/core/vec2.h"

class AnimationContainer;

class AnimationBase : public ReferenceCount {
public:
    // Seconds of delay that mean "started".
    static constexpr float STARTED = -1.0f;

    virtual void Update(float dt) = 0;
    virtual void OnStart() {}
    virtual void EmptyHook() {}
    virtual bool IsFinished() = 0;
    virtual float GetDuration() = 0;
    // The easing curve over progress 0..1.
    virtual float Ease(float t) { return t; }

    // Neither advanced nor removed while set.
    bool paused = false;
    // Seconds left before the start, or STARTED.
    float delay = 0.0f;
    // Set when added; not counted. Cleared when the container goes first.
    AnimationContainer* owner = nullptr;
};

class AnimationContainer {
public:
    AnimationContainer() = default;
    // A copy takes the values, not the running animations: an animation
    // belongs to one container.
    AnimationContainer(const AnimationContainer& other);
    AnimationContainer& operator=(const AnimationContainer& other);
    virtual ~AnimationContainer();

    // The container takes one count of animation (a fresh one is owned by
    // it from here). With delay <= 0 the animation starts at once; with
    // delay 0 it starts again on its first update.
    virtual void AddAnimation(AnimationBase* animation, float delay, bool paused);
    virtual void SetColor(const TBaseColor<int>& c);
    virtual TBaseColor<int> GetColor();
    virtual void SetScale(float s);
    virtual float GetScale();
    virtual void SetPosition(const vec2<float>& p);
    virtual vec2<float> GetPosition();
    virtual void SetAngle(float a);
    virtual float GetAngle();
    // Waits out delays, starts, advances by the whole dt, and removes what
    // has finished. Every animation is advanced once per call.
    virtual void UpdateAnimations(float dt);

    // At least one animation that is not paused.
    bool IsAnimating() const;

    // Set by the fade animations whenever they write the alpha.
    bool fadeFlag = false;
    iqArray<Ref<AnimationBase>> animations;
    // True once a removal emptied the list; cleared by AddAnimation.
    bool idle = false;
    float angle = 0.0f;
    float scale = 1.0f;
    TBaseColor<int> color{255, 255, 255, 255};
    // Pixels; shake animations use it as an offset.
    vec2<float> position;
};
