// The registry's targets filed under the cells they stand in, so that an
// object watching one cell (a trap) asks only after the targets there
// instead of testing every one. While a frame is open the index is built
// once, at the frame's first question: a target that moves into a cell or
// joins the registry later in the frame is found in the next one, and one
// that left the registry is never answered. Outside a frame every question
// builds it afresh, so a caller that moves targets between questions always
// sees where they are.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/vec2.h"

class EnemyManager;
class IEnemyBase;
class World;

class TargetCellIndex {
public:
    // The index of the running game.
    static TargetCellIndex& Shared();

    // Targets keep their cells while the objects of a frame run: the world
    // opens the frame before its objects' update and closes it after.
    void BeginFrame();
    void EndFrame();
    // Outside a frame every question builds the index anew: a caller asking
    // many cells then walks the registry instead.
    bool FrameOpen() const { return frameOpen_; }

    // The registry's targets filed under the cell, in the registry's address
    // order; none for a cell outside the grid. A caller tests the target's
    // cell again: it may have left since the index was built.
    void Collect(const World& world, const vec2<int>& cell, std::vector<IEnemyBase*>& out);

private:
    void Rebuild(const World& world, const EnemyManager& enemies);

    struct Entry {
        int32_t cell;
        IEnemyBase* target;
    };
    // Sorted by cell, each cell's targets in address order.
    std::vector<Entry> entries_;
    bool frameOpen_ = false;
    bool built_ = false;
    const World* world_ = nullptr;
    const EnemyManager* enemies_ = nullptr;
};
