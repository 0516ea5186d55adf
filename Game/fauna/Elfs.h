// The elves of the biome camps. For now a monster of their kind.
#pragma once

#include <cstdint>

#include "monsters/Monster.h"

class Elfs : public Monster {
public:
    static constexpr int32_t KIND = 0x8C25;

    Elfs(const HashStringBase<32>& typeName, const vec2<int>& cell) : Monster(typeName, cell, KIND) {}
};
