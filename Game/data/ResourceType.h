// Resource types: the kinds of things the colony holds in its stock. The
// running level's World keeps them in one table whose positions are the
// resource ids. For now only what the user profile reads of them.
#pragma once

#include <bitset>
#include <cstdint>

#include "framework/core/HashStringBase.h"

// Property ids the profile tests.
inline constexpr int PROPERTY_MONEY = 111;
inline constexpr int PROPERTY_SAVE_PROFILE = 138;

// One bit per property id 0..325.
class PropertyBits {
public:
    static constexpr int COUNT = 326;

    bool Has(int id) const { return id >= 0 && id < COUNT && bits_.test(static_cast<size_t>(id)); }
    void Set(int id) {
        if (id >= 0 && id < COUNT) bits_.set(static_cast<size_t>(id));
    }

private:
    std::bitset<COUNT> bits_;
};

struct Properties {
    PropertyBits bits;
};

struct ResourceType {
    Properties properties;
    // Own position in the World's resource table.
    int32_t index = 0;
    HashStringBase<32> name;
    // Amount in the colony's stock.
    int32_t stock = 0;
};

// The record at index of the current world's resource table; null for an
// index outside it or when there is no world.
ResourceType* GetResourceById(int index);
// The first record holding the property; null when none does or id >= 326.
ResourceType* FindResourceByProperty(int id);
