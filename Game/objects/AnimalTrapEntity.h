// A trap that catches animals. For now it is built from its item type, is
// listed while it lives and holds its state and the creature it caught; its
// behaviour comes with its own subsystem.
#pragma once

#include <cstdint>

#include "framework/core/CacheContainer.h"
#include "objects/ItemEntity.h"

class AnimalTrapEntity : public ItemEntity, public CacheContainer<AnimalTrapEntity> {
public:
    explicit AnimalTrapEntity(const Item* type) : ItemEntity(type) {}

    bool IsAtCell(const vec2<int>& at) override { return GetCell() == at; }

    enum : int32_t { STATE_NONE = 0, STATE_OPEN = 1, STATE_CLOSING = 2, STATE_CLOSED = 3, STATE_OPENING = 4 };
    int32_t state = STATE_NONE;
    // Closed over its cell and still in the world.
    bool IsShut() const { return !removed && state == STATE_CLOSED; }
    // The identifier of the creature it holds; 0 none.
    uint32_t ownerIdentifier = 0;
};
