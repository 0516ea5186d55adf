// A flying missile (an arrow, a bolt). For now what the creatures it may hit
// read of it; its launch and flight come with the world objects. It is
// listed while it lives, so the creatures test only the missiles.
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

    MissileWeapon() : DynamicEntity(-1, -1) {}
    ~MissileWeapon() override;

    // Its box (its extent around its position) meets the other.
    bool Meets(const BBox& other) const { return BBox(position, extent).Overlaps(other); }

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
};
