// The elves of the biome camps. For now a monster of their kind that turns
// on whoever hurts it; the yeti answers its blows the same way.
#pragma once

#include <cstdint>

#include "monsters/Monster.h"

class Elfs : public Monster {
public:
    static constexpr int32_t KIND = 0x8C25;

    Elfs(const HashStringBase<32>& typeName, const vec2<int>& cell) : Monster(typeName, cell, KIND) {}

    void OnDamage(IEnemyBase* attacker, float amount, int damageKind) override;

    // After the blow landed: the attacker becomes the target unless the
    // creature already fights it or someone no farther away, or has given up
    // on it.
    static void TurnOnAttacker(Creature& self, IEnemyBase* attacker);
};
