// The goblin shaman casts for the raid. For now a monster of its kind.
#pragma once

#include <cstdint>

#include "monsters/Monster.h"

class GoblinShaman : public Monster {
public:
    static constexpr int32_t KIND = 0x8C12;

    GoblinShaman(const HashStringBase<32>& typeName, const vec2<int>& cell) : Monster(typeName, cell, KIND) {}
};
