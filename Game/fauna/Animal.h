// The base of the animals: wild and farm creatures that are not monsters.
// For now a creature of the animal kind; grazing, fleeing and the farm life
// come with the fauna.
#pragma once

#include <cstdint>

#include "creatures/Creature.h"

class Animal : public Creature {
public:
    static constexpr int32_t KIND = 0x4000;

    Animal(const HashStringBase<32>& typeName, const vec2<int>& cell, int32_t kind = KIND)
        : Creature(typeName, cell, kind) {}
};
