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
    // The byte of a cell for the network peer's water marks.
    void SetCellMark(int cellIndex, uint8_t mark);

    int32_t waterType = -1;
    // Cells whose water runs again; the simulation comes with the water.
    std::vector<vec2<int>> activeCells;
    std::vector<std::pair<int32_t, uint8_t>> cellMarks;
};
