// The creeping and predator plant blocks of the level. For now their
// records and their section of the game file; the plants' growth comes with
// the world simulation.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class engFile;

class CreepPlantsManager : public ReferenceCount, public IInstance<CreepPlantsManager> {
public:
    struct Plant {
        vec2<int> cell;
        int32_t value = 0;
    };

    CreepPlantsManager() = default;
    CreepPlantsManager(const CreepPlantsManager&) = delete;
    CreepPlantsManager& operator=(const CreepPlantsManager&) = delete;

    // A count, the records (a cell, an int32) and an end word, whose value
    // the reader ignores. Load replaces the records; false on a short read
    // or a count the stream cannot hold.
    void Save(engFile& stream) const;
    bool Load(engFile& stream);

    std::vector<Plant> plants;

    // Called by the block-instance manager: the crystal spawner every frame,
    // the plants' processing step about once a second. Bodies come with the
    // plants' growth.
    void SpawnCrystalsAndMushrooms(float dt);
    void Process(float elapsed);
    // Back to the level's interval.
    static void ResetCrystalTimer();
    // Seconds until the next crystal attempt; one value for the whole run.
    static inline float crystalTimer = 0.0f;
};
