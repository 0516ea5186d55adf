/*
 * Stateless number helpers: signs, an integer square root by Newton steps, and a sine in degrees.
 * SinDeg brings a finite angle into one turn, folds it into 0..90 with a sign, then splits it into
 * tens and a remainder. Two small tables joined by the angle-sum rule give the result.
 */
#include "framework/core/MathHelpers.h"

#include <cmath>
#include <cstdint>

namespace {

const float SIN_TENS[10] = {0.0f,       0.1736482f, 0.3420202f, 0.5f,       0.6427876f,
                            0.7660444f, 0.8660254f, 0.9396926f, 0.9848077f, 1.0f};
const float COS_ONES[10] = {1.0f,       0.9998477f, 0.9993908f, 0.9986295f, 0.9975641f,
                            0.9961947f, 0.9945219f, 0.9925461f, 0.9902681f, 0.9876884f};

int ClampIndex(int i) { return i < 0 ? 0 : (i > 9 ? 9 : i); }

}  // namespace

int Sign(int value) { return value > 0 ? 1 : (value < 0 ? -1 : 0); }

float Sign(float value) { return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f); }

int IntSqrt(int n) {
    if (n < 1) return 0;
    // 64-bit sums: current + n / current overflows int for n near INT_MAX.
    int64_t older = 1;
    int64_t current = 1;
    int64_t oldest;
    // For n = k*k - 1 the estimates swing between k - 1 and k, so a test against the previous one
    // would never end: 8 runs 4, 3, 2, 3 and returns 3.
    do {
        oldest = older;
        older = current;
        current = (current + n / current) >> 1;
    } while (current != oldest);
    return static_cast<int>(current);
}

float SinDeg(float x) {
    if (!std::isfinite(x)) return 0.0f;
    // k = trunc(trunc(x) / 360) in 64 bits, so no angle overflows the count.
    const double whole = std::trunc(static_cast<double>(x));
    const double turns = std::trunc(whole / 360.0);
    float a;
    if (std::fabs(turns) < 9.0e15) {
        const int64_t k = static_cast<int64_t>(turns);
        // A negative angle gets one turn more to land above 0: -400 has k = -1 and becomes -400 +
        // 720 = 320.
        a = x >= 0.0f ? x - static_cast<float>(360 * k) : x + static_cast<float>(360 * (1 - k));
    } else {
        a = static_cast<float>(std::fmod(static_cast<double>(x), 360.0));
    }
    // Huge angles lose the fraction to float rounding and can leave the turn.
    if (!(a >= 0.0f && a <= 360.0f)) {
        a = static_cast<float>(std::fmod(static_cast<double>(a), 360.0));
        if (a < 0.0f) a += 360.0f;
    }
    float s = 1.0f;
    if (a > 90.0f && a < 180.0f) {
        a = 180.0f - a;
    } else if (a >= 180.0f && a < 270.0f) {
        a -= 180.0f;
        s = -1.0f;
    } else if (a >= 270.0f) {
        a = 360.0f - a;
        s = -1.0f;
    }
    const int i = ClampIndex(static_cast<int>(a * 0.1f));
    const float b = a - static_cast<float>(10 * i);
    const int j = ClampIndex(static_cast<int>(b));
    // SIN_TENS[9 - i] is the cosine of the tens, and b in radians stands for its own sine: 35
    // gives 0.5 * 0.9961947 + 5 * 0.017453292 * 0.8660254, about 0.5737.
    return s * (SIN_TENS[i] * COS_ONES[j] + b * 0.017453292f * SIN_TENS[9 - i]);
}
