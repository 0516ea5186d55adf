// An enemy building: idle, shaken when attacked, and its death.
#pragma once

#include "objects/ItemEntity.h"
#include "objects/StateEntity.h"

class StandartEnemyBuilding : public ItemEntity {
public:
    explicit StandartEnemyBuilding(const Item* type) : ItemEntity(type) {}

    static constexpr int STATE_COUNT = 3;
    static constexpr StateRecord STATES[STATE_COUNT] = {
        {"on_attack", false, "idle"},
        {"idle", true, ""},
        {"death", false, ""},
    };
};
