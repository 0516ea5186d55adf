// The fireball: a flying spell; what its impact does comes with the
// fireball's own work.
#pragma once

#include "objects/MFlyMagicBase.h"

class IEnemyBase;

class MFireball : public MFlyMagicBase {
public:
    explicit MFireball(const Item* type) : MFlyMagicBase(type) {}
};

// Sends a fireball of the item type from one pixel point to another for
// the owner; false when the type makes no fireball.
bool LaunchFireball(const vec2<float>& from, const vec2<float>& to, const Item* type, IEnemyBase* owner, float power);
