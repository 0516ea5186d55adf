// How far a saved cell or position may lie: no level is this many cells wide
// or high. A record holding one beyond is damaged, and the creatures' cell
// distance sums would overflow on it.
#pragma once

#include <cmath>

#include "framework/core/vec2.h"

constexpr int kFarthestCell = 1 << 13;
constexpr float kFarthestPixel = kFarthestCell * 256.0f;
// Seconds a saved timer may hold: well inside an int.
constexpr float kLongestTimer = 1e9f;

inline bool IsWithinReach(const vec2<int>& c) {
    return c.x >= -kFarthestCell && c.x <= kFarthestCell && c.y >= -kFarthestCell && c.y <= kFarthestCell;
}

// A number that is none is refused with the rest: the species' own loads
// turn positions into cells.
inline bool IsWithinReach(float v) { return std::isfinite(v) && std::fabs(v) <= kFarthestPixel; }
inline bool IsWithinReach(const vec2<float>& p) { return IsWithinReach(p.x) && IsWithinReach(p.y); }
