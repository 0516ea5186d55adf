// The frostling camp: the attackable base of the frostlings. A camp fire
// burns at its "fire" bone; a dwarf hitting it makes the frostlings hostile;
// broken, it drops wood, the frostlings' hoard and a few crafted goods and
// tells the spawner to place a new camp after some game days.
#pragma once

#include <cstdint>

#include "objects/BattleEntity.h"

class FrostlingCampEntity : public BattleEntity {
public:
    static constexpr int32_t KIND = 0x1816;
    static constexpr float DEFAULT_HEALTH = 50.0f;
    // At most this many crafted goods fall from a broken camp.
    static constexpr int LOOT_GOODS = 5;

    explicit FrostlingCampEntity(const Item* type);
    ~FrostlingCampEntity() override;

    void Render(const vec2<float>& scroll) override;
    bool OnBreak() override;
    int GetKind() override { return KIND; }
    void OnDamage(IEnemyBase* attacker, float amount, int flag) override;
    // Health and maximum, then the object's record; the maximum always
    // comes from the type. A health that is no number is refused.
    bool Load(engFile& stream) override;
    vec2<int> GetSize() override;

    // The type's "healt", 50 without a type or value.
    float TypeHealth() const;
    void StopFire();

    int32_t fireEffect = -1;
};
