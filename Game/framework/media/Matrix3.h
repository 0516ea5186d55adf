// A 3x3 float transform, stored row by row. 2D points use the first two rows:
// (x, y) maps to (m00 x + m01 y + m02, m10 x + m11 y + m12).
#pragma once

struct Matrix3 {
    float m00 = 1.0f, m01 = 0.0f, m02 = 0.0f;
    float m10 = 0.0f, m11 = 1.0f, m12 = 0.0f;
    float m20 = 0.0f, m21 = 0.0f, m22 = 1.0f;

    float TransformX(float x, float y) const { return m00 * x + m01 * y + m02; }
    float TransformY(float x, float y) const { return m10 * x + m11 * y + m12; }
};
