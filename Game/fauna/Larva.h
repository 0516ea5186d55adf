// The larva that hatches underground. For now a monster of its kind.
#pragma once

#include <cstdint>

#include "monsters/Monster.h"

class Larva : public Monster {
public:
    static constexpr int32_t KIND = 0x8C17;

    Larva(const HashStringBase<32>& typeName, const vec2<int>& cell) : Monster(typeName, cell, KIND) {}
};
