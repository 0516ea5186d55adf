// The zombie walks at night and burns at dawn. For now a monster of its kind.
#pragma once

#include <cstdint>

#include "monsters/Monster.h"

class Zombie : public Monster {
public:
    static constexpr int32_t KIND = 0x8C03;

    Zombie(const HashStringBase<32>& typeName, const vec2<int>& cell) : Monster(typeName, cell, KIND) {}
};
