// The colony the dwarves' benchmarks run on: the generated level with the
// shipped stock (so that the dwarves' daggers dig), its flat surface runs,
// dig orders on the blocks below the runs and dropped items on them.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "../creatures/RunWalkers.h"
#include "../world/GeneratedLevel.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "world/World.h"

namespace colonybench {

using Runs = std::vector<std::vector<vec2<int>>>;

// Generates the level after the stock's resources, items and blocks, in the
// game's loading order; false (the benchmark skipped with the reason) when
// it cannot be made or has no flat surface runs.
inline bool MakeLevel(benchmark::State& state, benchlevel::GeneratedLevel& level, Runs& runs) {
    if (level.error.empty()) {
        level.world->LoadResourceBinds("data/rodad_resources.xml");
        level.world->LoadItems("data/items.xml");
        level.world->LoadBlocks("data/blocks.xml");
    }
    if (!level.Generate()) {
        state.SkipWithError(level.error.c_str());
        return false;
    }
    level.world->FindFlatSurfaceRuns(-1, 8, runs);
    if (runs.empty()) {
        state.SkipWithError("the level has no flat surface runs");
        return false;
    }
    return true;
}

// The board on the level with dwarves spread over the runs (every seventh
// cell); false (the benchmark skipped with the reason) when the shipped
// creatures make no "worker".
inline bool PlaceDwarves(benchmark::State& state, AIManager& board, World& world, const Runs& runs, int count,
                         std::vector<Worker*>* made = nullptr) {
    board.world = &world;
    for (int i = 0; i < count; ++i) {
        Worker* w = board.CreateWorker("worker", runwalkers::StartOf(runs, i * 7));
        if (!w) {
            state.SkipWithError("the board makes no \"worker\" from the shipped creatures");
            return false;
        }
        if (made) made->push_back(w);
    }
    return true;
}

// The cell steps cells along the run of the j-th dwarf placed by
// PlaceDwarves, from its place, wrapping at the run's end.
inline vec2<int> AlongDwarfRun(const Runs& runs, int j, int steps) {
    const std::vector<vec2<int>>& run = runwalkers::RunOf(runs, j * 7);
    const vec2<int> start = runwalkers::StartOf(runs, j * 7);
    size_t at = 0;
    while (at < run.size() && run[at] != start) ++at;
    return run[(at + static_cast<size_t>(steps)) % run.size()];
}

// Dig orders on the blocks below the runs, row by row down; the number made
// (fewer than asked when the blocks run out).
inline int PlaceDigOrders(AIManager& board, World& world, const Runs& runs, int count) {
    int made = 0;
    for (size_t r = 0; r < runs.size() && made < count; ++r)
        for (size_t k = 0; k < runs[r].size() * 8; ++k) {
            const vec2<int>& cell = runs[r][k % runs[r].size()];
            const vec2<int> below(cell.x, cell.y + 1 + static_cast<int>(k / runs[r].size()));
            const int type = world.GetBlockIndexAt(below.x, below.y);
            if (type < 0 || made >= count || board.FindTaskAt(below, CharTaskKind::Dig)) continue;
            Ref<CharTask> order(new CharTask(below.x, below.y, CharTaskKind::Dig));
            order->param2 = type;
            order->layer = 1;
            board.AddTask(order);
            ++made;
        }
    return made;
}

// Items of a resource the stock cap never fades, lying on the runs.
inline void DropItems(World& world, const Runs& runs, int count) {
    int resource = 0;
    while (resource + 1 < static_cast<int>(world.resources.size()) &&
           world.resources[static_cast<size_t>(resource)].IsInfinite())
        ++resource;
    for (int i = 0; i < count; ++i) {
        Ref<DynamicEntity> item(new DynamicEntity(resource, -1));
        item->cell = runwalkers::StartOf(runs, i * 3 + 1);
        item->resting = true;
        world.dynamicObjects.push_back(item);
    }
}

// Build orders of stone walls on the runs' cells the world accepts them on,
// with the walls in the stock, and a warehouse at the first run's start when
// the level has none (kept in stores); the number of orders made.
inline int PlaceBuildOrders(AIManager& board, World& world, const Runs& runs, int count,
                            std::vector<std::unique_ptr<ItemEntity>>& stores) {
    if (world.warehouses.empty() && !runs.empty() && !runs[0].empty()) {
        stores.emplace_back(new ItemEntity());
        stores.back()->cell = runs[0][0];
        world.warehouses.push_back(stores.back().get());
    }
    const int wall = world.FindResourceIndex(HashStringBase<32>("stone_wall"));
    if (wall < 0) return 0;
    world.ChangeResourceAmount(wall, count, true);
    int made = 0;
    for (size_t r = 0; r < runs.size() && made < count; ++r)
        for (size_t k = 2; k < runs[r].size() && made < count; k += 4) {
            const vec2<int>& cell = runs[r][k];
            if (board.FindTaskAt(cell, CharTaskKind::Build) || !world.CanPlaceResourceAt(cell.x, cell.y, wall))
                continue;
            board.AddTask(Ref<CharTask>(new CharTask(cell.x, cell.y, CharTaskKind::Build, wall, -1, nullptr)));
            ++made;
        }
    return made;
}

}  // namespace colonybench
