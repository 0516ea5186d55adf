// The level's registry of collision objects. For now the cell test the
// world's passability asks of it; the shapes come with the world objects.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class AI;
class BBox;
class World;

class CollisionManager : public ReferenceCount, public IInstance<CollisionManager> {
public:
    // Kind 15 closes a cell to movers.
    static constexpr int KIND_BLOCKING = 15;

    struct Entry {
        vec2<int> cell;
        int32_t kind = 0;
    };

    CollisionManager() = default;
    CollisionManager(const CollisionManager&) = delete;
    CollisionManager& operator=(const CollisionManager&) = delete;

    // The kind of the first object at the cell, -1 none.
    int FirstKindAt(const vec2<int>& cell) const {
        for (const Entry& entry : entries)
            if (entry.cell == cell) return entry.kind;
        return -1;
    }

    std::vector<Entry> entries;
};

// Collides a moving body's box with the blocked cells around its cell: true
// on a hit, with the depth on each axis (the first cell to give one wins;
// the caller clears both) and the direction to push back. floorBelow makes
// the row under the body solid; an agent's pass rights open and close cells,
// and the walls of the block in its own cell stand inside that cell. Slope
// blocks and the objects' own shapes come with the world objects.
bool CollideBody(const BBox& box, const vec2<int>& cell, vec2<float>& depth, vec2<int>& direction, World* world,
                 bool floorBelow, AI* agent, bool slopes, bool useRegistry);
