// The octopus of the sea: a large animal that rises from the water. For now an
// animal of its kind; its swimming and catch come with its species.
#pragma once

#include <cstdint>

#include "fauna/Animal.h"

class Octopus : public Animal {
public:
    static constexpr int32_t KIND = 0x4C1F;

    Octopus(const HashStringBase<32>& typeName, const vec2<int>& cell) : Animal(typeName, cell, KIND) {}
};
