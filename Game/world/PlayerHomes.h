// The home cells of a network match's players, the local player's first;
// what the other player's home means to the dwarves near it (the protection
// marker over its dwarves).
#pragma once

#include <vector>

#include "framework/core/vec2.h"

inline std::vector<vec2<int>> PlayerHomeCells;
