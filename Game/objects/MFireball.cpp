#include "objects/MFireball.h"

bool LaunchFireball(const vec2<float>& from, const vec2<float>& to, const Item* type, IEnemyBase* owner, float power) {
    return LaunchFlying<MFireball>(from, to, type, owner, power);
}
