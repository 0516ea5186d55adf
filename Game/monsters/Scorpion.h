// The sand scorpion wakes when a dwarf digs its sand. For now a monster of its
// kind.
#pragma once

#include <cstdint>

#include "monsters/Monster.h"

class Scorpion : public Monster {
public:
    static constexpr int32_t KIND = 0x8C18;

    Scorpion(const HashStringBase<32>& typeName, const vec2<int>& cell) : Monster(typeName, cell, KIND) {}
};
