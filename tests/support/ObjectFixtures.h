// World objects for the tests of the World's object list and of the cell
// tests that ask after objects: an object standing on a row of cells.
#pragma once

#include "objects/ItemEntity.h"

namespace objecttest {

// Stands on `width` cells from its own cell to the right.
class WideObject : public ItemEntity {
public:
    WideObject(const Item* type, int width_) : ItemEntity(type), width(width_) {}

    bool OccupiesCell(const vec2<int>& at) const override {
        return occupiesCell && at.y == cell.y && at.x >= cell.x && at.x < cell.x + width;
    }
    void GetCellSpan(vec2<int>& first, vec2<int>& last) const override {
        first = cell;
        last = vec2<int>(cell.x + width - 1, cell.y);
    }
    void SetWidth(int cells) {
        width = cells;
        CellsChanged();
    }

    int width;
};

}  // namespace objecttest
