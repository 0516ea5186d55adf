// The base of spells that last a while: an object with a lifetime.
#pragma once

#include <string>

#include "objects/ItemEntity.h"

// The named "param" text of a spell's type; empty when absent or without a
// type. Asking adds nothing to the type.
const std::string& SpellParam(const Item* type, const char* name);

class MTimeredSpell : public ItemEntity {
public:
    explicit MTimeredSpell(const Item* type, float lifetime_ = -1.0f) : ItemEntity(type), lifetime(lifetime_) {}

    // The lifetime runs down, then the object's own update.
    bool Update(float dt) override;
    bool Save(engFile& stream) const override;
    bool Load(engFile& stream) override;

    // Lowers a lifetime other than -1 and sets expired once it is spent.
    void CountDown(float dt);

    // Seconds left; -1 until the spell starts.
    float lifetime = -1.0f;
    uint8_t expired = 0;
};
