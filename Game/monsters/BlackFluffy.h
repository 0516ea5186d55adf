// The black fluffy lives in the pitch dark: it climbs along back walls and
// ledges, heals while no light reaches it, fights dwarves only while healthy
// enough and otherwise flees into the dark. Its spawner picks a black cave
// cell and waits for a dwarf to come to the set distance from it.
#pragma once

#include <cstdint>
#include <vector>

#include "monsters/Monster.h"

class engFile;

// The spawner of the kind, one per level.
struct BlackFluffySpawner {
    float spawnTime = 0.0f;
    int32_t spawnPlace = 0;
    int32_t triggerDistance = 0;
    int32_t maxCount = 0;
    int32_t keepAway = 0;
    float countdown = 0.0f;
    vec2<int> position;
    uint8_t positionDefined = 0;
};

class BlackFluffy : public Monster {
public:
    static constexpr int32_t KIND = 0x8C02;
    static constexpr int CANT_FIND_CATEGORY = 8;
    static constexpr int DEFINED_CATEGORY = 4;

    BlackFluffy(const HashStringBase<32>& typeName, const vec2<int>& cell);

    void Update(float dt) override;
    void LoadParams(engXmlNode& element) override;
    Ref<IEnemyBase> FindCandidate() override { return FindNearestVisibleDwarf(); }
    // Takes up a fight only while healthy enough.
    bool IsEnemy(IEnemyBase* candidate) override;
    // A weakened fluffy stops approaching.
    bool ShouldAvoid(IEnemyBase* candidate) override;
    void HandleNonEnemy(IEnemyBase* candidate) override;
    void AvoidTarget() override { Flee(); }
    void AttackStep() override;
    bool GoToTarget() override;
    void DrawEffects(const vec2<float>& offset) override;
    void GetNeighbours(std::vector<PathPoint*>& out, PathPoint* node, PathPoint* start, PathMaker* maker) override;
    int GetKind() override { return KIND; }

    // Health points: the fluffy attacks at or above attackHealth, and heals
    // healthRestore a second in the dark.
    float attackHealth = 0.0f;
    float healthRestore = 0.0f;
    // Set each frame: no light at its cell.
    uint8_t inDarkness = 0;

    using Spawner = BlackFluffySpawner;
    static inline Spawner spawner;

    static void LoadSpawnerParams(const engXmlNode& element);
    static void UpdateSpawner(float dt);
    static void SaveSpawner(engFile& stream);
    // False, with a log line and the state unchanged, on a short record.
    static bool LoadSpawner(engFile& stream);
    static void ResetSpawner() { spawner = Spawner(); }
    // A cell a fluffy can appear in: little water, and a ladder, a floor or
    // an object to stand on.
    static bool IsSpawnCell(const vec2<int>& cell);
    // The candidates of a new spawn position: the dark cells the spawner
    // accepts, none within the keep-away distance of a live creature.
    static void CollectSpawnCells(std::vector<vec2<int>>& out);
    // No light at the cell's centre, as the scan measures it.
    static bool IsBlackCell(const vec2<int>& cell);
};
