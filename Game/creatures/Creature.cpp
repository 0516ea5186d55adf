#include "creatures/Creature.h"

#include "creatures/PathMan.h"
#include "framework/core/Random.h"
#include "world/World.h"

Creature::Creature(const HashStringBase<32>& typeName_, const vec2<int>& cell_, int32_t kind_)
    : Battle(CurrentWorld, typeName_.text), kind(kind_) {
    SetCell(cell_.x, cell_.y);
    walkDirection = RandomSign();
}

Creature::~Creature() = default;

void Creature::OnDamage(IEnemyBase* attacker, float amount, int damageKind) {
    health -= amount;
    IEnemyBase::OnDamage(attacker, amount, damageKind);
}
