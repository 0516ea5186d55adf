// A rail switch; its state travels to the peer under this key.
#pragma once

#include <cstdint>

#include "framework/core/NameHash.h"
#include "objects/ItemEntity.h"

class TrolleySwitchEntity : public ItemEntity {
public:
    explicit TrolleySwitchEntity(const Item* type) : ItemEntity(type) {}

    static constexpr uint32_t KEY_STATE = NameHash("TrolleySwitchEntityState");
};
