// The raider of the goblin raid. Goblins live at their camp and walk short
// tours around it; ordered to attack, they walk to the colony's start cell,
// take one unit of the stock, carry it home in a bag and deliver it to the
// raid's stash. They build ladders where their path climbs, defend the camp,
// flee home when badly hurt away from it and strike harder beside a shaman.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/Colors.h"
#include "monsters/Monster.h"

class engFile;
class engXmlNode;
class PathMaker;

class Goblin : public Monster {
public:
    static constexpr int32_t KIND = 0x8C0C;
    static constexpr int32_t ACH_KILL_GOBLINS = 0;
    static constexpr int32_t ACH_MEGAKILL_GOBLINS = 22;
    // A shaman this near (squared cells) strengthens an attacking goblin.
    static constexpr int32_t SHAMAN_REACH_SQ = 64;
    static constexpr float SHAMAN_BONUS = 0.1f;
    static constexpr float SHAMAN_SPEED = 1.2f;
    // Jobs of the goblin's life.
    static constexpr int32_t JOB_GO_HOME = AIAction::GoHome;
    static constexpr int32_t JOB_RAID = AIAction::ReturnHome;
    static constexpr int32_t JOB_TOUR = AIAction::Wander;

    Goblin(const HashStringBase<32>& typeName, const vec2<int>& cell);
    ~Goblin() override;

    void Update(float dt) override;
    void DrawEffects(const vec2<float>& offset) override;
    void Die() override;
    void LoadParams(engXmlNode& element) override;
    void Save(engFile& stream) override;
    bool Load(engFile& stream) override;
    bool CanMoveTo(const vec2<int>& cand, const vec2<int>& cur) override;
    Ref<IEnemyBase> FindCandidate() override;
    bool ShouldAvoid(IEnemyBase* candidate) override;
    void HandleNonEnemy(IEnemyBase* candidate) override;
    void AttackBuilding() override;
    int GetKind() override { return KIND; }
    void OnDamage(IEnemyBase* attacker, float amount, int damageKind) override;
    bool IsHostileTo(IEnemyBase* other) override;
    // Its own pace on top of what slows every creature (blocks, affects).
    float GetSpeed() override { return AI::speedFactor * pace; }

    // Orders of the raid and of the goblin itself.
    bool GoRaid();
    void GoHome(bool force);
    // One unit of an ordinary resource of the stock goes into the bag.
    void Steal();
    // The bag goes into the raid's stash.
    void Deliver();
    void DropLoot();
    void DrawLoot(const vec2<float>& offset);
    // Carried resources drawn at the agent's animation point, in its tint,
    // stacked up to three, tilted towards its facing and bobbing as it goes;
    // the frostling carries its cargo the same way.
    static void DrawCarried(AI& agent, const std::vector<int32_t>& items, const char* point, const vec2<float>& offset);

    // The raid's camp column lies within the defence zone of the column.
    bool IsInCampZone(int column) const;

    // Fields, in order.
    float waitTime = 0.0f;
    int32_t ladderPermit = 1;
    float attackBonus = 0.0f;
    int32_t ladenSpeed = 0;
    float healtRestore = 0.0f;
    int32_t campRadius = 0;
    float attackHealt = 0.0f;
    int32_t campFightRadius = 0;
    int32_t tourMin = 0;
    int32_t tourMax = 0;
    std::vector<int32_t> loot;
    int32_t phase = 0;
    vec2<int> phaseCell{0, 0};
    float raidCooldown = 0.0f;
    float homeCooldown = 0.0f;
    std::string goblinName;
    // Never set by the game; black until a record brings one.
    TBaseColor3<int> colour{0, 0, 0};

    // Not saved: half inside the camp's defence zone, faster beside a
    // shaman in a fight, else 1; set every frame.
    float pace = 1.0f;
    // Not saved: this goblin's death was counted for the achievements.
    bool deathCounted = false;

    // Set to 5 s when the camp breaks.
    static inline float campLostCountdown = 0.0f;

    // The goblin spawner: the raid's parameters from the "goblin" spawn
    // element, its tick and its block of the creature section.
    static inline int32_t spawnLevel = 0;
    static inline int32_t spawnCount = 0;
    static inline int32_t campDistance = 0;
    static inline int32_t successRaidTime = 0;
    static inline int32_t killedRaidTime = 0;
    static inline int32_t raidTimeMin = 0;
    static inline int32_t raidTimeMax = 0;
    static inline uint8_t spawnerSwitch = 0;
    static void LoadSpawnerParams(const engXmlNode& element);
    static void UpdateSpawner(float dt);
    static void SaveSpawner(engFile& stream);
    static bool LoadSpawner(engFile& stream);
    // Every spawner static and the raid back to their program-start values.
    static void ResetSpawner();

private:
    void CountDeath();
    void UpdateLadder();
    void UpdateByJob();
    void StartTour();
};

// Seconds of a whole day: day, night and both twilights.
float DayLength();
