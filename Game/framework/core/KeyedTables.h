// Keyed tables of type records: the values in an array, an index from name
// (ordered by hash) to position. Get finds or adds; it never fails.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/core/HashStringBase.h"
#include "framework/core/iqArray.h"

namespace keyedtables_detail {

template <class V>
V& GetOrAdd(iqArray<V>& values, std::map<HashStringBase<32>, int32_t>& index,
            const HashStringBase<32>& key) {
    auto it = index.find(key);
    if (it != index.end() && it->second >= 0 && it->second < values.Size())
        return values[static_cast<size_t>(it->second)];
    const int32_t position = values.Size();
    values.push_back(V());
    index[key] = position;
    return values.back();
}

}  // namespace keyedtables_detail

class KeyedStrings {
public:
    // The returned element may be filled in by the caller; it stays valid
    // until the next element is added.
    std::string& Get(const HashStringBase<32>& key) {
        return keyedtables_detail::GetOrAdd(values, index, key);
    }
    // The text of a known key; null otherwise. Adds nothing, so shared type
    // tables stay as loaded.
    const std::string* Find(const HashStringBase<32>& key) const {
        auto it = index.find(key);
        if (it == index.end() || it->second < 0 || it->second >= values.Size()) return nullptr;
        return &values[static_cast<size_t>(it->second)];
    }

    iqArray<std::string> values;
    std::map<HashStringBase<32>, int32_t> index;
    std::string text;
};

template <class T = void>
class KeyedPointers {
public:
    // The pointer slot of the key; a new key gets a null slot.
    T*& Get(const HashStringBase<32>& key) {
        return keyedtables_detail::GetOrAdd(values, index, key);
    }

    iqArray<T*> values;
    std::map<HashStringBase<32>, int32_t> index;
};

// Values in order of arrival, found through an ordered index from a 32-bit
// key (a name hash) to their position: walking the index visits the keys in
// ascending unsigned order.
template <class V>
class KeyedValues {
public:
    const V* Find(uint32_t key) const {
        auto it = index.find(key);
        return it == index.end() ? nullptr : &values[static_cast<size_t>(it->second)];
    }
    // Replaces the value of a known key, else appends it.
    void Set(uint32_t key, const V& value) { GetOrAdd(key) = value; }
    // The value of a key; an absent key gets a new default value.
    V& GetOrAdd(uint32_t key) {
        auto it = index.find(key);
        if (it != index.end()) return values[static_cast<size_t>(it->second)];
        index.emplace(key, static_cast<int32_t>(values.size()));
        values.emplace_back();
        return values.back();
    }
    void Clear() {
        index.clear();
        values.clear();
    }

    std::map<uint32_t, int32_t> index;
    std::vector<V> values;
};
