/*
 * Decides whether an agent may pass a block by asking its rules in turn; a rule must cope with a
 * null type, since the lookup for a missing one needs a current world.
 */
#include "creatures/PassRights.h"

#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "world/World.h"

bool PassRights::CanPass(const BlockType* type, const vec2<int>& cell, const vec2<int>& from) {
    if (!type && CurrentWorld) type = CurrentWorld->GetBlockTypeAt(cell.x, cell.y);
    for (const Ref<PassRightsItem>& item : items)
        if (item && item->Allows(type, cell, from)) return true;
    return false;
}

bool PassRightsBlockDoor::Allows(const BlockType* type, const vec2<int>& cell, const vec2<int>& from) {
    if (type && type->HasPropertyOrParent(PROPERTY_DOOR)) return true;
    // Without a world the directions cannot be asked about, so the move is refused.
    return CurrentWorld && !CurrentWorld->CanMoveBetween(cell, from, false, true);
}
