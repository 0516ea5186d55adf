// The dwarves' timed affects: a speed change, freezing, beer and a damage
// multiplier. A creature's container reads them back from a save by their
// type ids.
#pragma once

#include "creatures/AffecterContainer.h"

// The dwarves' affects; their effect on the factors comes with the dwarves,
// here they only run their time.
template <class Self>
class AffTimed : public AffecterInterface<float> {
public:
    using AffecterInterface<float>::AffecterInterface;
    int GetTypeId() override { return Self::TypeId(); }
    void Update(float dt) override { elapsed += dt; }
};

class AffSpeed : public AffTimed<AffSpeed> {
public:
    using AffTimed<AffSpeed>::AffTimed;
    static int TypeId();
};

class AffFrost : public AffTimed<AffFrost> {
public:
    using AffTimed<AffFrost>::AffTimed;
    static int TypeId();
};

class AffBeer : public AffTimed<AffBeer> {
public:
    using AffTimed<AffBeer>::AffTimed;
    static int TypeId();
};

class AffDamage : public AffTimed<AffDamage> {
public:
    using AffTimed<AffDamage>::AffTimed;
    static int TypeId();
};
