/*
 * Evaluates easing curves as plain functions without state, and lists them by name in ALL for
 * registration. The In forms start slowly, the Out forms end slowly, and the InOut forms squeeze
 * one of each into the two halves of the time range.
 */
#include "framework/ui/LayoutEasing.h"

#include <cmath>

namespace LayoutEasing {

namespace {

constexpr float HALF_PI = 1.5707964f;
constexpr float PI = 3.1415927f;
constexpr float TWO_PI = 6.2831855f;
constexpr float INVERSE_PERIOD = 3.3333333f;
constexpr float PHASE = 0.075f;

float Cube(float v) { return v * v * v; }

// A sine of period 0.3, shifted so that it is -1 at v = 0. ElasticOut(0) is therefore -1 * 1 + 1 =
// 0, while ElasticOut(1) is about 0.5 / 1024 + 1 = 1.0005.
float ElasticWave(float v) { return std::sin((v - PHASE) * TWO_PI * INVERSE_PERIOD); }

}  // namespace

float Linear(float u) { return u; }
float SineIn(float u) { return 1.0f - std::cos(u * HALF_PI); }
float SineOut(float u) { return std::sin(u * HALF_PI); }
float SineInOut(float u) { return (std::cos(u * PI) - 1.0f) * -0.5f; }

// Four parabolas of equal steepness that meet at height 1. The later three bottom out at 0.75,
// 0.9375 and 0.984375, so each bounce is a quarter as deep as the one before.
float BounceOut(float u) {
    constexpr float k = 7.5625f;
    if (u < 0.36363637f) return k * u * u;
    if (u < 0.72727275f) {
        const float v = u - 0.54545456f;
        return k * v * v + 0.75f;
    }
    if (u < 0.90909094f) {
        const float v = u - 0.8181818f;
        return k * v * v + 0.9375f;
    }
    const float v = u - 0.95454544f;
    return k * v * v + 0.984375f;
}

float BounceIn(float u) { return 1.0f - BounceOut(1.0f - u); }

float BounceInOut(float u) {
    if (u < 0.5f) return (1.0f - BounceOut(1.0f - 2.0f * u)) * 0.5f;
    return (BounceOut(2.0f * u - 1.0f) + 1.0f) * 0.5f;
}

float CubicIn(float u) { return Cube(u); }
float CubicOut(float u) { return Cube(u - 1.0f) + 1.0f; }

float CubicInOut(float u) {
    // For u = 0.75, v is 1.5 and the second half gives 0.5 * (-0.125 + 2) = 0.9375.
    const float v = 2.0f * u;
    if (v < 1.0f) return 0.5f * Cube(v);
    return 0.5f * (Cube(v - 2.0f) + 2.0f);
}

float ElasticIn(float u) {
    const float v = u - 1.0f;
    return -(ElasticWave(v) * std::pow(2.0f, v * 10.0f));
}

float ElasticOut(float u) { return ElasticWave(u) * std::pow(2.0f, u * -10.0f) + 1.0f; }

float ElasticInOut(float u) {
    // v runs from -1 to 1. Both branches give 0.5 at v = 0, where the wave is -1, so the halves
    // join.
    const float v = 2.0f * u - 1.0f;
    const float s = ElasticWave(v);
    if (v < 0.0f) return s * std::pow(2.0f, v * 10.0f) * -0.5f;
    return s * std::pow(2.0f, v * -10.0f) * 0.5f + 1.0f;
}

const Named ALL[13] = {
    {"Linear", Linear},         {"SineIn", SineIn},           {"SineOut", SineOut},
    {"SineInOut", SineInOut},   {"BounceIn", BounceIn},       {"BounceOut", BounceOut},
    {"BounceInOut", BounceInOut}, {"CUBICIN", CubicIn},       {"CUBICOUT", CubicOut},
    {"CUBICINOUT", CubicInOut}, {"ELASTICIN", ElasticIn},     {"ELASTICOUT", ElasticOut},
    {"ELASTICINOUT", ElasticInOut},
};

}  // namespace LayoutEasing
