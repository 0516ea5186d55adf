#include "objects/CollisionManager.h"

#include <algorithm>

#include "session/BBox.h"
#include "world/World.h"

bool CollideBody(const BBox& box, const vec2<int>& cell, vec2<float>& depth, vec2<int>& direction, World* world,
                 bool floorBelow, AI* agent, bool slopes, bool useRegistry) {
    (void)agent;
    (void)slopes;
    if (!world) return false;
    if (useRegistry) {
        const CollisionManager* registry = CollisionManager::PeekInstance();
        if (registry && registry->FirstKindAt(cell) == 1) floorBelow = true;
    }
    const float size = static_cast<float>(world->blockSize);
    bool hit = false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int x = cell.x + j - 1;
            const int y = cell.y + i - 1;
            const bool blocked = world->IsBlocked(x, y, false, false, cell);
            if (!blocked && !(i == 2 && floorBelow)) continue;
            const float left = static_cast<float>(x) * size;
            const float top = static_cast<float>(y) * size;
            const float right = left + size;
            const float bottom = top + size;
            if (box.max.x < left || box.min.x > right || box.max.y < top || box.min.y > bottom) continue;
            float px = std::min(box.max.x - left, right - box.min.x);
            float py = std::min(box.max.y - top, bottom - box.min.y);
            if (i == 1) {
                direction.x = j == 0 ? -1 : 1;
                py = 0.0f;
            } else if (j == 1 || px > py) {
                direction.y = i == 0 ? -1 : 1;
                px = 0.0f;
            } else if (py > px) {
                direction.x = j == 0 ? -1 : 1;
                py = 0.0f;
            }
            if (depth.x == 0.0f) depth.x = px;
            if (depth.y == 0.0f) depth.y = py;
            hit = true;
        }
    return hit;
}
