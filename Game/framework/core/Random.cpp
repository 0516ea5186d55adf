#include "framework/core/Random.h"

#include <algorithm>
#include <utility>

// The default constructor is constexpr: constant initialisation, no start-up
// order to worry about.
MT19937 GlobalRandom;

void SeedRandom(uint32_t seed) { GlobalRandom.Seed(seed); }

int RandomRange(int a, int b) {
    const int lo = std::min(a, b);
    const int hi = std::max(a, b);
    const uint32_t n = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1u;
    if (n == 1u) return lo;
    if (n == 0u) return static_cast<int>(static_cast<uint32_t>(lo) + GlobalRandom.Next());
    // A power of two takes the first draw's low bits, as the test below
    // would, without its divisions.
    if ((n & (n - 1u)) == 0u) return static_cast<int>(static_cast<uint32_t>(lo) + (GlobalRandom.Next() & (n - 1u)));
    // The bound and a division-free remainder for the range, kept for the
    // next call: callers draw from the same range many times in a row. The
    // draws and their results are those of "r / n < top / n" and "r % n".
    struct RangeCache {
        uint32_t n = 0;
        uint32_t limit = 0;  // draws at or above it are drawn again
        bool all = false;    // every draw is taken
        uint64_t magic = 0;
    };
    thread_local RangeCache cache;
    if (cache.n != n) {
        const uint32_t top = 0xFFFFFFFFu;
        cache.n = n;
        cache.all = top % n == n - 1u;
        cache.limit = top - top % n;
        cache.magic = ~uint64_t{0} / n + 1u;
    }
    for (;;) {
        const uint32_t r = GlobalRandom.Next();
        if (cache.all || r < cache.limit) {
            const uint64_t low = cache.magic * r;
            const uint32_t rest = static_cast<uint32_t>((static_cast<unsigned __int128>(low) * n) >> 64);
            return static_cast<int>(static_cast<uint32_t>(lo) + rest);
        }
    }
}

int RandomBelow(int n) { return n < 1 ? 0 : RandomRange(0, n - 1); }

float RandomUnit() {
    // The conversion rounds to nearest; 2^-32 is exact in float.
    return static_cast<float>(GlobalRandom.Next()) * (1.0f / 4294967296.0f);
}

int RandomSign() { return RandomRange(0, 1) * 2 - 1; }

int RandomSign(int v) { return v * (RandomRange(0, 1) * 2 - 1); }

int PickWeightedIndex(const std::vector<float>& weights) {
    const size_t n = weights.size();
    if (n == 0) return 0;
    std::vector<std::pair<int, float>> pairs;
    pairs.reserve(n);
    const float count = static_cast<float>(n);
    for (size_t i = 0; i < n; ++i) pairs.emplace_back(static_cast<int>(i), weights[i] / count);
    // Stable, so equal weights keep the order of their positions.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& x, const auto& y) { return x.second < y.second; });
    const float u = RandomUnit();
    float sum = 0.0f;
    for (const auto& pair : pairs) {
        sum += pair.second;
        if (sum > u) return pair.first;
    }
    // Nothing passed u: the first of the largest weights, when above 0.
    int best = -1;
    float bestWeight = 0.0f;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].second > bestWeight) {
            bestWeight = pairs[i].second;
            best = static_cast<int>(i);
        }
    }
    return best >= 0 ? pairs[static_cast<size_t>(best)].first : pairs.front().first;
}

void PlaceSpansRandomly(int length, std::vector<RandomSpan>& spans) {
    int edge = length - 1;
    for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
        it->lastEnd = edge;
        it->start = edge - it->size + 1;
        edge -= it->size;
    }
    if (edge <= 0) return;
    int pos = 0;
    for (RandomSpan& span : spans) {
        const int choices = span.lastEnd - span.size - pos + 2;
        const int gap = choices > 0 ? RandomBelow(choices) : 0;
        span.start = pos + gap;
        pos = span.start + span.size;
    }
}
