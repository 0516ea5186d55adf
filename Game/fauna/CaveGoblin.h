// Cave goblins and the gravestones they leave.
#pragma once

#include <cstdint>

#include "framework/core/HashStringBase.h"
#include "monsters/Monster.h"

// For now a monster of its kind; its settlement life comes with its species.
class CaveGoblin : public Monster {
public:
    static constexpr int32_t KIND = 0x8C1E;

    CaveGoblin(const HashStringBase<32>& typeName, const vec2<int>& cell) : Monster(typeName, cell, KIND) {}

    static constexpr HashStringBase<32> KIND_NAME{"cave_goblin"};
    static constexpr HashStringBase<32> GRAVESTONE_KIND_NAME{"cave_gravestone"};

    // Whether an object of this kind name hash is a cave gravestone.
    static constexpr bool IsGravestoneKind(uint32_t kindNameHash) { return kindNameHash == GRAVESTONE_KIND_NAME.hash; }

    // The settlement the goblin belongs to; 0 for none.
    int32_t settlementId = 0;
};
