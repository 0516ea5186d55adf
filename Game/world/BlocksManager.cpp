#include "world/BlocksManager.h"

#include "world/World.h"

void BlocksManager::DrawPass(int pass, const vec2<float>& scroll, const World& world) {
    for (auto& entry : instances) {
        BlockInstance* instance = entry.second.Get();
        if (!instance) continue;
        // A cell outside the grid counts as revealed.
        if (world.TestCellFlag(instance->cellX, instance->cellY, CELL_UNREVEALED)) continue;
        instance->Draw(scroll, pass);
    }
}

BlockInstance* BlocksManager::GetOrCreate(const vec2<int>& cell, int typeIndex, bool local, const World& world) {
    (void)typeIndex;
    (void)local;
    return FindAt(world.CellIndex(cell.x, cell.y));
}
