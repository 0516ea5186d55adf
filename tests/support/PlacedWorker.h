// A dwarf of the colony standing where a test puts it, under a chosen
// identifier, its body centred in its cell.
#pragma once

#include <cstdint>

#include "creatures/IEnemyBase.h"
#include "dwarves/Worker.h"
#include "world/World.h"

namespace testsupport {

class PlacedWorker : public Worker {
public:
    PlacedWorker(uint32_t identifier, const vec2<int>& at, World* level = CurrentWorld)
        : Worker(level, true, "worker") {
        id = identifier;
        EnemyManager::Instance()->SortTargets();
        cell = rawCell = at;
        // The shipped dwarf's "params/capacity".
        capacity = 3;
        const float size = level ? static_cast<float>(level->blockSize) : 40.0f;
        position = vec2<float>((static_cast<float>(at.x) + 0.5f) * size, (static_cast<float>(at.y) + 0.5f) * size);
    }
};

}  // namespace testsupport
