// The program's growable array and the operations the game uses on arrays of
// pointers, counted references, strings, ints and pairs. Indexes are int32;
// -1 means none. Operations named "Swap" fill the gap with the last element
// and do not keep the order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

template <class T>
class iqArray : public std::vector<T> {
public:
    using std::vector<T>::vector;

    int Size() const { return static_cast<int>(this->size()); }

    // Appends other's elements in order (pointers, strings, Refs: each
    // appended Ref takes a count).
    void Append(const std::vector<T>& other) { AppendCopies(other); }
    void AppendStrings(const std::vector<T>& other) { AppendCopies(other); }
    void AppendRefs(const std::vector<T>& other) { AppendCopies(other); }

    // Erases the first equal element, keeping the order of the rest.
    bool Remove(const T& value) {
        auto it = std::find(this->begin(), this->end(), value);
        if (it == this->end()) return false;
        this->erase(it);
        return true;
    }

    // Overwrites the first equal element with the last and drops the last
    // slot; a removed Ref is released, the moved one keeps its count.
    bool RemoveSwap(const T& value) {
        auto it = std::find(this->begin(), this->end(), value);
        if (it == this->end()) return false;
        if (it != this->end() - 1) *it = std::move(this->back());
        this->pop_back();
        return true;
    }

    // -1 when an equal element is present; otherwise appends and gives its index.
    int AddUnique(const T& value) {
        if (std::find(this->begin(), this->end(), value) != this->end()) return -1;
        this->push_back(value);
        return Size() - 1;
    }

    int IndexOf(const T& value) const {
        auto it = std::find(this->begin(), this->end(), value);
        return it == this->end() ? -1 : static_cast<int>(it - this->begin());
    }

    bool IsValidIndex(int i) const { return i >= 0 && i < Size(); }

private:
    void AppendCopies(const std::vector<T>& other) {
        if (&other == this) {
            // Copy first: growing would invalidate the range being read.
            const std::vector<T> copy(other);
            AppendCopies(copy);
            return;
        }
        this->reserve(this->size() + other.size());
        this->insert(this->end(), other.begin(), other.end());
    }
};

// The same operations on plain arrays.

template <class T>
int IndexOfArray(const std::vector<T>& array, const T& value) {
    auto it = std::find(array.begin(), array.end(), value);
    return it == array.end() ? -1 : static_cast<int>(it - array.begin());
}

template <class A, class B>
void AppendPairs(std::vector<std::pair<A, B>>& array,
                 const std::vector<std::pair<A, B>>& other) {
    if (&array == &other) {
        const std::vector<std::pair<A, B>> copy(other);
        AppendPairs(array, copy);
        return;
    }
    array.reserve(array.size() + other.size());
    array.insert(array.end(), other.begin(), other.end());
}

template <class A, class B>
bool RemovePair(std::vector<std::pair<A, B>>& array, const std::pair<A, B>& pair) {
    auto it = std::find(array.begin(), array.end(), pair);
    if (it == array.end()) return false;
    array.erase(it);
    return true;
}

template <class T>
bool RemovePtrSwap(std::vector<T*>& array, const T* value) {
    auto it = std::find(array.begin(), array.end(), value);
    if (it == array.end()) return false;
    if (it != array.end() - 1) *it = array.back();
    array.pop_back();
    return true;
}

// By index; an index outside the array changes nothing.
template <class R>
void RemoveRefSwap(std::vector<R>& array, int index) {
    if (index < 0 || index >= static_cast<int>(array.size())) return;
    if (index != static_cast<int>(array.size()) - 1)
        array[static_cast<size_t>(index)] = std::move(array.back());
    array.pop_back();
}

template <class A, class B>
int AddUniquePair(std::vector<std::pair<A, B>>& array, const std::pair<A, B>& pair) {
    if (std::find(array.begin(), array.end(), pair) != array.end()) return -1;
    array.push_back(pair);
    return static_cast<int>(array.size()) - 1;
}

template <class T>
int PushBackIndex(std::vector<T>& array, const T& value) {
    array.push_back(value);
    return static_cast<int>(array.size()) - 1;
}

template <class T>
int IndexOfPtr(const std::vector<T*>& array, const T* value) {
    auto it = std::find(array.begin(), array.end(), value);
    return it == array.end() ? -1 : static_cast<int>(it - array.begin());
}

inline int IndexOf(const std::vector<int>& array, int value) {
    return IndexOfArray(array, value);
}

template <class A, class B>
int IndexOf(const std::vector<std::pair<A, B>>& array, const std::pair<A, B>& pair) {
    return IndexOfArray(array, pair);
}

template <class T>
bool IsValidIndex(const std::vector<T>& array, int i) {
    return i >= 0 && i < static_cast<int>(array.size());
}
