// A 3x3 float transform, stored row by row. 2D points use the first two rows:
// (x, y) maps to (m00 x + m01 y + m02, m10 x + m11 y + m12).
#pragma once

#include "framework/core/vec2.h"

struct Matrix3 {
    float m00 = 1.0f, m01 = 0.0f, m02 = 0.0f;
    float m10 = 0.0f, m11 = 1.0f, m12 = 0.0f;
    float m20 = 0.0f, m21 = 0.0f, m22 = 1.0f;

    float TransformX(float x, float y) const { return m00 * x + m01 * y + m02; }
    float TransformY(float x, float y) const { return m10 * x + m11 * y + m12; }
    vec2<float> Transform(const vec2<float>& p) const {
        return vec2<float>(TransformX(p.x, p.y), TransformY(p.x, p.y));
    }

    // other x this: this applies first, then other.
    Matrix3 Multiply(const Matrix3& o) const {
        Matrix3 r;
        r.m00 = o.m00 * m00 + o.m01 * m10 + o.m02 * m20;
        r.m01 = o.m00 * m01 + o.m01 * m11 + o.m02 * m21;
        r.m02 = o.m00 * m02 + o.m01 * m12 + o.m02 * m22;
        r.m10 = o.m10 * m00 + o.m11 * m10 + o.m12 * m20;
        r.m11 = o.m10 * m01 + o.m11 * m11 + o.m12 * m21;
        r.m12 = o.m10 * m02 + o.m11 * m12 + o.m12 * m22;
        r.m20 = o.m20 * m00 + o.m21 * m10 + o.m22 * m20;
        r.m21 = o.m20 * m01 + o.m21 * m11 + o.m22 * m21;
        r.m22 = o.m20 * m02 + o.m21 * m12 + o.m22 * m22;
        return r;
    }

    static Matrix3 Translation(const vec2<float>& t) {
        Matrix3 r;
        r.m02 = t.x;
        r.m12 = t.y;
        return r;
    }
};
