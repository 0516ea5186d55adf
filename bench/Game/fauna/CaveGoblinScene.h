// Cave goblin settlements for the benchmarks on the generated level: the
// caves they are carved from, and goblins registered with a settlement the
// way the spawner's respawn pass registers its own.
#pragma once

#include <cstdint>
#include <vector>

#include "fauna/CaveGoblin.h"
#include "fauna/CaveGoblinSpawner.h"
#include "world/World.h"
#include "world/WorldRecords.h"

namespace faunabench {

// The first count caves of the level at least 4 cells wide, topped up with
// boxes cut below its surface when it has fewer.
inline std::vector<ZoneRecord> SettlementCaves(const World& world, int count) {
    std::vector<ZoneRecord> caves;
    for (const ZoneRecord& cave : world.zones)
        if (static_cast<int>(caves.size()) < count && cave.box.size.x >= 4.0f) caves.push_back(cave);
    for (int n = static_cast<int>(caves.size()); n < count; ++n) {
        ZoneRecord cave;
        const float x = 30.0f + 45.0f * static_cast<float>(n);
        const float y = static_cast<float>(world.height) - 60.0f;
        cave.box.SetMinMax(vec2<float>(x, y), vec2<float>(x + 8.0f, y + 5.0f));
        cave.first = static_cast<int32_t>(y) + 6;
        caves.push_back(cave);
    }
    return caves;
}

// The free cells of the settlement's floor row within 10 columns of its
// anchor that stand on a block; the cell the spawner uses when none is.
inline std::vector<vec2<int>> FloorCells(const World& world, const CaveGoblinSettlement& s) {
    std::vector<vec2<int>> cells;
    const vec2<int> none(-1, -1);
    for (int x = s.anchor.x - 10; x <= s.anchor.x + 10; ++x)
        if (!world.IsBlocked(x, s.anchor.y, false, false, none) &&
            world.IsBlocked(x, s.anchor.y + 1, false, false, none))
            cells.emplace_back(x, s.anchor.y);
    if (cells.empty()) cells.emplace_back(s.anchor.x - 1, s.anchor.y);
    return cells;
}

// A goblin of the settlement at that index made at the cell, with its
// settlement's id and counted among its members; null when none was made.
inline CaveGoblin* SpawnSettlementGoblin(size_t settlement, const vec2<int>& cell) {
    if (settlement >= CaveGoblinSpawner::settlements.size()) return nullptr;
    const float warriorChance = CaveGoblinSpawner::settlements[settlement].warriorChance;
    auto* goblin = dynamic_cast<CaveGoblin*>(CaveGoblinSpawner::SpawnGoblin(cell, warriorChance));
    if (!goblin) return nullptr;
    CaveGoblinSettlement& s = CaveGoblinSpawner::settlements[settlement];
    goblin->settlementId = s.id;
    ++s.population;
    s.members.push_back(static_cast<int32_t>(goblin->id));
    return goblin;
}

}  // namespace faunabench
