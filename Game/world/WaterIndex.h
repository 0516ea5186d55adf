// Indexes kept beside the water's lists, so that finding an entry costs a
// hash probe instead of a walk along a list that the level set-up fills
// with every water sub-level. The lists stay the plain vectors they were
// (same contents, same order); code that changes one itself, such as a
// test assigning it, is noticed by its size or its last entry and the
// index is built again before its next answer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "framework/core/vec2.h"

// Shifted as unsigned: positions one off the grid (x = -1) are looked up too,
// and shifting a negative value is undefined.
inline long long WaterPointKey(const vec2<int>& p) {
    const uint64_t high = static_cast<uint64_t>(static_cast<uint32_t>(p.x)) << 32;
    return static_cast<long long>(high | static_cast<uint32_t>(p.y));
}

// The first position of each key in a list; KeyOf gives an entry's key.
template <class T, long long (*KeyOf)(const T&)>
class WaterListIndex {
public:
    // The position of the first entry with the key, or -1.
    long Find(const std::vector<T>& list, long long key) {
        Sync(list);
        const auto found = positions_.find(key);
        return found == positions_.end() ? -1 : static_cast<long>(found->second);
    }
    // After list.push_back.
    void Appended(const std::vector<T>& list) {
        if (size_ + 1 != list.size()) return Rebuild(list);
        positions_.emplace(KeyOf(list.back()), size_);
        ++size_;
    }
    // Before entry i is removed by moving the last entry into its place.
    void RemovingSwapped(const std::vector<T>& list, size_t i) {
        Sync(list);
        const size_t last = list.size() - 1;
        Forget(KeyOf(list[i]), i);
        if (i != last) {
            Forget(KeyOf(list[last]), last);
            positions_.emplace(KeyOf(list[last]), i);
        }
        --size_;
    }
    void Clear() {
        positions_.clear();
        size_ = 0;
    }
    void Rebuild(const std::vector<T>& list) {
        Clear();
        for (const T& entry : list) positions_.emplace(KeyOf(entry), size_++);
    }

private:
    void Sync(const std::vector<T>& list) {
        if (size_ != list.size()) return Rebuild(list);
        if (list.empty()) return;
        const auto found = positions_.find(KeyOf(list.back()));
        if (found == positions_.end() || found->second >= list.size() || KeyOf(list[found->second]) != KeyOf(list.back()))
            Rebuild(list);
    }
    void Forget(long long key, size_t position) {
        const auto found = positions_.find(key);
        if (found != positions_.end() && found->second == position) positions_.erase(found);
    }

    std::unordered_map<long long, size_t> positions_;
    size_t size_ = 0;
};

// Every position of a list by an int key (the absorption spans by column),
// each key's positions in ascending order.
template <class T, int (*KeyOf)(const T&)>
class WaterMultiIndex {
public:
    // Positions of the entries with the key, ascending; null when none.
    const std::vector<size_t>* Find(const std::vector<T>& list, int key) {
        Sync(list);
        const auto found = positions_.find(key);
        return found == positions_.end() ? nullptr : &found->second;
    }
    void Appended(const std::vector<T>& list) {
        if (size_ + 1 != list.size()) return Rebuild(list);
        positions_[KeyOf(list.back())].push_back(size_++);
    }
    // Before entry i is removed by moving the last entry into its place.
    void RemovingSwapped(const std::vector<T>& list, size_t i) {
        Sync(list);
        const size_t last = list.size() - 1;
        Forget(KeyOf(list[i]), i);
        if (i != last) {
            Forget(KeyOf(list[last]), last);
            std::vector<size_t>& at = positions_[KeyOf(list[last])];
            at.insert(std::lower_bound(at.begin(), at.end(), i), i);
        }
        --size_;
    }
    void Rebuild(const std::vector<T>& list) {
        positions_.clear();
        size_ = 0;
        for (const T& entry : list) positions_[KeyOf(entry)].push_back(size_++);
    }

private:
    void Sync(const std::vector<T>& list) {
        if (size_ != list.size()) return Rebuild(list);
        if (list.empty()) return;
        const auto found = positions_.find(KeyOf(list.back()));
        if (found == positions_.end() || found->second.empty() || found->second.back() != list.size() - 1)
            Rebuild(list);
    }
    void Forget(int key, size_t position) {
        const auto found = positions_.find(key);
        if (found == positions_.end()) return;
        std::vector<size_t>& at = found->second;
        const auto it = std::lower_bound(at.begin(), at.end(), position);
        if (it != at.end() && *it == position) at.erase(it);
        if (at.empty()) positions_.erase(found);
    }

    std::unordered_map<int, std::vector<size_t>> positions_;
    size_t size_ = 0;
};

// The positions a flood has visited, by (column, sub-row): a bit per
// position of the grid, and beside it the words the flood set, so that
// the next flood clears only those. The grid is small (a bit a position)
// and made once for the level's size.
class WaterVisits {
public:
    // Starts a flood over a grid of the size.
    void Begin(int width, int subRows) {
        const size_t size = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(subRows, 0));
        if (size != size_ || width != width_) {
            bits_.assign((size + 63) / 64, 0);
            touched_.clear();
            size_ = size;
            width_ = width;
        }
        for (size_t word : touched_) bits_[word] = 0;
        touched_.clear();
    }
    // True when the position is inside the grid and was not visited yet;
    // it is visited from now on.
    bool Visit(const vec2<int>& p) {
        size_t at;
        if (!Index(p, at)) return false;
        uint64_t& word = bits_[at / 64];
        const uint64_t bit = uint64_t{1} << (at % 64);
        if (word & bit) return false;
        if (!word) touched_.push_back(at / 64);
        word |= bit;
        return true;
    }
    // Never true outside the grid, where nothing is visited.
    bool Visited(const vec2<int>& p) const {
        size_t at;
        return Index(p, at) && (bits_[at / 64] >> (at % 64) & 1u);
    }

private:
    bool Index(const vec2<int>& p, size_t& at) const {
        if (p.x < 0 || p.x >= width_ || p.y < 0) return false;
        at = static_cast<size_t>(p.y) * static_cast<size_t>(width_) + static_cast<size_t>(p.x);
        return at < size_;
    }

    std::vector<uint64_t> bits_;
    std::vector<size_t> touched_;
    size_t size_ = 0;
    int width_ = 0;
};

// Bodies that a flood downward from a sub-row found without an open
// surface, remembered until the water next changes. A flood from one of
// their positions below the same sub-row reaches only positions of that
// body, so it finds no surface either and need not be made.
class WaterDryBodies {
public:
    // Whenever a water byte changes.
    void Forget() {
        if (!below_.empty()) below_.clear();
    }
    void Remember(const std::vector<vec2<int>>& positions, int belowSubRow) {
        for (const vec2<int>& p : positions) below_[WaterPointKey(p)] = belowSubRow;
    }
    bool Holds(const vec2<int>& p, int belowSubRow) const {
        if (below_.empty()) return false;
        const auto found = below_.find(WaterPointKey(p));
        return found != below_.end() && found->second == belowSubRow;
    }

private:
    std::unordered_map<long long, int> below_;
};
