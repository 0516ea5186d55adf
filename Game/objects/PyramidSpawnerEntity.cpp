#include "objects/PyramidSpawnerEntity.h"

#include <vector>

#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"

bool PyramidSpawnerEntity::IsInPyramid(const vec2<int>& cell) {
    const World* world = CurrentWorld;
    if (!world) return false;
    std::vector<vec2<int>> around;
    for (CacheContainer* listed : GetCacheList()) {
        const auto* spawner = static_cast<const PyramidSpawnerEntity*>(listed);
        if (spawner->broken) continue;
        const int left = spawner->box[0];
        const int top = spawner->box[1];
        if (cell.x < left - 3 || cell.x > left + spawner->box[2] + 3 || cell.y < top - 3 ||
            cell.y > top + spawner->box[3] + 3)
            continue;
        around.clear();
        GetCircleCells(cell, 3, around);
        for (const vec2<int>& at : around) {
            if (!world->IsInGrid(at.x, at.y)) continue;
            const BlockType* type = world->GetBlockTypeAt(at.x, at.y);
            if (type && type->properties.bits.Has(PROPERTY_PYRAMID_BLOCK)) return true;
        }
    }
    return false;
}
