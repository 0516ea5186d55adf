// The boss of the deep rooms: a vampire guard sleeps until a dwarf comes near
// or its cell is uncovered, glows green, fights in melee or from a distance
// with sparks and fireballs, knocks dwarves back, raises zombies and
// skeletons when hurt, and on death unlocks and drops the portal-block
// recipes it carries. The dead lord variant wakes with a scene, shakes the
// ground and raises no undead.
#pragma once

#include <cstdint>
#include <vector>

#include "creatures/PathMakers.h"
#include "monsters/Monster.h"
#include "world/DynamicLighting.h"

class VampireGuard : public Monster, public DLight {
public:
    static constexpr int32_t KIND = 0x8C1A;
    // Animation slots the guard is bound to.
    static constexpr int ANI_MELEE = 8;
    static constexpr int ANI_STAB = 10;
    static constexpr int ANI_EARTHQUAKE = 15;
    static constexpr int ANI_RANGED = 23;
    static constexpr int ANI_WAKING = 27;
    static constexpr int ANI_SLEEPING = 36;
    static constexpr int ANI_RAISE = 38;
    // A guard keeps at most this many raised undead before it raises more.
    static constexpr size_t RAISED_KEPT = 2;
    // Raised undead farther than this (squared cells) are let go.
    static constexpr int RAISED_REACH_SQ = 36;

    VampireGuard(const HashStringBase<32>& typeName, const vec2<int>& cell);
    ~VampireGuard() override;

    void Update(float dt) override;
    void OnAnimationEvent(float dt) override;
    bool IsInactive() override;
    // Hands out the carried recipes, then dies as a monster.
    void Die() override;
    void LoadParams(engXmlNode& element) override;
    void Save(engFile& stream) override;
    bool Load(engFile& stream) override;
    bool CanJumpTo(const vec2<int>& cand, const vec2<int>& cur) override;
    void UpdateCombat(float dt) override;
    Ref<IEnemyBase> FindCandidate() override;
    void ReturnToIdle() override;
    void AttackBuilding() override;
    int GetKind() override { return KIND; }
    void OnDamage(IEnemyBase* attacker, float amount, int damageKind) override;

    // Its light lies off the level while it sleeps.
    vec2<int> GetLightCell() const override;
    vec2<float> GetLightPosition() const override;

    // Up to three undead rise on free cells around the raise point.
    void RaiseUndead();
    // The recipes it carries become the colony's and drop at its feet.
    void HandOutRecipes();

    // Fields, in order.
    // Name hashes of the recipes handed to this guard; the compass points at
    // a guard that still holds some.
    std::vector<int32_t> carriedRecipes;
    // Asleep and not gone: inactive, yet it lives.
    bool Sleeps() const { return sleeping && !removed && !dead; }
    // It still carries recipes and is not gone, asleep or awake.
    bool HoldsTreasure() { return !carriedRecipes.empty() && (Sleeps() || !IsInactive()); }
    float raiseCooldown = 10.0f;
    vec2<int> raisePoint;
    uint8_t sleeping = 1;
    float mithrilVulnerability = 3.0f;
    float shortRangeVulnerability = 1.5f;
    std::vector<Ref<Creature>> raisedUndead;
    bool deadLord = false;

private:
    // Half the sight radius, as the melee reach.
    int HalfSight() const { return AI::radius / 2; }
    bool IsDwarfTarget(IEnemyBase* other);
    void UpdateAsleep();
    void OnFightPath(bool found, PathMaker* maker);
};

// A search for a cell from which the guard shoots at its target: at least
// minimum and at most maximum columns from it, in its sight, where the
// guard can stand, not deeper than two sub-levels of water.
class PathMonsterRetreat : public PathMonster {
public:
    PathMonsterRetreat(AI* owner, PathContainer* container, IEnemyBase* target, int minimum, int maximum);

    int Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* CheckGoal(PathPoint* node, PathPoint* goal) override;
    bool IsPassable(const vec2<int>& cell, const vec2<int>& from) override;

    Ref<IEnemyBase> target;
    int32_t minimum = 0;
    int32_t maximum = 0;
};
