// The tree mite leaves a tree when a dwarf digs near it. For now a monster of
// its kind.
#pragma once

#include <cstdint>

#include "monsters/Monster.h"

class Mite : public Monster {
public:
    static constexpr int32_t KIND = 0x8C0B;

    Mite(const HashStringBase<32>& typeName, const vec2<int>& cell) : Monster(typeName, cell, KIND) {}
};
