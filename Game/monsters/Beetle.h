// Beetles. A beetle nest makes new beetles through the monsters manager under
// this kind name, and the beetle code finds its kind entry there by it. For
// now a monster of its kind; its nests and digging come with its species.
#pragma once

#include <cstdint>

#include "framework/core/HashStringBase.h"
#include "monsters/Monster.h"

class Beetle : public Monster {
public:
    static constexpr int32_t KIND = 0x8C11;
    static constexpr HashStringBase<32> KIND_NAME{"beetle"};

    Beetle(const HashStringBase<32>& typeName, const vec2<int>& cell) : Monster(typeName, cell, KIND) {}
};
