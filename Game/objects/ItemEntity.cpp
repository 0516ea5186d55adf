#include "objects/ItemEntity.h"

#include <cstdlib>

bool ItemEntity::BlocksDigBelow(const vec2<int>& at) const {
    if (!item || !item->bits.Has(PROPERTY_NODIG_UNDER)) return false;
    const vec2<int> own = GetCell();
    const int radius = static_cast<int>(item->GetFloat(PROPERTY_NODIG_UNDER, 1.0f, 0.0f));
    return at.y == own.y + 1 && std::abs(at.x - own.x) <= radius;
}
