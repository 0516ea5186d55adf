#include "creatures/TargetCellIndex.h"

#include <algorithm>
#include <functional>

#include "creatures/IEnemyBase.h"
#include "world/World.h"

TargetCellIndex& TargetCellIndex::Shared() {
    static TargetCellIndex index;
    return index;
}

void TargetCellIndex::BeginFrame() {
    frameOpen_ = true;
    built_ = false;
}

void TargetCellIndex::EndFrame() {
    frameOpen_ = false;
    built_ = false;
    // Nothing is kept past the frame: the targets may go before the next.
    entries_.clear();
}

void TargetCellIndex::Rebuild(const World& world, const EnemyManager& enemies) {
    entries_.clear();
    world_ = &world;
    enemies_ = &enemies;
    built_ = true;
    for (IEnemyBase* target : enemies.byAddress) {
        if (!target) continue;
        const vec2<int> at = target->GetCell();
        if (!world.IsInGrid(at.x, at.y)) continue;
        entries_.push_back({world.CellIndex(at.x, at.y), target});
    }
    // Stable: the registry's address order is kept within a cell.
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.cell < b.cell; });
}

void TargetCellIndex::Collect(const World& world, const vec2<int>& cell, std::vector<IEnemyBase*>& out) {
    out.clear();
    const EnemyManager* enemies = EnemyManager::PeekInstance();
    if (!enemies || !world.IsInGrid(cell.x, cell.y)) return;
    if (!frameOpen_ || !built_ || world_ != &world || enemies_ != enemies) Rebuild(world, *enemies);
    const int32_t key = world.CellIndex(cell.x, cell.y);
    auto first = std::lower_bound(entries_.begin(), entries_.end(), key,
                                  [](const Entry& e, int32_t value) { return e.cell < value; });
    // A target that left the registry since may be gone: only listed ones
    // are answered (the list is sorted by address).
    const std::vector<IEnemyBase*>& listed = enemies->byAddress;
    for (auto it = first; it != entries_.end() && it->cell == key; ++it)
        if (std::binary_search(listed.begin(), listed.end(), it->target, std::less<IEnemyBase*>()))
            out.push_back(it->target);
}
