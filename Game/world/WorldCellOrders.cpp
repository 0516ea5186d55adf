/*
 * Keeps the orders placed on grid cells: one CellOrder per cell index in cellOrders, with
 * CELL_ORDER in the cell's flags as its visible sign. An order with zero duration is worked off
 * through ProgressCellOrder; one with a duration runs against GameClock. Ending has two steps:
 * something sets done, then a later UpdateCellOrders pass erases the record.
 */
#include <cstddef>

#include "session/Effecter.h"
#include "session/Game.h"
#include "world/World.h"

void World::AddCellOrder(float work, const vec2<int>& cell) {
    if (!IsInGrid(cell.x, cell.y)) return;
    const int key = CellIndex(cell.x, cell.y);
    // An order already on the cell keeps its remaining work, so repeated calls don't restart it.
    if (!cellOrders.Find(key)) {
        CellOrder& order = cellOrders.Add(key);
        order.workLeft = work;
        order.workTotal = work;
    }
    cells[static_cast<size_t>(key)].flags |= CELL_ORDER;
}

void World::SetCellOrder(float duration, const vec2<int>& cell) {
    if (!IsInGrid(cell.x, cell.y)) return;
    const int key = CellIndex(cell.x, cell.y);
    CellOrder* existing = cellOrders.Find(key);
    if (existing && existing->duration == 0.0f) {
        // A work order in progress only takes the time.
        existing->startTime = GameClock;
        existing->duration = duration;
        return;
    }
    CellOrder& order = cellOrders.Add(key);
    order = CellOrder();
    order.startTime = GameClock;
    order.duration = duration;
    cells[static_cast<size_t>(key)].flags |= CELL_ORDER;
}

bool World::ProgressCellOrder(float amount, const vec2<int>& cell) {
    if (!IsInGrid(cell.x, cell.y)) return false;
    const int key = CellIndex(cell.x, cell.y);
    CellOrder* order = cellOrders.Find(key);
    if (!order) return false;
    cells[static_cast<size_t>(key)].flags |= CELL_ORDER;
    // Work 10 in steps of 4 leaves 6, then 2, which raises the break effect, then 0, which returns
    // true. Resetting idleTime keeps UpdateCellOrders from dropping the order.
    order->workLeft -= amount;
    order->idleTime = 0.0f;
    if (order->workLeft < 0.0f) order->workLeft = 0.0f;
    // The next step of the same size completes it: the break shows now.
    if (order->workLeft - amount <= 0.0f) order->breakEffectPending = 1;
    return order->workLeft <= 0.0f;
}

void World::FinishCellOrder(const vec2<int>& cell, uint8_t showBreakEffect) {
    if (!IsInGrid(cell.x, cell.y)) return;
    const int key = CellIndex(cell.x, cell.y);
    cells[static_cast<size_t>(key)].flags &= static_cast<uint16_t>(~CELL_ORDER);
    if (CellOrder* order = cellOrders.Find(key)) {
        order->done = 1;
        order->breakEffectPending = showBreakEffect;
    }
}

void World::UpdateCellOrders(float dt) {
    // The index stays put after an erase, since another record may now hold that position.
    for (size_t i = 0; i < cellOrders.orders.size();) {
        const int key = cellOrders.keys[i];
        const int x = width > 0 ? key % width : 0;
        const int y = width > 0 ? key / width : 0;
        CellOrder& order = cellOrders.orders[i];
        if (order.done) {
            if (WorldCell* cell = CellAtIndex(key)) cell->flags &= static_cast<uint16_t>(~CELL_ORDER);
            cellOrders.EraseAt(i);
            continue;
        }
        if (order.breakEffectPending) {
            order.breakEffectPending = 0;
            const vec2<float> centre(static_cast<float>(x * blockSize + blockSize / 2),
                                     static_cast<float>(y * blockSize + blockSize / 2));
            Effecter::Instance()->Spawn("tile_break_ground", centre, 0, 0, 3.0f, 93, 0.0f, 1, 1, 0.0f, 0.0f);
        }
        // A work order lapses once its idle time passes 3. A timed one ends one clock unit early:
        // duration 5 is done at 4 elapsed.
        if (order.duration == 0.0f) {
            order.idleTime += dt;
            if (order.idleTime > 3.0f) order.done = 1;
        } else if (order.duration - (GameClock - order.startTime) - 1.0f <= 0.0f) {
            order.done = 1;
        }
        ++i;
    }
}
