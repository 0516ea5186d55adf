#include "creatures/Creature.h"

#include "world/World.h"

Creature::Creature(const HashStringBase<32>& typeName_, const vec2<int>& cell_, int32_t kind_)
    : typeName(typeName_), kind(kind_), cell(cell_) {
    const float b = CurrentWorld ? static_cast<float>(CurrentWorld->blockSize) : 0.0f;
    position = vec2<float>(static_cast<float>(cell.x) * b + b * 0.5f, static_cast<float>(cell.y) * b + b * 0.5f);
}

void Creature::OnDamage(IEnemyBase*, float amount, int) { health -= amount; }
