// A totem with an aura. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"

class TotemEntity : public ItemEntity {
public:
    explicit TotemEntity(const Item* type) : ItemEntity(type) {}
    // The range factor of the totem's aura; it comes with the totems.
    float auraRange = 0.0f;
};
