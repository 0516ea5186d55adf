/*
 * Each update runs the feather timer, then a small state machine that an escape suspends, then the
 * base animal update. An idle chicken asks for a path to one side; the callback notes the first
 * standable point and starts the walk, and at reached waypoints the walk goes on, pauses or turns
 * into a peck. The path maker at the end of the code decides where such a path may stop. Deaths
 * are counted across all chickens for the achievement.
 */
#include "fauna/Chicken.h"

#include <vector>

#include "creatures/PathContainer.h"
#include "framework/core/Random.h"
#include "net/OnlineAchievements.h"
#include "objects/DynamicEntity.h"
#include "world/World.h"

namespace {

constexpr float FEATHER_MIN = 240.0f;
constexpr float FEATHER_SPAN = 480.0f;
constexpr float PAUSE_TIME = 0.7f;
// The idle time after a peck: the idle variant plays next.
constexpr float PECK_IDLE_TIME = 14.0f;
constexpr int ANIMATION_IDLE = 16;
constexpr int ANIMATION_IDLE1 = 17;
constexpr HashStringBase<32> FEATHER{"feather"};

}  // namespace

Chicken::Chicken(const HashStringBase<32>& typeName, const vec2<int>& cell) : Animal(typeName, cell, KIND) {}

Chicken::~Chicken() = default;

void Chicken::Update(float dt) {
    UpdateFeathers(dt);
    if (job != AIAction::Escape) {
        if (state == AIAction::Eating) {
            SetState(AIAction::None);
            // A peck found at the start of an update becomes idle time at once, with the velocity
            // cleared so the chicken stays in place.
            idleTime = PECK_IDLE_TIME;
            velocity = vec2<float>();
        } else if (state == AIAction::None) {
            if (animationIndex == ANIMATION_IDLE || animationIndex == ANIMATION_IDLE1) {
                if (AnimationFinished(animationIndex)) SetState(AIAction::Walk);
            } else {
                Wander();
            }
        } else if (state == AIAction::Stopped) {
            Wander();
        } else if (state == AIAction::Walk) {
            WalkOn();
        }
    }
    Animal::Update(dt);
}

void Chicken::UpdateFeathers(float dt) {
    if (!farmAnimal) return;
    // Exactly -1 means unarmed; the sum lies between 240 and 720 seconds, so a draw of 0.5 gives
    // 240 + 240 = 480. A run-out timer is set back to -1 below, so this comparison stays exact.
    if (featherTimer == -1.0f) featherTimer = FEATHER_MIN + RandomUnit() * FEATHER_SPAN;
    if (featherTimer > 0.0f) featherTimer -= dt;
    if (featherTimer > 0.0f) return;
    featherTimer = -1.0f;
    if (!world) return;
    std::vector<DynamicEntity*> dropped;
    world->SpawnResource(dropped, world->FindResourceIndex(FEATHER), 1, position.x, position.y, 0);
    for (DynamicEntity* feather : dropped)
        if (feather) feather->collectable = true;
}

void Chicken::Wander() {
    // The side is 1 or -1 and the reach gets one added, so the offset is never 0, which CheckGoal
    // would accept for no node. Side -1 with a draw of 3 gives -4.
    const int side = RandomSign(1);
    const int reach = radius < 1 ? 0 : RandomRange(0, radius - 1);
    if (IsPathPending(this)) return;
    if (PathInstance* request = AddPath(new PathChicken(this, path.Get(), side * (reach + 1)), cell))
        request->SetResultCallback(this, &Chicken::OnWanderPathBuilt);
}

void Chicken::WalkOn() {
    const bool reached = nextWaypoint == vec2<int>(-1, -1) || nextWaypoint == cell;
    // Nothing is decided until the chicken is in the cell it headed for and has no other waypoint
    // ahead.
    if ((headedPoint && headedPoint->Cell() != cell) || !reached) return;
    headedPoint = CurrentStandablePoint();
    if (!headedPoint) {
        SetState(AIAction::None);
        SetJob(AIAction::None);
        return;
    }
    if (headedPoint->Cell() == cell) {
        // The standable point is the cell it is already in, so the path is moved on to the next
        // waypoint without a pause.
        cellChanged = 1;
        UpdateTargetPoint();
    } else if (RandomRange(0, 4) == 3) {
        SwitchState(AIAction::Eating);
    } else {
        StartTimedActionAligned(AIAction::Walk, AIAction::Walk, PAUSE_TIME);
    }
    moveTimer1 = moveTimer2 = 0.0f;
}

PathPoint* Chicken::CurrentStandablePoint() {
    if (!path) return nullptr;
    // A negative index means the path has not begun, so the search starts at its first point.
    for (int i = path->index < 0 ? 0 : path->index; i < path->PointCount(); ++i) {
        PathPoint* point = path->points[static_cast<size_t>(i)].Get();
        if (point && IsWalkableCell(point->x, point->y, false, true)) return point;
    }
    return nullptr;
}

void Chicken::OnWanderPathBuilt(bool found) {
    (void)found;
    // The result flag is ignored; what counts is whether the chicken now holds a path with points.
    if (!path || path->PointCount() == 0) return;
    headedPoint = CurrentStandablePoint();
    SetState(AIAction::Walk);
    SetJob(AIAction::Walk);
}

void Chicken::OnDamage(IEnemyBase* attacker, float amount, int damageKind) {
    Creature::OnDamage(attacker, amount, damageKind);
    StartEscape(attacker);
}

void Chicken::Die() {
    // A second call for the same death counts nothing.
    const bool alive = state != AIAction::Dead;
    // The state had to be read before this call, which may change it to dead.
    Creature::Die();
    if (!alive) return;
    ++deathCount;
    if (deathCount >= DEATHS_FOR_ACHIEVEMENT && !OnlineAchievements::unlocked[ACH_CHIKEN_CHASER])
        OnlineAchievements::Unlock(ACH_CHIKEN_CHASER, "ACH_CHIKEN_CHASER", false);
}

PathChicken::PathChicken(AI* owner, PathContainer* container, int32_t offset_)
    : PathMaker(owner, container), offset(offset_) {}

PathPoint* PathChicken::CheckGoal(PathPoint* node, PathPoint* goal) {
    (void)goal;
    if (!node) return nullptr;
    // Only the column counts, not the row: from start column 20, an offset of -3 accepts any node
    // at column 17 or less.
    const int target = container->start.x + offset;
    if ((offset < 0 && node->x <= target) || (offset > 0 && node->x >= target)) return node;
    return nullptr;
}
