// The giant worm's spawner as the dig history sees it: the time window of
// digs it looks at, and its check after each recorded dig. The spawning
// itself comes with the monsters; for now the worm is a monster of its kind.
#pragma once

#include <cstdint>

#include "monsters/Monster.h"

class Worm : public Monster {
public:
    static constexpr int32_t KIND = 0x8C0D;

    Worm(const HashStringBase<32>& typeName, const vec2<int>& cell) : Monster(typeName, cell, KIND) {}

    // Seconds of dig history the spawner looks back over.
    static inline float timeWindow = 0.0f;
    // Runs after a dig is recorded, with the digger's id.
    static void CheckSpawn(int actorId) {
        lastDigger = actorId;
        ++checks;
    }
    static inline int32_t lastDigger = 0;
    static inline int32_t checks = 0;
};
