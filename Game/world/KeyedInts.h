// A small table of int32 values keyed by 32-bit name hashes: the keys in an
// ordered map to positions, the values in a vector in order of arrival.
// Walking the map visits the keys in ascending unsigned order.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

class KeyedInts {
public:
    KeyedInts() { values.reserve(10); }

    // Replaces the value of a known key, else appends it.
    void Set(uint32_t key, int32_t value) {
        auto it = index.find(key);
        if (it != index.end()) {
            values[static_cast<size_t>(it->second)] = value;
            return;
        }
        index.emplace(key, static_cast<int32_t>(values.size()));
        values.push_back(value);
    }

    void Clear() {
        index.clear();
        values.clear();
    }

    bool Has(uint32_t key) const { return index.count(key) != 0; }
    // The value of key, or fallback when the key is absent.
    int32_t Get(uint32_t key, int32_t fallback = 0) const {
        auto it = index.find(key);
        return it == index.end() ? fallback : values[static_cast<size_t>(it->second)];
    }
    size_t Size() const { return index.size(); }
    bool operator==(const KeyedInts& other) const {
        if (index.size() != other.index.size()) return false;
        for (const auto& [key, position] : index) {
            auto it = other.index.find(key);
            if (it == other.index.end() ||
                values[static_cast<size_t>(position)] != other.values[static_cast<size_t>(it->second)])
                return false;
        }
        return true;
    }

    std::map<uint32_t, int32_t> index;
    std::vector<int32_t> values;
};
