// A totem with an aura; a totem starts the room search of its house. For
// now the rest of its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"
#include "world/houses/Houses.h"

class TotemEntity : public ItemEntity {
public:
    explicit TotemEntity(const Item* type) : ItemEntity(type) {}
    // The range factor of the totem's aura; it comes with the totems.
    float auraRange = 0.0f;

    // A totem outside any house looks for its room every second.
    void TickSecond(float dt) override;
    // The house holding the totem; null until a search found one.
    Ref<House> house;
};
