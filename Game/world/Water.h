// The level's water: which block type is water and how full each cell is.
// For now the queries the world model asks; the simulation comes with the
// world's simulation.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class World;

// A cell whose sub-levels are changing: drawn moving from the old mask to
// the new one over the remaining time (0.18 s at the start).
struct WaterMove {
    int32_t x = 0;
    int32_t y = 0;
    uint8_t oldMask = 0;
    uint8_t newMask = 0;
    float remaining = 0.0f;
};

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
    // Puts the cell's water back on the active list, so water flows into it.
    void ActivateCell(const vec2<int>& cell) { activeCells.push_back(cell); }
    // The cell's n lowest sub-levels filled (at most 5; 0 empties it), the
    // cell marked changed and activated.
    void SetLevel(World& world, const vec2<int>& cell, int n);
    // One sub-level bit (sub-rows counted from the map bottom, five a row),
    // the cell marked changed and activated; nothing outside the grid.
    void SetSubLevel(World& world, int column, int subRow);
    // The byte of a cell for the network peer's water marks.
    void SetCellMark(int cellIndex, uint8_t mark);

    // Sub-rows count fifths of a column from the bottom of the map, five
    // per cell row; bit (s mod 5) of the cell's water byte.
    static bool TestSubLevel(const World& world, int column, int subRow, int flag);
    // The sub-row is in the grid, empty, and its cell lets water in: no
    // foreground block, or the water block, or a block that water shares
    // ("collide").
    static bool CanFlowInto(const World& world, int column, int subRow, vec2<int>* cell);
    // From the point up while filled, then sideways in the direction
    // (climbing where filled) to the first point under a sub-row water
    // cannot enter; (0, 0) when a column on the way holds no water there.
    static vec2<int> FindSurface(const World& world, const vec2<int>& point, int direction);
    // The running move of the cell, or null.
    const WaterMove* FindMove(int x, int y) const;

    int32_t waterType = -1;
    std::vector<WaterMove> moves;
    // Cells whose water runs again; the simulation comes with the water.
    std::vector<vec2<int>> activeCells;
    std::vector<std::pair<int32_t, uint8_t>> cellMarks;
};
