#include "objects/CaveGodGround.h"

#include <algorithm>

#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "framework/core/Random.h"
#include "world/World.h"

namespace {

bool IsSand(const World& world, int typeIndex) {
    const BlockType* type = world.GetBlockType(typeIndex);
    return type && type->properties.bits.Has(PROPERTY_SAND);
}

}  // namespace

void ConvertSandToLand(World& world, const vec2<int>& centre, int radius, const std::vector<int>& land) {
    if (radius < 0 || land.empty()) return;
    // Half widths of the disc per row offset, from the midpoint circle.
    std::vector<int> half(static_cast<size_t>(radius) + 1, 0);
    int x = radius;
    int y = 0;
    int error = 1 - radius;
    while (x >= y) {
        half[static_cast<size_t>(y)] = std::max(half[static_cast<size_t>(y)], x);
        half[static_cast<size_t>(x)] = std::max(half[static_cast<size_t>(x)], y);
        ++y;
        if (error < 0) {
            error += 2 * y + 1;
        } else {
            --x;
            error += 2 * (y - x) + 1;
        }
    }
    for (int dy = -radius; dy <= radius; ++dy) {
        const int row = centre.y + dy;
        const int w = half[static_cast<size_t>(std::abs(dy))];
        for (int column = centre.x - w; column <= centre.x + w; ++column) {
            const WorldCell* cell = world.IsInGrid(column, row) ? world.CellAt(column, row) : nullptr;
            if (!cell) continue;
            bool changed = false;
            if (IsSand(world, cell->fg)) {
                world.SetBlock(column, row, land[static_cast<size_t>(RandomBelow(static_cast<int>(land.size())))], true);
                changed = true;
            }
            if (IsSand(world, cell->bg)) {
                world.SetBackBlock(column, row, land[static_cast<size_t>(RandomBelow(static_cast<int>(land.size())))]);
                changed = true;
            }
            if (changed) world.UpdateCellShapes(column, row);
        }
    }
}
