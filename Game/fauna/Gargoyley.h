// The gargoyle: a night flyer that heads for the colony, digs through what
// the dwarves built and breaks their doors, and turns to stone when the day
// catches it in the sky. The stone is a resource that can wake again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fauna/FlyPaths.h"
#include "monsters/Monster.h"

class Gargoyley : public Monster {
public:
    static constexpr int32_t KIND = 0x8C1C;
    enum : int {
        ANI_STOP = 2,
        ANI_ACTION = 8,
        ANI_MOVE1 = 40,
        ANI_MOVE2 = 41,
        ANI_MOVE_UP = 42,
        ANI_MOVE_DOWN = 43,
        ANI_ATTACK_SUPER = 44,
        ANI_CONVERT = 45,
        ANI_COUNT = 46,
    };
    // The stroke of "attack_super" lands this many times harder.
    static constexpr float SUPER_FACTOR = 300.0f;
    static constexpr size_t VISITED_KEPT = 5;

    Gargoyley(const HashStringBase<32>& typeName, const vec2<int>& cell);
    ~Gargoyley() override;

    void Update(float dt) override;
    // It steers by velocity in its own update.
    void UpdateMovement() override {}
    void StepMove() override {}
    void UpdateTargetPoint() override;
    void OnAnimationEvent(float dt) override;
    bool CanClimbHere() override { return true; }
    bool ReplanPath(AI* other) override;
    void Die() override;
    void LoadParams(engXmlNode& element) override;
    bool IsCellBlocked(int x, int y, bool strict, const vec2<int>& from) override;
    bool IsWalkableCell(int x, int y, bool standFlag, bool diagonalBelow) override;
    bool CanMoveTo(const vec2<int>& cand, const vec2<int>& cur) override;
    bool CanDropTo(const vec2<int>& cand, const vec2<int>& cur) override;
    bool CanJumpTo(const vec2<int>& cand, const vec2<int>& cur) override;
    bool CanGoUp(const vec2<int>& cand, const vec2<int>& cur) override;
    bool CanGoDown(const vec2<int>& cand, const vec2<int>& cur) override;
    Ref<IEnemyBase> FindCandidate() override;
    int GetKind() override { return KIND; }

    // A flight to the colony's tracked cell, unless the cooldown runs.
    void SeekTarget();
    // A free flight about the wander anchor.
    void Wander();
    void OnSeekPath(bool found, PathMaker* maker);
    void OnDigSeekPath(bool found, PathMaker* maker);
    void OnWanderPath(bool found, PathMaker* maker);
    void OnLeavePath(bool found, PathMaker* maker);
    // The species' animation names and their slots.
    static const AnimationNameTable& AnimationNames();

    // Fields, in order.
    float seekCooldown = 0.0f;
    std::vector<vec2<int>> visited;
    std::string petrificationResource = "gargoyley_spawner";
    float digReseekTimer = 0.0f;
    vec2<int> wanderAnchor;
    uint8_t petrified = 0;
    // Set once its digging broke into a house.
    uint8_t houseAttacked = 0;

private:
    void Petrify();
    void DropStone();
    bool IsAboveUsedTop(const vec2<int>& cand) const;
};

// The gargoyle's flight: dearer through cells other gargoyles dig and
// through the colony's blocks, never through a cell with a work order, and
// kept out of the sky by day.
class GargoyleyFlyPath : public FlyPath {
public:
    GargoyleyFlyPath(Gargoyley* owner, PathContainer* container);
    int StepCost(PathPoint* from, PathPoint* to) override;
    bool IsPassable(const vec2<int>& cell, const vec2<int>& from) override;
};
