// The little dragons of a level: how many may live at once and how many do.
// Dragon eggs hatch only while fewer live than allowed. The release of the
// first flock, the eggs laid over time and the spawner's saved state come
// with the dragons themselves.
#pragma once

#include <cstdint>

class LittleDragonSpawner {
public:
    // World width in cells / 50 + the clan level / 3 (integer divisions);
    // a missing World or clan counts 0.
    static int32_t DragonCount();
    // The little dragons the creature registry holds.
    static int32_t CountDragons();
};
