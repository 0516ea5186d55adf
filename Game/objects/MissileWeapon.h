// A flying missile (an arrow, a bolt, a bullet). Shooters build it aimed at
// a point and launch it into the world's loose objects; the creatures and
// buildings it may hit test only the missiles, which are listed while they
// live. Its flight here is the least one: a straight throw under a weak
// gravity that stops at the first solid cell.
#pragma once

#include <cstdint>

#include "framework/core/CacheContainer.h"
#include "framework/core/ReferenceCount.h"
#include "objects/DynamicEntity.h"
#include "session/BBox.h"

class IEnemyBase;
class Item;

class MissileWeapon : public DynamicEntity, public CacheContainer<MissileWeapon> {
public:
    static constexpr int32_t STATE_FLYING = 2;
    static constexpr int32_t STATE_SPENT = 3;
    static constexpr float SPEED = 700.0f;
    static constexpr float GRAVITY = 150.0f;

    MissileWeapon() : DynamicEntity(-1, -1) {}
    // Aimed from one point at another; lift bends the throw upwards (a
    // negative lift). size is the larger side of its picture in pixels.
    MissileWeapon(IEnemyBase* shooter, const vec2<float>& from, const vec2<float>& to, int resource, float power,
                  int size, float lift);
    ~MissileWeapon() override;

    // Sets it flying in the world's loose objects; it fades out after 3 s
    // and is gone after 4.5 s.
    void Launch();
    bool Update(float dt) override;

    // Its box (its extent around its position) meets the other.
    bool Meets(const BBox& other) const { return BBox(position, extent).Overlaps(other); }
    // Its box swept from where it was before this frame's step to where it
    // is meets the other.
    bool Crosses(const BBox& other) const;
    // Counts every step, launch and end of a missile: what was worked out
    // from the missiles' places is stale once it changes.
    static uint64_t Moves();

    // Cleared once it has struck: it no longer hurts.
    bool active = true;
    Ref<IEnemyBase> launcher;
    float damage = 0.0f;
    // 0 to 1 within its range.
    float hitChance = 1.0f;
    // Cells; farther targets are hit less often.
    int32_t range = 0;
    // Its "hit_sound" replaces the usual one.
    const Item* itemType = nullptr;
    // The larger side of its picture, pixels.
    int32_t displaySize = 0;
    // Its position before this frame's step.
    vec2<float> previous;
};
