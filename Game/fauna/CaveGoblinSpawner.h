// The cave goblin settlements of a level: which caves wait for a dwarf,
// the settlement each becomes once one comes near, its population kept up
// to what its free space allows, and its end with its main building. The
// state lives once per process and is saved in the creature section.
#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "framework/core/vec2.h"
#include "session/BBox.h"

class Creature;
class Item;
class engFile;
class engXmlNode;
struct ZoneRecord;

enum CaveGoblinSettlementKind : int32_t {
    CAVE_GOBLIN_BARRACK = 0,
    CAVE_GOBLIN_FARM = 1,
    CAVE_GOBLIN_GRAVE = 2,
};

struct CaveGoblinSettlement {
    static constexpr float RESPAWN_PERIOD = 60.0f;
    static constexpr float RECOUNT_DELAY = 10.0f;
    static constexpr int CELLS_PER_FRAME = 10;
    static constexpr int CELLS_PER_GOBLIN = 25;
    static constexpr int BIOME_LIMIT = 7;

    int32_t id = 0;
    int32_t mainBuildingId = 0;
    vec2<int> anchor;
    int32_t population = 0;
    int32_t populationLimit = -1;
    float respawnTimer = RESPAWN_PERIOD;
    uint8_t fillNow = 1;
    int32_t kind = CAVE_GOBLIN_BARRACK;
    float warriorChance = 0.8f;
    BBox area;
    int32_t skin = -1;
    // Resource indices the goblins brought home.
    std::vector<int32_t> stock;
    // The free-space count, spread over frames; not saved. The visited
    // cells are bits over the counted disc's box, cut to the world.
    std::vector<uint64_t> visited;
    vec2<int> boxOrigin;
    int32_t boxWidth = 0;
    int32_t boxHeight = 0;
    std::deque<int32_t> queue;
    int32_t gridWidth = 0;
    uint8_t counting = 0;
    int32_t freeCells = 0;
    float countdown = 0.0f;
    std::vector<int32_t> members;

    // Counts the free cells around the anchor, at most CELLS_PER_FRAME a
    // call; the limit follows when the count ends.
    void UpdatePopulationLimit(float dt);
    // Sets the cell's visited bit; false when it was set already.
    bool MarkVisited(int x, int y);
    // The chance of a warrior among the spawned goblins of a kind.
    static float WarriorChanceOf(int32_t kind);
};

class CaveGoblinSpawner {
public:
    static constexpr float CHECK_PERIOD = 0.5f;
    static constexpr float RESPAWN_PASS = 5.0f;
    // Squared cell distance from the level portal inside which no cave waits.
    static constexpr float PORTAL_CLEARANCE_SQ = 230.0f;

    static inline int32_t spawnCaveArea = 0;
    static inline int32_t spawnRadius = 0;
    static inline int32_t checkPopRadius = 0;
    static inline uint8_t armed = 0;
    static inline float checkTimer = 0.0f;
    static inline float respawnTimer = 0.0f;
    // Indices into World::zones.
    static inline std::vector<int32_t> candidateCaves;
    static inline std::vector<CaveGoblinSettlement> settlements;

    // Every static back to its program-start value.
    static void Reset();
    // The "spawn" element "cave_goblin"; an invalid element changes nothing.
    static void LoadParams(const engXmlNode& element);
    static void Update(float dt);
    static void UpdateSettlements(float dt);
    // A warrior when the draw is below warriorChance; null when none was made.
    static Creature* SpawnGoblin(const vec2<int>& cell, float warriorChance);
    static CaveGoblinSettlement* FindSettlement(int32_t id);
    // A skin index below the type's "skins_count"; 0 without one.
    static int32_t DrawSkin(const Item* type);
    static CaveGoblinSettlement* FindSettlementByBuilding(int32_t mainBuildingId);

    // Carves the cave into a settlement and registers it for its main
    // building (none without a main building type).
    static void GenerateSettlement(const ZoneRecord& cave);
    // A tree of the planet's kinds growing up from the cell, when the cells
    // above are free.
    static void PlantTree(const vec2<int>& cell);

    static void Save(engFile& stream);
    // Save versions above 251; false on a failed read.
    static bool Load(engFile& stream);

private:
    static void ChooseCaves();
    static void CheckDwarves();
};

// (id, weight) pairs: the weights are divided by their sum, then drawn.
int32_t PickByWeight(std::vector<std::pair<int32_t, float>> pairs);
// Sorted by ascending weight, the id of the first running sum above a draw
// in [0, 1); the first of the largest weight when none is; 0 for none.
int32_t PickByNormalizedWeight(std::vector<std::pair<int32_t, float>> pairs);
