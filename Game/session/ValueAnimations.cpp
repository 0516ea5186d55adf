/*
 * Turns elapsed time into a scale, position, angle or colour and writes it to the owning sprite.
 * The constructors store the end values; OnStart then settles what depends on the owner, such as a
 * missing start point or the spiral's radius, and has to run before the updates that use it. The
 * flight and the spiral override Update because they compute a point from their progress, while
 * scale and colour supply just Apply.
 */
#include "session/ValueAnimations.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float PI = 3.14159265358979f;

// The slope is zero at the start: t = 0.5 gives about 0.29, and t = 1 gives 1.
float SineIn(float t) { return 1.0f - std::cos(t * PI / 2.0f); }

}  // namespace

AniScale::AniScale(float from_, float to_, float duration_) : AnimationInterface<float>(from_, to_, duration_) {}

void AniScale::OnStart() {
    if (owner) owner->SetScale(from);
}

void AniScale::Apply() {
    if (owner) owner->SetScale(value);
}

AniParabolaMove::AniParabolaMove(const vec2<float>& from_, const vec2<float>& to_, float duration_)
    : AnimationInterface<vec2<float>>(from_, to_, duration_), apexY(std::min(from_.y, to_.y) - 100.0f) {}

float AniParabolaMove::Ease(float x) { return coefficient * (x - apexX) * (x - apexX) + apexY; }

void AniParabolaMove::OnStart() {
    if (owner) {
        // Equal ends stand for "start where the owner is": from is then read from the owner
        // instead of being written to it.
        if (from != to)
            owner->SetPosition(from);
        else
            from = owner->GetPosition();
    }
    // The cases the formulas below cannot take: equal x makes dx zero, and an end at or above the
    // top gives a zero divisor, a zero root or the root of a negative number.
    straight = from.x == to.x || from.y <= apexY || to.y <= apexY;
    if (straight) return;
    // The ratio of the ends' horizontal distances from the top, negative as they lie on opposite
    // sides. From (0, 300) to (300, 600) with the top at y 200: root = -0.5, apexX = 150 / 1.5 =
    // 100, coefficient = 0.01, and 0.01 * 200 * 200 + 200 gives 600 again.
    const float root = -std::sqrt((from.y - apexY) / (to.y - apexY));
    apexX = (from.x - root * to.x) / (1.0f - root);
    const float dx = from.x - to.x;
    coefficient = (from.y - apexY) * (1.0f - root) * (1.0f - root) / (root * root * dx * dx);
}

void AniParabolaMove::Update(float dt) {
    if (!IsFinished()) elapsed += dt;
    if (elapsed > duration) elapsed = duration;
    progress = duration > 0.0f ? elapsed / duration : 1.0f;
    const float x = from.x + progress * (to.x - from.x);
    value = vec2<float>(x, straight ? from.y + progress * (to.y - from.y) : Ease(x));
    if (owner) owner->SetPosition(value);
}

AniSineInRotate::AniSineInRotate(float targetAngle, float duration_) : AniRotate(targetAngle, duration_) {
    from = targetAngle;
}

float AniSineInRotate::Ease(float t) { return SineIn(t); }

AniSpiral::AniSpiral(const vec2<float>& centre_, float turnAngle, float duration_)
    : AnimationInterface<float>(0.0f, turnAngle, duration_), centre(centre_) {}

void AniSpiral::OnStart() {
    const vec2<float> start = owner ? owner->GetPosition() : centre;
    const float dx = start.x - centre.x;
    const float dy = start.y - centre.y;
    radius = std::sqrt(dx * dx + dy * dy);
    // On the centre there is no start angle; the spiral has no room to turn.
    float a0 = radius > 0.0f ? std::acos(std::clamp(dy / radius, -1.0f, 1.0f)) * 180.0f / PI : 0.0f;
    // Angles count from straight below the centre. A start 50 to the right has dy = 0, so acos
    // gives 90 and a0 becomes -90; Update's -sin(-90) then puts it back at +50.
    if (dx >= 0.0f) a0 = -a0;
    from = a0;
    // to arrives as a turn relative to the start and becomes an absolute angle here.
    to = to + a0;
}

void AniSpiral::Update(float dt) {
    Advance(dt);
    const float rad = value * PI / 180.0f;
    // Uses progress, not the eased value, so an easing changes the turning but not the approach to
    // the centre.
    const float shrink = (1.0f - progress) * radius;
    if (owner) owner->SetPosition(vec2<float>(centre.x - std::sin(rad) * shrink, centre.y + std::cos(rad) * shrink));
}

float AniSineInSpiral::Ease(float t) { return SineIn(t); }

AniColor::AniColor(const TBaseColor<float>& fromColour_, const TBaseColor<float>& toColour_)
    : AnimationInterface<float>(0.0f, 1.0f, 0.4f), fromColour(fromColour_), toColour(toColour_) {}

void AniColor::OnStart() {
    delta[0] = toColour.r - fromColour.r;
    delta[1] = toColour.g - fromColour.g;
    delta[2] = toColour.b - fromColour.b;
    delta[3] = toColour.a - fromColour.a;
    Update(0.0f);
}

void AniColor::Apply() {
    if (!owner) return;
    owner->fadeFlag = true;
    const float start[4] = {fromColour.r, fromColour.g, fromColour.b, fromColour.a};
    int channel[4];
    for (int i = 0; i < 4; ++i)
        channel[i] = std::clamp(static_cast<int>((start[i] + delta[i] * value) * 255.0f), 0, 255);
    owner->SetColor(TBaseColor<int>(channel[0], channel[1], channel[2], channel[3]));
}
