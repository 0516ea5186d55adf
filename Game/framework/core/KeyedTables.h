// Keyed tables of type records: the values in an array, an index from name
// (ordered by hash) to position. Get finds or adds; it never fails.
#pragma once

#include <cstdint>
#include <map>
#include <string>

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
