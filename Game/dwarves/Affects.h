// The dwarves' and creatures' factor affects: a speed change (drinks and
// elixirs as beer, the ice arrow as frost, which also freezes) and a damage
// multiplier. A container holds one of each type; a second one is dropped.
#pragma once

#include "creatures/AffecterContainer.h"

// Multiplies its bearer's speed factor by its value while it lasts; the
// factor still counts in the frame in which it ends.
class AffSpeed : public AffecterInterface<float> {
public:
    using AffecterInterface<float>::AffecterInterface;
    static int TypeId();
    int GetTypeId() override { return TypeId(); }
    void Update(float dt) override;
};

// A speed change that also freezes its bearer.
class AffFrost : public AffSpeed {
public:
    using AffSpeed::AffSpeed;
    static int TypeId();
    int GetTypeId() override { return TypeId(); }
    void Update(float dt) override;
};

// A drink's speed change; held beside a plain speed affect.
class AffBeer : public AffSpeed {
public:
    using AffSpeed::AffSpeed;
    static int TypeId();
    int GetTypeId() override { return TypeId(); }
};

// Multiplies its bearer's damage factor by its value while it lasts.
class AffDamage : public AffecterInterface<float> {
public:
    using AffecterInterface<float>::AffecterInterface;
    static int TypeId();
    int GetTypeId() override { return TypeId(); }
    void Update(float dt) override;
};
