#include "fauna/Sheep.h"

Sheep::Sheep(const HashStringBase<32>& typeName, const vec2<int>& cell, int32_t kind) : Animal(typeName, cell, kind) {}

void Sheep::Shear(float now) {
    stage = 0;
    growthClock = now;
}
