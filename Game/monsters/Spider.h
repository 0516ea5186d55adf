// The spider spins webs and waits in them. For now a monster of its kind.
#pragma once

#include <cstdint>

#include "monsters/Monster.h"

class Spider : public Monster {
public:
    static constexpr int32_t KIND = 0x8C0F;

    Spider(const HashStringBase<32>& typeName, const vec2<int>& cell) : Monster(typeName, cell, KIND) {}
};
