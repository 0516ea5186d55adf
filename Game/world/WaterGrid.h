// The inline sub-row queries of the water's own files.
#pragma once

#include "world/Water.h"
#include "world/World.h"

// Sub-row 7 in a grid 10 cells high tests bit 2 of row 8. Negative sub-rows are refused before the
// division, which would round -1 to row 9.
inline bool Water::Filled(int column, int subRow) const {
    const World* grid = Grid();
    if (!grid || subRow < 0) return false;
    const int y = grid->height - subRow / 5 - 1;
    return grid->IsInGrid(column, y) && (grid->CellAt(column, y)->water >> (subRow % 5) & 1u);
}

// The cell is written even when it lies outside the grid; use it only on true.
inline bool Water::CellOfSubRow(int column, int subRow, vec2<int>& cell) const {
    const World* grid = Grid();
    if (!grid || subRow < 0) return false;
    cell = vec2<int>(column, grid->height - subRow / 5 - 1);
    return grid->IsInGrid(cell.x, cell.y);
}
