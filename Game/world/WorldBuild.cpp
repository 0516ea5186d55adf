// Building a block type into a cell: as a world object, seed, water,
// background or foreground block, with the side effects of a new block.
#include "data/BlockType.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "framework/core/TaggedValue.h"
#include "framework/core/engLog.h"
#include "objects/ItemEntity.h"
#include "quests/QuestsManager.h"
#include "session/Game.h"
#include "world/World.h"
#include "world/nature/BlocksManager.h"
#include "world/water/Water.h"

uint8_t BuildDoneFlag = 0;

namespace {

// A null type has no properties, so callers can pass a failed lookup straight in.
bool Has(const BlockType* type, int id) { return type && type->properties.bits.Has(id); }

}  // namespace

int World::ResourceIndexOfBlockType(int typeIndex) const {
    const BlockType* type = GetBlockType(typeIndex);
    return type ? type->primaryResourceIndex : -1;
}

// Keeps at most one record per cell: scheduledRemovals.index maps the cell index to a position in
// records, and a second call for the same cell replaces both its time and its type. The time is
// stored as an absolute clock value, so 5 seconds set at clock 100 is stored as 105.
void World::SetBlockLifetime(float seconds, const vec2<int>& cell, int typeIndex) {
    if (!IsInGrid(cell.x, cell.y)) return;
    const int index = CellIndex(cell.x, cell.y);
    const ScheduledRemovalRecord record{index, GameClock + seconds, typeIndex, 0};
    auto found = scheduledRemovals.index.find(index);
    if (found != scheduledRemovals.index.end()) {
        scheduledRemovals.records[static_cast<size_t>(found->second)] = record;
        return;
    }
    // The size is read before the push, which makes it the position the new record is about to
    // take.
    scheduledRemovals.index.emplace(index, static_cast<int32_t>(scheduledRemovals.records.size()));
    scheduledRemovals.records.push_back(record);
}

// Places the block without asking whether it is allowed; an unknown type changes nothing. The
// first matching branch decides where the type goes, so an item type becomes an object whatever
// other properties it has. The side effects after the branches run for each kind of block, and
// those of a colony build come near the end.
void World::BuildBlock(int x, int y, int typeIndex, int spare, bool byColony, bool forceFront) {
    (void)spare;
    BlockType* type = GetBlockType(typeIndex);
    if (!type) return;
    BuildDoneFlag = 1;
    const vec2<int> cell(x, y);
    const int index = CellIndex(x, y);
    // Read before the branches, because placing a block changes what the cell holds.
    const bool backOnly = IsBackOnlyAtIndex(index);
    Water* water = Water::Instance();

    if (type->item) {
        // The object remembers its block type so that its resource can be found again, as the
        // staging refund below does.
        if (ItemEntity* object = CreateEntity(type->item, cell)) object->blockIndex = typeIndex;
        if (type->item->bits.Has(PROPERTY_WAREHOUSE)) {
            std::vector<ItemEntity*> found;
            CollectEntitiesWithProperty(found, PROPERTY_WAREHOUSE);
            warehouses = found;
        }
    } else if (Has(type, PROPERTY_SEED)) {
        SetBlock(x, y, typeIndex, false);
    } else if (Has(type, PROPERTY_WATER)) {
        const bool blocked = IsBlocked(x, y, false, false, vec2<int>(0, 0));
        // Levels count five steps per row from the bottom of the grid. With height 100 and y 60, a
        // free cell gives 195; a blocked one gives 200, one row higher, and so the cell above is
        // activated instead.
        water->SetSubLevel(x, (blocked ? height - y : height - y - 1) * 5);
        water->ActivateCell(blocked ? vec2<int>(x, y - 1) : cell);
    } else if (Has(type, PROPERTY_CRASH_BACK) && backOnly) {
        DestroyBlock(x, y, GetBackBlockIndexAt(index), 0, 0, false, true);
        PlaceBackBlock(x, y, typeIndex);
    } else if (forceFront || type->ontop || backOnly) {
        // A block that is not "through" takes the place of staging objects on its cell, and each
        // one removed gives back one unit of its resource. They are only marked as removed, which
        // keeps this loop over objects valid.
        if (!type->through)
            for (const Ref<ItemEntity>& object : objects) {
                if (!object || object->removed || !object->item || !object->item->bits.Has(PROPERTY_STAGING) ||
                    !object->OccupiesCell(cell))
                    continue;
                object->removed = 1;
                ChangeResourceAmount(ResourceIndexOfBlockType(object->blockIndex), 1, true);
            }
        PlaceBlock(x, y, typeIndex, true);
        if (Has(type, PROPERTY_CAN_FALL) && IsInGrid(x, y + 1)) QueueFallCheck(CellIndex(x, y + 1), 1, 0, 0);
    } else {
        PlaceBackBlock(x, y, typeIndex);
    }

    if (!type->through) {
        if (IsInGrid(x, y)) timedMarkers[index] = GameClock;
        ClearCellFlags(x, y + 1, CELL_MARK | CELL_SNOW_SURFACE);
    }
    if (Has(type, PROPERTY_DOOR)) SetCellFlags(x, y, CELL_OPEN);
    const float intensity = type->properties.GetFloat(PROPERTY_INTENSITY, 1.0f, 1.0f);
    if (Has(type, PROPERTY_LIGHT)) {
        // The record goes in first because the rebuild comes after it. A type with both light and
        // window properties gets only the light record.
        staticLightRecords.push_back(MakeStaticLight(x, y, STATIC_LIGHT_BLOCK,
                                                     static_cast<int>(type->properties.GetFloat(PROPERTY_LIGHT, 1.0f, 4.0f)),
                                                     type->properties.GetColor(), intensity));
        RebuildStaticLights();
        if (Water::Instance()->PrismLevelAt(cell) >= 3) SetCellFlags(x, y, CELL_OPEN);
    } else if (Has(type, PROPERTY_WINDOW)) {
        staticLightRecords.push_back(MakeStaticLight(x, y, STATIC_LIGHT_WINDOW,
                                                     static_cast<int>(type->properties.GetFloat(PROPERTY_WINDOW, 1.0f, 4.0f)),
                                                     TBaseColor3<int>(255, 255, 255), intensity));
        RebuildStaticLights();
    }
    if (byColony && houses)
        if (House* house = houses->FindHouseAt(cell)) {
            if (Has(type, PROPERTY_BED))
                house->bedItems.push_back(Ref<HouseItem>(new HouseItem(cell, house)));
            else if (Has(type, PROPERTY_TABLE))
                house->tableItems.push_back(Ref<HouseItem>(new HouseItem(cell, house)));
        }
    UpdateMirrorFlags(cell);
    BlocksManager::Instance()->GetOrCreate(cell, typeIndex, false);
    // Asked again after placing, since the new block may have made the cell solid; water does not
    // stay inside it.
    if (IsBlocked(x, y, false, false, vec2<int>(0, 0))) water->SetLevel(cell, 0);

    if (byColony) {
        const ResourceType* resource = GetResource(type->primaryResourceIndex);
        // Staging gives no experience, whether the type itself or its primary resource carries the
        // property.
        if (!Has(type, PROPERTY_STAGING) && !(resource && resource->properties.bits.Has(PROPERTY_STAGING)))
            CharLevels::Instance()->AddExperience("build_block", 1.0f, -1);
        if (QuestsManager* quests = QuestsManager::PeekInstance())
            quests->OnGameEvent(QUEST_EVENT_BUILD, {TaggedValue(typeIndex), TaggedValue::FromIntPair({x, y})});
        SetCellFlags(x, y, CELL_BUILT);
        engLog::Instance()->Write(engLog::Message(engLog::LEVEL_PLAIN, "Built " + std::string(type->name.c_str()) +
                                                                           " at " + std::to_string(x) + "," +
                                                                           std::to_string(y) + "."));
        // Fills the floor under a warehouse once both ends match. For a warehouse at (10, 5),
        // blocks of one type at (8, 6) and (12, 6) fill columns 9 to 11 of row 6. Either end may
        // come last, hence the two tests. SetBlock is used directly, so these three cells do not
        // pass through BuildBlock again.
        if (!type->through && type->drawLayer > DRAW_LAYER_NORMAL)
            for (const ItemEntity* warehouse : warehouses) {
                const vec2<int> at = warehouse->GetCell();
                if (at.y + 1 != y) continue;
                if ((x == at.x + 2 && GetBlockIndexAt(at.x - 2, y) == typeIndex) ||
                    (x == at.x - 2 && GetBlockIndexAt(at.x + 2, y) == typeIndex))
                    for (int i = at.x - 1; i <= at.x + 1; ++i) SetBlock(i, y, typeIndex, true);
            }
    }
    const float lifetime = type->properties.GetFloat(PROPERTY_CRASH_TIME, 1.0f, 0.0f);
    if (lifetime > 0.0f) SetBlockLifetime(lifetime, cell, typeIndex);
}
