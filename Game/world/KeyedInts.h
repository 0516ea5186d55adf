// A small table of int32 values keyed by 32-bit name hashes: the keys in an
// ordered map to positions, the values in a vector in order of arrival.
// Walking the map visits the keys in ascending unsigned order.
#pragma once

#include <cstdint>

#include "framework/core/KeyedTables.h"

class KeyedInts : public KeyedValues<int32_t> {
public:
    KeyedInts() { values.reserve(10); }

    bool Has(uint32_t key) const { return index.count(key) != 0; }
    // The value of key, or fallback when the key is absent.
    int32_t Get(uint32_t key, int32_t fallback = 0) const {
        const int32_t* value = Find(key);
        return value ? *value : fallback;
    }
    size_t Size() const { return index.size(); }
    bool operator==(const KeyedInts& other) const {
        if (index.size() != other.index.size()) return false;
        for (const auto& [key, position] : index) {
            const int32_t* theirs = other.Find(key);
            if (!theirs || values[static_cast<size_t>(position)] != *theirs) return false;
        }
        return true;
    }
};
