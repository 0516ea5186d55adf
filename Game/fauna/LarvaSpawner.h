// The larvae of a level are placed once, when its map starts: a share of
// the world's cells, set by the creature data, gets a sleeping larva inside
// an unrevealed dirt block deep below the surface. One set of values per
// process; the pending flag is the creature section's larva byte.
#pragma once

#include <cstdint>

#include "framework/core/vec2.h"

class World;
class engXmlNode;

class LarvaSpawner {
public:
    // Failed placements tried again, in all, before every attempt counts.
    static constexpr int MAX_RETRIES = 20;
    // Rows kept clear of the bottom and columns of the row's ends.
    static constexpr int BOTTOM_MARGIN = 10;
    static constexpr int SIDE_MARGIN = 5;

    // "params/spawn_deep": percent of the world height below the horizon.
    static inline float spawnDepth = 0.0f;
    // "params/spawn_population": percent of the world's cells.
    static inline float spawnPopulation = 0.0f;

    static void Reset();
    static void LoadParams(const engXmlNode& element);
    static void Update(float dt);
    static bool IsPending();

    // Larvae the population asks of a world of that size.
    static int32_t Count(int32_t worldWidth, int32_t worldHeight);
    // A cell that may take a sleeping larva.
    static bool CanHold(const World& world, const vec2<int>& at);
};
