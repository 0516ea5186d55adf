// The transformation spell: the weakest creatures near a point become
// creatures of another kind.
#pragma once

#include "framework/core/vec2.h"

class Item;

// Casts the spell of the item type at the pixel point with the power;
// false without a type.
bool CastTransform(const vec2<float>& point, const Item* spell, float power);
