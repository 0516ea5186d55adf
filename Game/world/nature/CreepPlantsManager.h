// The creeping and predator plants of the level: touching plants of one
// type form a colony that grows one cell at a time, more slowly the larger
// it is; two spawn steps seed new plants into completely dark cells; freshly
// grown cells keep new seeds away for a while. It also runs the spawner of
// crystals and mushrooms. Only the freshly grown points are saved: the
// colonies rebuild themselves from the plants of the loaded world.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "session/BBox.h"

class BasePlant;
class engFile;

struct PlantColony {
    // Not counted: a plant leaves its colony when it goes.
    std::vector<BasePlant*> plants;
    BBox area;
    // Seconds until the next growth attempt.
    float growTimer = 0.0f;
    int32_t blockType = -1;
};

struct RecentGrowth {
    int32_t x = 0;
    int32_t y = 0;
    // Seconds left.
    float timer = 0.0f;
};

class CreepPlantsManager : public ReferenceCount, public IInstance<CreepPlantsManager> {
public:
    CreepPlantsManager() = default;
    ~CreepPlantsManager() override = default;
    CreepPlantsManager(const CreepPlantsManager&) = delete;
    CreepPlantsManager& operator=(const CreepPlantsManager&) = delete;

    // A count, the records (x, y, float timer) and an end word whose value
    // the reader ignores. Load replaces the records; false on a short read
    // or a count the stream cannot hold.
    virtual void Save(engFile& stream) const;
    virtual bool Load(engFile& stream);

    // With the seconds gathered since the last step (1.0 or more).
    void Process(float elapsed);
    void GrowPlantAt(const vec2<int>& cell, int typeIndex);
    void AssignPlant(BasePlant* plant);
    void RemovePlant(BasePlant* plant);
    // The last colony takes its place.
    void EraseColony(int index);
    bool IsNearRecentGrowth(const vec2<int>& cell) const;
    void SpawnCreepPlant(float elapsed);
    void SpawnPredatorPlant(float elapsed);

    // One attempt of the crystal and mushroom spawner once its timer ran
    // out; nothing on a network client.
    static void SpawnCrystalsAndMushrooms(float dt);
    static void ResetCrystalTimer();

    std::vector<PlantColony> colonies;
    // Set until the first completed step: that step only resets timers.
    int32_t firstStep = 1;
    std::vector<RecentGrowth> recentGrowth;
    // Plants made since the last step; they join colonies in the next one.
    std::vector<BasePlant*> newPlants;

    // Run-global: a new level keeps them.
    static inline float creepSpawnTimer = 100.0f;
    static inline float predatorSpawnTimer = 100.0f;
    static inline float crystalTimer = 0.0f;
};

// Growth and spawning may use the cell: not in the lowest fifth of the map,
// not under deep water, not on a blocked or pyramid cell, no object, dwarf
// or creature there.
bool IsCellFreeForGrowth(const vec2<int>& cell);

// Appends the cells of the ring of this radius around the origin that the
// disc of the previous radius did not hold; extents carries the row widths
// of that disc from call to call (start it empty).
void CollectRingCells(const vec2<int>& origin, int radius, std::vector<vec2<int>>& out,
                      std::vector<vec2<int>>& extents);

// The cells a spawn step may seed in rows [top, bottom]: empty on a back
// wall, revealed, completely dark, outside closed houses and away from the
// spawn points. In row order.
void CollectPlantSpawnCells(int top, int bottom, std::vector<vec2<int>>& out);
