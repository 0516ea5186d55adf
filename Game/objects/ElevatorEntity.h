// An elevator. For now it is built from its item type, is listed while it
// lives and tells which cells its shaft covers and the row its platform is
// on; its behaviour comes with its own subsystem.
#pragma once

#include <cstdint>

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
};
