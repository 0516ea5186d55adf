// The farm animal that grows wool in stages and is shorn by the dwarves.
// Its grazing and the growth over game time come with the rest of the
// fauna; this holds what the shearing asks of it.
#pragma once

#include <cstdint>

#include "fauna/Animal.h"

class Sheep : public Animal {
public:
    static constexpr int32_t KIND = 0x4C05;
    static constexpr HashStringBase<32> KIND_NAME{"sheep"};

    Sheep(const HashStringBase<32>& typeName, const vec2<int>& cell, int32_t kind = KIND);

    bool CanBeShorn() const override { return canCut != 0; }
    // Full wool on a farm.
    bool IsReadyToShear() const override { return canCut != 0 && farmAnimal != 0 && stage == stageMax; }
    // The wool goes back to nothing and grows again from now.
    void Shear(float now);

    // The wool stage; 0 is shorn.
    int32_t stage = 1;
    int32_t stageMax = 1;
    // Game time at which the current growth period began.
    float growthClock = 0.0f;
};
