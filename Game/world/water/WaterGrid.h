// The inline sub-row queries of the water's own files.
#pragma once

#include "world/World.h"
#include "world/water/Water.h"

inline bool Water::CellOfSubRow(int column, int subRow, vec2<int>& cell) const {
    const World* grid = Grid();
    if (!grid || subRow < 0) return false;
    // Sub-rows count up from the grid's last row, five to a cell: with a height of 10, sub-row 7
    // gives row 10 - 1 - 1 = 8, bit 2.
    cell = vec2<int>(column, grid->height - subRow / 5 - 1);
    return grid->IsInGrid(cell.x, cell.y);
}

inline bool Water::Filled(int column, int subRow) const {
    vec2<int> cell;
    return CellOfSubRow(column, subRow, cell) && (Grid()->CellAt(cell.x, cell.y)->water >> (subRow % 5) & 1u);
}
