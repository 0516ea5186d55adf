/*
 * Changes the ground in a disc around the cave god, sand to natural land or dirt to sand, treating
 * foreground and background separately. Both functions limit the radius to the level's longer side
 * and skip cells outside the grid. The way to land builds its own row widths and refreshes each
 * changed cell, while the way to sand also looks at the neighbours above and below, for trees and
 * for falls.
 */
#include "objects/CaveGodGround.h"

#include <algorithm>

#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"
#include "world/WorldCell.h"

namespace {

bool TypeHas(const World& world, int typeIndex, int property) {
    const BlockType* type = world.GetBlockType(typeIndex);
    return type && type->properties.bits.Has(property);
}

bool IsSand(const World& world, int typeIndex) { return TypeHas(world, typeIndex, PROPERTY_SAND); }

}  // namespace

void ConvertSandToLand(World& world, const vec2<int>& centre, int radius, const std::vector<int>& land) {
    if (radius < 0 || land.empty()) return;
    // No disc reaches further than across the level.
    radius = std::clamp(radius, 0, std::max(world.width, world.height));
    // Half widths of the disc per row offset, from the midpoint circle.
    std::vector<int> half(static_cast<size_t>(radius) + 1, 0);
    // Walks one eighth of the circle and mirrors it by swapping x and y. Radius 3 gives the half
    // widths 3, 3, 2, 1, so the rows are 7 cells wide at offsets 0 and 1, 5 at 2 and 3 at 3.
    int x = radius;
    int y = 0;
    int error = 1 - radius;
    while (x >= y) {
        half[static_cast<size_t>(y)] = std::max(half[static_cast<size_t>(y)], x);
        // The same x can come up for several y, so the larger value is kept, or a row could end up
        // too narrow.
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
            // Chosen before either layer changes, so both layers of a cell get the same land type.
            const int replacement = world.LandTypeAt(vec2<int>(column, row), land);
            if (IsSand(world, cell->fg)) {
                world.SetBlock(column, row, replacement, true);
                changed = true;
            }
            if (IsSand(world, cell->bg)) {
                world.SetBackBlock(column, row, replacement);
                changed = true;
            }
            if (changed) world.UpdateCellShapes(column, row);
        }
    }
}

void TurnGroundToSand(World& world, const vec2<int>& centre, int radius) {
    // The god's radius grows with every hit and a loaded one may be as large as 2^30, so this
    // limit bounds the work. A negative radius becomes 0.
    radius = std::clamp(radius, 0, std::max(world.width, world.height));
    std::vector<vec2<int>> disc;
    GetDiscCells(centre, radius, disc);
    for (const vec2<int>& c : disc) {
        if (!world.IsInGrid(c.x, c.y)) continue;
        if (world.TestCellFlag(c.x, c.y, CELL_GEN_EMPTIED)) continue;
        // Ground right above an emptied cell stays as it is, trees on it included.
        if (world.IsInGrid(c.x, c.y + 1) && world.TestCellFlag(c.x, c.y + 1, CELL_GEN_EMPTIED)) continue;
        const WorldCell* cell = world.CellAt(c.x, c.y);
        bool changed = false;
        // A world without a sand type has a negative index here; its dirt stays, but the tree
        // check below still runs.
        if (TypeHas(world, cell->fg, PROPERTY_DIRT) && world.sandType >= 0) {
            world.SetBlock(c.x, c.y, world.sandType, true);
            changed = true;
        }
        if (TypeHas(world, cell->bg, PROPERTY_DIRT) && world.sandType >= 0) {
            world.SetBackBlock(c.x, c.y, world.sandType);
            changed = true;
        }
        if (changed && world.IsInGrid(c.x, c.y + 1)) world.QueueFallCheck(world.CellIndex(c.x, c.y + 1), 1, 0, 0);
        // Doesn't depend on changed: a tree goes even if the ground under it was not dirt.
        if (world.IsInGrid(c.x, c.y - 1) && TypeHas(world, world.GetBlockIndexAt(c.x, c.y - 1), PROPERTY_TREE))
            world.DestroyBlock(c.x, c.y - 1, -1, -1, 0, false, true);
    }
}
