// The little dragon that hatches from an egg in deep dirt. For now a monster of
// its kind.
#pragma once

#include <cstdint>

#include "monsters/Monster.h"

class LittleDragon : public Monster {
public:
    static constexpr int32_t KIND = 0x8C13;

    LittleDragon(const HashStringBase<32>& typeName, const vec2<int>& cell) : Monster(typeName, cell, KIND) {}
};
