// The level's water: which block type is water and how full each cell is.
// For now the queries the world model asks; the simulation comes with the
// world's simulation.
#pragma once

#include <cstdint>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class World;

class Water : public ReferenceCount, public IInstance<Water> {
public:
    Water() = default;
    Water(const Water&) = delete;
    Water& operator=(const Water&) = delete;

    // Filled sub-levels 0..5 of the cell; 0 outside the grid.
    static int LevelAt(const World& world, const vec2<int>& cell);
    // 0 outside the grid; on and below the horizon row outside the level
    // prism 6 (the horizon row) and 7 (below); otherwise LevelAt.
    static int CellKind(const World& world, const vec2<int>& cell);

    // The water block type, -1 none.
    int32_t waterType = -1;
};
