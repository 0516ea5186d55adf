/*
 * Reads and writes the water byte of the grid's cells, whose low five bits are the filled fifths
 * of a cell, lowest first. Writers also set bit 0x80 and queue the cell through ActivateCell. The
 * sub-row queries share SubRowCell, which turns a height counted from the map bottom into a cell
 * row and a bit, and FindSurface walks the water by combining them.
 */
#include "world/Water.h"

#include "data/BlockType.h"
#include "world/LevelPrism.h"
#include "world/World.h"

// Counts set bits, not height: fifths with a gap between them, such as mask 10100, give 2. Bit
// 0x80 is left out of the count.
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
    // Replaces the whole byte: level 3 gives 0x80 | 7 = 0x87, and any higher fifths are emptied.
    c->water = static_cast<uint8_t>(0x80 | ((1 << level) - 1));
    ActivateCell(cell);
}

void Water::SetSubLevel(World& world, int column, int subRow) {
    if (subRow < 0) return;
    // In a map 10 cells high, sub-row 7 is row 10 - 1 - 1 = 8 and bit 2. Negative sub-rows must be
    // turned away first, because -1 / 5 is 0 and would name the bottom row.
    const vec2<int> cell(column, world.height - 1 - subRow / 5);
    if (!world.IsInGrid(cell.x, cell.y)) return;
    WorldCell* c = world.CellAt(cell.x, cell.y);
    c->water = static_cast<uint8_t>(c->water | 0x80 | (1 << (subRow % 5)));
    ActivateCell(cell);
}

// Overwrites an existing entry, so a cell has one mark however often it is set.
void Water::SetCellMark(int cellIndex, uint8_t mark) {
    for (auto& entry : cellMarks)
        if (entry.first == cellIndex) {
            entry.second = mark;
            return;
        }
    cellMarks.emplace_back(cellIndex, mark);
}

namespace {

// The cell row of a sub-row and the bit of its fifth; false outside the grid.
bool SubRowCell(const World& world, int column, int subRow, int& row, uint8_t& bit) {
    if (subRow < 0 || column < 0 || column >= world.width) return false;
    row = world.height - 1 - subRow / 5;
    if (row < 0) return false;
    bit = static_cast<uint8_t>(1u << (subRow % 5));
    return true;
}

}  // namespace

bool Water::TestSubLevel(const World& world, int column, int subRow, int flag) {
    (void)flag;
    int row = 0;
    uint8_t bit = 0;
    if (!SubRowCell(world, column, subRow, row, bit)) return false;
    const WorldCell* cell = world.CellAt(column, row);
    return cell && (cell->water & bit);
}

bool Water::CanFlowInto(const World& world, int column, int subRow, vec2<int>* out) {
    int row = 0;
    uint8_t bit = 0;
    if (!SubRowCell(world, column, subRow, row, bit)) return false;
    const WorldCell* cell = world.CellAt(column, row);
    if (!cell || (cell->water & bit)) return false;
    // Written before the foreground is tested, so the cell can be filled in even when the answer
    // is false.
    if (out) *out = vec2<int>(column, row);
    if (cell->fg < 0) return true;
    const Water* water = PeekInstance();
    if (water && cell->fg == water->waterType) return true;
    const BlockType* type = world.GetBlockTypeAt(column, row);
    return !type || type->properties.bits.Has(PROPERTY_COLLIDE);
}

vec2<int> Water::FindSurface(const World& world, const vec2<int>& point, int direction) {
    vec2<int> p = point;
    auto climb = [&]() {
        while (TestSubLevel(world, p.x, p.y + 1, 0)) ++p.y;
    };
    climb();
    // Each step moves one column; the grid's width bounds the walk.
    for (int steps = 0; steps <= world.width; ++steps) {
        // After climb the sub-row above is known not to be filled, so a refusal here means a
        // closed block or the top of the grid.
        if (!CanFlowInto(world, p.x, p.y + 1, nullptr)) return p;
        p.x += direction < 0 ? -1 : 1;
        if (!TestSubLevel(world, p.x, p.y, 0)) return vec2<int>(0, 0);
        climb();
    }
    return vec2<int>(0, 0);
}

// The pointer goes into the moves vector and is lost once that vector grows or is reordered.
const WaterMove* Water::FindMove(int x, int y) const {
    for (const WaterMove& move : moves)
        if (move.x == x && move.y == y) return &move;
    return nullptr;
}
