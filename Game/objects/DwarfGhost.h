// The ghost of a dead dwarf: arrives, then flies.
#pragma once

#include "objects/ItemEntity.h"
#include "objects/StateEntity.h"

class DwarfGhost : public ItemEntity {
public:
    explicit DwarfGhost(const Item* type) : ItemEntity(type) {}

    static constexpr int STATE_COUNT = 2;
    static constexpr StateRecord STATES[STATE_COUNT] = {
        {"arrive", false, "fly"},
        {"fly", true, ""},
    };
    static constexpr HashStringBase<32> STATE_FLY{"fly"};

    // The ghost's place among the ghosts of workers lost away, from 1; 0
    // for others.
    float number = 0.0f;

    // Bound to its dead dwarf by the message "id"; its flight comes later.
    void HandleMessage(const std::string& key, const EntityMessage& value) override {
        if (key == "id") targetId = value.GetInt(0);
    }
    int32_t targetId = 0;
};
