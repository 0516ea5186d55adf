// The creatures that live in the ground and wake when a dwarf digs near
// them: tree mites in trees, sand scorpions in sand, the little dragon in
// deep dirt. For now nothing wakes; their species come with their own work.
#pragma once

#include "framework/core/vec2.h"

class World;

// A dig starting at the cell may let mites out of a tree.
void CheckTreeMites(World& world, const vec2<int>& cell);
// A block dug out at the cell may uncover a scorpion.
void CheckSandScorpions(World& world, const vec2<int>& cell);
// A "dirt4" block dug out at the cell may uncover the little dragon.
void CheckLittleDragon(World& world, const vec2<int>& cell);
