// The little dragons of a level. None live at the start: the first "dirt4"
// block a dwarf digs out releases a flock near the bottom of the level.
// From then on the spawner grows the dragons up (the weakest fastest),
// brings a new one when none is left and lays eggs on "dirt4" blocks. Its
// state lives once per process and is saved in the creature section.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/vec2.h"

class engFile;

class LittleDragonSpawner {
public:
    static constexpr float CHECK_PERIOD = 5.0f;
    // Eggs: draws of a column per interval; the last one never lays.
    static constexpr int EGG_DRAWS = 30;
    // Off-screen spawn: columns drawn.
    static constexpr int SPAWN_DRAWS = 19;

    // The dragons are out in this level.
    static inline uint8_t released = 0;
    // Seconds to the next check for a level without dragons.
    static inline float checkTimer = CHECK_PERIOD;
    // Seconds to the next egg.
    static inline float eggTimer = 0.0f;
    // "params/egg_spawn_time".
    static inline float eggInterval = 10.0f;
    // "params/rise_ratio".
    static inline float riseDivisor = 3.0f;

    // Every static back to its program-start value.
    static void Reset();
    // A "dirt4" block was dug: the first time, the flock comes.
    static void Release();
    static void Update(float dt);
    // checkTimer, eggTimer, released; read for save versions 95 and above.
    static void Save(engFile& stream);
    static bool Load(engFile& stream);

    // World width in cells / 50 + the clan level / 3 (integer divisions);
    // a missing World or clan counts 0.
    static int32_t DragonCount();
    // The little dragons the creature registry holds.
    static int32_t CountDragons();

    // The row the dragons and the eggs come in: height - 5.
    static int32_t SpawnRow();
    // The playable columns of the row, ordered; (0, 0) without bounds.
    static vec2<int> RowColumns(int32_t row);
    // The columns of a flock of n spread evenly over first .. last (both
    // included when n > 1); first for every dragon when last < first.
    static std::vector<int32_t> FlockColumns(int32_t first, int32_t last, int32_t n);
    // A dragon in a column of the bottom row that is out of view; false
    // when the draws found none.
    static bool SpawnOffScreen();

private:
    static void GrowDragons(float dt);
    static void LayEgg();
};
