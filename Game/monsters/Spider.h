// The spider of the deep caves. It crawls over back walls in the four
// straight directions without falling, spins webs around its resting place
// one cell at a time, turns on whatever touches its web and heals while it
// rests. Its spawner waits until the dwarves dug deep enough, then brings
// spiders into dug-out cells nobody visited for a long time.
#pragma once

#include <cstdint>
#include <vector>

#include "monsters/Monster.h"

class engFile;
class engXmlNode;

class Spider : public Monster {
public:
    static constexpr int32_t KIND = 0x8C0F;
    // Degrees a second the body turns at most.
    static constexpr float TURN_RATE = 270.0f;
    // Seconds between two spawn searches once armed.
    static constexpr float SPAWNER_DELAY = 10.0f;

    Spider(const HashStringBase<32>& typeName, const vec2<int>& cell);

    void Update(float dt) override;
    void UpdateMovement() override;
    void OnAnimationEvent(float dt) override;
    void DrawBody(const vec2<float>& offset) override;
    void LoadParams(engXmlNode& element) override;
    void Save(engFile& stream) override;
    bool Load(engFile& stream) override;
    void GetNeighbours(std::vector<PathPoint*>& out, PathPoint* node, PathPoint* goal, PathMaker* maker) override;
    bool IsWalkableCell(int x, int y, bool standFlag, bool diagonalBelow) override;
    // The species' preferred target: the nearest dwarf standing on the web.
    Ref<IEnemyBase> FindCandidate() override;
    void OnDamage(IEnemyBase* attacker, float amount, int damageKind) override;

    bool IsOnWeb(const vec2<int>& at) const;
    void SpinWeb(const vec2<int>& at);
    // Straight neighbours inside the grid with a back wall, no foreground
    // block, no water and no world object.
    void FreeCellsAround(const vec2<int>& at, std::vector<vec2<int>>& out) const;
    // A web block was touched: the first live spider whose web holds the
    // cell turns on the creature.
    static void AlertOwnerOfWeb(const vec2<int>& at, IEnemyBase* creature);

    // The four straight directions, left, right, up, down.
    static const std::vector<vec2<int>>& Directions();

    // Fields, in order.
    std::vector<vec2<int>> web;
    bool webStale = true;
    float webClock = 0.0f;
    float healRate = 0.0f;
    int32_t webMax = 10;
    int32_t webType = -1;
    float bodyAngleGoal = 0.0f;

    // The spawner.
    static inline float spawnDeep = 0.0f;
    static inline int32_t spawnRadius = 20;
    static inline float unattendedTime = 600.0f;
    static void LoadSpawnerParams(const engXmlNode& element);
    static void UpdateSpawner(float dt);
    // The block the creature section holds; false (with a log line) when
    // the bytes left cannot hold it.
    static bool LoadSpawner(engFile& stream);
    static void ResetSpawner();
    // The candidate cells of one search, in the history's order.
    static void CollectSpawnCells(std::vector<vec2<int>>& out);

    // Turns the body towards the way it walks or its target.
    void TurnBody(float dt);

private:
    void CollectWeb();
    void WorkOnWeb();
    void OnWebPath(bool found, PathMaker* maker);
};
