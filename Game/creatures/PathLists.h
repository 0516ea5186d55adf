// The bookkeeping of one path search: its open list and the index from cell
// key to node slot. Both give exactly the answers of the plain forms they
// stand for (a vector scanned from the front, an ordered map) in less time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class PathPoint;

// The open list in its own order (a removal moves the last entry into the
// gap), with a 4-ary heap over (f, position) beside it, so that the first
// entry of smallest f is found without a scan. The heap holds each entry's
// key beside its node, so that ordering it reads no node.
class PathOpenList {
public:
    // Scans instead of the index: the plain form, kept to check and time
    // the index against. Switch only while no search runs.
    static bool literal;

    void Reserve(size_t n);
    bool Empty() const { return entries_.empty(); }
    size_t Size() const { return entries_.size(); }
    const std::vector<PathPoint*>& Entries() const { return entries_; }

    bool Contains(const PathPoint* p) const;
    // Appends p, whose f is set.
    void Push(PathPoint* p);
    void Remove(PathPoint* p);
    // After p's f changed.
    void Update(PathPoint* p);
    // The first entry with the smallest f; null when empty.
    PathPoint* Best() const;
    void Clear();

private:
    struct HeapEntry {
        // f in the high half (sign flipped, so unsigned order is f's
        // order), the position in the low half.
        uint64_t key;
        PathPoint* node;
    };
    static uint64_t Key(int32_t f, int32_t position) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(f) ^ 0x80000000u) << 32) | static_cast<uint32_t>(position);
    }
    void SiftUp(size_t i);
    void SiftDown(size_t i);

    std::vector<PathPoint*> entries_;
    std::vector<HeapEntry> heap_;
};

// Cell key to node slot: open addressing, emptied in constant time by a
// generation stamp, so one maker keeps a small table for its whole life.
class PathNodeIndex {
public:
    // -1 when the key has no slot.
    int32_t Find(int32_t key) const;
    void Insert(int32_t key, int32_t slot);
    // The key's slot; a key without one gets slot, and -1 is answered.
    int32_t FindOrInsert(int32_t key, int32_t slot);
    void Clear();

private:
    struct Entry {
        int32_t key = 0;
        int32_t slot = 0;
        uint32_t stamp = 0;
    };
    size_t Home(int32_t key) const;
    void Grow();

    std::vector<Entry> table_;
    uint32_t stamp_ = 1;
    size_t count_ = 0;
};
