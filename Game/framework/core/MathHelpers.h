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
