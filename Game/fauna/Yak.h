// The yak grazes and wanders like a sheep but answers an attack: while its
// health stays above a share of its maximum it turns on the attacker and
// butts it; below that share, unless it has no room to flee, it runs.
#pragma once

#include <cstdint>

#include "fauna/Sheep.h"

class Yak : public Sheep {
public:
    static constexpr int32_t KIND = 0x4C06;

    Yak(const HashStringBase<32>& typeName, const vec2<int>& cell, int32_t kind = KIND);
    ~Yak() override;

    void Update(float dt) override;
    void LoadParams(engXmlNode& element) override;
    void ReturnToIdle() override;
    bool IsEnemy(IEnemyBase* candidate) override;
    // Flees rather than fights.
    bool ShouldAvoid(IEnemyBase* candidate) override;
    int GetThreatClass() override { return job == AIAction::Attack ? 2 : 8; }
    void OnDamage(IEnemyBase* attacker, float amount, int damageKind) override;

    // The butt: its attack sound, "hit", and the target takes the attack.
    void Hit();

    // Health at or below which it stops fighting.
    float attackThreshold = 0.0f;

protected:
    // "params/attack_healt", a percent of the maximum health.
    void ReadAttackThreshold(engXmlNode& element);
    // While attacking a target, the "attack" event of the current
    // animation strikes.
    void StrikeOnAttackEvent();
};
