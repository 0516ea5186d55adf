// A mine trolley on rails. Its state, busy flag (a bool; other value kinds
// leave the flag alone) and destination travel to the peer under these keys.
#pragma once

#include <cstdint>

#include "framework/core/NameHash.h"
#include "objects/ItemEntity.h"

class TrolleyEntity : public ItemEntity {
public:
    explicit TrolleyEntity(const Item* type) : ItemEntity(type) {}

    static constexpr uint32_t KEY_STATE = NameHash("TrolleyEntityState");
    static constexpr uint32_t KEY_BUSY = NameHash("TrolleyEntityBusy");
    static constexpr uint32_t KEY_GOTO = NameHash("TrolleyEntityGoto");
};
