#include "world/Trees.h"

#include "session/Game.h"
#include "world/World.h"

void Trees::RemoveTreeAt(const vec2<int>& cell) {
    if (!world || !world->IsInGrid(cell.x, cell.y)) return;
    removedAt[world->CellIndex(cell.x, cell.y)] = GameClock;
}
