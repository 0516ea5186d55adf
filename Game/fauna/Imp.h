// The imp: a small flying servant of the colony, summoned by a spell, that
// fetches dropped resources. For now it is a creature of its kind with its
// load and its catches; its flights come with the fauna.
#pragma once

#include <cstdint>

#include "creatures/Creature.h"

class Imp : public Creature {
public:
    static constexpr int32_t KIND = 0x414;
    static constexpr HashStringBase<32> KIND_NAME{"imp"};

    Imp(const HashStringBase<32>& typeName, const vec2<int>& cell) : Creature(typeName, cell, KIND) {}

    // The resource carried; -1 none.
    int32_t cargo = -1;
    int32_t catchesLeft = 10;
};
