// The spark spell. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"

class IEnemyBase;

class MSpark : public ItemEntity {
public:
    explicit MSpark(const Item* type) : ItemEntity(type) {}

    // Chain lightning: the first target, then up to count - 1 more, each
    // within radius cells of the last and weaker.
    static void CastChain(const vec2<float>& point, IEnemyBase* first, const Item* type, IEnemyBase* attacker,
                          int count, int radius, float factor);
};
