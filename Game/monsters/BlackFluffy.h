// The black fluffy lives in the dark and flees the light. For now a monster of
// its kind.
#pragma once

#include <cstdint>

#include "monsters/Monster.h"

class BlackFluffy : public Monster {
public:
    static constexpr int32_t KIND = 0x8C02;

    BlackFluffy(const HashStringBase<32>& typeName, const vec2<int>& cell) : Monster(typeName, cell, KIND) {}
};
