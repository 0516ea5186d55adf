// The shaman a god's altar calls. For now a creature of its kind on the monster
// base.
#pragma once

#include <cstdint>

#include "monsters/Monster.h"

class AltarShaman : public Monster {
public:
    static constexpr int32_t KIND = 0x0C21;

    AltarShaman(const HashStringBase<32>& typeName, const vec2<int>& cell) : Monster(typeName, cell, KIND) {}
};
