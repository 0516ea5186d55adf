// The value animations of the framework: moves, fades, turns and the shake.
// Each drives one value of its owner from `from` to `to` over `duration`
// seconds through its easing curve.
#pragma once

#include "framework/core/AnimationContainer.h"
#include "framework/core/vec2.h"

namespace value_animation_detail {

inline float Lerp(float from, float to, float e) { return from + e * (to - from); }

inline vec2<float> Lerp(const vec2<float>& from, const vec2<float>& to, float e) {
    return vec2<float>(Lerp(from.x, to.x, e), Lerp(from.y, to.y, e));
}

// sin(t * pi / 2): fast at the start, settling at the end.
float SineOut(float t);

}  // namespace value_animation_detail

template <class T>
class AnimationInterface : public AnimationBase {
public:
    AnimationInterface(const T& from_, const T& to_, float duration_)
        : from(from_), to(to_), duration(duration_), value(from_) {}

    void Update(float dt) override {
        Advance(dt);
        Apply();
    }
    bool IsFinished() override { return elapsed >= duration; }
    float GetDuration() override { return duration; }

    T from;
    T to;
    float duration;
    T value;
    float progress = 0.0f;
    float elapsed = 0.0f;

protected:
    // Moves the time on and computes value, without applying it.
    void Advance(float dt) {
        if (!IsFinished()) elapsed += dt;
        if (elapsed > duration) elapsed = duration;
        // A duration of zero or less is over at once; 0 / 0 would give NaN.
        progress = duration > 0.0f ? elapsed / duration : 1.0f;
        value = value_animation_detail::Lerp(from, to, Ease(progress));
    }
    // Gives value to the owner.
    virtual void Apply() {}
};

// Moves the owner's position. The one-point form moves from wherever the
// owner is when it starts.
class AniMove : public AnimationInterface<vec2<float>> {
public:
    AniMove(float duration, const vec2<float>& target);
    AniMove(float duration, const vec2<float>& from, const vec2<float>& to);

    void OnStart() override;

protected:
    void Apply() override;
};

class AniSineOutMove : public AniMove {
public:
    AniSineOutMove(float duration, const vec2<float>& from, const vec2<float>& to);

    float Ease(float t) override { return value_animation_detail::SineOut(t); }
};

// Drives the owner's alpha (the value truncated toward zero) and sets its
// fade flag.
class AniFade : public AnimationInterface<float> {
public:
    AniFade(float to, float duration);

    // Applies the start value.
    void OnStart() override;

protected:
    void Apply() override;
};

// From the owner's alpha at the start to 255.
class AniFadeIn : public AniFade {
public:
    explicit AniFadeIn(float duration);

    void OnStart() override;
};

// From the owner's alpha at the start to 0.
class AniFadeOut : public AniFade {
public:
    explicit AniFadeOut(float duration);

    void OnStart() override;
};

// Drives the owner's angle from 0 to `to`; a turn to 0 starts from the
// owner's angle instead.
class AniRotate : public AnimationInterface<float> {
public:
    AniRotate(float to, float duration);

    void OnStart() override;

protected:
    void Apply() override;
};

// A one-second turn with the sine-out curve.
class AniSineOutRotate : public AniRotate {
public:
    explicit AniSineOutRotate(float to);

    float Ease(float t) override { return value_animation_detail::SineOut(t); }
};

// Swings the owner's position offset along a random direction for 0.3 s,
// then puts it back to zero. The amplitude does not decay.
class AniShake : public AnimationInterface<float> {
public:
    static constexpr float DURATION = 0.3f;

    // frequency in turns per second, amplitude in pixels.
    AniShake(float frequency, float amplitude);

    void Update(float dt) override;
    // Picks the direction.
    void OnStart() override;

    vec2<float> direction;
    float amplitude;
    float frequency;
    // Degrees.
    float phase = 0.0f;
};
