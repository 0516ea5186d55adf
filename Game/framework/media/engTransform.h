// Position, angle (degrees, kept in [0, 360)) and scale of a placed object,
// with its matrix built only when asked after a change.
#pragma once

#include "framework/core/vec2.h"
#include "framework/media/Matrix3.h"

class engTransform {
public:
    engTransform();
    // The angle is taken as given here, not wrapped.
    engTransform(float angle, const vec2<float>& position, const vec2<float>& scale);
    virtual ~engTransform() = default;
    engTransform(const engTransform&) = default;
    engTransform& operator=(const engTransform&) = default;

    // Each returns false and changes nothing when the value is the same.
    virtual bool SetPosition(const vec2<float>& p);
    virtual bool SetAngle(float degrees);
    // Both components must be above 0.
    virtual bool SetScale(const vec2<float>& s);
    virtual void OnPositionChanged() {}
    virtual void OnAngleChanged() {}
    virtual void OnScaleChanged() {}

    const Matrix3& GetMatrix() const;
    const vec2<float>& GetPosition() const { return position; }
    float GetAngle() const { return angle; }
    const vec2<float>& GetScale() const { return scale; }
    const Matrix3& GetRotation() const { return rotation; }

protected:
    vec2<float> position;
    float angle = 0.0f;
    vec2<float> scale{1.0f, 1.0f};
    Matrix3 rotation;
    // Built on demand by GetMatrix.
    mutable Matrix3 matrix;
    mutable bool dirty = true;

private:
    void BuildRotation();
};

// Rows (sx cos a, sy sin a, x), (-sx sin a, sy cos a, y), (0, 0, 1).
Matrix3 MakeTransformMatrix(float degrees, const vec2<float>& scale, const vec2<float>& position);
