// The spells' casts in their least form until the spells land: nothing is
// cast.
#include "objects/MFireball.h"
#include "objects/MSpark.h"
#include "objects/TransformSpell.h"

// Accepts the casts of the fireball, the spark chain and the transformation without touching the
// arguments or making any object. The two functions with a result report false, while CastChain
// returns nothing, so its caller gets no sign of the outcome.
bool LaunchFireball(const vec2<float>& from, const vec2<float>& to, const Item* type, IEnemyBase* owner, float power) {
    (void)from;
    (void)to;
    (void)type;
    (void)owner;
    (void)power;
    return false;
}

void MSpark::CastChain(const vec2<float>& point, IEnemyBase* first, const Item* type, IEnemyBase* attacker, int count,
                       int radius, float factor) {
    (void)point;
    (void)first;
    (void)type;
    (void)attacker;
    (void)count;
    (void)radius;
    (void)factor;
}

bool CastTransform(const vec2<float>& point, const Item* spell, float power) {
    (void)point;
    (void)spell;
    (void)power;
    return false;
}
