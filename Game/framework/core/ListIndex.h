// Small questions about lists that the save records and the dwarves' state
// tests ask in many places.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

// Where a list of counted references holds the object; -1 for none or for
// an object the list lacks.
template <class List, class Object>
int32_t IndexOfRef(const List& list, const Object* object) {
    if (!object) return -1;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].Get() == object) return static_cast<int32_t>(i);
    return -1;
}

inline bool IsOneOf(int value, std::initializer_list<int> values) {
    for (int v : values)
        if (v == value) return true;
    return false;
}
