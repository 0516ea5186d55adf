/*
 * Draws, looks up and moves the behaviour instances of cells, which are held in one map under the
 * cell index the world gives.
 */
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

void BlocksManager::MoveInstance(const vec2<int>& from, const vec2<int>& to, const World& world) {
    const int source = world.CellIndex(from.x, from.y);
    auto found = instances.find(source);
    if (found == instances.end() || from == to) return;
    // Holding a reference here keeps the instance alive once its map entry is erased.
    Ref<BlockInstance> instance = found->second;
    instances.erase(found);
    // An instance already registered at the target cell is replaced, and its map reference
    // dropped.
    instances[world.CellIndex(to.x, to.y)] = instance;
    if (instance) {
        instance->cellX = to.x;
        instance->cellY = to.y;
        instance->OnMove(from, to);
    }
}
