// The skeleton: the night's undead fighter. For now a monster of its kind.
#pragma once

#include <cstdint>

#include "monsters/Monster.h"

class SkeletonCreature : public Monster {
public:
    static constexpr int32_t KIND = 0x8C0A;

    SkeletonCreature(const HashStringBase<32>& typeName, const vec2<int>& cell) : Monster(typeName, cell, KIND) {}
};
