// The farm chicken: it pecks and wanders a few cells left or right, runs
// away when hurt and, kept in a farm, lays a feather from time to time.
// Many chicken deaths in one run earn an achievement.
#pragma once

#include <cstdint>

#include "creatures/PathMaker.h"
#include "fauna/Animal.h"

class Chicken : public Animal {
public:
    static constexpr int32_t KIND = 0x4C04;
    static constexpr int ACH_CHIKEN_CHASER = 7;
    static constexpr int DEATHS_FOR_ACHIEVEMENT = 10;

    Chicken(const HashStringBase<32>& typeName, const vec2<int>& cell);
    ~Chicken() override;

    void Update(float dt) override;
    void Die() override;
    void OnDamage(IEnemyBase* attacker, float amount, int damageKind) override;

    void OnWanderPathBuilt(bool found);

    // The steps of the update.
    void UpdateFeathers(float dt);
    void Wander();
    void WalkOn();
    // From the path's current point on, the first the chicken can stand in.
    PathPoint* CurrentStandablePoint();

    // Seconds to the next feather; -1 not armed.
    float featherTimer = -1.0f;
    // The path point it last headed for; counted, as a new path lets the
    // old points go.
    Ref<PathPoint> headedPoint;

    // Chicken deaths of this program run.
    static inline int32_t deathCount = 0;
};

// A wander: any node offset columns or more to the offset's side.
class PathChicken : public PathMaker {
public:
    PathChicken(AI* owner, PathContainer* container, int32_t offset);
    PathPoint* CheckGoal(PathPoint* node, PathPoint* goal) override;

    int32_t offset = 0;
};
