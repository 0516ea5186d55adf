// The cave god's work on the ground around it: sand turned back into land
// where it is pleased, earth turned into sand where it strikes.
#pragma once

#include <vector>

#include "framework/core/vec2.h"

class World;

// Every cell of the filled disc of the radius around the centre (midpoint
// circle spans; cells outside the map skipped) whose foreground or
// background type has "sand" gets that layer replaced by the natural land
// type of the cell among land; the cell is then refreshed. Nothing without
// land types.
void ConvertSandToLand(World& world, const vec2<int>& centre, int radius, const std::vector<int>& land);

// Every cell of the disc of the radius around the centre (radius 1: the
// centre alone) inside the grid, unless it or the cell below it was emptied
// by the level generator: a "dirt" foreground or background becomes the
// world's sand (the cell below is then checked for a fall), and a "tree"
// standing in the cell above is destroyed.
void TurnGroundToSand(World& world, const vec2<int>& centre, int radius);
