// Blocks that fall when the cell under them frees: the fall checks, the
// falling records with their warning, fall and landing, and blocks moved
// into place after a delay. The host runs the falls; a client animates the
// ones the host started.
#include <algorithm>
#include <cmath>

#include "data/BlockType.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "quests/TaskManager.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "world/World.h"
#include "world/nature/BlocksManager.h"
#include "world/nature/SmallBlocks.h"
#include "world/water/Water.h"

namespace {

// A fall starts as a check that names a freed cell. RunFallCheck looks at the block one row higher
// and may add a record to fallingBlocks, which UpdateFalling takes through warning, start, slide
// and landing. The record's timer tells the stage: above zero the warning runs, at zero the fall
// is due, and -1 marks a fall under way. A record covers one row, so a surviving landed block gets
// a new check to carry it further. UpdateFalling handles records first, then timed moves, then
// checks, so a new record first moves on the next update.
bool Has(const BlockType* type, int id) { return type && type->properties.bits.Has(id); }

// Sets BlockFallFlag while a landing changes blocks.
class FallFlag {
public:
    FallFlag() { BlockFallFlag = 1; }
    // The flag goes back to 0, not to its earlier value, so two of these must not be nested: the
    // inner one would clear the flag while the outer landing still runs.
    ~FallFlag() { BlockFallFlag = 0; }
    FallFlag(const FallFlag&) = delete;
    FallFlag& operator=(const FallFlag&) = delete;
};

void StopEffect(int slot, int fadeSteps, float removeAfter) {
    if (slot < 0) return;
    if (Effecter* effects = Effecter::PeekInstance()) effects->Stop(slot, fadeSteps, removeAfter);
}

// The target of a fall is free: below it the block-type rule of a free
// cell; lava too, so that the fall reaches the start, where lava stops it
// with steam (the block rule alone would never let it get there).
bool TargetFree(const World& world, const vec2<int>& target) {
    return ::CanBlockFall(vec2<int>(target.x, target.y - 1)) ||
           (world.lavaType >= 0 && world.GetBlockIndexAt(target.x, target.y) == world.lavaType);
}

// Fills the gap with the last element, so the order is not kept. Index i then holds another record
// or the end: a loop must not advance i, nor use its old reference.
template <class T>
void RemoveAt(std::vector<T>& list, size_t i) {
    if (i + 1 != list.size()) list[i] = std::move(list.back());
    list.pop_back();
}

}  // namespace

// cellIndex is the freed cell, not the block that may fall into it. The first request for a cell
// wins: while it is listed, a later one with other flags or another originRow is dropped.
void World::QueueFallCheck(int cellIndex, uint8_t delayed, uint8_t immediate, int originRow) {
    for (const FallCheckRecord& check : fallChecks)
        if (check.cellIndex == cellIndex) return;
    fallChecks.push_back({cellIndex, delayed, immediate, originRow});
}

// Asks whether the block at this cell is loose, not whether there is room under it. RunFallCheck
// tests the room separately with TargetFree.
bool World::CanBlockFall(int x, int y) const {
    if (!IsInGrid(x, y) || !Has(GetBlockTypeAt(x, y), PROPERTY_CAN_FALL)) return false;
    if (const BlockType* above = GetBlockTypeAt(x, y - 1)) {
        const BlockType* parent = above->GetParent();
        if (above->stayon || above->nodigunder || (parent && (parent->stayon || parent->nodigunder))) return false;
    }
    const vec2<int> cell(x, y);
    for (const Ref<ItemEntity>& object : objects)
        if (object && (object->OccupiesCell(cell) || object->BlocksDigBelow(cell))) return false;
    return true;
}

// Drops the record by 6 blocks per unit of dt and returns true on arrival. With blocks of 40
// pixels and dt 0.05 the step is 12 pixels. std::min stops a long step exactly at the target row.
bool World::AdvanceFall(FallingBlockRecord& record, float dt) {
    const float b = static_cast<float>(blockSize);
    if (static_cast<float>(record.toY) > record.pixelY / b) {
        record.pixelY = std::min(record.pixelY + b * dt * 6.0f, static_cast<float>(record.toY) * b);
        // A sideways fall slides over as it drops.
        const float progress = std::clamp((record.pixelY / b) - static_cast<float>(record.fromY), 0.0f, 1.0f);
        // From column 10, row 4 to column 11, row 5, a pixelY of 4.5 blocks makes progress 0.5 and
        // pixelX 10.5 blocks. In a plain fall both columns are equal and pixelX stays put.
        record.pixelX = (static_cast<float>(record.fromX) + static_cast<float>(record.toX - record.fromX) * progress) * b;
    }
    return record.pixelY / b >= static_cast<float>(record.toY);
}

// Finds the light by its old cell, then changes both the cell and the stored pixel centre, which
// would otherwise disagree. Without a light at the source nothing happens.
void World::MoveFallingLight(const FallingBlockRecord& record) {
    const int light = FindStaticLight(vec2<int>(record.fromX, record.fromY));
    if (light < 0) return;
    StaticLight& moved = staticLightRecords[static_cast<size_t>(light)];
    moved.x = record.toX;
    moved.y = record.toY;
    const vec2<float> centre = CellCenter(vec2<int>(record.toX, record.toY));
    moved.centreX = centre.x;
    moved.centreY = centre.y;
}

void World::UpdateFalling(float dt) {
    Game* game = Game::PeekInstance();
    const bool client = game && game->IsNetworkGame() && !game->IsNetworkServer();
    AIManager* board = AIManager::PeekInstance();
    BlocksManager* blocks = BlocksManager::Instance();

    for (size_t i = 0; i < fallingBlocks.size();) {
        FallingBlockRecord& record = fallingBlocks[i];
        const vec2<int> from(record.fromX, record.fromY);
        const vec2<int> to(record.toX, record.toY);
        const BlockType* type = GetBlockType(record.typeIndex);

        if (client) {
            if (record.timer != -1.0f || !AdvanceFall(record, dt)) {
                ++i;
                continue;
            }
            // This level test is the opposite of the host's "> 2" at landing, so the client moves
            // the light in the same case as the host.
            if (Has(type, PROPERTY_LIGHT) && Has(type, PROPERTY_SWITCH) && Water::Instance()->PrismLevelAt(from) < 3)
                MoveFallingLight(record);
            if (Has(type, PROPERTY_NO_BREAK_FALL)) {
                blocks->MoveInstance(from, to);
                UpdateCellShapes(to.x, to.y);
                UpdateCellShapes(from.x, from.y);
                if (board) {
                    board->RemoveTasksAt(from, 0xfff);
                    board->RemoveTasksAt(to, 0xfff);
                }
            }
            StopEffect(record.effectSlot, 0, 3.0f);
            RemoveAt(fallingBlocks, i);
            continue;
        }

        // The target must be free: below the source for a plain fall, the
        // cell beside it for a sideways one.
        if (!TargetFree(*this, to)) {
            // The target is tested on each host update, in mid-fall too, so a cell that fills up
            // cancels the fall. The new check concerns the block above the source.
            if (IsInGrid(from.x, from.y)) QueueFallCheck(CellIndex(from.x, from.y), 0, 0, 0);
            StopEffect(record.effectSlot, 30, 3.0f);
            RemoveAt(fallingBlocks, i);
            continue;
        }
        if (record.timer > 0.0f) {
            record.timer -= dt;
            if (GetBlockIndexAt(from.x, from.y) != record.typeIndex) {
                StopEffect(record.effectSlot, 30, 3.0f);
                RemoveAt(fallingBlocks, i);
                continue;
            }
        }
        // A running fall is excluded by its -1; otherwise it would be started and sent again on
        // each update.
        if (record.timer <= 0.0f && record.timer != -1.0f) {
            if (Has(type, PROPERTY_SNOW) && board && board->FindWorkerAt(to)) {
                record.timer = 5.0f;
                ++i;
                continue;
            }
            record.timer = -1.0f;
            SendFallStart(record);
            // The block above the source gets its check as soon as this fall starts. originRow
            // travels along so that RunFallCheck can limit how far a collapse climbs.
            if (IsInGrid(from.x, from.y)) QueueFallCheck(CellIndex(from.x, from.y), 0, 0, record.originRow);
            if (Has(type, PROPERTY_TABLE)) {
                std::vector<DynamicEntity*> lying;
                CollectDynamicObjectsOfKindAt(from, lying, 1);
                for (DynamicEntity* object : lying) {
                    object->attachment = 0;
                    object->resting = false;
                    // A draw of 0.25 gives -40. Two statements fix which draw becomes x; as
                    // arguments of one call, their order would be left open by C++.
                    const float vx = RandomUnit() * 160.0f - 80.0f;
                    const float vy = RandomUnit() * 160.0f - 80.0f;
                    object->velocity = vec2<float>(vx, vy);
                }
            }
            // Lava ends the fall on the update that starts it: the record is removed before
            // AdvanceFall, and the landing code below is not reached.
            if (lavaType >= 0 && GetBlockIndexAt(to.x, to.y) == lavaType) {
                if (Has(type, PROPERTY_ICE) || Has(type, PROPERTY_SNOW))
                    Effecter::Instance()->Spawn("steam", CellCenter(to), 1, 0, 2.0f, 93, 0.0f, 1, 1, 0.0f, 0.0f);
                UpdateCellShapes(from.x, from.y);
                StopEffect(record.effectSlot, 0, 3.0f);
                RemoveAt(fallingBlocks, i);
                continue;
            }
        }
        if (record.timer != -1.0f || !AdvanceFall(record, dt)) {
            ++i;
            continue;
        }

        // A copy, because the block changes below can alter fallingBlocks and leave the reference
        // pointing at another record or at freed memory.
        const FallingBlockRecord landed = record;
        {
            FallFlag fall;
            SetBlock(from.x, from.y, -1, false);
            if (Has(type, PROPERTY_LIGHT) && Has(type, PROPERTY_SWITCH)) {
                if (Water::Instance()->PrismLevelAt(from) > 2) {
                    const int light = FindStaticLight(from);
                    if (light >= 0) RemoveStaticLight(light);
                    SetCellFlagsWord(from.x, from.y, 0x40);
                    TaskManager::Instance()->AddTask(new BurnLightTask(from.x, from.y));
                } else {
                    MoveFallingLight(landed);
                }
            }
            blocks->MoveInstance(from, to);
            SetBlock(to.x, to.y, landed.typeIndex, false);
            // The block is first placed at the target and then destroyed there, unless its type
            // has PROPERTY_NO_BREAK_FALL. A null type takes the other branch, since Has returns
            // false for it.
            if (type && !Has(type, PROPERTY_NO_BREAK_FALL)) {
                DestroyBlock(to.x, to.y, landed.typeIndex, 0, 0, false, true);
            } else {
                if ((Has(type, PROPERTY_ICE) || Has(type, PROPERTY_SNOW)) && IsBelowTemperatureLine(to))
                    blocks->GetOrCreate(to, landed.typeIndex, false);
                UpdateCellShapes(to.x, to.y);
                UpdateCellShapes(from.x, from.y);
                if (board) {
                    board->RemoveTasksAt(from, 0xfff);
                    board->RemoveTasksAt(to, 0xfff);
                }
                AddWaterAround(from.x, from.y);
                Water::Instance()->ActivateCell(vec2<int>(from.x, from.y - 1));
                // Asks whether the landed block falls on: landing in row 5 queues row 6. The
                // immediate flag gives it no new warning and lets a linked block pass neighbours
                // that would otherwise hold it.
                if (IsInGrid(to.x, to.y + 1)) QueueFallCheck(CellIndex(to.x, to.y + 1), 0, 1, 0);
            }
        }
        // The landing may have changed the list (a destruction removes the
        // record of its cell): find this record again.
        for (size_t j = 0; j < fallingBlocks.size(); ++j)
            if (fallingBlocks[j].fromX == landed.fromX && fallingBlocks[j].fromY == landed.fromY &&
                fallingBlocks[j].timer == -1.0f) {
                StopEffect(fallingBlocks[j].effectSlot, 0, 3.0f);
                RemoveAt(fallingBlocks, j);
                break;
            }
    }

    for (size_t i = 0; i < movingBlocks.size();) {
        MovingBlockRecord& record = movingBlocks[i];
        // A duration of 0 skips this branch, so the division never meets zero. Moving from row 4
        // to row 6, a quarter of the time gives a drawY of 4.5 blocks. The block is set on the
        // update after the time is up.
        if (record.duration > record.elapsed) {
            record.elapsed += dt;
            if (record.fromX != record.toX || record.fromY != record.toY)
                record.drawY = static_cast<float>(record.fromY * blockSize) +
                               (record.elapsed / record.duration) * static_cast<float>((record.toY - record.fromY) * blockSize);
            ++i;
            continue;
        }
        SetBlock(record.toX, record.toY, record.typeIndex, false);
        RemoveAt(movingBlocks, i);
    }

    for (size_t i = 0; i < fallChecks.size(); ++i) {
        // Copied and walked by index, because a check can destroy a block, and a check queued by
        // that could move the vector's storage.
        const FallCheckRecord check = fallChecks[i];
        RunFallCheck(check, client);
    }
}

void World::RunFallCheck(const FallCheckRecord& check, bool client) {
    if (!IsValidIndex(check.cellIndex) || width <= 0) return;
    const vec2<int> cell = IndexToCell(check.cellIndex);
    const int x = cell.x;
    const int y = cell.y;
    // An originRow of 0 means no limit. With 20, checks for rows 19, 18 and 17 pass, while row 16
    // stops here, before any object is woken.
    if (check.originRow > 0 && std::abs(check.originRow - y) > 3) return;
    // The objects lying at the cell, above it or diagonally above it wake.
    const vec2<int> around[] = {cell, vec2<int>(x, y - 1), vec2<int>(x - 1, y - 1), vec2<int>(x + 1, y - 1)};
    std::vector<DynamicEntity*> near;
    for (const vec2<int>& at : around) dynamicCells.Collect(at, near);
    for (DynamicEntity* object : near) {
        if (!object->wakeOnBreak || !object->canRest || !object->resting) continue;
        // Filed at its last step; a position written since then counts.
        const vec2<int> at = DynamicObjectCell(*object);
        if (at == around[0] || at == around[1] || at == around[2] || at == around[3]) object->resting = false;
    }
    if (client) return;
    const BlockType* type = GetBlockTypeAt(x, y - 1);
    if (!CanBlockFall(x, y - 1) || !type) return;
    const bool free = TargetFree(*this, cell);
    const bool sand = (sandType >= 0 && (type->index == sandType || type->parentIndex == sandType));
    const bool snow = Has(type, PROPERTY_SNOW);
    // delayed wins over immediate. This value reaches the timer only for slides, sand and snow;
    // other blocks keep 0 and start on the next update.
    const float warning = check.delayed ? 10.0f : (check.immediate ? 0.0f : 0.1f);
    const int b = blockSize;

    FallingBlockRecord record;
    record.fromX = x;
    record.fromY = y - 1;
    record.toY = y;
    record.pixelY = static_cast<float>((y - 1) * b);
    record.originX = x;
    record.originRow = check.delayed ? y : check.originRow;
    record.timer = 0.0f;
    record.typeIndex = type->index;
    std::string effect;
    int effectX = x * b + b / 2;

    if (!free) {
        // With no room below, a crashing type breaks where it is. A landed block gets here through
        // the immediate check queued by its landing.
        if (!check.delayed && type->HasPropertyOrParent(PROPERTY_CRASH_AFTER_FALL)) {
            DestroyBlock(x, y - 1, -1, 0, 0, false, true);
            return;
        }
        if (!Has(type, PROPERTY_FALL_SLIPS)) return;
        const vec2<int> zero(0, 0);
        int side = 0;
        // A slide needs two open cells: the one beside the block and the one under that. Left is
        // tried first: from (10, 4), open cells (9, 4) and (9, 5) give toX 9.
        if (!IsBlocked(x - 1, y - 1, false, false, zero) && !IsBlocked(x - 1, y, false, false, zero))
            side = -1;
        else if (!IsBlocked(x + 1, y - 1, false, false, zero) && !IsBlocked(x + 1, y, false, false, zero))
            side = 1;
        if (side == 0 || !IsInGrid(x + side, y)) return;
        record.toX = x + side;
        record.timer = warning;
        effect = type->properties.FindValue(PROPERTY_FALL_SLIPS).value.text;
        effectX = side > 0 ? x * b + 6 * b / 5 : x * b - b / 5;
    } else {
        // A blocked cell on either side holds a linked block in place, except when an immediate
        // check follows it down.
        if (!check.immediate && Has(type, PROPERTY_FALL_LINK) &&
            (IsBlocked(x - 1, y - 1, false, false, vec2<int>(0, 0)) ||
             IsBlocked(x + 1, y - 1, false, false, vec2<int>(0, 0))))
            return;
        record.toX = x;
        if (sand || snow) {
            record.timer = warning;
            effect = sand ? "sand_fall" : "snow_fall";
        }
    }
    record.pixelX = static_cast<float>(x * b);
    if (record.timer > 0.0f && !effect.empty() && !IsBlocked(record.toX, y, false, false, vec2<int>(0, 0)))
        record.effectSlot = Effecter::Instance()->Spawn(
            effect, vec2<float>(static_cast<float>(effectX), static_cast<float>((y - 1) * b + 2 * b / 3)), 1, 0, 0.0f,
            13, 0.0f, 1, 1, 0.0f, 0.0f);
    // This runs after UpdateFalling's loop over fallingBlocks has ended. Adding a record inside
    // that loop could move the vector and break the reference it holds.
    fallingBlocks.push_back(record);
}
