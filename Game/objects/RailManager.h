// The rail network: the rail cells of each row grouped into straight
// segments, each knowing the trolleys and switches standing on it. Fed by
// the rail block instances as they come, move and go; not saved, since the
// loaded rail blocks lay it again.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "objects/TrolleyEntity.h"
#include "objects/TrolleySwitchEntity.h"

class World;

// One straight run of rail cells of a row, first <= last.
class Rails : public ReferenceCount {
public:
    Rails() = default;
    Rails(int32_t row_, int32_t first_, int32_t last_) : row(row_), first(first_), last(last_) {}
    ~Rails() override;

    // The two end cells, then the cells of the switches, then those of the
    // trolleys, in list order: the dwarves fetch a ride from any of them.
    void CollectStops(std::vector<vec2<int>>& out) const;
    // Lists again the live trolleys and switches of the World standing on
    // the segment's cells, from its first column to its last.
    void Rebuild();
    // Every listed trolley and switch forgets the segment.
    void DetachAll();
    bool Contains(const vec2<int>& cell) const { return cell.y == row && cell.x >= first && cell.x <= last; }
    // A cell of the segment at one of its ends or under one of its switches.
    bool IsStop(const vec2<int>& cell) const;

    int32_t row = 0;
    int32_t first = 0;
    int32_t last = 0;
    std::vector<Ref<TrolleyEntity>> trolleys;
    std::vector<Ref<TrolleySwitchEntity>> switches;
};

class RailManager : public ReferenceCount, public IInstance<RailManager> {
public:
    // A new network becomes the current one; each level starts its own.
    RailManager() = default;
    RailManager(const RailManager&) = delete;
    RailManager& operator=(const RailManager&) = delete;
    ~RailManager() override;

    static constexpr int ACH_RAILWAYMAN = 24;

    // Joins the segment of the row it touches (bridging two when it joins
    // them) or starts one. A cell already inside a segment opens a new
    // one-cell segment: each rail block registers its cell once.
    void AddRail(const vec2<int>& cell);
    // Cuts or shortens the segment holding the cell. Trolleys and switches
    // standing on the cell are marked removed (the World may be walking its
    // list) and leave their block's drops.
    void RemoveRail(const vec2<int>& cell);
    // The first segment covering the cell; null when none.
    Rails* FindRail(const vec2<int>& cell) const;
    // An end of its segment or the cell of one of its switches.
    bool IsStopCell(const vec2<int>& cell) const;
    // A trolley of the cell's segment stands exactly on the cell.
    bool HasTrolleyAt(const vec2<int>& cell) const;
    // Sends the nearest free trolley of the cell's segment to the cell and
    // points the segment's switches its way; null when none is free.
    TrolleyEntity* CallTrolley(const vec2<int>& cell);

    // The current network's segment of the cell lists its objects again;
    // nothing without a network or a segment there. A trolley or switch
    // placed on a cell calls it.
    static void RebuildAt(const vec2<int>& cell);
    // A trolley or switch on no segment yet joins that of its cell once it
    // stands in the World's list (made by the factory, or loaded).
    static void Join(const ItemEntity* object);

    // In creation order.
    std::vector<Ref<Rails>> rails;
};
