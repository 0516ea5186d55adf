// The farm chicken. For now an animal of its kind.
#pragma once

#include <cstdint>

#include "fauna/Animal.h"

class Chicken : public Animal {
public:
    static constexpr int32_t KIND = 0x4C04;

    Chicken(const HashStringBase<32>& typeName, const vec2<int>& cell) : Animal(typeName, cell, KIND) {}
};
