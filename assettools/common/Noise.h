// Repeatable randomness for the generators: the same seed gives the same
// numbers on every machine and build, unlike the standard distributions.
#pragma once

#include <cmath>
#include <cstdint>

namespace assets {

inline uint32_t Hash(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B9u ^ static_cast<uint32_t>(x) * 0x85EBCA6Bu ^
                 static_cast<uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// 0..1 at integer lattice points.
inline float Random01(int32_t x, int32_t y, uint32_t seed) {
    return static_cast<float>(Hash(x, y, seed) >> 8) / static_cast<float>(1u << 24);
}

// Smooth value noise, 0..1, one feature per unit. With period > 0 it wraps
// every period units, so tiles made from it join without seams.
inline float ValueNoise(float x, float y, uint32_t seed, int period = 0) {
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const int32_t ix = static_cast<int32_t>(fx);
    const int32_t iy = static_cast<int32_t>(fy);
    auto wrap = [period](int32_t v) { return period > 0 ? ((v % period) + period) % period : v; };
    auto at = [&](int32_t dx, int32_t dy) {
        return Random01(wrap(ix + dx), wrap(iy + dy), seed);
    };
    float tx = x - fx;
    float ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const float top = at(0, 0) + (at(1, 0) - at(0, 0)) * tx;
    const float bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * tx;
    return top + (bottom - top) * ty;
}

// Several octaves of value noise, 0..1.
inline float Fractal(float x, float y, uint32_t seed, int octaves = 4, int period = 0) {
    float sum = 0, amplitude = 1, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += ValueNoise(x, y, seed + static_cast<uint32_t>(i) * 101u, period) * amplitude;
        total += amplitude;
        amplitude *= 0.5f;
        x *= 2;
        y *= 2;
        period *= 2;
    }
    return sum / total;
}

// A small sequence generator for placing things (specks, notes).
class Sequence {
public:
    explicit Sequence(uint32_t seed) : state_(seed ? seed : 1u) {}
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    float Uniform(float low, float high) {
        return low + (high - low) * static_cast<float>(Next() >> 8) / static_cast<float>(1u << 24);
    }
    int Below(int n) { return n > 0 ? static_cast<int>(Next() % static_cast<uint32_t>(n)) : 0; }

private:
    uint32_t state_;
};

}  // namespace assets
