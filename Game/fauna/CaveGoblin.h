// Cave goblins and the gravestones they leave.
#pragma once

#include <cstdint>

#include "framework/core/HashStringBase.h"

class CaveGoblin {
public:
    static constexpr HashStringBase<32> KIND_NAME{"cave_goblin"};
    static constexpr HashStringBase<32> GRAVESTONE_KIND_NAME{"cave_gravestone"};

    // Whether an object of this kind name hash is a cave gravestone.
    static constexpr bool IsGravestoneKind(uint32_t kindNameHash) {
        return kindNameHash == GRAVESTONE_KIND_NAME.hash;
    }
};
