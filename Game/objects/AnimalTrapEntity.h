// A trap that catches animals. For now it is built from its item type, is
// listed while it lives and names the creature it caught; its behaviour
// comes with its own subsystem.
#pragma once

#include <cstdint>

#include "framework/core/CacheContainer.h"
#include "objects/ItemEntity.h"

class AnimalTrapEntity : public ItemEntity, public CacheContainer<AnimalTrapEntity> {
public:
    explicit AnimalTrapEntity(const Item* type) : ItemEntity(type) {}

    bool IsAtCell(const vec2<int>& at) override { return GetCell() == at; }

    // The identifier of the creature it holds; 0 none.
    uint32_t ownerIdentifier = 0;
};
