// The frostling of the frozen camps. For now a monster of its kind with its
// straight step up along a wall, which the yeti shares.
#pragma once

#include <cstdint>

#include "monsters/Monster.h"

class Frostling : public Monster {
public:
    static constexpr int32_t KIND = 0x8C15;

    Frostling(const HashStringBase<32>& typeName, const vec2<int>& cell) : Monster(typeName, cell, KIND) {}

    bool CanMoveTo(const vec2<int>& cand, const vec2<int>& cur) override;

    // The agent's own test; a wall climber may also go straight up beside a
    // wall from where it stands or swims, or on along a wall its path
    // already follows.
    static bool CanStepUp(AI& agent, const vec2<int>& cand, const vec2<int>& cur);
};
