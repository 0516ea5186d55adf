/*
 * Speeds up the two lookups a path search repeats most: the open node with the smallest f, and the
 * node slot of a cell. The open list keeps its entries in an array and orders them through a heap;
 * every node stores its position in both, so a node can be in only one such list at a time. Push,
 * Remove and Update keep positions and keys in step, and a caller that changes f must call Update
 * before touching the list again. The index is a probed hash table that is never more than half
 * full.
 */
#include "creatures/PathLists.h"

#include <algorithm>

#include "creatures/PathContainer.h"

bool PathOpenList::literal = false;

void PathOpenList::Reserve(size_t n) {
    entries_.reserve(n);
    heap_.reserve(n);
}

bool PathOpenList::Contains(const PathPoint* p) const {
    if (literal) return std::find(entries_.begin(), entries_.end(), p) != entries_.end();
    return p->openSlot >= 0;
}

void PathOpenList::SiftUp(size_t i) {
    const HeapEntry e = heap_[i];
    while (i > 0) {
        // Children of i sit at 4i + 1 to 4i + 4: those of 2 are 9 to 12, and (9 - 1) / 4 leads
        // back to 2. The moving entry is held aside and written once at its final place.
        const size_t parent = (i - 1) / 4;
        if (heap_[parent].key <= e.key) break;
        heap_[i] = heap_[parent];
        heap_[i].node->heapSlot = static_cast<int32_t>(i);
        i = parent;
    }
    heap_[i] = e;
    e.node->heapSlot = static_cast<int32_t>(i);
}

void PathOpenList::SiftDown(size_t i) {
    const HeapEntry e = heap_[i];
    const size_t n = heap_.size();
    for (;;) {
        const size_t first = 4 * i + 1;
        if (first >= n) break;
        const size_t last = std::min(first + 4, n);
        size_t child = first;
        for (size_t c = first + 1; c < last; ++c)
            if (heap_[c].key < heap_[child].key) child = c;
        if (heap_[child].key >= e.key) break;
        heap_[i] = heap_[child];
        heap_[i].node->heapSlot = static_cast<int32_t>(i);
        i = child;
    }
    heap_[i] = e;
    e.node->heapSlot = static_cast<int32_t>(i);
}

void PathOpenList::Push(PathPoint* p) {
    p->openSlot = static_cast<int32_t>(entries_.size());
    entries_.push_back(p);
    if (literal) return;
    heap_.push_back({Key(p->f, p->openSlot), p});
    SiftUp(heap_.size() - 1);
}

void PathOpenList::Remove(PathPoint* p) {
    size_t gap = 0;
    if (literal) {
        const auto it = std::find(entries_.begin(), entries_.end(), p);
        if (it == entries_.end()) return;
        gap = static_cast<size_t>(it - entries_.begin());
    } else {
        if (p->openSlot < 0) return;
        gap = static_cast<size_t>(p->openSlot);
        const size_t at = static_cast<size_t>(p->heapSlot);
        const HeapEntry last = heap_.back();
        heap_.pop_back();
        if (at < heap_.size()) {
            const uint64_t removed = heap_[at].key;
            heap_[at] = last;
            // The last entry may come from another branch of the heap, so it can be smaller than
            // the removed one's parent and has to be able to go either way.
            if (last.key < removed) SiftUp(at);
            else SiftDown(at);
        }
        p->heapSlot = -1;
    }
    // Removing A from [A, B, C] gives [C, B]. C now holds position 0 and wins a tie on f against
    // B, so its heap key must be rebuilt too.
    PathPoint* moved = entries_.back();
    entries_[gap] = moved;
    entries_.pop_back();
    p->openSlot = -1;
    if (moved != p) {
        moved->openSlot = static_cast<int32_t>(gap);
        if (!literal) {
            // Its position, and so its key, only went down.
            const size_t at = static_cast<size_t>(moved->heapSlot);
            heap_[at].key = Key(moved->f, moved->openSlot);
            SiftUp(at);
        }
    }
}

void PathOpenList::Update(PathPoint* p) {
    if (literal || p->heapSlot < 0) return;
    const size_t at = static_cast<size_t>(p->heapSlot);
    const uint64_t old = heap_[at].key;
    heap_[at].key = Key(p->f, p->openSlot);
    if (heap_[at].key < old) SiftUp(at);
    else SiftDown(at);
}

PathPoint* PathOpenList::Best() const {
    if (entries_.empty()) return nullptr;
    // Equal f values are ordered by position in the key, so the top of the heap is the same node
    // that the scan below finds with its strict comparison.
    if (!literal) return heap_.front().node;
    PathPoint* best = entries_.front();
    for (PathPoint* p : entries_)
        if (p->f < best->f) best = p;
    return best;
}

void PathOpenList::Clear() {
    // Nodes outlive the list, and a stale position would make Contains report them as still open.
    for (PathPoint* p : entries_) p->openSlot = p->heapSlot = -1;
    entries_.clear();
    heap_.clear();
}

// The mask needs a table size that is a power of two, which Grow ensures by doubling from 1024. At
// that size keys 1 and 2 land at 441 and 882.
size_t PathNodeIndex::Home(int32_t key) const {
    // Fibonacci hashing spreads neighbouring keys over the table.
    return (static_cast<uint32_t>(key) * 2654435769u) & (table_.size() - 1);
}

int32_t PathNodeIndex::Find(int32_t key) const {
    if (table_.empty()) return -1;
    for (size_t i = Home(key);; i = (i + 1) & (table_.size() - 1)) {
        const Entry& e = table_[i];
        // An entry of another generation is free and ends the probe. Single keys are never erased,
        // so no gap can hide a key further along.
        if (e.stamp != stamp_) return -1;
        if (e.key == key) return e.slot;
    }
}

void PathNodeIndex::Insert(int32_t key, int32_t slot) {
    // Keeps at least half the table free, without which a probe for an absent key might not end. A
    // table of 1024 takes 512 keys and grows for the next one.
    if ((count_ + 1) * 2 > table_.size()) Grow();
    for (size_t i = Home(key);; i = (i + 1) & (table_.size() - 1)) {
        Entry& e = table_[i];
        if (e.stamp != stamp_) {
            e = {key, slot, stamp_};
            ++count_;
            return;
        }
        if (e.key == key) {
            e.slot = slot;
            return;
        }
    }
}

int32_t PathNodeIndex::FindOrInsert(int32_t key, int32_t slot) {
    if ((count_ + 1) * 2 > table_.size()) Grow();
    for (size_t i = Home(key);; i = (i + 1) & (table_.size() - 1)) {
        Entry& e = table_[i];
        if (e.stamp != stamp_) {
            e = {key, slot, stamp_};
            ++count_;
            return -1;
        }
        if (e.key == key) return e.slot;
    }
}

void PathNodeIndex::Clear() {
    count_ = 0;
    if (++stamp_ == 0) {
        // The stamp wrapped: old entries could look current again.
        for (Entry& e : table_) e.stamp = 0;
        stamp_ = 1;
    }
}

void PathNodeIndex::Grow() {
    std::vector<Entry> old;
    old.swap(table_);
    table_.assign(old.empty() ? 1024 : old.size() * 2, Entry{});
    const uint32_t oldStamp = stamp_;
    // Fresh entries carry stamp 0, so the current stamp must not be 0. The old one is kept aside
    // to tell live entries from leftovers, and the doubled table has room for them without growing
    // again.
    stamp_ = 1;
    count_ = 0;
    for (const Entry& e : old)
        if (e.stamp == oldStamp) Insert(e.key, e.slot);
}
