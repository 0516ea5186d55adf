// The frostling of the frozen camps: a small archer that patrols away from
// its camp and back, carries loose resources and stolen stock home, hunts
// animals at dawn and attacks the dwarves only while the frostlings are
// hostile. The yeti shares its straight step up along a wall.
#pragma once

#include <cstdint>
#include <vector>

#include "monsters/Monster.h"


class Frostling : public Monster {
public:
    static constexpr int32_t KIND = 0x8C15;
    static constexpr int32_t CAMP_KIND = 0x1816;
    enum Errand : int32_t { ERRAND_NONE = 0, ERRAND_HUNTING = 2, ERRAND_COLLECTING = 3 };
    // Loose resources closer than this (squared cells) are picked up.
    static constexpr int32_t LOOSE_REACH_SQ = 26;
    static constexpr int32_t HUNT_REACH_SQ = 2500;

    Frostling(const HashStringBase<32>& typeName, const vec2<int>& cell);
    ~Frostling() override;

    void Update(float dt) override;
    void Die() override;
    void LoadParams(engXmlNode& element) override;
    void SetState(int value) override;
    // Patrol direction, errand, cargo, then the monster's record.
    void Save(engFile& stream) override;
    bool Load(engFile& stream) override;
    bool CanMoveTo(const vec2<int>& cand, const vec2<int>& cur) override;
    Ref<IEnemyBase> FindCandidate() override;
    bool IsEnemy(IEnemyBase* candidate) override { return candidate != nullptr; }
    bool GoToTarget() override;
    int GetThreatClass() override;
    void OnDamage(IEnemyBase* attacker, float amount, int damageKind) override;
    void OnKill(IEnemyBase* victim, int damageKind) override;
    bool IsHostileTo(IEnemyBase* other) override;

    // The way home; unforced it waits for the go-home cooldown.
    void GoToCamp(bool forced);
    // The first loose resource in reach becomes the errand; false without.
    bool FindLooseResource();
    // One unit of a random colony stock into the empty cargo.
    void Steal();
    // Every carried unit falls as a loose resource.
    void DropCargo();
    // The nearest animal in reach becomes the target.
    void StartHunt();

    // The agent's own test; a wall climber may also go straight up beside a
    // wall from where it stands or swims, or on along a wall its path
    // already follows.
    static bool CanStepUp(AI& agent, const vec2<int>& cand, const vec2<int>& cur);

    // Fields, in order.
    bool hunting = true;
    bool missiles = true;
    int32_t errand = ERRAND_NONE;
    int32_t climbPhase = 0;
    float attackThreshold = 0.0f;
    int32_t campFightRadius = 0;
    int32_t patrolLow = 0;
    int32_t patrolHigh = 0;
    std::vector<int32_t> cargo;
    int32_t patrolDirection = 1;
    float homeCooldown = 0.0f;
    int8_t climbFacing = 0;
    vec2<int> edgeCell;
    vec2<float> edgeTarget;

private:
    void UpdateByJob();
    void StartPatrol();
    void OnPatrolPath(bool found, PathMaker* maker);
};
