// The parachute descent of monsters; its state (an int) travels to the peer
// under this key.
#pragma once

#include <cstdint>

#include "framework/core/NameHash.h"

class ParachuteImpl {
public:
    static constexpr uint32_t KEY_STATE = NameHash("ParachuteState");
};
