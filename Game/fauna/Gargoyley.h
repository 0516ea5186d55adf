// The gargoyle that wakes from stone. For now a monster of its kind.
#pragma once

#include <cstdint>

#include "monsters/Monster.h"

class Gargoyley : public Monster {
public:
    static constexpr int32_t KIND = 0x8C1C;

    Gargoyley(const HashStringBase<32>& typeName, const vec2<int>& cell) : Monster(typeName, cell, KIND) {}
};
