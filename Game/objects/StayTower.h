// A standing enemy tower: idle, shaken when attacked, and its death, after
// which it stays as a ruin ("death_idle"). Its top is solid ground for
// movers: the tower is a collision object from construction on.
#pragma once

#include "objects/CollisionManager.h"
#include "objects/ItemEntity.h"
#include "objects/StateEntity.h"

class StayTower : public ItemEntity, public CollisionObject {
public:
    explicit StayTower(const Item* type);

    // Rows above the tower's cell to its solid top.
    static constexpr int TOP_ROWS = 2;
    // Solid (first word 1) at the cell two rows above the tower's; 0
    // elsewhere.
    CollisionHit& TestCell(const vec2<int>& cell) override;

    static constexpr int STATE_COUNT = 4;
    static constexpr StateRecord STATES[STATE_COUNT] = {
        {"on_attack", false, "idle"},
        {"idle", true, ""},
        {"death", false, "death_idle"},
        {"death_idle", true, ""},
    };
    // A destroyed tower requests "death" unless it is already dying or dead.
    static constexpr HashStringBase<32> STATE_DEATH{"death"};
    static constexpr HashStringBase<32> STATE_DEATH_IDLE{"death_idle"};
};
