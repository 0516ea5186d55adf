// A standing enemy tower: idle, shaken when attacked, and its death, after
// which it stays as a ruin ("death_idle").
#pragma once

#include "objects/ItemEntity.h"
#include "objects/StateEntity.h"

class StayTower : public ItemEntity {
public:
    explicit StayTower(const Item* type) : ItemEntity(type) {}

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
