// The little dragon sleeps in deep dirt and wakes when a dwarf digs it out.
// For now nothing wakes; it comes with its own work. (Tree mites and sand
// scorpions wake through `Mite` and `Scorpion`.)
#pragma once

#include "framework/core/vec2.h"

class World;

// A "dirt4" block dug out at the cell may uncover the little dragon.
void CheckLittleDragon(World& world, const vec2<int>& cell);
