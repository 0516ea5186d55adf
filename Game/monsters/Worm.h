// The giant worm's spawner as the dig history sees it: the time window of
// digs it looks at, and its check after each recorded dig. The spawning
// itself comes with the monsters.
#pragma once

#include <cstdint>

class Worm {
public:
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
