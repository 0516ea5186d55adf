#include "objects/ElevatorEntity.h"

#include <algorithm>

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

bool ElevatorEntity::AddCall(const vec2<int>& at, int direction) {
    const vec2<int> top = GetCell();
    if (at.x != top.x || at.y < top.y) return false;
    const int f = at.y - top.y;
    if (f == 0 && direction == 1) return false;
    if (shaftLength > 0 && f == shaftLength - 1 && direction == 2) return false;
    const bool idle = motion != 1 && motion != 2;
    if (idle && floor == f) {
        waitTimer = 1.0f;
        return true;
    }
    for (const Call& call : calls)
        if (call.floor == f) return true;
    calls.push_back({f, direction});
    return true;
}

bool ElevatorEntity::AddStop(const vec2<int>& at) {
    const vec2<int> top = GetCell();
    if (at.x != top.x || at.y < top.y) return false;
    const int f = std::max(0, std::min(at.y - top.y, shaftLength - 1));
    for (const Stop& stop : stops)
        if (stop.floor == f) return true;
    stops.push_back({f, 0});
    return true;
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
