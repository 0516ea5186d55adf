// The vampire guard carries the recipes of the blocks that open the level's way
// out and drops them when it dies. For now a monster of its kind.
#pragma once

#include <cstdint>
#include <vector>

#include "monsters/Monster.h"

class VampireGuard : public Monster {
public:
    static constexpr int32_t KIND = 0x8C1A;

    VampireGuard(const HashStringBase<32>& typeName, const vec2<int>& cell) : Monster(typeName, cell, KIND) {}

    // Name hashes of the recipes handed to this guard; the compass points at
    // a guard that still holds some.
    std::vector<int32_t> carriedRecipes;
};
