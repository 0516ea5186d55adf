/*
 * Gathers connected water cells into ponds by flooding outward from one cell. CollectPonds samples
 * the grid, skips a sample that a listed pond already contains, and has Fill flood from the
 * others. Fill also leaves a bounding box, which Contains checks before it searches the cells.
 */
#include "world/water/WaterPond.h"

#include <algorithm>
#include <deque>
#include <unordered_set>

#include "world/World.h"
#include "world/water/Water.h"

BlockWaterPond::BlockWaterPond(Water* water) : owner(water) {}

BlockWaterPond::~BlockWaterPond() = default;

bool BlockWaterPond::Fill(const vec2<int>& start, int minimumLevel) {
    cells.clear();
    minX = minY = maxX = maxY = 0;
    if (!owner || !owner->HasLevel(start, minimumLevel)) return false;
    minX = maxX = start.x;
    minY = maxY = start.y;
    std::unordered_set<long long> visited{WaterPointKey(start)};
    std::deque<vec2<int>> queue{start};
    while (!queue.empty()) {
        const vec2<int> cell = queue.front();
        queue.pop_front();
        if (!owner->HasLevel(cell, minimumLevel)) continue;
        cells.push_back(cell);
        for (const vec2<int>& n : {vec2<int>(cell.x - 1, cell.y), vec2<int>(cell.x + 1, cell.y),
                                   vec2<int>(cell.x, cell.y + 1), vec2<int>(cell.x, cell.y - 1)}) {
            if (visited.count(WaterPointKey(n)) || !owner->HasLevel(n, minimumLevel)) continue;
            // Marked when queued, not when taken out, so a cell reached from two sides enters the
            // list once and the list's size is the pond's cell count.
            visited.insert(WaterPointKey(n));
            queue.push_back(n);
            minX = std::min(minX, n.x);
            maxX = std::max(maxX, n.x);
            minY = std::min(minY, n.y);
            maxY = std::max(maxY, n.y);
        }
    }
    return true;
}

bool BlockWaterPond::Contains(int x, int y) const {
    // After a failed Fill the zero box still lets (0, 0) through; the search of the empty list
    // then answers false.
    if (x < minX || x > maxX || y < minY || y > maxY) return false;
    return std::find(cells.begin(), cells.end(), vec2<int>(x, y)) != cells.end();
}

void Water::CollectPonds(std::vector<Ref<BlockWaterPond>>& list, int minimum) {
    list.clear();
    const World* grid = Grid();
    if (!grid) return;
    // Every second column and row is sampled, so a pond covering no cell with both coordinates
    // even is not found.
    for (int x = 0; x < grid->width; x += 2)
        for (int y = 0; y < grid->height; y += 2) {
            if (!(grid->CellAt(x, y)->water & 31)) continue;
            if (std::any_of(list.begin(), list.end(),
                            [&](const Ref<BlockWaterPond>& pond) { return pond->Contains(x, y); }))
                continue;
            Ref<BlockWaterPond> pond(new BlockWaterPond(this));
            pond->Fill(vec2<int>(x, y), 5);
            if (static_cast<int>(pond->cells.size()) >= minimum) list.push_back(pond);
        }
}
