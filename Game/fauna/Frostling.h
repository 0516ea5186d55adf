// The frostling of the frozen camps: a small archer that patrols away from
// its camp and back, carries loose resources and stolen stock home, hunts
// animals at dawn and attacks the dwarves only while the frostlings are
// hostile. The yeti shares its straight step up along a wall.
#pragma once

#include <cstdint>
#include <vector>

#include "monsters/Monster.h"
#include "monsters/WallClimbingCreature.h"

class PathPoint;

class Frostling : public Monster {
public:
    static constexpr int32_t KIND = 0x8C15;
    static constexpr int32_t CAMP_KIND = 0x1816;
    enum Errand : int32_t { ERRAND_NONE = 0, ERRAND_HUNTING = 2, ERRAND_COLLECTING = 3 };
    // Loose resources closer than this (squared cells) are picked up.
    static constexpr int32_t LOOSE_REACH_SQ = 26;
    static constexpr int32_t HUNT_REACH_SQ = 2500;
    // The archer closes in from beyond this squared distance and keeps at
    // least 2 (squared) from its target.
    static constexpr int32_t SHOOT_REACH_SQ = 9;
    static constexpr int32_t RETREAT_DISTANCE = 9;
    static constexpr float ARROW_ACCURACY = 0.8f;
    // Up a wall it climbs at this share of its downward speed.
    static constexpr float UPWARD_SHARE = 0.85f;
    // The species' own animations, after the shared table.
    enum : int32_t {
        ANI_MOVE1 = 40,
        ANI_MOVE2 = 41,
        ANI_MOVE3 = 42,
        ANI_ATTACK1 = 43,
        ANI_ATTACK2 = 44,
        ANI_ROCK_CLIMB = 45,
        ANI_ROCK_CLIMB_DOWN = 46,
        ANI_ROCK_CLIMB_END = 47,
        ANI_ROCK_CLIMB_DOWN_END = 48,
        ANI_SLOTS = 49
    };
    static const AnimationNameTable& AnimationNames();

    Frostling(const HashStringBase<32>& typeName, const vec2<int>& cell);
    ~Frostling() override;

    void Update(float dt) override;
    void UpdateMovement() override;
    void OnAnimationEvent(float dt) override;
    // The cargo at the "quiver" point: in front while it climbs, behind it
    // otherwise, hidden while it swims or sleeps.
    void DrawEffects(const vec2<float>& offset) override;
    void Die() override;
    void LoadParams(engXmlNode& element) override;
    void SetState(int value) override;
    // Patrol direction, errand, cargo, then the monster's record.
    void Save(engFile& stream) override;
    bool Load(engFile& stream) override;
    bool IsCellKind(int x, int y) override;
    bool CanMoveTo(const vec2<int>& cand, const vec2<int>& cur) override;
    void OnPathStep(const vec2<int>& to, const vec2<int>& from, PathPoint* node) override;
    Ref<IEnemyBase> FindCandidate() override;
    // The attack reaction: an archer closes in, shoots or backs off.
    void ReturnToIdle() override;
    bool IsEnemy(IEnemyBase* candidate) override { return candidate != nullptr; }
    // Hurt and far from the camp it runs home instead.
    bool ShouldAvoid(IEnemyBase* candidate) override;
    void HandleNonEnemy(IEnemyBase* candidate) override;
    bool GoToTarget() override;
    // An archer's stroke looses an arrow at the target.
    void AttackBuilding() override;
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
    // already follows. In the frostling's own form a climb never starts
    // from where the agent stands except beside a wall, and the wall marks
    // hold while a wall stands beside the node.
    static bool CanStepUp(AI& agent, const vec2<int>& cand, const vec2<int>& cur, bool climbsWalls, bool ownForm);
    // The wall marks of a straight step up or down (bit 1 a wall on the
    // left, bit 2 on the right) that the climbing test reads back; 0 for
    // any other step.
    static int32_t GetWallSides(AI& agent, const vec2<int>& to, const vec2<int>& from, const PathPoint* node);
    bool ClimbsWalls() const { return climbSpeed > 0; }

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

    // The scans of the path ahead for a climb up a wall.
    WallClimbingCreature climbScan{this};

private:
    bool IsSelected();
    // The walking rules; true when one of them ended the step.
    bool StepWalk();
    void StepClimb(bool selected);
    void LiftAboveFloor();
    // The path runs down the wall on that side of the next waypoint's column.
    bool PathDescendsAlong(int8_t wallSide);
    // The "edge" point of the current animation; false without one.
    bool EdgePoint(vec2<float>& out);
    void OnApproachFound(bool found, PathMaker* maker);
    void OnRetreatFound(bool found, PathMaker* maker);
    void OnShootingPathEnd(bool failed);
    void ChooseOwnAnimation();
    void UpdateByJob();
};
