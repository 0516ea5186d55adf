#include "world/Water.h"

#include "world/LevelPrism.h"
#include "world/World.h"

int Water::LevelAt(const World& world, const vec2<int>& cell) {
    const WorldCell* c = world.CellAt(cell.x, cell.y);
    if (!c) return 0;
    int level = 0;
    for (int bit = 0; bit < 5; ++bit)
        if (c->water & (1 << bit)) ++level;
    return level;
}

int Water::CellKind(const World& world, const vec2<int>& cell) {
    if (!world.CellAt(cell.x, cell.y)) return 0;
    if (cell.y >= world.horizonRow && !LevelPrism::Contains(cell)) return cell.y == world.horizonRow ? 6 : 7;
    return LevelAt(world, cell);
}
