// The program's random numbers: one global 32-bit Mersenne Twister and the
// draw rules every caller depends on for reproducible games. Each draw takes
// exactly one 32-bit output; no library distribution is involved, since the
// same seed must give the same level everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform.h"

// Standard MT19937. Constructible at compile time, so the global generator is
// ready before any start-up code can draw.
class MT19937 {
public:
    static constexpr uint32_t DEFAULT_SEED = 5489u;
    static constexpr int STATE_SIZE = 624;

    constexpr MT19937() : MT19937(DEFAULT_SEED) {}
    constexpr explicit MT19937(uint32_t seed) : state_{}, position_(STATE_SIZE) { Seed(seed); }

    constexpr void Seed(uint32_t seed) {
        state_[0] = seed;
        for (int i = 1; i < STATE_SIZE; ++i) {
            const uint32_t prev = state_[i - 1];
            state_[i] = 1812433253u * (prev ^ (prev >> 30)) + static_cast<uint32_t>(i);
        }
        position_ = STATE_SIZE;
    }

    uint32_t Next() {
        if (position_ >= STATE_SIZE) Regenerate();
        uint32_t y = state_[position_++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9D2C5680u;
        y ^= (y << 15) & 0xEFC60000u;
        y ^= y >> 18;
        return y;
    }

    bool operator==(const MT19937& o) const {
        if (position_ != o.position_) return false;
        for (int i = 0; i < STATE_SIZE; ++i)
            if (state_[i] != o.state_[i]) return false;
        return true;
    }
    bool operator!=(const MT19937& o) const { return !(*this == o); }

private:
    // The standard twist in three runs, so that no index wraps round the
    // state and no branch hangs on a draw.
    void Regenerate() {
        constexpr int N = STATE_SIZE, M = 397;
        const auto twist = [](uint32_t upper, uint32_t lower, uint32_t far) {
            const uint32_t y = (upper & 0x80000000u) | (lower & 0x7FFFFFFFu);
            return far ^ (y >> 1) ^ ((0u - (y & 1u)) & 0x9908B0DFu);
        };
        int i = 0;
        for (; i < N - M; ++i) state_[i] = twist(state_[i], state_[i + 1], state_[i + M]);
        for (; i < N - 1; ++i) state_[i] = twist(state_[i], state_[i + 1], state_[i + M - N]);
        state_[N - 1] = twist(state_[N - 1], state_[0], state_[M - 1]);
        position_ = 0;
    }

    uint32_t state_[STATE_SIZE];
    int position_;
};

// The one generator of the game program, seeded with 5489 before start-up
// code runs. Tests reseed it (SeedRandom) or assign a generator of their own.
extern MT19937 GlobalRandom;

void SeedRandom(uint32_t seed);

// Uniform integer in [min(a,b), max(a,b)]: no draw when the range holds one
// value; otherwise draws are rejected above the largest multiple of the range.
int RandomRange(int a, int b);
// 0 when n < 1 (no draw), else RandomRange(0, n - 1).
int RandomBelow(int n);
// One draw times 2^-32, in [0, 1]; 1.0 for draws that round up to 2^32.
float RandomUnit();
// -1 or 1.
int RandomSign();
int RandomSign(int v);

// A random element by RandomRange(0, size - 1); end() for an empty array.
template <class V>
auto RandomItem(V& array) -> decltype(array.begin()) {
    if (array.empty()) return array.end();
    return array.begin() + RandomRange(0, static_cast<int>(array.size()) - 1);
}
template <class V>
auto RandomItemPair(V& array) -> decltype(array.begin()) {
    return RandomItem(array);
}
template <class V>
auto RandomItemString(V& array) -> decltype(array.begin()) {
    return RandomItem(array);
}

// Element Platform::rand_int() % size, from the engine's generator; only
// the first 32768 elements can be reached. end() for an empty array.
template <class V>
auto RandomItemPlatform(V& array) -> decltype(array.begin()) {
    if (array.empty()) return array.end();
    const size_t pick = static_cast<size_t>(Platform::rand_int()) % array.size();
    return array.begin() + static_cast<std::ptrdiff_t>(pick);
}
inline std::vector<std::string>::iterator PickRandomString(std::vector<std::string>& array) {
    return RandomItemPlatform(array);
}

// Weighted pick by one RandomUnit draw; weights are divided by their count,
// not their sum (see the definition). 0 for an empty array.
int PickWeightedIndex(const std::vector<float>& weights);

// One span laid out by PlaceSpansRandomly: id is left alone, size is read,
// start and lastEnd are written.
struct RandomSpan {
    int32_t id;
    int32_t size;
    int32_t start;
    int32_t lastEnd;
};

// Lays the spans left to right without overlap inside 0..length-1, with
// random gaps; when at most one cell is free they stay packed to the right.
void PlaceSpansRandomly(int length, std::vector<RandomSpan>& spans);
