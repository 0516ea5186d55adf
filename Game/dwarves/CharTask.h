// A work order of the colony's task board. For now what the world reads of
// a dig order: its cell, the block it targets and whether it is forced.
#pragma once

#include <cstdint>

#include "framework/core/vec2.h"

class IEnemyBase;
class ItemEntity;

class CharTask {
public:
    // Order kinds, one bit each.
    enum : int32_t {
        KIND_DIG = 1,
        KIND_BUILD = 2,
        KIND_FISHING = 16,
        KIND_REPLACE = 128,
        KIND_SHEAR = 512,
        KIND_CATCH = 1024,
        KIND_FREE = 2048,
    };

    int32_t kind = KIND_DIG;
    vec2<int> cell;
    // A build or replace order's resource; -1 none.
    int32_t resource = -1;
    // Made while the player drags orders over cells.
    bool dragging = false;
    // A dwarf has taken the order.
    bool taken = false;
    // The creature a creature mark works on; not held.
    const IEnemyBase* creature = nullptr;
    // The block type to dig, -1 none.
    int32_t targetType = -1;
    // The block type a build order puts at the cell, -1 none.
    int32_t buildType = -1;
    // 1 foreground, 0 background.
    int32_t layer = 1;
    bool forced = false;
    // The world object the order works on; not held.
    ItemEntity* targetObject = nullptr;
};
