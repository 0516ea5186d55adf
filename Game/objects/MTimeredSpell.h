// The base of spells that last a while: an object with a lifetime.
#pragma once

#include "objects/ItemEntity.h"

class MTimeredSpell : public ItemEntity {
public:
    explicit MTimeredSpell(const Item* type) : ItemEntity(type) {}

    // Seconds left; -1 until the spell starts.
    float lifetime = -1.0f;
    bool expired = false;
};
