// A low-high pair of the data files ("2-5"), and the two ways numbers of
// the data files become integers.
#pragma once

#include <cmath>
#include <cstdint>

template <class T>
struct ValueRange {
    T low = 0;
    T high = 0;

    bool operator==(const ValueRange& o) const { return low == o.low && high == o.high; }
    bool operator!=(const ValueRange& o) const { return !(*this == o); }
};

using IntRange = ValueRange<int32_t>;
using FloatRange = ValueRange<float>;

// Toward zero, limited to the int32 range; NaN gives 0.
inline int32_t TruncateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The nearest integer, halves rounded up: floor(x + 0.5).
inline int32_t RoundHalfUp(float value) {
    return TruncateToInt(std::floor(static_cast<double>(value) + 0.5));
}

inline IntRange RoundRange(const FloatRange& range) {
    return IntRange{RoundHalfUp(range.low), RoundHalfUp(range.high)};
}
