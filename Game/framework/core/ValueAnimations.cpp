/*
 * Moves, fades, turns and shakes an owner. OnStart settles the start value, then each Update
 * advances the time, eases it and writes the result through Apply; the shake replaces Update with
 * its own. Without an owner the time still runs, but nothing is written.
 */
#include "framework/core/ValueAnimations.h"

#include <cmath>

#include "framework/core/MathHelpers.h"
#include "framework/core/Random.h"

namespace value_animation_detail {

float SineOut(float t) { return std::sin(t * 1.57079632679489662f); }

}  // namespace value_animation_detail

AniMove::AniMove(float duration, const vec2<float>& target)
    : AnimationInterface<vec2<float>>(target, target, duration) {}

AniMove::AniMove(float duration, const vec2<float>& from, const vec2<float>& to)
    : AnimationInterface<vec2<float>>(from, to, duration) {}

void AniMove::OnStart() {
    if (!owner) return;
    if (from != to) {
        owner->SetPosition(from);
    } else {
        from = owner->GetPosition();
    }
}

void AniMove::Apply() {
    if (owner) owner->SetPosition(value);
}

AniSineOutMove::AniSineOutMove(float duration, const vec2<float>& from, const vec2<float>& to)
    : AniMove(duration, from, to) {}

AniFade::AniFade(float to, float duration) : AnimationInterface<float>(0.0f, to, duration) {}

void AniFade::OnStart() { Update(0.0f); }

void AniFade::Apply() {
    if (!owner) return;
    owner->fadeFlag = true;
    TBaseColor<int> c = owner->GetColor();
    c.a = static_cast<int>(value);
    owner->SetColor(c);
}

AniFadeIn::AniFadeIn(float duration) : AniFade(255.0f, duration) {}

void AniFadeIn::OnStart() {
    // Read at the start, not at construction, so the fade continues from the alpha the owner has
    // by then.
    if (owner) from = static_cast<float>(owner->GetColor().a);
}

AniFadeOut::AniFadeOut(float duration) : AniFade(0.0f, duration) {}

void AniFadeOut::OnStart() {
    if (owner) from = static_cast<float>(owner->GetColor().a);
}

AniRotate::AniRotate(float to, float duration) : AnimationInterface<float>(0.0f, to, duration) {}

void AniRotate::OnStart() {
    if (!owner) return;
    if (from != to) {
        owner->SetAngle(from);
    } else {
        from = owner->GetAngle();
    }
}

void AniRotate::Apply() {
    if (owner) owner->SetAngle(value);
}

AniSineOutRotate::AniSineOutRotate(float to) : AniRotate(to, 1.0f) {}

AniShake::AniShake(float frequency_, float amplitude_)
    : AnimationInterface<float>(0.0f, 1.0f, DURATION), amplitude(amplitude_), frequency(frequency_) {}

void AniShake::OnStart() {
    const float angle = RandomUnit() * 360.0f;
    // The sine of 90 - angle is the cosine of angle, so the direction has length 1 and the
    // amplitude alone sets the swing.
    direction = vec2<float>(SinDeg(angle), SinDeg(90.0f - angle));
}

void AniShake::Update(float dt) {
    Advance(dt);
    if (!owner) return;
    if (IsFinished()) {
        // The swing sets the position outright instead of adding to it, so zero is the rest
        // position.
        owner->SetPosition(vec2<float>::Zero);
        return;
    }
    // At 10 turns per second, a step of 0.016 s adds 57.6 degrees.
    phase += frequency * 360.0f * dt;
    const float s = SinDeg(phase) * amplitude;
    owner->SetPosition(vec2<float>(direction.x * s, direction.y * s));
}
