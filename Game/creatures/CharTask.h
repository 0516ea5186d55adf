// A work order of the colony's task board. For now what the world reads of
// a dig order: its cell, the block it targets and whether it is forced.
#pragma once

#include <cstdint>

#include "framework/core/vec2.h"

class ItemEntity;

class CharTask {
public:
    vec2<int> cell;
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
