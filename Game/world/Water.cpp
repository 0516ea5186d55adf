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

void Water::SetLevel(World& world, const vec2<int>& cell, int n) {
    WorldCell* c = world.CellAt(cell.x, cell.y);
    if (!c) return;
    const int level = n < 0 ? 0 : (n > 5 ? 5 : n);
    c->water = static_cast<uint8_t>(0x80 | ((1 << level) - 1));
    ActivateCell(cell);
}

void Water::SetCellMark(int cellIndex, uint8_t mark) {
    for (auto& entry : cellMarks)
        if (entry.first == cellIndex) {
            entry.second = mark;
            return;
        }
    cellMarks.emplace_back(cellIndex, mark);
}
