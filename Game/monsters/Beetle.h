// Beetles guard the nests that open in the world's areas when dwarves come
// near. A nest makes new beetles through the monsters manager under this kind
// name, and the beetle code finds its kind entry there by it.
//
// The beetle wanders sideways near its nest, pauses now and then and fights
// what comes into view inside its nest's brood radius. The nest list and the
// spawner that fills it live here as process-wide statics, saved in the
// creature section.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "creatures/PathMaker.h"
#include "framework/core/HashStringBase.h"
#include "monsters/Monster.h"

class engFile;
class engXmlNode;

// One nest of the level.
struct BeetleNest {
    int32_t id = 0;
    int32_t x = 0;
    int32_t y = 0;
    // No new nest is placed within this many cells of it.
    float radius = 0.0f;
    int32_t living = 0;
    // Seconds until the next beetle hatches; -1 none pending.
    float respawnTimer = -1.0f;
    uint8_t destroyed = 0;
    // Hatched so far, the first brood included.
    int32_t spawnedTotal = 0;
};

// The spawner's running state, one per level.
struct BeetleSpawnerState {
    float spawnTime = 0.0f;
    int32_t spawnRadius = 0;
    float countdown = 0.0f;
    bool ready = false;
    // The nests are looked after each time it runs out.
    float nestClock = 5.0f;
    std::vector<BeetleNest> nests;
};

class Beetle : public Monster {
public:
    static constexpr int32_t KIND = 0x8C11;
    static constexpr HashStringBase<32> KIND_NAME{"beetle"};
    static constexpr HashStringBase<32> NEST_ITEM{"beetle_nest"};
    // Seconds between two looks at the nests.
    static constexpr float NEST_PERIOD = 5.0f;
    // Seconds from a loss to the next hatch.
    static constexpr float RESPAWN_DELAY = 10.0f;
    // The achievement of the tenth destroyed nest and its counter.
    static constexpr int ACH_DISINSECTOR = 40;
    static constexpr int DESTROYED_NESTS_COUNTER = 8;
    static constexpr int DISINSECTOR_COUNT = 10;
    // Seconds the broken nest fades.
    static constexpr float NEST_FADE = 0.3f;

    Beetle(const HashStringBase<32>& typeName, const vec2<int>& cell);

    void Update(float dt) override;
    void LoadParams(engXmlNode& element) override;
    void Save(engFile& stream) override;
    bool Load(engFile& stream) override;
    // Its nest has one beetle less.
    void Die() override;
    // The nearest target in sight and inside the nest's brood radius.
    Ref<IEnemyBase> FindCandidate() override;
    // A dwarf on the next waypoint is fought, or avoided while fleeing.
    void AttackStep() override { BlockedPathStep(*this); }
    // The path is ready: walk on without resetting the target point.
    bool GoToTarget() override;
    int GetKind() override { return KIND; }

    // The path blocker shared by beetles, beholders and black fluffies.
    static void BlockedPathStep(Monster& self);

    // The cell of its nest; (0, 0) without one.
    vec2<int> GetNestCell() const;
    // A sideways walk of min to max cells; false while the last one is too
    // recent.
    bool Wander(int minCells, int maxCells);

    // The nest list and the spawner.
    static void SpawnNest(const vec2<int>& cell, int radius);
    static void UpdateNests();
    static bool IsInsideNestRadius(const vec2<int>& cell);
    static int FindNestIndex(int32_t id);
    static void AddNest(const BeetleNest& nest);
    static void LoadSpawnerParams(const engXmlNode& element);
    static void UpdateSpawner(float dt);
    static void SaveSpawner(engFile& stream);
    static bool LoadSpawner(engFile& stream);
    // Back to the program-start state.
    static void ResetSpawner();
    static inline BeetleSpawnerState spawner;

    // Fields, in order.
    int32_t nestId = 0;
    float pauseClock = 2.0f;
    int32_t broodRadius = 15;

private:
    // A new beetle of the nest at its cell; null when none was made.
    static Beetle* HatchAt(const BeetleNest& nest);
    static void BreakNestObject(const BeetleNest& nest);
};

// Keeps the beetle near its nest: nodes outside the brood radius cost far
// more than any inside it.
class PathBeetle : public PathMaker {
public:
    PathBeetle(AI* owner, PathContainer* container);

    int Heuristic(PathPoint* node, PathPoint* goal) override;

    vec2<int> nestCell;
};

// The beetle's sideways walk: no goal cell, drawn to the world's edge on the
// walk's side and never farther than the walk distance from where it began.
class PathBeetleWalk : public PathBeetle {
public:
    // distance: cells, its sign the direction (positive right).
    PathBeetleWalk(AI* owner, PathContainer* container, int32_t distance);

    int Heuristic(PathPoint* node, PathPoint* goal) override;
    bool IsPassable(const vec2<int>& cell, const vec2<int>& from) override;

    int32_t walkDistance = 0;
};

// The cells a grid walk visited, by linear index (x + y * width), and the
// grid's size.
struct VisitedCells {
    std::set<int> indexes;
    int width = 0;
    int height = 0;
};

// The eight neighbours of the cell not yet visited, rows from above,
// appended to out. Neighbours outside the grid are left out: their linear
// index would name a cell on the other side of the grid.
void CollectFreeNeighbourCells(const vec2<int>& cell, const VisitedCells& visited, std::vector<vec2<int>>& out);
