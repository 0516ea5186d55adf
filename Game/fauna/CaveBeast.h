// The cave beast of the cave goblins. For now an animal of its kind.
#pragma once

#include <cstdint>

#include "fauna/Animal.h"

class CaveBeast : public Animal {
public:
    static constexpr int32_t KIND = 0x4C1D;

    CaveBeast(const HashStringBase<32>& typeName, const vec2<int>& cell) : Animal(typeName, cell, KIND) {}
};
