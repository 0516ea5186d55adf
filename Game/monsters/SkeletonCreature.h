// The undead of the surface night: skeletons rise from graves, shamble
// towards the colony, fight dwarves, dig through what the player built,
// follow zombies, may settle as shield-holding guards, throw bone bridges
// over holes and sink back into the ground at dawn. One class serves
// "skeleton", "skeleton_shielder" and "skeleton_builder"; their
// descriptions make the difference.
#pragma once

#include <cstdint>

#include "data/ValueRange.h"
#include "monsters/Monster.h"
#include "objects/CollisionManager.h"

class PathMaker;

class SkeletonCreature : public Monster, public CollisionObject {
public:
    static constexpr int32_t KIND = 0x8C0A;
    // An idle skeleton looks for zombies this long before it heads for the
    // colony.
    static constexpr float ZOMBIE_SEARCH_TIME = 20.0f;
    // Render layers: behind the ground while sinking, in front of the grave
    // while one rises on a guard's call, the creatures' own otherwise.
    static constexpr int32_t LAYER_SINKING = 16;
    static constexpr int32_t LAYER_RISING = 78;
    static constexpr int32_t LAYER_CREATURES = 83;
    // The skeleton's own states.
    static constexpr int32_t STATE_GUARD = 13;
    static constexpr int32_t STATE_CHOOSE_PLACE = 40;

    SkeletonCreature(const HashStringBase<32>& typeName, const vec2<int>& cell);
    ~SkeletonCreature() override;

    void Update(float dt) override;
    void SetCell(int x, int y) override;
    void UpdateMovement() override;
    void OnAnimationEvent(float dt) override;
    void SetState(int value) override;
    void Die() override;
    void LoadParams(engXmlNode& element) override;
    void Save(engFile& stream) override;
    bool Load(engFile& stream) override;
    bool IsCellBlocked(int x, int y, bool checkPassable, const vec2<int>& from) override;
    bool CanStandAt(int x, int y, bool checkPassable, int typeIndex) override;
    // Drops unfit points from the end of a found path: any cell it cannot
    // stand in, water or not.
    bool CanReach(const vec2<int>& cell) override;
    bool CanMoveTo(const vec2<int>& cand, const vec2<int>& cur) override;
    bool CanJumpTo(const vec2<int>& cand, const vec2<int>& cur) override;
    Ref<IEnemyBase> FindCandidate() override;
    void ReturnToIdle() override;
    // Walks home and sinks into the ground (at dawn, or when the colony is
    // gone).
    void Expire() override;
    bool GoToCell(const vec2<int>& target, bool force) override;
    PathMaker* CreatePathMaker() override;
    bool GoToTarget() override;
    int GetKind() override { return KIND; }
    void OnDamage(IEnemyBase* attacker, float amount, int damageKind) override;
    // Other bodies pass through a skeleton.
    CollisionHit& TestCell(const vec2<int>& cell) override;

    // Starts or keeps following the nearest resting zombie.
    void FollowNearestZombie();
    // Heads for the nearest active house or revealed warehouse; leaves when
    // there is none.
    void ChooseTourTarget();
    // Raises its shield and stands guard where it is.
    void TakeGuardStance();
    // The open cells beyond the front cell, stepping by step, while no more
    // than most were counted and each has at least 3 free cells below.
    int MeasureHoleWidth(const vec2<int>& front, int most, int step);

    // Animation slots of the skeleton's own animations.
    static int32_t ShieldSlot();
    static int32_t ShieldDownSlot();
    // The slot of "move1", "move2" or "move3" (n = 1..3).
    static int32_t MoveSlot(int n);

    // Fields, in order.
    int32_t zombieReach = 0;
    Ref<Creature> followedZombie;
    int32_t walkAnimation = 41;
    uint8_t guarding = 0;
    float orderCooldown = 0.0f;
    float idleTime = 0.0f;
    vec2<int> homeCell;
    int32_t bridgeBlocksBuilt = 0;
    IntRange zombieReachRange;
    IntRange tourDistanceRange;
    vec2<int> goalPoint;
    float actionSpeed = 1.0f;
    bool noGuardStance = false;
    int32_t bridgeBudget = 0;
    float armorTesla = 1.0f;
    float armorArrow = 1.0f;
    float armorFireball = 1.0f;
    int32_t widestHole = 10;

    // Not saved: the cell of the last jump up, so that it does not jump
    // again from there.
    vec2<int> lastJumpCell{-1, -1};
    // It entered a new cell or started walking this frame or the last.
    bool enteredCell = false;

private:
    // Ends a dig: the dig cell leaves the queue, and the job and state from
    // before the dig come back when it was digging.
    void CancelDig();
    void Leave();
    void OnLeavePath(bool found, PathMaker* maker);
    void UpdateLeaving(float dt);
    void UpdateBridge();
    bool ShouldStartBridge();
    void UpdateByJob();
    // The first cell the walk should dig through; false when none.
    bool FindDigCell(vec2<int>& out);
    bool IsZombieRegistered(Creature* zombie) const;
    void ChooseSkeletonAnimation();
};
