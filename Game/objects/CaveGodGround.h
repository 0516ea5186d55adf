// The cave god's turning of sand into land around it.
#pragma once

#include <vector>

#include "framework/core/vec2.h"

class World;

// Every cell of the filled disc of the radius around the centre (midpoint
// circle spans; cells outside the map skipped) whose foreground or
// background type has "sand" gets that layer replaced by a type picked from
// land; the cell is then refreshed. Nothing without land types.
void ConvertSandToLand(World& world, const vec2<int>& centre, int radius, const std::vector<int>& land);
