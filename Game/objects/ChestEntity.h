// A chest in the world: closed, opening when broken, then open; a dig signal
// makes it shake ("on_attack") and close again.
#pragma once

#include "objects/ItemEntity.h"
#include "objects/StateEntity.h"

class ChestEntity : public ItemEntity {
public:
    explicit ChestEntity(const Item* type) : ItemEntity(type) {}

    static constexpr int STATE_COUNT = 4;
    static constexpr StateRecord STATES[STATE_COUNT] = {
        {"closed", true, ""},
        {"opening", false, "open"},
        {"open", true, ""},
        {"on_attack", false, "closed"},
    };
    // Breaking the chest requests "opening" unless it is opening or open.
    static constexpr HashStringBase<32> STATE_OPENING{"opening"};
    static constexpr HashStringBase<32> STATE_OPEN{"open"};
};
