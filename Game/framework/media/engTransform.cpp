/*
 * Turns an angle, a scale and a position into a 3x3 matrix and caches the result. Each setter
 * stores a new value, marks the cached matrix stale and then calls its change hook; GetMatrix
 * rebuilds at the next request. The pure rotation matrix is instead rebuilt at once, since it
 * depends on the angle alone.
 */
#include "framework/media/engTransform.h"

#include <cmath>

namespace {
constexpr float kRadiansPerDegree = 3.14159265358979f / 180.0f;
}

Matrix3 MakeTransformMatrix(float degrees, const vec2<float>& s, const vec2<float>& p) {
    const float a = degrees * kRadiansPerDegree;
    const float c = std::cos(a);
    const float n = std::sin(a);
    Matrix3 m;
    m.m00 = s.x * c;
    m.m01 = s.y * n;
    m.m02 = p.x;
    m.m10 = -s.x * n;
    m.m11 = s.y * c;
    m.m12 = p.y;
    return m;
}

engTransform::engTransform() = default;

engTransform::engTransform(float angle_, const vec2<float>& position_, const vec2<float>& scale_)
    : position(position_), angle(angle_), scale(scale_) {
    BuildRotation();
}

void engTransform::BuildRotation() {
    rotation = MakeTransformMatrix(angle, vec2<float>(1.0f, 1.0f), vec2<float>());
}

bool engTransform::SetPosition(const vec2<float>& p) {
    if (p == position) return false;
    position = p;
    dirty = true;
    OnPositionChanged();
    return true;
}

bool engTransform::SetAngle(float degrees) {
    // fmod keeps the sign of its input: -90 stays -90 and becomes 270 below, while 450 gives 90.
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped < 0.0f) wrapped += 360.0f;
    // A tiny negative angle rounds up to 360 in float.
    if (wrapped >= 360.0f) wrapped = 0.0f;
    if (wrapped == angle) return false;
    angle = wrapped;
    // Marked before the hook runs, so an override that asks for the matrix already gets the new
    // angle.
    dirty = true;
    BuildRotation();
    OnAngleChanged();
    return true;
}

bool engTransform::SetScale(const vec2<float>& s) {
    if (!(s.x > 0.0f && s.y > 0.0f)) return false;
    if (s == scale) return false;
    scale = s;
    dirty = true;
    OnScaleChanged();
    return true;
}

const Matrix3& engTransform::GetMatrix() const {
    if (dirty) {
        dirty = false;
        matrix = MakeTransformMatrix(angle, scale, position);
    }
    return matrix;
}
