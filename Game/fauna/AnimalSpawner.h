// The wild animals of the level: a process-wide spawner that the creature
// registry drives like every species spawner. Its parameters come from the
// "animal" spawn element of the creature descriptions; its tick orders the
// first population at once and then tops it up off screen, a kind at a
// time as the listed weights ask; its state sits in the registry's spawner
// block of the game file. It also makes one animal of a random listed kind
// on request (the cave god's gift).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "framework/core/HashStringBase.h"
#include "framework/core/vec2.h"
#include "world/GridAlgorithms.h"

class Creature;
class World;
class engFile;
class engXmlNode;

struct AnimalSpawnEntry {
    // Share of this kind in the wild population.
    int32_t weight = 1;
    HashStringBase<32> name;
    // Set by the tick when the level disables this kind.
    uint8_t disabled = 0;
};

class AnimalSpawner {
public:
    // The kinds are renamed by the current registry's bindings.
    static void LoadParams(const engXmlNode& element);
    static void Update(float dt);
    // spawnedFlag, countdown, populated and the marker, in the order the
    // registry writes them; false at the first failed read.
    static bool Load(engFile& stream);
    // An animal of a listed kind drawn uniformly; null for an empty list or
    // a kind the registry cannot make.
    static Creature* SpawnRandomAnimal(const vec2<int>& cell);
    // Program-start values.
    static void Reset();

    // The census of the tick: the live wild animals, their cells and the
    // count per type name hash.
    struct Census {
        int32_t liveCount = 0;
        std::vector<vec2<int>> cells;
        std::map<uint32_t, int32_t> counts;
    };
    static Census TakeCensus();
    // Alive, of the animal kind and neither kept in a farm, sent somewhere
    // nor the octopus of the sky.
    static bool IsWildAnimal(Creature& creature);
    // The kind for the next spawn (the census counts updated); the first
    // entry when no weight asks for more.
    static const AnimalSpawnEntry* ChooseEntry(Census& census, int32_t totalWeight);
    // The columns around the view where nothing is spawned: half a view to
    // the left of it and half a view to the right.
    static void ViewBand(const World& world, int& firstColumn, int& lastColumn);
    // The spot search of a spawn: surface cells of dirt or snow outside the
    // band and the houses, half a territory from every counted animal.
    static SurfaceSpawnRule SpotRule(const World& world, const Census& census);

    static inline std::vector<AnimalSpawnEntry> entries;
    // Percent.
    static inline float spawnCount = 0.0f;
    static inline float spawnTime = 0.0f;
    // Cells of world width per animal, and twice their spacing.
    // A territory below 1 switches the spawner off: it divides by it.
    static inline int32_t territory = 0;
    static inline float countdown = 0.0f;
    static inline uint8_t spawnedFlag = 0;
    static inline uint8_t populated = 0;
};
