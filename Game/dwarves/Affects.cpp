/*
 * Advances each affect's time and multiplies its value into the bearer's speed or damage factor,
 * so values of 0.5 and 1.5 together give 0.75. Type ids are name hashes, made on first use and
 * then kept.
 */
#include "dwarves/Affects.h"

#include "framework/core/HashStringBase.h"

namespace {

int NameId(const char* name) { return static_cast<int>(HashStringBase<32>(name).hash); }

}  // namespace

int AffSpeed::TypeId() {
    static const int id = NameId("speed");
    return id;
}
int AffFrost::TypeId() {
    static const int id = NameId("frost");
    return id;
}
int AffBeer::TypeId() {
    static const int id = NameId("beer");
    return id;
}
int AffDamage::TypeId() {
    static const int id = NameId("damage");
    return id;
}

void AffSpeed::Update(float dt) {
    if (!IsFinished()) elapsed += dt;
    if (owner) owner->SetSpeedFactor(owner->GetSpeedFactor() * value);
}

void AffFrost::Update(float dt) {
    AffSpeed::Update(dt);
    // Set on every update, after the speed change has been applied.
    if (owner) owner->SetFrozen(true);
}

void AffDamage::Update(float dt) {
    if (!IsFinished()) elapsed += dt;
    if (owner) owner->SetDamageFactor(owner->GetDamageFactor() * value);
}
