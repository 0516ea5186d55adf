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

// A hash table from a 64-bit key to a value, open addressing with linear
// probing: the water's indexes hold every sub-level of a level after its
// set-up, and a node for each key made the first frame pay for thousands of
// allocations and frees. It keeps its capacity when cleared, and a clear
// after few keys touches only their slots.
template <class V>
class WaterKeyTable {
public:
    V* Find(long long key) {
        if (size_ == 0) return nullptr;
        for (size_t s = Home(key);; s = (s + 1) & mask_) {
            Slot& slot = slots_[s];
            if (!slot.used) return nullptr;
            if (slot.key == key) return &slot.value;
        }
    }
    // The key's value; a new key takes `value`, a present one keeps its own.
    V& Insert(long long key, const V& value) {
        if ((size_ + 1) * 2 > slots_.size()) Grow();
        for (size_t s = Home(key);; s = (s + 1) & mask_) {
            Slot& slot = slots_[s];
            if (slot.used) {
                if (slot.key == key) return slot.value;
                continue;
            }
            slot = Slot{key, value, true};
            ++size_;
            if (touched_.size() < slots_.size() / 4) touched_.push_back(s);
            else wide_ = true;
            return slot.value;
        }
    }
    void Erase(long long key) {
        if (size_ == 0) return;
        size_t hole = Home(key);
        for (;; hole = (hole + 1) & mask_) {
            if (!slots_[hole].used) return;
            if (slots_[hole].key == key) break;
        }
        // Later keys of the probe run move back over the hole, so that no
        // search stops short of them.
        for (size_t s = (hole + 1) & mask_; slots_[s].used; s = (s + 1) & mask_) {
            const size_t home = Home(slots_[s].key);
            const bool between = hole <= s ? (hole < home && home <= s) : (hole < home || home <= s);
            if (between) continue;
            slots_[hole] = slots_[s];
            hole = s;
        }
        slots_[hole].used = false;
        --size_;
    }
    void Clear() {
        if (wide_) {
            for (Slot& slot : slots_) slot.used = false;
        } else {
            for (size_t s : touched_) slots_[s].used = false;
        }
        touched_.clear();
        wide_ = false;
        size_ = 0;
    }
    size_t Size() const { return size_; }
    // Room for n keys without growing, the slots written once.
    void Reserve(size_t n) {
        while (n * 2 > slots_.size()) Grow();
    }

private:
    struct Slot {
        long long key;
        V value;
        bool used;
    };

    size_t Home(long long key) const {
        return static_cast<size_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    void Grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        const size_t capacity = old.empty() ? 64 : old.size() * 2;
        slots_.assign(capacity, Slot{0, V(), false});
        mask_ = capacity - 1;
        shift_ = 64;
        for (size_t c = capacity; c > 1; c >>= 1) --shift_;
        size_ = 0;
        touched_.clear();
        wide_ = true;
        for (const Slot& slot : old)
            if (slot.used) Insert(slot.key, slot.value);
    }

    std::vector<Slot> slots_;
    std::vector<size_t> touched_;
    size_t size_ = 0;
    size_t mask_ = 0;
    int shift_ = 64;
    // More slots were used than touched_ keeps: a clear goes over them all.
    bool wide_ = false;
};

// The first position of each key in a list; KeyOf gives an entry's key.
template <class T, long long (*KeyOf)(const T&)>
class WaterListIndex {
public:
    // The position of the first entry with the key, or -1.
    long Find(const std::vector<T>& list, long long key) {
        Sync(list);
        const size_t* found = positions_.Find(key);
        return found ? static_cast<long>(*found) : -1;
    }
    // After list.push_back.
    void Appended(const std::vector<T>& list) {
        if (size_ + 1 != list.size()) return Rebuild(list);
        positions_.Insert(KeyOf(list.back()), size_);
        ++size_;
    }
    // Before entry i is removed by moving the last entry into its place.
    void RemovingSwapped(const std::vector<T>& list, size_t i) {
        Sync(list);
        const size_t last = list.size() - 1;
        Forget(KeyOf(list[i]), i);
        if (i != last) {
            Forget(KeyOf(list[last]), last);
            positions_.Insert(KeyOf(list[last]), i);
        }
        --size_;
    }
    void Clear() {
        positions_.Clear();
        size_ = 0;
    }
    void Rebuild(const std::vector<T>& list) {
        Clear();
        positions_.Reserve(list.size());
        for (const T& entry : list) positions_.Insert(KeyOf(entry), size_++);
    }

private:
    void Sync(const std::vector<T>& list) {
        if (size_ != list.size()) return Rebuild(list);
        if (list.empty()) return;
        const size_t* found = positions_.Find(KeyOf(list.back()));
        if (!found || *found >= list.size() || KeyOf(list[*found]) != KeyOf(list.back())) Rebuild(list);
    }
    void Forget(long long key, size_t position) {
        const size_t* found = positions_.Find(key);
        if (found && *found == position) positions_.Erase(key);
    }

    WaterKeyTable<size_t> positions_;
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

// Grows the vector's capacity to at least n entries and writes them once,
// leaving it empty: the pages are the process's before a frame needs them.
template <class T>
void TouchCapacity(std::vector<T>& v, size_t n) {
    if (v.capacity() >= n) return;
    v.clear();
    v.resize(n);
    v.clear();
}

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
    // Begin, with room for the words of a flood over the positions.
    void Reserve(int width, int subRows, size_t positions) {
        Begin(width, subRows);
        TouchCapacity(touched_, std::min(positions, bits_.size()));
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
        if (below_.Size()) below_.Clear();
    }
    // Only the positions just below belowSubRow are ever asked about with
    // it, so only they are kept, and the sub-row is their row + 1.
    void Remember(const std::vector<vec2<int>>& positions, int belowSubRow) {
        for (const vec2<int>& p : positions)
            if (p.y == belowSubRow - 1) below_.Insert(WaterPointKey(p), 1);
    }
    void Reserve(size_t n) { below_.Reserve(n); }
    bool Holds(const vec2<int>& p, int belowSubRow) {
        return p.y == belowSubRow - 1 && below_.Find(WaterPointKey(p));
    }

private:
    WaterKeyTable<uint8_t> below_;
};

// The positions a run of body collections consumes, kept as the plain list
// would keep them (the first position goes first, a taken position's place
// goes to the last one, the positions a body covers leave in order) but
// with one index by position for the whole run: the level's first frame
// collects every body of the level from one list, and an index built again
// for each body made that quadratic. Within one body a position is taken
// once, its first copy; its other copies stay until the body's spans drop
// them.
class WaterBodyPoints {
public:
    void Assign(const std::vector<vec2<int>>& points) {
        const size_t n = points.size();
        items_ = points;
        live_.assign(n, 1);
        next_.assign(n, -1);
        table_.Clear();
        table_.Reserve(n);
        taken_.assign(n, 0);
        // Backwards, so that each position's copies chain in ascending order.
        for (size_t i = n; i-- > 0;) {
            int32_t& first = table_.Insert(WaterPointKey(items_[i]), -1);
            next_[i] = first;
            first = static_cast<int32_t>(i);
        }
        head_ = 0;
        tail_ = static_cast<int32_t>(n);
        body_ = 0;
        repeats_ = false;
        for (size_t i = 0; i < n && !repeats_; ++i) repeats_ = next_[i] >= 0;
    }
    // Whether a position stands in the list more than once.
    bool HasRepeats() const { return repeats_; }
    bool Empty() const { return head_ >= tail_; }
    // A new body: every position can be taken once again.
    void BeginBody() { ++body_; }
    vec2<int> TakeFirst() {
        const vec2<int> first = items_[static_cast<size_t>(head_)];
        Take(head_);
        return first;
    }
    // The position's first copy goes, unless this body took it already.
    void TakeFirstCopy(const vec2<int>& p) {
        const int32_t* first = table_.Find(WaterPointKey(p));
        if (first && *first >= 0 && taken_[static_cast<size_t>(*first)] != body_) Take(*first);
    }
    // Every copy of the position goes, the others keeping their order.
    void DropAll(const vec2<int>& p) {
        int32_t* first = table_.Find(WaterPointKey(p));
        if (!first || *first < 0) return;
        for (int32_t s = *first; s >= 0; s = next_[static_cast<size_t>(s)]) live_[static_cast<size_t>(s)] = 0;
        *first = -1;
        Trim();
    }
    // The positions left, in their order.
    void CopyLeft(std::vector<vec2<int>>& out) const {
        out.clear();
        for (int32_t s = head_; s < tail_; ++s)
            if (live_[static_cast<size_t>(s)]) out.push_back(items_[static_cast<size_t>(s)]);
    }

private:
    // Slot i, the first copy of its position, goes; the last live position
    // moves into it.
    void Take(int32_t i) {
        const size_t at = static_cast<size_t>(i);
        int32_t& first = *table_.Find(WaterPointKey(items_[at]));
        first = next_[at];
        // Its other copies wait for the next body.
        for (int32_t s = first; s >= 0; s = next_[static_cast<size_t>(s)]) taken_[static_cast<size_t>(s)] = body_;
        live_[at] = 0;
        // The head stays at or before i until the move below is done.
        while (tail_ > head_ && !live_[static_cast<size_t>(tail_ - 1)]) --tail_;
        if (tail_ - 1 > i) {
            const int32_t last = tail_ - 1;
            int32_t& moved = *table_.Find(WaterPointKey(items_[static_cast<size_t>(last)]));
            // The last live slot is the last of its chain.
            if (moved == last) {
                moved = -1;
            } else {
                int32_t s = moved;
                while (next_[static_cast<size_t>(s)] != last) s = next_[static_cast<size_t>(s)];
                next_[static_cast<size_t>(s)] = -1;
            }
            if (moved < 0 || moved > i) {
                next_[at] = moved;
                moved = i;
            } else {
                int32_t s = moved;
                while (next_[static_cast<size_t>(s)] >= 0 && next_[static_cast<size_t>(s)] < i)
                    s = next_[static_cast<size_t>(s)];
                next_[at] = next_[static_cast<size_t>(s)];
                next_[static_cast<size_t>(s)] = i;
            }
            items_[at] = items_[static_cast<size_t>(last)];
            taken_[at] = taken_[static_cast<size_t>(last)];
            live_[at] = 1;
            live_[static_cast<size_t>(last)] = 0;
        }
        Trim();
    }
    void Trim() {
        while (head_ < tail_ && !live_[static_cast<size_t>(head_)]) ++head_;
        while (tail_ > head_ && !live_[static_cast<size_t>(tail_ - 1)]) --tail_;
    }

    std::vector<vec2<int>> items_;
    std::vector<uint8_t> live_;
    // The next live copy of the same position, -1 after the last.
    std::vector<int32_t> next_;
    // The body that took a copy of the slot's position.
    std::vector<uint32_t> taken_;
    // Each position's first live copy (-1 none left).
    WaterKeyTable<int32_t> table_;
    int32_t head_ = 0;
    int32_t tail_ = 0;
    uint32_t body_ = 0;
    bool repeats_ = false;
};

// A step's list of run bottoms without repeats, found again through a chain
// per column: a column holds few runs, and a hash set made its nodes for
// every one of a level's columns in the first frame.
class WaterUniqueList {
public:
    // Empties the list for a grid of the width.
    void Begin(int width) {
        list.clear();
        nodes_.clear();
        others_.clear();
        const size_t columns = static_cast<size_t>(std::max(width, 0));
        if (head_.size() != columns) {
            head_.assign(columns, -1);
            stamp_.assign(columns, 0);
        }
        ++current_;
    }
    // Begin, with room for the entries.
    void Reserve(int width, size_t entries) {
        Begin(width);
        TouchCapacity(list, entries);
        TouchCapacity(nodes_, entries);
    }
    void Add(const vec2<int>& p) {
        if (p.x < 0 || static_cast<size_t>(p.x) >= head_.size()) {
            // Off the grid's columns: rare enough to search.
            if (std::find(others_.begin(), others_.end(), p) != others_.end()) return;
            others_.push_back(p);
            list.push_back(p);
            return;
        }
        const size_t column = static_cast<size_t>(p.x);
        if (stamp_[column] != current_) {
            stamp_[column] = current_;
            head_[column] = -1;
        }
        for (int32_t i = head_[column]; i >= 0; i = nodes_[static_cast<size_t>(i)].next)
            if (nodes_[static_cast<size_t>(i)].y == p.y) return;
        nodes_.push_back(Node{p.y, head_[column]});
        head_[column] = static_cast<int32_t>(nodes_.size() - 1);
        list.push_back(p);
    }

    std::vector<vec2<int>> list;

private:
    struct Node {
        int32_t y;
        int32_t next;
    };
    std::vector<int32_t> head_;
    std::vector<uint32_t> stamp_;
    std::vector<Node> nodes_;
    std::vector<vec2<int>> others_;
    uint32_t current_ = 0;
};

// Whether cells are blocked for water coming from nowhere, remembered while
// no block can change (within one collection of bodies, or the first pass
// of a step): a flood asks it of every neighbour of every position.
class WaterCellBlocks {
public:
    void Begin() {
        if (keys_.empty()) keys_.assign(kSize, -1);
        if (++current_ == 0) {
            std::fill(stamps_.begin(), stamps_.end(), 0);
            current_ = 1;
        }
    }
    // The remembered answer for the cell index, or -1.
    int Find(int cellIndex) const {
        const size_t slot = static_cast<size_t>(cellIndex) & (kSize - 1);
        return keys_[slot] == cellIndex && stamps_[slot] == current_ ? blocked_[slot] : -1;
    }
    void Remember(int cellIndex, bool blocked) {
        const size_t slot = static_cast<size_t>(cellIndex) & (kSize - 1);
        keys_[slot] = cellIndex;
        stamps_[slot] = current_;
        blocked_[slot] = blocked ? 1 : 0;
    }

private:
    static constexpr size_t kSize = 1024;
    std::vector<int32_t> keys_;
    std::vector<uint32_t> stamps_ = std::vector<uint32_t>(kSize, 0);
    std::vector<uint8_t> blocked_ = std::vector<uint8_t>(kSize, 0);
    uint32_t current_ = 0;
};
