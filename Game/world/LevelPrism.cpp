#include "world/LevelPrism.h"

bool LevelPrism::ContainsCell(const vec2<int>& cell) const {
    if (firstColumn.empty() || lastColumn.empty()) return true;
    if (cell.y < 0 || static_cast<size_t>(cell.y) >= firstColumn.size() ||
        static_cast<size_t>(cell.y) >= lastColumn.size())
        return true;
    const size_t row = static_cast<size_t>(cell.y);
    return firstColumn[row] <= cell.x && cell.x <= lastColumn[row];
}
