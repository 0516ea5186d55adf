// Small number helpers whose exact results the game depends on.
#pragma once

// 1 when positive, -1 when negative, 0 otherwise (NaN included).
int Sign(int value);
float Sign(float value);

// Newton iteration from 1, stopped when an estimate repeats the one two steps
// back: floor(sqrt(n)), except n = k*k - 1 (k >= 3), which gives k. 0 for n < 1.
int IntSqrt(int n);

// Table sine of an angle in degrees (error up to about 0.003; slightly above
// 1 near 90). The cosine is SinDeg(90 - x).
float SinDeg(float degrees);

// A pixel coordinate truncated towards zero, held to ±1e9 so that a point
// far off the level (a damaged record) still converts; NaN gives 0.
inline int TruncatedPixel(float v) {
    if (!(v == v)) return 0;
    return static_cast<int>(v < -1.0e9f ? -1.0e9f : v > 1.0e9f ? 1.0e9f : v);
}
