// The game's further value animations over the framework's bases: scale,
// a parabolic flight, a slow-start turn, spirals into a centre, a colour
// blend, and a wait that only takes time.
#pragma once

#include "framework/core/Colors.h"
#include "framework/core/ValueAnimations.h"

class AniScale : public AnimationInterface<float> {
public:
    AniScale(float from, float to, float duration);

    void OnStart() override;

protected:
    void Apply() override;
};

class AniScaleOut : public AniScale {
public:
    using AniScale::AniScale;

    float Ease(float t) override { return value_animation_detail::SineOut(t); }
};

// Flies along a parabola through both ends whose top lies 100 units above
// the higher end; x moves linearly with time. Ends that admit no such
// parabola (the same x, or a start taken from the owner at or above the
// top) are joined by a straight line instead.
class AniParabolaMove : public AnimationInterface<vec2<float>> {
public:
    AniParabolaMove(const vec2<float>& from, const vec2<float>& to, float duration);

    // y of the parabola at x.
    float Ease(float x) override;
    void OnStart() override;
    void Update(float dt) override;

    float coefficient = 0.0f;
    float apexY = 0.0f;
    float apexX = 0.0f;
    bool straight = false;
};

// Turns from the owner's angle to the target, slowly at first.
class AniSineInRotate : public AniRotate {
public:
    AniSineInRotate(float targetAngle, float duration);

    float Ease(float t) override;
};

// Circles the centre by the turn angle (degrees) from where the owner is,
// the distance shrinking linearly with time to zero. Started on the centre
// it stays there.
class AniSpiral : public AnimationInterface<float> {
public:
    AniSpiral(const vec2<float>& centre, float turnAngle, float duration);

    void OnStart() override;
    void Update(float dt) override;

    vec2<float> centre;
    float radius = 0.0f;
};

class AniSineInSpiral : public AniSpiral {
public:
    using AniSpiral::AniSpiral;

    float Ease(float t) override;
};

// Blends the owner's colour from one colour to another over 0.4 s.
class AniColor : public AnimationInterface<float> {
public:
    AniColor(const TBaseColor<float>& fromColour, const TBaseColor<float>& toColour);

    void OnStart() override;

    float delta[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    TBaseColor<float> fromColour;
    TBaseColor<float> toColour;

protected:
    void Apply() override;
};

// Takes its duration and changes nothing: keeps a sequence of animations
// alive until it ends.
class AniWait : public AnimationInterface<char> {
public:
    explicit AniWait(float duration) : AnimationInterface<char>(1, 1, duration) {}
};
