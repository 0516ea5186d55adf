// The slug: a small creature of the dark upper caves that sticks to a floor,
// ceiling or wall, crawls along it with an inchworm gait, follows outer and
// inner corners, turns now and then and pauses. It never attacks; hurt, it
// crawls away. Its spawner puts slugs in complete darkness near dwarves on
// the move and, every five seconds, dooms the slugs shut in too small a
// space.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "monsters/Monster.h"

class engFile;
class engXmlNode;
class World;

class Slug : public Monster {
public:
    static constexpr int32_t KIND = 0x0C09;
    enum Side : int32_t { CEILING = 0, FLOOR = 1, LEFT_WALL = 2, RIGHT_WALL = 3 };
    // Seconds between two space checks of the spawner.
    static constexpr float VOLUME_CHECK_INTERVAL = 5.0f;
    // The spawner record: ready, countdown, 8 reserved bytes, marker.
    static constexpr int SPAWNER_RECORD_BYTES = 1 + 4 + 8 + 4;

    Slug(const HashStringBase<32>& typeName, const vec2<int>& cell);

    void Update(float dt) override;
    void OnAnimationEvent(float dt) override;
    void LoadParams(engXmlNode& element) override;
    void Save(engFile& stream) override;
    bool Load(engFile& stream) override;
    void OnDamage(IEnemyBase* attacker, float amount, int damageKind) override;
    int GetKind() override { return KIND; }
    // Not a hostile: the creature's default role.
    int GetThreatClass() override { return 8; }
    int GetDrawLayer() override { return 79; }

    // Sticks to the side (0 ceiling, 1 floor, 2 left wall, 3 right wall):
    // body angle, size, collision box and facing; any other value changes
    // nothing.
    void AttachToSurface(int newSide);
    // Not knocked back and the cell on its side blocks.
    bool IsAttached();
    // Picks the surface of a fresh slug: one of the blocked sides at random,
    // the floor when none blocks.
    void ChooseSurface();

    // Fields, in order.
    int32_t tourMin = 0;
    int32_t tourMax = 0;
    int32_t baseWidth = 0;
    int32_t baseHeight = 0;
    int32_t side = FLOOR;
    int32_t direction = 0;
    float tourClock = 0.0f;
    std::array<uint8_t, 8> reserved{};
    // Seconds until it dies for lack of space; -1 not doomed.
    float volumeTimer = -1.0f;
    float pauseClock = 0.0f;

    // Not saved: the cell of the last crawl step.
    vec2<int> crawlCell{-1, -1};
    // "params/climbs_speed", pixels a second along the surface.
    float crawlSpeed = 0.0f;

    // The spawner, once per process.
    static inline float spawnTime = 0.0f;
    static inline int32_t spawnRadius = 0;
    static inline int32_t volumeKill = 9;
    static inline float volumeKillMin = 30.0f;
    static inline float volumeKillMax = 60.0f;
    static inline float volumeClock = VOLUME_CHECK_INTERVAL;

    static void LoadSpawnerParams(const engXmlNode& element);
    static void UpdateSpawner(float dt);
    // Its block of the creature section: the bytes are checked before they
    // are read, and a short block changes nothing.
    static bool LoadSpawner(engFile& stream);
    static void SaveSpawner(engFile& stream);
    // Every slug shut in fewer than "volume_kill" free cells gets its timer.
    static void CheckVolumes();
    // Whether the spawner may put a slug in the cell.
    static bool IsSpawnCell(World& world, const vec2<int>& cell);
    static void ResetSpawner();

private:
    void Crawl(float dt);
    void StartCrawlAfter(float seconds);
};
