// The goblin raid: the band of goblins at their camp, the raid's state and
// timer, the camp cell and the stash of what the goblins brought home.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class GoblinCommander : public ReferenceCount, public IInstance<GoblinCommander> {
public:
    enum RaidState : int32_t { Hold = 0, Attack = 1, Waiting = 2, Returning = 3 };

    GoblinCommander() = default;

    float raidTimer = 0.0f;
    int32_t raidState = Waiting;
    vec2<int> campCell{0, 0};
    // Resource indices the goblins delivered.
    std::vector<int32_t> stash;
    bool newDay = false;
    float recheckTimer = 0.0f;
};
