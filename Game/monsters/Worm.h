// The giant worm answers heavy digging. When the dwarves dig many cells
// close together, deep enough and within a short time, one breaks out of
// the ground near the digger: the ground cracks over a 2 x 2 block, the
// block breaks, the worm sinks and then tunnels sideways in a straight
// line, breaking the blocks ahead, shaking the view and biting the dwarves
// in its way, until it fades out after its distance. One at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "monsters/Monster.h"

class engFile;
class engXmlNode;

class Worm : public Monster {
public:
    static constexpr int32_t KIND = 0x8C0D;
    static constexpr int ACH_GIANT_WORM_KILLER = 34;
    // A cluster of digs grows until it holds this many.
    static constexpr int CLUSTER_LIMIT = 20;
    // Digs at most this far apart (squared cells) join one cluster.
    static constexpr int CLUSTER_REACH_SQ = 16;
    static constexpr float BITE_INTERVAL = 0.7f;

    Worm(const HashStringBase<32>& typeName, const vec2<int>& cell);

    // Its whole frame: the monster and creature frames do not run.
    void Update(float dt) override;
    bool IsOnScreen() override;
    void Die() override;
    void LoadParams(engXmlNode& element) override;
    void Save(engFile& stream) override;
    bool Load(engFile& stream) override;
    // The bite.
    void AttackBuilding() override;
    int GetDrawLayer() override { return 16; }

    // Breaks a breakable block, dropping what dirt leaves only by chance.
    void DigCell(int x, int y);

    // Fields, in order.
    int32_t direction = 1;
    int32_t distanceMin = 0;
    int32_t distanceMax = 0;
    vec2<int> lastCell;
    int32_t distance = 0;
    int32_t moved = 0;
    float dirtChance = 20.0f;
    bool digging = false;
    int32_t phase = 0;
    float phaseTimer = -1.0f;

    // The spawner; its reserved flag and countdown are the creature
    // section's (CreatureSpawners::wormReserved, wormCountdown).
    static inline float spawnTime = 1200.0f;
    static inline float killedSpawnTime = 0.0f;
    static inline int32_t crashCount = 0;
    // Digs younger than this count; the World keeps its dig history at
    // least this long.
    static inline float estimatedTime = 0.0f;
    static inline int32_t spawnDeep = 0;
    static void LoadSpawnerParams(const engXmlNode& element);
    // False (with a log line) when the bytes left cannot hold the block.
    static bool LoadSpawner(engFile& stream);
    static void ResetSpawner();
    // Called by the World after it recorded a dug block.
    static void OnCellDug(int diggerId);
    static void SpawnNear(const vec2<int>& cell);
    // The size of the first cluster of the digs (cell indexes, oldest
    // first) that reaches the crash count, or of the largest when none does.
    static int LargestCluster(const std::vector<int32_t>& digs, int width, int crash);

private:
    void UpdatePhases();
    void Tunnel(float dt);
    void UpdateAnimationTable();
    void TrackCell();
};
