// Where the work stations stand: the cells the craft requests become craft
// orders at.
#include "data/BlockInstance.h"
#include "dwarves/AIManager.h"
#include "world/World.h"
#include "world/WorldCell.h"
#include "world/nature/BlocksManager.h"

void AIManager::CellsOfObjectsWithProperty(int property, std::vector<vec2<int>>& out) const {
    out.clear();
    const BlocksManager* blocks = BlocksManager::PeekInstance();
    if (!world || !blocks) return;
    static thread_local std::vector<vec2<int>> all;
    all.clear();
    blocks->CollectCellsWithProperty(property, all);
    for (const vec2<int>& at : all) {
        const BlockInstance* instance = blocks->GetAt(at);
        if (!instance || instance->finished) continue;
        // A station still in the dark is not known to the colony.
        if (world->IsInGrid(at.x, at.y) && world->TestCellFlag(at.x, at.y, CELL_UNREVEALED)) continue;
        out.push_back(at);
    }
}
