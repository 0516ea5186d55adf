// The rail network: the rail cells of each row grouped into straight
// segments. Fed by the rail block instances as they come, move and go.
// Trolleys and switches on the segments come with them.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

// One straight run of rail cells of a row, first <= last.
class ItemEntity;
class TrolleyEntity;

class Rails : public ReferenceCount {
public:
    // The two end cells, then the cells of the trolleys on it, in order.
    void CollectStops(std::vector<vec2<int>>& out) const;

    int32_t row = 0;
    int32_t first = 0;
    int32_t last = 0;
    // The trolleys running on the segment; not counted, each leaves as it
    // goes.
    std::vector<ItemEntity*> trolleys;
};

class RailManager : public ReferenceCount, public IInstance<RailManager> {
public:
    RailManager() = default;
    RailManager(const RailManager&) = delete;
    RailManager& operator=(const RailManager&) = delete;

    // Joins the segment of the row it touches (bridging two when it joins
    // them) or starts one; each rail cell is registered once.
    void AddRail(const vec2<int>& cell);
    // Cuts or shortens the segment holding the cell.
    void RemoveRail(const vec2<int>& cell);
    // The first segment covering the cell; null when none.
    Rails* FindRail(const vec2<int>& cell) const;
    // A trolley of the cell's segment stands exactly on the cell.
    bool HasTrolleyAt(const vec2<int>& cell) const;
    // Sends the nearest free trolley of the cell's segment to the cell and
    // answers it; null when the segment has none free.
    TrolleyEntity* CallTrolley(const vec2<int>& cell);

    // In creation order.
    std::vector<Ref<Rails>> rails;
};
