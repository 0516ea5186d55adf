// A rail switch; its state travels to the peer under this key.
#pragma once

#include <cstdint>

#include "framework/core/NameHash.h"

class TrolleySwitchEntity {
public:
    static constexpr uint32_t KEY_STATE = NameHash("TrolleySwitchEntityState");
};
