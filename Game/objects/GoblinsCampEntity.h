// The goblins' camp: the attackable base a goblin raid sets up. A camp fire
// burns at its "fire" bone while its cell holds little water, its looks show
// whether the raid holds loot, and when its block breaks it scatters wood,
// the raid's loot and a few craft products and tells the raid it is lost.
#pragma once

#include <cstdint>

#include "objects/BattleEntity.h"

class SpineAnimationEntity;

class GoblinsCampEntity : public BattleEntity {
public:
    static constexpr float DEFAULT_HEALTH = 50.0f;
    // Water sub-levels that put the fire out.
    static constexpr int FIRE_WATER_LEVEL = 2;
    // At most this many craft products fall from a broken camp.
    static constexpr int BONUS_PRODUCTS = 5;
    // Records from this version on hold the camp value; older than
    // HEALTH_SAVED_FROM_VERSION hold nothing of the camp.
    static constexpr int32_t CAMP_VALUE_FROM_VERSION = 92;
    static constexpr int32_t HEALTH_SAVED_FROM_VERSION = 69;
    // Seconds the raid waits after losing its camp.
    static constexpr float CAMP_LOST_DELAY = 5.0f;

    explicit GoblinsCampEntity(const Item* type);
    ~GoblinsCampEntity() override;

    // Shows the loot once the raid holds some.
    bool Update(float dt) override;
    // The camp, its health, then the fire lit or put out by the water.
    void Render(const vec2<float>& scroll) override;
    // Drops wood, the raid's loot and craft products; the raid's camp is lost.
    bool OnBreak() override;
    // The camp value, then the building's record.
    bool Save(engFile& stream) const override;
    // The maximum health always comes from the type. A record with a health
    // that is no number is refused with a log line.
    bool Load(engFile& stream) override;

    // The type's size in pixels; a cell without a type.
    vec2<int> GetSize() override;

    // The type's "healt", 50 without a type.
    float TypeHealth() const;
    // The skeleton that carries the "fire" bone; null without one.
    SpineAnimationEntity* FireSkeleton();
    void StopFire();

    // Fields, in order.
    int32_t fireEffect = -1;
    int32_t lootCount = -1;
    int32_t campValue = 1;

private:
    Ref<SpineAnimationEntity> fireSkeleton_;
    bool fireSkeletonTried_ = false;
};
