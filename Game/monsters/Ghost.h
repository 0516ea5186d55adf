// The ghost drifts through walls at night. For now a monster of its kind.
#pragma once

#include <cstdint>

#include "monsters/Monster.h"

class Ghost : public Monster {
public:
    static constexpr int32_t KIND = 0x8C08;

    Ghost(const HashStringBase<32>& typeName, const vec2<int>& cell) : Monster(typeName, cell, KIND) {}
};
