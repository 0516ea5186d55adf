// Beetles guard the nests that open in the world's areas when dwarves come
// near. A nest makes new beetles through the monsters manager under this kind
// name, and the beetle code finds its kind entry there by it.
#pragma once

#include <cstdint>

#include "framework/core/HashStringBase.h"
#include "monsters/Monster.h"

class Beetle : public Monster {
public:
    static constexpr int32_t KIND = 0x8C11;
    static constexpr HashStringBase<32> KIND_NAME{"beetle"};

    Beetle(const HashStringBase<32>& typeName, const vec2<int>& cell) : Monster(typeName, cell, KIND) {}

    // A dwarf on the next waypoint is fought, or avoided while fleeing.
    void AttackStep() override { BlockedPathStep(*this); }
    // The path is ready: walk on without resetting the target point.
    bool GoToTarget() override;

    // The path blocker shared by beetles, beholders and black fluffies.
    static void BlockedPathStep(Monster& self);
};
