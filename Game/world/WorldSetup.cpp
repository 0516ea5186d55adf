// Level setup: what a World derives from its cells once they are filled (by
// generation, a loaded save or the host's world), the stamping of rooms into
// a level, and the completion of a World read from a save.
#include <algorithm>
#include <cmath>

#include "creatures/Creature.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "dwarves/AIManager.h"
#include "framework/core/MathHelpers.h"
#include "framework/core/Random.h"
#include "monsters/MonstersManager.h"
#include "net/OnlineAchievements.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "quests/TaskManager.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "world/World.h"
#include "world/nature/BlocksManager.h"
#include "world/nature/SmallBlocks.h"
#include "world/nature/Trees.h"
#include "world/water/Water.h"

namespace {

// Process-wide: the achievement is asked for at most once per run.
uint8_t MinerMasterRequested = 0;
uint8_t MinerMasterGranted = 0;

// Accepts a null type, so callers can pass a lookup result unchecked. IntValue below does not.
bool Has(const BlockType* type, int id) { return type && type->properties.bits.Has(id); }

int IntValue(const BlockType* type, int id, float fallback) {
    return static_cast<int>(type->properties.GetFloat(id, 1.0f, fallback));
}

// Looks at the type and its direct parent only, not further up.
bool HasPropertyValues(const BlockType* type) {
    return type && (!type->properties.values.empty() || (type->parent && !type->parent->properties.values.empty()));
}

}  // namespace

// Clears both marks, which lets a later level setup ask for the achievement again.
void ResetMinerMasterMarks() { MinerMasterRequested = MinerMasterGranted = 0; }

// One pass over the cells collects light records, turns item blocks into entities, freezes or
// wakes water and makes block instances. The objects follow, then whatever depends on the finished
// lists. A preview stops short of the water, instance and object steps.
void World::FinishLevelSetup() {
    const int ice = FindBlockTypeIndex(HashStringBase<32>("ice"));
    staticLightRecords.clear();
    bool allClear = true;
    Water* water = Water::Instance();
    const LevelConfig* level = LevelConfig::Instance();
    const int frozenRadius = level->biome1FrozenRadius;

    // Whether a block type makes instances, asked once per type: most cells
    // are ground that makes none. Each cell still goes to the manager in a
    // network game, whose peer is told of it.
    BlocksManager* blocks = nullptr;
    // Holds -1 for a type not asked yet, 0 for no and 1 for yes.
    std::vector<int8_t> makesInstances(blockTypes.size(), -1);
    const Game* game = Game::PeekInstance();
    const bool tellsPeer = game && (game->IsNetworkClient() || game->IsNetworkServer());

    const int count = width * height;
    for (int i = 0; i < count; ++i) {
        const int x = i % width;
        const int y = i / width;
        WorldCell& cell = cells[static_cast<size_t>(i)];
        BlockType* fg = GetBlockType(cell.fg);
        BlockType* bg = GetBlockType(cell.bg);
        // One resource block in front or behind, anywhere in the level, is enough to rule out the
        // achievement below.
        if (Has(fg, PROPERTY_RESOURCE) || Has(bg, PROPERTY_RESOURCE)) allClear = false;
        // Open sky starts revealed: nothing solid in front, nothing behind, and a row no deeper
        // than the horizon.
        if ((!fg || fg->through) && !bg && y <= horizonRow) cell.flags &= static_cast<uint16_t>(~CELL_UNREVEALED);
        cell.shape = ComputeShapeAt(x, y);

        bool skipToWater = false;
        if (!previewMode) {
            if (!fg && !bg) skipToWater = true;
            else if (IsGrassCell(x, y)) cell.flags |= CELL_MARK;
        }
        if (!skipToWater) {
            if (fg && fg->item) {
                // A type that carries an item lives on as an entity, which remembers the block
                // index. The cell is emptied and the local set to null, so the steps below treat
                // the front as bare.
                if (ItemEntity* object = CreateEntity(fg->item, vec2<int>(x, y))) object->blockIndex = fg->index;
                cells[static_cast<size_t>(i)].fg = -1;
                fg = nullptr;
            }
            if (fg) {
                if (Has(fg, PROPERTY_LIGHT) && !Has(fg, PROPERTY_SWITCH)) {
                    staticLightRecords.push_back(MakeStaticLight(x, y, STATIC_LIGHT_BLOCK,
                                                           IntValue(fg, PROPERTY_LIGHT, 4.0f), fg->properties.GetColor(),
                                                           fg->properties.GetFloat(PROPERTY_INTENSITY, 1.0f, 1.0f)));
                } else if (Has(fg, PROPERTY_LIGHT)) {
                    // A lamp: water of three sub-levels or more puts it out.
                    const vec2<int> at(x, y);
                    if (Water::Instance()->PrismLevelAt(at) < 3) {
                        // CELL_OPEN marks a lamp that is out. It gets no light record but a task
                        // to light it, and while still unrevealed not even that.
                        if (cell.flags & CELL_OPEN) {
                            if (!(cell.flags & CELL_UNREVEALED))
                                TaskManager::Instance()->AddTask(new BurnLightTask(x, y));
                        } else {
                            staticLightRecords.push_back(MakeStaticLight(x, y, STATIC_LIGHT_BLOCK,
                                                                   IntValue(fg, PROPERTY_LIGHT, 4.0f),
                                                                   fg->properties.GetColor(), 1.0f));
                        }
                    } else {
                        // The flooded lamp is put out but queued for lighting at once, whether
                        // revealed or not.
                        cells[static_cast<size_t>(i)].flags |= CELL_OPEN;
                        TaskManager::Instance()->AddTask(new BurnLightTask(x, y));
                    }
                } else if (fg->index == lavaType && y == height - 3 && i % 5 == 0) {
                    // Only every fifth cell index in this one row gives light. With a width of 100
                    // and a height of 50 the row is 47 and the columns are 0, 5, 10 and so on;
                    // other widths may shift the start.
                    staticLightRecords.push_back(
                        MakeStaticLight(x, y, STATIC_LIGHT_LAVA, 4, TBaseColor3<int>(255, 52, 23), 1.0f));
                } else if (Has(fg, PROPERTY_WINDOW)) {
                    staticLightRecords.push_back(MakeStaticLight(x, y, STATIC_LIGHT_WINDOW,
                                                           IntValue(fg, PROPERTY_WINDOW, 4.0f),
                                                           TBaseColor3<int>(255, 255, 255), 1.0f));
                }
                // Such a block hangs from the one above. Rows run from the top down, so once one
                // is removed, another hanging under it finds nothing above and goes in the same
                // pass. Testing y == 0 first keeps the index from going below zero.
                if (Has(fg, PROPERTY_CRASH_UP) && (y == 0 || cells[static_cast<size_t>(i - width)].fg < 0)) {
                    SetBlock(x, y, -1, true);
                } else {
                    if (Has(fg, PROPERTY_CAN_FALL)) QueueFallCheck(i, 1, 0, 0);
                    // A solid block covers the cell beneath it. That cell is visited later, so
                    // outside a preview IsGrassCell can still set CELL_MARK there again.
                    if (!fg->through && y + 1 < height)
                        cells[static_cast<size_t>(i + width)].flags &=
                            static_cast<uint16_t>(~(CELL_MARK | CELL_SNOW_SURFACE));
                }
            }
            if (Has(bg, PROPERTY_WINDOW))
                staticLightRecords.push_back(MakeStaticLight(x, y, STATIC_LIGHT_WINDOW,
                                                       IntValue(bg, PROPERTY_WINDOW, 4.0f),
                                                       TBaseColor3<int>(255, 255, 255), 1.0f));
        }
        if (previewMode) continue;

        const vec2<int> at(x, y);
        // A dry cell has nothing to freeze or set moving.
        const int w = cells[static_cast<size_t>(i)].water & 31 ? water->PrismLevelAt(at) : 0;
        const int dx = x - width / 2;
        const int dy = y - height / 2;
        // The circle is centred on the level and its edge is outside: with a radius of 10, an
        // offset of (6, 7) gives 85 < 100 and freezes, while (6, 8) gives 100 and does not. A
        // radius below 1 turns it off.
        const bool frozenCircle = frozenRadius >= 1 && dx * dx + dy * dy < frozenRadius * frozenRadius;
        if (w >= 1 && (!IsBelowTemperatureLine(at) || frozenCircle)) {
            // Water that freezes is taken out first. Levels above 3 leave an ice block behind, and
            // levels 1 to 3 simply vanish.
            water->SetLevel(at, 0);
            if (w > 3) SetBlock(x, y, ice, true);
        } else if (cells[static_cast<size_t>(i)].water & 31) {
            water->ActivateCell(at);
        }
        // Read again from the cell, because the steps above may have emptied it or turned it to
        // ice.
        const int nowIndex = cells[static_cast<size_t>(i)].fg;
        BlockType* now = GetBlockType(nowIndex);
        if (HasPropertyValues(now)) {
            // Made only when a cell asks for it, as the manager starts the plants.
            if (!blocks) blocks = BlocksManager::Instance();
            // The table was sized before the loop; an index beyond it gets fresh entries marked as
            // not asked.
            if (static_cast<size_t>(nowIndex) >= makesInstances.size()) makesInstances.resize(blockTypes.size(), -1);
            int8_t& makes = makesInstances[static_cast<size_t>(nowIndex)];
            if (makes < 0) makes = blocks->MayMakeInstance(*now) ? 1 : 0;
            if (makes || tellsPeer) blocks->GetOrCreate(at, now->index, false);
        }
    }
    // The first flow step works over every sub-level activated above.
    if (!previewMode) water->PrepareFlowScratch();

    if (!previewMode && gameMode) {
        // Drops empty slots and objects lying in unrevealed cells. The last element fills the gap
        // and the index stays put, so the moved one is tested next; the order of the list is not
        // kept.
        for (size_t i = 0; i < dynamicObjects.size();) {
            const DynamicEntity* object = dynamicObjects[i].Get();
            const float b = static_cast<float>(std::max(blockSize, 1));
            const int cx = object ? static_cast<int>(object->position.x / b) : 0;
            const int cy = object ? static_cast<int>(object->position.y / b) : 0;
            if (!object || TestCellFlag(cx, cy, CELL_UNREVEALED)) {
                // Must come before the slot is overwritten, as that may release the last reference
                // to the object.
                dynamicCells.Remove(dynamicObjects[i].Get());
                dynamicObjects[i] = dynamicObjects.back();
                dynamicObjects.pop_back();
            } else {
                ++i;
            }
        }
        for (size_t i = 0; i < objects.size();) {
            ItemEntity* object = objects[i].Get();
            const Item* type = object ? object->item.Get() : nullptr;
            if (!type) {
                ++i;
                continue;
            }
            const vec2<int> at = object->GetCell();
            if (type->blockTypeIndex >= 0) BlocksManager::Instance()->GetOrCreate(at, type->blockTypeIndex, false);
            if (type->light > 0)
                staticLightRecords.push_back(MakeStaticLight(at.x, at.y, STATIC_LIGHT_BLOCK, type->light,
                                                       type->GetColor(), type->lightIntensity));
            // An item with a spawn name only stands in for a creature: the creature is made at its
            // cell and the entity is erased. Erasing shifts the rest down, so the index is not
            // advanced.
            if (!type->spawn.empty()) {
                MonstersManager::Instance()->CreateCreature(HashStringBase<32>(type->spawn), &at, 1);
                objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            ++i;
        }
    }

    // Waits until both the cells and the objects have added their records.
    RebuildStaticLights();
    // These lookups follow the erasures above, so they cannot find an entity that was just
    // dropped. When nothing is found the old cell stays.
    if (ItemEntity* tracked = FindEntityById(trackedObjectId)) trackedCell = tracked->GetCell();
    if (ItemEntity* shop = FindEntityWithProperty(PROPERTY_SHOP)) shopCell = shop->GetCell();
    // Holds plain pointers, so the list is rebuilt after the objects have been thinned out.
    warehouses.clear();
    for (const Ref<ItemEntity>& object : objects)
        if (object && !object->removed && object->item && object->item->bits.Has(PROPERTY_WAREHOUSE))
            warehouses.push_back(object.Get());

    if (allClear && !MinerMasterRequested && !MinerMasterGranted) {
        // Set before the call, so a refused request is not repeated until ResetMinerMasterMarks.
        MinerMasterRequested = 1;
        if (OnlineAchievements::SetAchievement("ACH_MINER_MASTER")) MinerMasterGranted = 1;
    }
    // Saves older than version 23 hold no trees section worth reading.
    if (!previewMode && trees && SaveVersion < 23) trees->Rebuild();
    // The game starts here after a load or a generation alike.
    for (const Ref<ItemEntity>& object : objects)
        if (object) object->ResetAppearance();
    // Last, so that as little as possible can change before the first frame.
    if (!previewMode) water->CollectBodiesAhead();
}

// Splits the depth below the horizon into equal bands, one per land type, and bends their borders.
// With height 100, horizon 19 and 4 types a band is 80 / 4 = 20 rows; without wave, slope or
// noise, row 60 gives (60 - 19 - 1) / 20 = 2, the third type. Results beyond either end take the
// first or last type, and an empty list gives -1.
int World::LandTypeAt(const vec2<int>& cell, const std::vector<int>& landTypes) const {
    const int n = static_cast<int>(landTypes.size());
    if (n == 0) return -1;
    // A level shallower than its land types still gets a band of one row.
    const int band = std::max((height - horizonRow - 1) / n, 1);
    const LevelConfig* level = LevelConfig::Instance();
    // The angle is in degrees: a frequency of 2 turns 3.6 per column, a full wave in 100 columns.
    const float s = SinDeg(static_cast<float>(level->dirtWaveFreq) * 1.8f * static_cast<float>(cell.x));
    // Drawn anew on each call, so near a border the same cell can get another type the next time.
    const int noise = level->dirtWaveNoise < 1 ? 0 : RandomRange(0, level->dirtWaveNoise - 1);
    // The slope is in percent: 10 at column 250 pushes the borders 25 rows deeper.
    const int q = (cell.x * level->dirtWaveSlope) / 100;
    const int f = (static_cast<int>(s * static_cast<float>(level->dirtWaveAmp) - static_cast<float>(q)) +
                   level->dirtWaveNoise / 2 + cell.y - horizonRow - noise - 1) /
                  band;
    if (f < 0) return landTypes[0];
    if (f < n) return landTypes[static_cast<size_t>(f)];
    return landTypes[static_cast<size_t>(n - 1)];
}

// Puts the middle of the room's used area at (x, y) and works in three passes: cells, mirror
// flags, entities.
void World::StampRoom(int x, int y, World& room) {
    const vec2<int> min = room.usedArea[0];
    const vec2<int> max = room.usedArea[1];
    // Halves are rounded down: a used area from column 2 to 7 has its centre at 4, so with x = 50
    // the offset is 46 and the columns land on 48 to 53.
    const vec2<int> centre(min.x + (max.x - min.x) / 2, min.y + (max.y - min.y) / 2);
    const vec2<int> offset(x - centre.x, y - centre.y);

    std::vector<int> landTypes = BlockTypesWithProperty(PROPERTY_LAND);
    if (LevelConfig::Instance()->planetId == 1 && landTypes.size() >= 2) landTypes.erase(landTypes.begin());
    // A room read with this World as its source has no types of its own:
    // its cells hold this World's type indices.
    const World& roomTypes = room.blockTypes.empty() ? *this : room;
    // Translates a room type for the target cell. Land is chosen anew by depth, and a child of
    // land becomes the same child of the chosen land: position 1 under type 12 gives 14. This
    // relies on children following their parent directly in the index order. Other types keep
    // their index, and no type gives -1.
    auto mapped = [&](int roomType, const vec2<int>& target) {
        const BlockType* type = roomTypes.GetBlockType(roomType);
        if (!type) return -1;
        if (Has(type, PROPERTY_LAND)) return LandTypeAt(target, landTypes);
        const BlockType* parent = type->parent;
        if (Has(parent, PROPERTY_LAND)) {
            const auto& children = parent->children;
            const int position = static_cast<int>(std::find(children.begin(), children.end(), type) - children.begin());
            return LandTypeAt(target, landTypes) + position + 1;
        }
        return roomType;
    };
    const bool host = Game::PeekInstance() && Game::PeekInstance()->IsNetworkServer();

    for (int ry = min.y; ry <= max.y; ++ry)
        for (int rx = min.x; rx <= max.x; ++rx) {
            const WorldCell* from = room.CellAt(rx, ry);
            const vec2<int> t(rx + offset.x, ry + offset.y);
            // The room may overhang the level: those cells are left out.
            if (!from || !room.IsInGrid(rx, ry) || !IsInGrid(t.x, t.y)) continue;
            const int ti = CellIndex(t.x, t.y);
            // The low five bits that FinishLevelSetup tests are zero here, so the cell starts dry.
            // This comes before the keep test and so applies to kept cells too.
            cells[static_cast<size_t>(ti)].water = 0x80;
            if (host) Water::Instance()->SetCellMark(ti, 0x80);

            const BlockType* targetFg = GetBlockTypeAt(t.x, t.y);
            // The level's own block stays if it must not be broken, or if it is dirt and the room
            // has dirt both in front and behind.
            const bool keep = Has(targetFg, PROPERTY_NO_BREAK) ||
                              (Has(roomTypes.GetBlockType(from->fg), PROPERTY_DIRT) &&
                               Has(roomTypes.GetBlockType(from->bg), PROPERTY_DIRT) && Has(targetFg, PROPERTY_DIRT));
            if (!keep) {
                const int fgIndex = mapped(from->fg, t);
                const int bgIndex = mapped(from->bg, t);
                // A room cell with a background clears the front first, so a background alone
                // makes open space. One with neither leaves the level's blocks alone.
                if (bgIndex >= 0) {
                    SetBlock(t.x, t.y, -1, true);
                    SetBackBlock(t.x, t.y, bgIndex);
                }
                if (fgIndex >= 0) SetBlock(t.x, t.y, fgIndex, true);
            }
            // The room's flags replace the old ones even on kept cells, and the cell is then
            // hidden whatever the room said.
            SetCellFlagsWord(t.x, t.y, from->flags);
            SetCellFlags(t.x, t.y, CELL_UNREVEALED | CELL_GEN_MARK);
        }

    // A separate pass, since ShouldMirrorAt looks at neighbours that must all be in place by now.
    for (int ry = min.y; ry <= max.y; ++ry)
        for (int rx = min.x; rx <= max.x; ++rx) {
            const vec2<int> t(rx + offset.x, ry + offset.y);
            BlockType* type = IsInGrid(t.x, t.y) ? GetBlockTypeAt(t.x, t.y) : nullptr;
            if (!Has(type, PROPERTY_ALIGN)) continue;
            if (ShouldMirrorAt(type, t))
                SetCellFlags(t.x, t.y, CELL_MIRRORED);
            else
                ClearCellFlags(t.x, t.y, CELL_MIRRORED);
        }

    const Item* homeAdd = FindItem(HashStringBase<32>("home_add"));
    for (const Ref<ItemEntity>& object : room.objects) {
        if (!object || !object->item) continue;
        const Item* type = nullptr;
        const auto& roomItems = room.items;
        const auto found = std::find_if(roomItems.begin(), roomItems.end(),
                                        [&](const Ref<Item>& item) { return item.Get() == object->item.Get(); });
        const size_t position = static_cast<size_t>(found - roomItems.begin());
        // Items are matched by position, so both Worlds must list them in the same order. Entities
        // without a match are left out.
        if (found != roomItems.end() && position < items.size()) type = items[position].Get();
        if (!type) continue;
        if (type->name == HashStringBase<32>("home")) type = homeAdd;
        const vec2<int> cell = object->GetCell();
        CreateEntity(type, vec2<int>(cell.x + offset.x, cell.y + offset.y));
    }
}

// A null type means the one standing in the cell. PROPERTY_ALIGN is tested before PROPERTY_DOOR,
// so a type with both is judged by its alignment alone.
bool World::ShouldMirrorAt(BlockType* type, const vec2<int>& cell) const {
    if (!type) type = GetBlockTypeAt(cell.x, cell.y);
    if (!type) return false;
    if (Has(type, PROPERTY_ALIGN)) {
        const int direction = type->properties.GetDirectionFlags(PROPERTY_ALIGN);
        vec2<int> n;
        // The neighbour looked at is on the side away from the direction: for right, the cell to
        // the left.
        if (direction == DIRECTION_RIGHT)
            n = vec2<int>(cell.x - 1, cell.y);
        else if (direction == DIRECTION_LEFT)
            n = vec2<int>(cell.x + 1, cell.y);
        else
            return false;
        if (Has(type, PROPERTY_PROP)) {
            const std::vector<int32_t>& ids = type->properties.FindValue(PROPERTY_PROP).propertyIds;
            // Here the neighbour must carry the first property listed, or property 0 if the list
            // is empty; whether it blocks does not count.
            return CellHasProperty(n.x, n.y, ids.empty() ? 0 : ids[0]);
        }
        // These plants give no hold, even where they would block.
        if (CellHasPropertyIn(n.x, n.y, {PROPERTY_PREDATOR_PLANT, PROPERTY_CREEP_PLANT}, false)) return false;
        return IsBlocked(n.x, n.y, false, false, cell);
    }
    if (Has(type, PROPERTY_DOOR)) {
        const int direction = type->properties.GetDirectionFlags(PROPERTY_DOOR);
        int wanted = 0;
        if (direction == DIRECTION_RIGHT)
            wanted = DIRECTION_LEFT;
        else if (direction == DIRECTION_LEFT)
            wanted = DIRECTION_RIGHT;
        else
            return false;
        // A door is mirrored when the cell directly above or below it collides on the side
        // opposite to the door's direction.
        auto collides = [&](int dy) {
            return (GetBlockParamAt(vec2<int>(cell.x, cell.y + dy), PROPERTY_COLLIDE).directions & wanted) != 0;
        };
        return collides(-1) || collides(1);
    }
    return false;
}

// Covers the cell and its eight neighbours, as a change in one cell can alter the answer for those
// beside it. Cells without a front block keep their flag.
void World::UpdateMirrorFlags(const vec2<int>& cell) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const vec2<int> c(cell.x + dx, cell.y + dy);
            if (!IsInGrid(c.x, c.y) || TestCellFlag(c.x, c.y, CELL_FIXED_ORIENTATION)) continue;
            BlockType* type = GetBlockTypeAt(c.x, c.y);
            if (!type) continue;
            if (ShouldMirrorAt(type, c))
                SetCellFlags(c.x, c.y, CELL_MIRRORED);
            else
                ClearCellFlags(c.x, c.y, CELL_MIRRORED);
        }
}

void World::AfterLoad() {
    // A dropped item's reservation names its dwarf by the roster index the
    // save held; the board answers for the roster as it was read.
    AIManager* board = AIManager::PeekInstance();
    for (const Ref<DynamicEntity>& item : dynamicObjects) {
        if (!item || item->carrierIndex < 0) continue;
        // Without a board the reservation is dropped. The index is then reset to -1, so a second
        // call would skip this item.
        item->worker = board ? board->WorkerBySavedIndex(item->carrierIndex) : nullptr;
        item->carrierIndex = -1;
    }
    // Only after the loop above, which still needs the saved indices.
    if (board) board->ForgetLoadedRoster();
    for (const Ref<ItemEntity>& object : objects)
        if (object) object->OnWorldLoaded();
    // The houses are found again from their totems, at once.
    if (houses) {
        std::vector<ItemEntity*> totems;
        CollectEntitiesWithProperty(totems, PROPERTY_TOTEM);
        // All searches are queued first and then run together by the one call below.
        for (ItemEntity* totem : totems) houses->StartSearch(false, totem->GetCell().x, totem->GetCell().y);
        houses->RunSearches();
    }
    RestoreDayPhaseBackground();
}
