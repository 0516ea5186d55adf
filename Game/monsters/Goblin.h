// The goblin of the raids. For now a monster of its kind.
#pragma once

#include <cstdint>

#include "monsters/Monster.h"

class Goblin : public Monster {
public:
    static constexpr int32_t KIND = 0x8C0C;

    Goblin(const HashStringBase<32>& typeName, const vec2<int>& cell) : Monster(typeName, cell, KIND) {}

    // Set to 5 s when the camp breaks.
    static inline float campLostCountdown = 0.0f;
};
