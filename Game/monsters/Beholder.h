// The floating eye that guards the predefined rooms. For now a monster of its
// kind.
#pragma once

#include <cstdint>

#include "monsters/Monster.h"

class Beholder : public Monster {
public:
    static constexpr int32_t KIND = 0x8C0E;

    Beholder(const HashStringBase<32>& typeName, const vec2<int>& cell) : Monster(typeName, cell, KIND) {}
};
