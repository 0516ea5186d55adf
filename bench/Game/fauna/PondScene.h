// Ponds for the fish benchmarks: closed rooms of full water cut into the
// rock below the surface of the generated level, walled with stone.
#pragma once

#include <algorithm>
#include <vector>

#include "framework/core/HashStringBase.h"
#include "framework/core/vec2.h"
#include "world/World.h"

namespace faunabench {

struct PondLayout {
    int count = 20;
    int width = 10;
    int height = 4;
    // Rows below the horizon of the first pond's top.
    int depth = 10;
    // Columns between two ponds, and the row steps of their tops.
    int gap = 12;
    int rowStep = 8;
    int rowCycle = 3;
};

// The ponds' top left cells.
inline std::vector<vec2<int>> CutPonds(World& world, const PondLayout& layout) {
    std::vector<vec2<int>> corners;
    const int stone = std::max(0, world.FindBlockTypeIndex(HashStringBase<32>("stone")));
    const int top = world.horizonRow + layout.depth;
    for (int i = 0; i < layout.count; ++i) {
        const vec2<int> corner(12 + i * (layout.width + layout.gap), top + (i % layout.rowCycle) * layout.rowStep);
        for (int y = corner.y - 1; y <= corner.y + layout.height; ++y)
            for (int x = corner.x - 1; x <= corner.x + layout.width; ++x) {
                WorldCell* c = world.CellAt(x, y);
                if (!c) continue;
                const bool inside =
                    x >= corner.x && x < corner.x + layout.width && y >= corner.y && y < corner.y + layout.height;
                c->fg = static_cast<int16_t>(inside ? -1 : stone);
                c->water = static_cast<uint8_t>(inside ? 0x1f : 0);
                c->flags = static_cast<uint16_t>(c->flags & ~CELL_UNREVEALED);
            }
        corners.push_back(corner);
    }
    return corners;
}

}  // namespace faunabench
