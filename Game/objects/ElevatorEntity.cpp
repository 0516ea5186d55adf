#include "objects/ElevatorEntity.h"

#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "world/World.h"

namespace {

bool OtherLiftHolds(const ElevatorEntity& self, const vec2<int>& at) {
    for (auto* listed : ElevatorEntity::GetCacheList()) {
        const auto* lift = static_cast<const ElevatorEntity*>(listed);
        if (lift != &self && lift->ContainsCell(at)) return true;
    }
    return false;
}

}  // namespace

ElevatorEntity* ElevatorEntity::FindAboveShaftEnd(const vec2<int>& at) {
    ElevatorEntity* found = nullptr;
    for (auto* listed : GetCacheList()) {
        auto* lift = static_cast<ElevatorEntity*>(listed);
        const vec2<int> top = lift->GetCell();
        const int last = top.y + (lift->shaftLength > 0 ? lift->shaftLength - 1 : 0);
        if (top.x != at.x || top.y > at.y || last >= at.y) continue;
        if (!found || top.y > found->GetCell().y) found = lift;
    }
    return found;
}

void ElevatorEntity::RebuildShaft(World& world) {
    const vec2<int> top = GetCell();
    const int maximum = item ? static_cast<int>(item->GetFloat(PROPERTY_MAX_HEIGHT, 30.0f, 30.0f)) : 30;
    // Cells appended so far, the lift's own first; the one appended when the
    // laying stops is taken off again.
    int length = 1;
    for (int r = top.y + 1;; ++r) {
        ++length;
        if (r >= world.height || length >= maximum) break;
        const BlockType* type = world.GetBlockTypeAt(top.x, r);
        if (world.IsBlocked(top.x, r, false, false, vec2<int>(top.x, r - 1)) &&
            !(type && type->properties.bits.Has(PROPERTY_PATH_PERMEABLE)))
            break;
        if (type && type->properties.bits.Has(PROPERTY_LAVA)) break;
        if (OtherLiftHolds(*this, vec2<int>(top.x, r + 2)) || OtherLiftHolds(*this, vec2<int>(top.x, r + 1))) break;
    }
    shaftLength = length - 1;
}
