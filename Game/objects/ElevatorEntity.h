// An elevator. For now it is built from its item type, is listed while it
// lives and tells which cells its shaft covers and the row its platform is
// on; its behaviour comes with its own subsystem.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CacheContainer.h"
#include "objects/ItemEntity.h"

class World;

class ElevatorEntity : public ItemEntity, public CacheContainer<ElevatorEntity> {
public:
    explicit ElevatorEntity(const Item* type) : ItemEntity(type) {}

    // Its column from its own cell down to the shaft's last cell.
    bool ContainsCell(const vec2<int>& at) const {
        const vec2<int> top = GetCell();
        return at.x == top.x && at.y >= top.y && at.y <= top.y + (shaftLength > 0 ? shaftLength - 1 : 0);
    }
    bool IsAtCell(const vec2<int>& at) override { return ContainsCell(at); }
    // The first live elevator whose shaft holds the cell, or null.
    static ElevatorEntity* FindAt(const vec2<int>& at) { return FindAtCell(at); }
    int CurrentRow() const { return GetCell().y + floor; }
    // A dwarf waiting at a floor asks to be fetched going up (1) or down (2).
    bool AddCall(const vec2<int>& at, int direction);
    // A rider asks to be taken to the floor of the cell (the last floor for a
    // cell below the shaft).
    bool AddStop(const vec2<int>& at);
    bool IsPlatformAt(const vec2<int>& at) const {
        const vec2<int> top = GetCell();
        return at.x == top.x && at.y >= top.y && floor == at.y - top.y;
    }
    // The lift of the column whose shaft ends above the cell, or null: a
    // block dug out there lets the shaft grow.
    static ElevatorEntity* FindAboveShaftEnd(const vec2<int>& at);
    // Lays the shaft down from the lift's cell through the free cells, up
    // to the type's "max_height" less one.
    void RebuildShaft(World& world);

    // The platform's floor: rows below the elevator's own cell.
    int32_t floor = 0;
    // Cells from its own down; 0 for none yet.
    int32_t shaftLength = 0;
    // Seconds before the next decision; every stop waits a second.
    float waitTimer = 0.0f;
    // 0 idle, 1 moving up, 2 moving down, 3 read as idle.
    int32_t motion = 0;
    struct Call {
        int32_t floor;
        int32_t direction;
    };
    struct Stop {
        int32_t floor;
        int32_t second;  // always 0, kept for the record
    };
    std::vector<Call> calls;
    std::vector<Stop> stops;
};
