// The behaviour instances of single cells, by cell. For now what drawing
// asks of it: the instance at a cell and the instances' draw passes; the
// registry's life comes with the world's simulation.
#pragma once

#include <map>

#include "data/BlockInstance.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class World;

class BlocksManager : public ReferenceCount, public IInstance<BlocksManager> {
public:
    BlocksManager() = default;
    BlocksManager(const BlocksManager&) = delete;
    BlocksManager& operator=(const BlocksManager&) = delete;

    // Null when the cell has none.
    BlockInstance* FindAt(int cellIndex) const {
        auto it = instances.find(cellIndex);
        return it == instances.end() ? nullptr : it->second.Get();
    }
    // Drops the instance of the cell.
    void RemoveAt(int cellIndex) { instances.erase(cellIndex); }
    // The instance of one cell moves to another, and is told.
    void MoveInstance(const vec2<int>& from, const vec2<int>& to, const World& world);
    // Every instance of a revealed cell draws its pass.
    // The behaviour instance of the cell. Which types make one comes with
    // the block behaviours; until then only an existing one is answered.
    BlockInstance* GetOrCreate(const vec2<int>& cell, int typeIndex, bool local, const World& world);
    void DrawPass(int pass, const vec2<float>& scroll, const World& world);

    // By cell index.
    std::map<int, Ref<BlockInstance>> instances;
};
