// The frostling of the frozen camps. For now a monster of its kind.
#pragma once

#include <cstdint>

#include "monsters/Monster.h"

class Frostling : public Monster {
public:
    static constexpr int32_t KIND = 0x8C15;

    Frostling(const HashStringBase<32>& typeName, const vec2<int>& cell) : Monster(typeName, cell, KIND) {}
};
