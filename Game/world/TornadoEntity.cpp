/*
 * Decides whether a cell lies in a funnel that rises from the entity's cell and widens with the
 * fourth power of the height above it.
 */
#include "world/TornadoEntity.h"

#include <cstdlib>

#include "world/World.h"

bool TornadoEntity::IsCellInFunnel(const vec2<int>& at) const {
    const float bs = CurrentWorld && CurrentWorld->blockSize > 0 ? static_cast<float>(CurrentWorld->blockSize) : 1.0f;
    const vec2<int> c = GetCell();
    if (at.y > c.y || at.y < c.y - static_cast<int>(height) / static_cast<int>(bs)) return false;
    const float d = static_cast<float>(c.y - at.y);
    // A funnel without height has no widening top.
    const float widening = height > 0.0f ? d * d * d * d * 0.0000003f / height : 0.0f;
    // Without widening, baseRadius 40, strength 1 and blocks of 20 give 3, so three columns on
    // either side pass.
    const float reach = ((widening + baseRadius) * strength) / bs + 1.0f;
    return std::abs(at.x - c.x) <= static_cast<int>(reach);
}
